// Windows-1252 both ways and the reading of text files that other programs wrote: with a
// UTF-8 or UTF-16 byte-order mark, plain UTF-8, or single bytes.

#include "domain/windows1252.hpp"

#include <gtest/gtest.h>

#include <string>

namespace windows1252_test {

using namespace nuv::domain;

TEST(Windows1252, TextFilesByTheirFirstBytes) {
    struct Case {
        std::string bytes;
        std::string text;
    };
    const Case cases[] = {
        {"\xEF\xBB\xBF"
         "Ciao",
         "Ciao"},
        // A mark followed by ill-formed UTF-8 keeps the mark's word: U+FFFD, not Windows-1252.
        {"\xEF\xBB\xBF"
         "a\xE9",
         "a\uFFFD"},
        {std::string("\xFF\xFE\x43\x00\x69\x00", 6), "Ci"},
        {std::string("\xFE\xFF\x00\x43\x00\x69", 6), "Ci"},
        // An odd last byte is ignored.
        {std::string("\xFF\xFE\x43\x00\x69", 5), "C"},
        // A surrogate pair, and an unpaired high surrogate whose next unit is read afresh.
        {std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6), "\U0001F600"},
        {std::string("\xFF\xFE\x3D\xD8\x41\x00", 6), "\uFFFD"
                                                     "A"},
        {"citt\xC3\xA0", "citt\u00E0"},
        {"\x80", "\u20AC"},
        {"\x81", "\u0081"},
        {"\xE0", "\u00E0"},
        {"caff\xE8 \x93x\x94", "caff\u00E8 \u201Cx\u201D"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(decode_text_file(c.bytes), c.text) << c.text;
}

TEST(Windows1252, OneBytePerCharacter) {
    struct Case {
        std::string text;
        std::string bytes;
    };
    const Case cases[] = {
        {"\u20AC", "\x80"},
        {"\u00E9", "\xE9"},
        {"\u0081", "\x81"},
        {"\u0080", "?"},
        {"\u0141", "?"},
        {"\u0160\u0178\u2122", "\x8A\x9F\x99"},
        {"A\u00FF\U0001F600", "A\xFF?"},
        // A byte that starts no character is one character without a byte of its own.
        {"a\xE9z", "a?z"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(encode_windows_1252(c.text), c.bytes) << c.text;
}

// Every byte read as its character and written back is the same byte: the two directions
// share one table, so no character of 0x80..0x9F can go missing in one of them.
TEST(Windows1252, EveryByteRoundTrips) {
    std::string all;
    for (int byte = 0; byte < 256; ++byte) all += static_cast<char>(byte);
    const std::string text = decode_windows_1252(all);
    EXPECT_EQ(encode_windows_1252(text), all);
    for (int byte = 0x80; byte <= 0x9F; ++byte) {
        const char32_t c = windows_1252_character(static_cast<unsigned char>(byte));
        EXPECT_EQ(windows_1252_byte(c), static_cast<char>(byte)) << byte;
        const bool undefined = byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90 || byte == 0x9D;
        EXPECT_EQ(c == static_cast<char32_t>(byte), undefined) << byte;
    }
}

}  // namespace windows1252_test
