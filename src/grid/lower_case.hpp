#pragma once
// The full Unicode lower-case form of cell texts, as domain::to_lower_unicode gives it,
// appended to a buffer the caller keeps from row to row. Texts of ASCII and Latin-1
// characters (the letters of the station's languages: à, è, é, ì, ò, ù, ç, ñ, ß...) map one
// character to one character without context, so they are lowered here byte by byte; any
// other text goes through ICU.

#include <string>
#include <string_view>

namespace nuv::grid {

void append_lower_case(std::string_view text, std::string& out);

}  // namespace nuv::grid
