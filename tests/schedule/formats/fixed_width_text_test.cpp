// Fixed-width fields, counted in characters.
#include "schedule/formats/fixed_width_text.hpp"

#include <gtest/gtest.h>

namespace nuv::schedule {
namespace {

TEST(FixedWidthText, FillsOrCutsToTheWidthInCharacters) {
    const struct {
        std::string text;
        std::size_t width;
        std::string result;
    } cases[] = {
        {"ABC", 5, "ABC  "},
        {"ABCDEF", 4, "ABCD"},
        {"ABC", 3, "ABC"},
        {"ABC", 0, ""},
        {"", 0, ""},
        {"", 2, "  "},
        {"\xC3\xA8\xC3\xA8", 3, "\xC3\xA8\xC3\xA8 "},                   // "è" is one character
        {"\xF0\x9F\x8E\xB5\xF0\x9F\x8E\xB5x", 1, "\xF0\x9F\x8E\xB5"},  // never half an emoji
        {"\xFF" "AB", 2, "\xFF" "A"},                                  // a stray byte is one
        {"AB", 65537, "AB"},  // filled up to 65537 modulo 65536 = 1 character only
        {"", 65537, " "},
    };
    for (const auto& c : cases) EXPECT_EQ(fixed_width_text(c.text, c.width), c.result) << c.text << '/' << c.width;
}

}  // namespace
}  // namespace nuv::schedule
