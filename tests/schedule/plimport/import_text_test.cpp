#include "schedule/plimport/import_text.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace import_text_test {
namespace {

using namespace nuv::schedule::plimport;

std::vector<std::string> strings(const std::vector<std::string_view>& views) {
    return {views.begin(), views.end()};
}

TEST(PlaylistImportText, SplitsLinesAtLineFeeds) {
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"a\r\nb\n", {"a", "b"}},        // CR LF ends a line; a final LF makes no empty line
        {"a\rb", {"a\rb"}},              // a lone CR stays inside its line
        {"a\n\nb", {"a", "", "b"}},      // an empty line in between stays
        {"a\r\r\nb\r", {"a\r", "b\r"}},  // only the CR right before the LF goes
        {"\n", {""}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(strings(text_lines(c.text)), c.lines) << c.text;
}

TEST(PlaylistImportText, CutsByCharacters) {
    struct Case {
        std::string text;
        std::size_t start;
        std::size_t count;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"9", 0, 2, "9"},
        {"abc", 1, 0, ""},
        {"abc", 5, 2, ""},
        {"\xc3\xa8" "\xc3\xa0" "bc", 1, 2, "\xc3\xa0" "b"},     // è, à: two bytes each, one character each
        {"\xf0\x9f\x8e\xb5" "x", 0, 1, "\xf0\x9f\x8e\xb5"},     // a four-byte character
        {"\xff" "ab", 1, 1, "a"},                                // a stray byte counts as one character
    };
    for (const auto& c : cases) EXPECT_EQ(vb_mid_len(c.text, c.start, c.count), c.expected) << c.text;

    EXPECT_EQ(vb_mid("SPK: 01:30", 4), " 01:30");
    EXPECT_EQ(vb_mid("\xc3\xa8\xc3\xa8" "CD", 2), "CD");
    EXPECT_EQ(vb_mid("ab", 2), "");
    EXPECT_EQ(vb_mid("ab", 9), "");
}

TEST(PlaylistImportText, ReadsTheLeadingDecimal) {
    struct Case {
        std::string text;
        double expected;
    };
    const std::vector<Case> cases = {
        {" 1 2.5x", 12.5},          // blanks between digits are skipped
        {"1.2.3", 1.2},             // a second point ends the number
        {"-12", -12},
        {"+7", 7},
        {"5-3", 5},                 // a sign after the first kept character ends it
        {"\xc2\xa0" "4\xe3\x80\x80" "2", 42},  // NO-BREAK SPACE and IDEOGRAPHIC SPACE are white space
        {".5", 0.5},
        {"3.", 3},
        {"abc", 0},
        {"", 0},
        {"-", 0},
        {".", 0},
        {"\xc3\xa8" "5", 0},        // a letter ends it before any digit
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(leading_decimal(c.text), c.expected) << c.text;
}

TEST(PlaylistImportText, LeadingNumbersSaturateAsIntegers) {
    const std::string huge(400, '9');
    EXPECT_EQ(leading_integer(huge), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(leading_integer("-" + huge), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(leading_integer("1e30"), 1);  // no exponents: the 'e' ends the number
    EXPECT_EQ(leading_integer("99999999999999999999"), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(leading_integer("-2.9"), -2);
    EXPECT_EQ(leading_integer("0." + std::string(400, '0') + "1"), 0);
    EXPECT_EQ(leading_count("-5"), 0u);
    EXPECT_EQ(leading_count("3.9"), 3u);
    EXPECT_EQ(leading_count(huge), std::numeric_limits<std::uint64_t>::max());
}

TEST(PlaylistImportText, RecognisesClockTimes) {
    struct Case {
        std::string text;
        std::size_t p;
        bool expected;
    };
    const std::vector<Case> at_cases = {
        {"10:30", 0, true},
        {"1:30", 0, false},       // ':' not at position 2
        {"#10:30", 1, true},
        {"\xc3\xa8" "10:30", 1, true},  // the leading character is one character, not two bytes
        {"1a:30", 0, false},
        {"10:3x", 0, false},
        {" 9:05", 0, true},       // each pair is trimmed
        {"10:  ", 0, false},      // a blank pair is no number
        {"10", 0, false},
    };
    for (const auto& c : at_cases) EXPECT_EQ(is_hour_minute_at(c.text, c.p), c.expected) << c.text;

    const std::vector<std::pair<std::string, bool>> hms_cases = {
        {"12:34:56", true}, {"12:34:5", true}, {"12:34:", false}, {"12:34", false}, {"12:34:x5", false},
        {"12-34:56", false},
    };
    for (const auto& [text, expected] : hms_cases) EXPECT_EQ(is_hour_minute_second(text), expected) << text;
}

TEST(PlaylistImportText, WritesStopsetNotes) {
    EXPECT_EQ(stopset_text(-300'000, 600'000, 0, true), "STOPSET -00:05:00 00:10:00 R");
    EXPECT_EQ(stopset_text(86'100'000, 86'700'000, 0, false), "STOPSET 23:55:00 00:05:00");
    EXPECT_EQ(stopset_text(-300'000, 600'000, 36'000'000, false), "STOPSET 09:55:00 10:10:00");
    EXPECT_EQ(stopset_text(-300'000, 0, 0, false), "STOPSET 23:55:00 00:00:00");
    EXPECT_EQ(stopset_text(std::numeric_limits<std::int64_t>::min(), 0, -1, false).substr(0, 8), "STOPSET ");
}

TEST(PlaylistImportText, RecognisesExecuteAndModeLines) {
    struct Case {
        std::string text;
        std::string kind;
        std::string expected_text;
        std::string expected_kind;
    };
    const std::vector<Case> cases = {
        {"#execute start", "NOTE", "start", "EXEC"},
        {"#EXECUTE", "NOTE", "", "EXEC"},
        {"#dezareda mode :   AUTO ", "NOTE", "AUTO", "DMOD"},
        {"Dezareda Mode : LIVE", "NOTE", "LIVE", "DMOD"},
        {"#EXECUT", "NOTE", "#EXECUT", "NOTE"},
        {"EXECUTE start", "NOTE", "EXECUTE start", "NOTE"},
        {"#exécute", "NOTE", "#exécute", "NOTE"},
    };
    for (const auto& c : cases) {
        PlaylistLine line;
        line.kind = c.kind;
        line.text = c.text;
        line.code = "kept";
        exec_or_mode_line(line);
        EXPECT_EQ(line.text, c.expected_text) << c.text;
        EXPECT_EQ(line.kind, c.expected_kind) << c.text;
        EXPECT_EQ(line.code, "kept");
    }
}

TEST(PlaylistImportText, NormalizesCodeTracks) {
    struct Case {
        std::string text;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"12345-03", "0012345-3"},
        {"AB12-x", "000AB12-0"},
        {"ABCDEFGHI-7.5", "ABCDEFGHI-7.5"},   // a long code is not cut and a fraction stays
        {"12345", "12345"},                   // no '-': unchanged
        {"\xc3\x88" "12-2", "0000\xc3\x88" "12-2"},  // padded to seven characters, not bytes
        {"1-2-3", "0000001-2"},               // the first '-' splits
        {"-4", "0000000-4"},
        {"7--1", "0000007--1"},
        {"7-100000000000000000000", "0000007-100000000000000000000"},
    };
    for (const auto& c : cases) EXPECT_EQ(normalize_code_track(c.text), c.expected) << c.text;
}

TEST(PlaylistImportText, PushesEachKeyOnceInUpperCase) {
    std::vector<std::string> keys = {"ABC"};
    push_unique_key(keys, "abc");
    EXPECT_EQ(keys, std::vector<std::string>{"ABC"});
    push_unique_key(keys, "caff\xc3\xa8" "'1");
    push_unique_key(keys, "CAFF\xc3\x88" "'1");
    EXPECT_EQ(keys, (std::vector<std::string>{"ABC", "CAFF\xc3\x88" "'1"}));
}

}  // namespace
}  // namespace import_text_test
