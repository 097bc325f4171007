#pragma once
// The LIKE test by which the day export's alternative rules pick rows by title and category,
// as the database's LIKE reads the station's patterns.

#include <string>
#include <string_view>

namespace nuv::schedule::dayexport {

// Whether the whole text matches the whole pattern, both lower-cased with the full Unicode
// mapping and taken as characters (a byte that starts no character counts as one U+FFFD).
bool sql_like_ignore_case(std::string_view text, std::string_view pattern);

// The text as sql_like_ignore_case compares it: lower-cased with the full Unicode mapping, as
// characters. Made once, it serves any number of tests (a day's rows against every rule).
std::u32string like_folded(std::string_view text);

// Whether the whole text matches the whole pattern, character by character: "%" any run
// (the empty one included), "_" any one character, a backslash makes the next pattern
// character match only itself (a backslash that ends the pattern is itself), anything else
// itself. At most text × pattern steps, so no pattern of many "%" can hold the caller.
bool sql_like(std::u32string_view text, std::u32string_view pattern);

}  // namespace nuv::schedule::dayexport
