#pragma once
// Text helpers shared by every component. Texts are UTF-8 std::strings; where a rule says
// "ASCII case" only the letters A-Z and a-z are folded, where it says "lower case" the full
// Unicode mapping applies (through ICU).

#include <compare>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::domain {

// True for the characters with the Unicode White_Space property.
bool is_white_space(char32_t c);
// True for the characters with the Unicode Alphabetic property (letters, letter numbers and
// the marks that belong to letters).
bool is_alphabetic(char32_t c);
// True for the characters with a Unicode numeric type: decimal digits, other digits (such as
// superscripts) and numerics (such as fractions and Roman numerals).
bool is_numeric(char32_t c);

// The text without White_Space characters at either end; inner ones stay.
std::string_view trim_white_space(std::string_view text);
// The text without White_Space characters at its start.
std::string_view trim_white_space_start(std::string_view text);
// The text without White_Space characters at its end.
std::string_view trim_white_space_end(std::string_view text);

// Full Unicode lower-case mapping of the whole text: one character may become several, and
// the Greek capital sigma becomes final sigma at the end of a word. Invalid UTF-8 sequences
// come out as U+FFFD.
std::string to_lower_unicode(std::string_view text);

// Full Unicode upper-case mapping of the whole text (ß becomes SS); invalid UTF-8 sequences
// come out as U+FFFD.
std::string to_upper_unicode(std::string_view text);

// Sorts texts by their to_lower_unicode forms compared byte by byte (a text before the
// texts it begins); texts with equal forms keep their order.
void sort_by_lower_case(std::vector<std::string>& texts);

// ASCII letters folded, every other byte unchanged.
inline char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
std::string ascii_lower(std::string_view text);
std::string ascii_upper(std::string_view text);

// Same length and equal once ASCII letters are folded; other bytes must match exactly.
// Inline: a generation run's rule checks compare table names this way millions of times.
inline bool equals_ascii_ci(std::string_view left, std::string_view right) {
    if (left.size() != right.size()) return false;
    for (std::size_t i = 0; i < left.size(); ++i)
        if (left[i] != right[i] && ascii_lower(left[i]) != ascii_lower(right[i])) return false;
    return true;
}

// Byte order of the two texts with ASCII letters folded (the shorter first on a tie).
std::strong_ordering compare_ascii_ci(std::string_view left, std::string_view right);

// Every piece of the text between separators, empty ones included: n separators give n+1
// pieces, the empty text one empty piece.
std::vector<std::string_view> split_all(std::string_view text, char separator);

// The texts with the separator between each two: the inverse of split_all.
std::string join_all(const std::vector<std::string>& pieces, std::string_view separator);
std::string join_all(std::span<const std::string_view> pieces, std::string_view separator);

// Every occurrence of `from` (not empty) replaced by `to`, left to right; the replacements
// are not searched again.
void replace_all(std::string& text, std::string_view from, std::string_view to);

// Whether the text holds only bytes below 0x80.
bool is_ascii(std::string_view text);

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or code points
// above U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

// The bytes as UTF-8 text: well-formed sequences stay, each maximal ill-formed subpart
// becomes U+FFFD. Anything written to a client or a file passes through this.
std::string to_valid_utf8(std::string_view bytes);

// Appends the UTF-8 form of one code point (the caller passes a Unicode scalar value).
void append_utf8(char32_t c, std::string& out);

// Bytes read as UTF-16 little-endian text, given as UTF-8: an unpaired surrogate becomes
// U+FFFD and an odd last byte is ignored. A byte-order mark is kept as U+FEFF; removing it
// is the caller's decision.
std::string utf16le_to_utf8(std::string_view bytes);

// The value of a hexadecimal digit (either case), -1 for any other character.
constexpr int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The length in bytes of the well-formed UTF-8 character that starts the text (no overlong
// forms, no surrogates, nothing above U+10FFFF); 0 when the text is empty or starts with
// anything else.
std::size_t utf8_sequence_length(std::string_view text);

// The characters (code points) of the text, as rules that limit or place by characters count
// them; a byte that starts no well-formed character counts as one.
std::size_t character_count(std::string_view text);

// The characters (code points) of the text, for rules that count or match characters rather
// than bytes. Each byte that starts no well-formed character becomes U+FFFD on its own, so
// any bytes give a defined sequence.
std::u32string utf8_characters(std::string_view text);

// A count in words that agree with it: `one` for exactly 1, `many` for any other number, each
// "{n}" in either replaced by the number ("{n} riga" / "{n} righe"), so that no text a user
// reads says "1 righe".
std::string counted(std::uint64_t n, std::string_view one, std::string_view many);

}  // namespace nuv::domain
