#pragma once
// The pattern match by which colour rules test a note's text, in the manner of the desktop
// program's Like operator, so that a station's rules colour the same rows here as there.

#include <string_view>

namespace nuv::schedule {

// Whether the whole text matches the whole pattern, character by character (UTF-8; a byte
// that starts no character counts as one U+FFFD) and case-sensitively:
//   "#"  one ASCII digit;           "?"  any one character;
//   "*"  any run, the empty one included;
//   "[...]" one character of the class up to the next "]": "!" first negates it, "x-y" is
//        an inclusive range (a "-" without a character on each side is itself), "[!]" is
//        any one character and "[]" none; a "[" with no "]" after it is itself;
//   anything else itself.
// The match keeps, for each character of the text, the set of pattern places still alive,
// so it takes at most text × pattern steps: a rule such as *A*A*A*A*B over a long note
// cannot hold the engine thread, as trying every tail for each "*" would.
bool vb_like(std::string_view text, std::string_view pattern);

}  // namespace nuv::schedule
