#pragma once
// The full Unicode lower-case form of cell texts, as domain::to_lower_unicode gives it,
// appended to a buffer the caller keeps from row to row. Texts of ASCII and Latin-1
// characters (the letters of the station's languages: à, è, é, ì, ò, ù, ç, ñ, ß...) map one
// character to one character without context, so they are lowered here byte by byte; any
// other text goes through ICU.

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace nuv::grid {

// Lowers a text of ASCII and Latin-1 characters (U+0000 to U+00FF, well-formed UTF-8) in
// place; false for any other text, which may then be left partly lowered.
bool lower_latin1_in_place(char* text, std::size_t size);

// domain::to_lower_unicode, which this header does not include.
std::string lower_case_unicode(std::string_view text);

// Appends the lower-case form of the text to `out` (a std::string or a vector of char).
template <class Buffer>
void append_lower_case(std::string_view text, Buffer& out) {
    const std::size_t start = out.size();
    out.resize(start + text.size());
    if (!text.empty()) std::memcpy(out.data() + start, text.data(), text.size());
    if (lower_latin1_in_place(out.data() + start, text.size())) return;
    out.resize(start);
    const std::string lowered = lower_case_unicode(text);
    out.insert(out.end(), lowered.begin(), lowered.end());
}

}  // namespace nuv::grid
