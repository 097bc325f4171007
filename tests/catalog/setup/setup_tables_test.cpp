// The setup tables recognised by name, and the folders of their forms.

#include "catalog/setup/setup_tables.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace nuv::catalog;

// Letter case is ignored and the prefix before the underscore decides the table. The number tells
// the variants apart: plain "settings" is 0 and "Settings_Mix" is 1, while plain "properties" has
// no number at all and "properties_clips" is 1. Blanks are not trimmed, so " users" is not
// recognised.
TEST(SetupTables, RecognisedNames) {
    using setup::SetupTable;
    EXPECT_EQ(setup::setup_table("USERS"), (SetupTable{"users", std::nullopt}));
    EXPECT_EQ(setup::setup_table("settings"), (SetupTable{"settings", 0}));
    EXPECT_EQ(setup::setup_table("Settings_Mix"), (SetupTable{"settings", 1}));
    EXPECT_EQ(setup::setup_table("properties_clips"), (SetupTable{"properties", 1}));
    EXPECT_EQ(setup::setup_table("properties"), (SetupTable{"properties", std::nullopt}));
    EXPECT_EQ(setup::setup_table(" users"), std::nullopt);
    EXPECT_EQ(setup::setup_table("songs"), std::nullopt);
}

// An empty path stays empty, and a separator already at the end is not doubled. A slash is added
// only when the path holds slashes and no backslash, so "a/b\\c" and the bare "media" both get a
// backslash.
TEST(SetupTables, FoldersEndWithOneSeparator) {
    struct Case {
        std::string path;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"", ""},
        {"C:\\Media", "C:\\Media\\"},
        {"/srv/media", "/srv/media/"},
        {"/srv/media/", "/srv/media/"},
        {"C:\\Media\\", "C:\\Media\\"},
        {"media", "media\\"},
        {"a/b\\c", "a/b\\c\\"},
    };
    for (const auto& c : cases) EXPECT_EQ(setup::with_trailing_separator(c.path), c.expected) << c.path;
}

// The next number is the greatest one found plus one, so gaps stay open: 1, 2 and 5 give CH6.
// Acronyms without a number, such as "TV", are passed over, and a negative one cannot pull the
// result below CH1.
TEST(SetupTables, NextChannelAcronym) {
    struct Case {
        std::vector<std::string> acronyms;
        std::string next;
    };
    const Case cases[] = {
        {{}, "CH1"},
        {{"CH1", "CH7", "TV"}, "CH8"},
        {{"CH1", "CH2", "RADIO"}, "CH3"},
        {{"CH1", "CH2", "CH5"}, "CH6"},
        {{"CH7", "TV9"}, "CH10"},  // the first two characters are not compared
        {{"CH-4"}, "CH1"},
        {{"CH 12 ", "CH+3", "CH", "CH1x"}, "CH13"},
        // A number without a successor is skipped: no acronym overflows.
        {{"CH9223372036854775807"}, "CH1"},
        {{"CH3", "CH9223372036854775807", "CH9223372036854775806"}, "CH9223372036854775807"},
    };
    for (const Case& c : cases) EXPECT_EQ(setup::next_channel_acronym(c.acronyms), c.next) << c.next;
}

}  // namespace
