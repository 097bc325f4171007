/*
 * Converts text between UTF-8 and Windows-1252 and turns the raw bytes of a text file into UTF-8.
 * Encoding walks the text character by character and searches the 32-entry table; decoding indexes
 * that table by the byte minus 0x80. Reading a file tries the byte-order marks, then UTF-8
 * validity, and only then Windows-1252. The functions share no changing state, so they can be
 * called in any order.
 */
#include "domain/windows1252.hpp"

#include "domain/text.hpp"

#include <array>
#include <cstdint>

namespace nuv::domain {

namespace windows1252 {
namespace {

// The characters of the bytes 0x80..0x9F; the five bytes the index leaves undefined stand
// for the control character of the same number.
constexpr std::array<char32_t, 32> kHighCharacters = {
    U'\u20AC', U'\u0081', U'\u201A', U'\u0192', U'\u201E', U'\u2026', U'\u2020', U'\u2021',
    U'\u02C6', U'\u2030', U'\u0160', U'\u2039', U'\u0152', U'\u008D', U'\u017D', U'\u008F',
    U'\u0090', U'\u2018', U'\u2019', U'\u201C', U'\u201D', U'\u2022', U'\u2013', U'\u2014',
    U'\u02DC', U'\u2122', U'\u0161', U'\u203A', U'\u0153', U'\u009D', U'\u017E', U'\u0178',
};

// The code point of the well-formed UTF-8 character at i, moving i past it; U+FFFD for a
// byte that starts none, moving past that byte alone.
char32_t next_character(std::string_view text, std::size_t& i) {
    const std::size_t length = utf8_sequence_length(text.substr(i));
    // The step past the bad byte is what lets the loop in encode_windows_1252 end on ill-formed
    // input.
    if (length == 0) {
        ++i;
        return U'\uFFFD';
    }
    const auto byte = [&](std::size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(text[i + k])); };
    char32_t c = 0;
    switch (length) {
    case 1: c = byte(0); break;
    case 2: c = (byte(0) & 0x1F) << 6 | (byte(1) & 0x3F); break;
    // For E2 82 AC this gives 0x2000 | 0x80 | 0x2C, which is U+20AC.
    case 3: c = (byte(0) & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F); break;
    default: c = (byte(0) & 0x07) << 18 | (byte(1) & 0x3F) << 12 | (byte(2) & 0x3F) << 6 | (byte(3) & 0x3F);
    }
    i += length;
    return c;
}

}  // namespace

}  // namespace windows1252

char windows_1252_byte(char32_t c) {
    // U+0080..U+009F must go through the table: U+0081 is found at index 1 and gives 0x81, while
    // U+0080 is not in it and gives "?".
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
    for (std::size_t i = 0; i < windows1252::kHighCharacters.size(); ++i)
        if (windows1252::kHighCharacters[i] == c) return static_cast<char>(0x80 + i);
    return '?';
}

std::string encode_windows_1252(std::string_view text) {
    std::string bytes;
    // Enough for any input, since a character takes at least one byte of UTF-8 and gives exactly
    // one here.
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            // Most of any text: no decoding needed.
            bytes += static_cast<char>(byte);
            ++i;
            continue;
        }
        bytes += windows_1252_byte(windows1252::next_character(text, i));
    }
    return bytes;
}

char32_t windows_1252_character(unsigned char byte) {
    return byte >= 0x80 && byte <= 0x9F ? windows1252::kHighCharacters[byte - 0x80] : char32_t{byte};
}

std::string decode_windows_1252(std::string_view bytes) {
    std::string text;
    // Only an estimate: a byte from 0x80 up grows to two or three bytes, as 0x80 does for U+20AC.
    text.reserve(bytes.size() + bytes.size() / 4);
    for (const char c : bytes) append_utf8(windows_1252_character(static_cast<unsigned char>(c)), text);
    return text;
}

std::string decode_utf16(std::string_view bytes, bool little_endian) {
    if (little_endian) return utf16le_to_utf8(bytes);
    // Rounded down to whole units, so 5 bytes give 4 and the loop below leaves the odd last byte
    // unread.
    std::string swapped(bytes.size() - bytes.size() % 2, '\0');
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        swapped[i] = bytes[i + 1];
        swapped[i + 1] = bytes[i];
    }
    return utf16le_to_utf8(swapped);
}

std::string decode_text_file(std::string_view bytes) {
    // The marks come before the validity test, because EF BB BF is itself well-formed UTF-8 and
    // would otherwise stay in the text as a character.
    if (bytes.size() >= 3 && bytes.starts_with("\xEF\xBB\xBF")) return to_valid_utf8(bytes.substr(3));
    if (bytes.size() >= 2 && bytes.starts_with("\xFF\xFE")) return decode_utf16(bytes.substr(2), true);
    if (bytes.size() >= 2 && bytes.starts_with("\xFE\xFF")) return decode_utf16(bytes.substr(2), false);
    if (is_valid_utf8(bytes)) return std::string(bytes);
    // Has to be the last choice, since every byte sequence can be read as Windows-1252.
    return decode_windows_1252(bytes);
}

}  // namespace nuv::domain
