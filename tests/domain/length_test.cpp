/*
 * Checks that a signed count of milliseconds turns into clock text and that such text reads back,
 * in a millisecond format and two frame formats. Tables of literal inputs and results come first,
 * one for each direction and one list for the frame conversion alone. The round trips at the end
 * feed the formatter's output into the parser. Milliseconds must return unchanged, while frames
 * lose precision: writing cuts down to a whole frame and reading gives that frame's first
 * millisecond.
 */
#include "domain/length.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

using nuv::domain::format_length;
using nuv::domain::frames_to_ms;
using nuv::domain::Length;
using nuv::domain::LengthFormat;
using nuv::domain::LengthStyle;
using nuv::domain::parse_length;

constexpr auto kMs = LengthFormat::Millisecond;
// The expectations below count 25 frames a second here and 30 for kNtsc. The same 480 ms are frame
// 480 * 25 / 1000 = 12 in one and 480 * 30 / 1000 = 14.4, cut to 14, in the other.
constexpr auto kPal = LengthFormat::FramePal;
constexpr auto kNtsc = LengthFormat::FrameNtsc;

// Style flags as letters: d delete_zero, k keep_zero_minute, w without_ms, t two_decimals.
LengthStyle style(LengthFormat format, std::string_view flags) {
    LengthStyle s;
    s.format = format;
    // Letters may stand in any order, and one other than these four changes nothing; an empty
    // string leaves the four switches false.
    s.delete_zero = flags.find('d') != std::string_view::npos;
    s.keep_zero_minute = flags.find('k') != std::string_view::npos;
    s.without_ms = flags.find('w') != std::string_view::npos;
    s.two_decimals = flags.find('t') != std::string_view::npos;
    return s;
}

TEST(LengthFormatting, Table) {
    struct Case {
        Length length;
        LengthFormat format;
        const char* flags;
        const char* expected;
    };
    // Fractions are cut, not rounded: 456 ms with two decimals gives 45, and 999 ms is still PAL
    // frame 24. Hours do not wrap at 24, so 360000000 / 3600000 prints as 100. The sign stays even
    // when no other digit shows it, as in "-0". The smallest Length has a magnitude one above the
    // largest, hence 808 against 807.
    const std::vector<Case> cases = {
        {0, kMs, "", "00:00:00,000"},
        {83456, kMs, "", "00:01:23,456"},
        {3723004, kMs, "", "01:02:03,004"},
        {360000000, kMs, "", "100:00:00,000"},
        {-83456, kMs, "", "-00:01:23,456"},
        {5000, kMs, "d", "5,000"},
        {5000, kMs, "dk", "0:05,000"},
        {83456, kMs, "d", "1:23,456"},
        {754567, kMs, "dk", "12:34,567"},
        {3723004, kMs, "d", "1:02:03,004"},
        {0, kMs, "d", "0,000"},
        {0, kMs, "dk", "0:00,000"},
        {83456, kMs, "w", "00:01:23"},
        {83456, kMs, "t", "00:01:23,45"},
        {83456, kMs, "wt", "00:01:23"},
        {83456, kMs, "dw", "1:23"},
        {-83456, kMs, "dt", "-1:23,45"},
        {500, kMs, "dw", "0"},
        {-500, kMs, "dw", "-0"},
        {83480, kPal, "", "00:01:23,12"},
        {83480, kNtsc, "", "00:01:23,14"},
        {83480, kPal, "d", "1:23,12"},
        {83480, kPal, "w", "00:01:23"},
        {999, kPal, "", "00:00:00,24"},
        {999, kNtsc, "", "00:00:00,29"},
        {39, kPal, "", "00:00:00,00"},
        {40, kPal, "", "00:00:00,01"},
        {-1500, kNtsc, "d", "-1,15"},
        // two_decimals has no effect on frames; a stripped frame text loses everything but
        // what stands before the comma.
        {83480, kPal, "t", "00:01:23,12"},
        {500, kPal, "dw", "0"},
        {std::numeric_limits<Length>::max(), kMs, "", "2562047788015:12:55,807"},
        {std::numeric_limits<Length>::min(), kMs, "", "-2562047788015:12:55,808"},
        {std::numeric_limits<Length>::min(), kNtsc, "dw", "-2562047788015:12:55"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(format_length(c.length, style(c.format, c.flags)), c.expected)
            << c.length << " flags " << c.flags;
}

TEST(LengthParsing, Table) {
    struct Case {
        const char* text;
        LengthFormat format;
        std::optional<Length> expected;
    };
    // A leading minus covers the whole text, but a later field may carry its own: "1:-30" is 60 -
    // 30 seconds. In milliseconds a fourth field counts as hours too, so "1:2:3:4" is (1 + 2) *
    // 3600 + 3 * 60 + 4 = 10984 s. In the frame formats the fourth field holds frames, yet frames
    // after a dot win: "0:0:1.5:3" is 1000 + 5 * 40 = 1200.
    const std::vector<Case> cases = {
        {"1:23,456", kMs, 83456},
        {"1:23.4", kMs, 83400},
        {"1:23.45", kMs, 83450},
        {"1:23.4567", kMs, 83456},
        {" -1:02:03.5 ", kMs, -3723500},
        {"90", kMs, 90000},
        {"25:00:00", kMs, 90000000},
        {"1:2:3:4", kMs, 10984000},
        {"1:", kMs, 60000},
        {":5", kMs, std::nullopt},
        {"-", kMs, 0},
        {"", kMs, std::nullopt},
        {"", kPal, std::nullopt},
        {"", kNtsc, std::nullopt},
        {"  ", kMs, std::nullopt},
        {"5.", kMs, std::nullopt},
        {".5", kMs, 500},
        {"1:-30", kMs, 30000},
        {"+5", kMs, 5000},
        {"--5", kMs, 5000},
        {"1: 2", kMs, std::nullopt},
        {"1.2.3", kMs, std::nullopt},
        {"1:23,12", kPal, 83480},
        {"1:23,25", kPal, std::nullopt},
        {"00:01:23:12", kPal, 83480},
        {"00:01:23:12", kNtsc, 83400},
        {"00:01:23:30", kNtsc, std::nullopt},
        {"0:0:1.5:3", kPal, 1200},
        {"1:23", kPal, 83000},
        {"1,5", kNtsc, 1167},
        {"1:23,-5", kPal, std::nullopt},
        {"0:0:1:-5", kPal, 801},
        // Beyond the 64-bit range of milliseconds: defined, and no overflow on the way.
        {"1234567890123456789012345678901234567890", kMs, std::nullopt},
        {"1234567890123456789012345678901234567890:00", kMs, std::nullopt},
        {"9223372036854775807:0:0", kMs, std::nullopt},
        {"0:0:0:-9223372036854775808", kPal, std::nullopt},
        {"0:0:0.1234567890123456789012345678901234567890", kPal, std::nullopt},
        {"-2562047788015:12:55,808", kMs, std::numeric_limits<Length>::min()},
        {"2562047788015:12:55,808", kMs, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse_length(c.text, c.format), c.expected) << "'" << c.text << "'";
}

// The results fit (frames * 1000 + rate - 1) / rate in integer division, which rounds a positive
// frame up: 1029 / 30 = 34. For -5 it gives -4976 / 25, cut toward zero to -199. A frame number
// equal to the rate belongs to the next second and is refused.
TEST(LengthParsing, FramesToMilliseconds) {
    EXPECT_EQ(frames_to_ms(25, "12"), 480);
    EXPECT_EQ(frames_to_ms(30, "1"), 34);
    EXPECT_EQ(frames_to_ms(25, "24"), 960);
    EXPECT_EQ(frames_to_ms(25, "25"), std::nullopt);
    EXPECT_EQ(frames_to_ms(std::nullopt, "1"), std::nullopt);
    EXPECT_EQ(frames_to_ms(25, " 1"), std::nullopt);
    EXPECT_EQ(frames_to_ms(25, "-5"), -199);
    EXPECT_EQ(frames_to_ms(25, "-9223372036854775808"), std::nullopt);
}

TEST(LengthRoundTrip, MillisecondsComeBackExactly) {
    // No flags means three millisecond digits; a style that drops any of them could not give the
    // exact value back.
    const LengthStyle plain = style(kMs, "");
    for (Length length : {Length{0}, Length{1}, Length{-1}, Length{999}, Length{83456}, Length{-3723004},
                          Length{360000000}, std::numeric_limits<Length>::max(),
                          std::numeric_limits<Length>::min()})
        EXPECT_EQ(parse_length(format_length(length, plain), kMs), length) << length;
}

TEST(LengthRoundTrip, FramesComeBackAsTheFirstMillisecondOfTheirFrame) {
    EXPECT_EQ(parse_length(format_length(83480, style(kPal, "")), kPal), 83480);
    EXPECT_EQ(parse_length(format_length(83490, style(kPal, "")), kPal), 83480);
    // Three whole seconds cover each possible frame boundary and the carry into the next second.
    for (Length length = 0; length < 3000; ++length) {
        for (LengthFormat format : {kPal, kNtsc}) {
            const int rate = format == kPal ? 25 : 30;
            // The inner / 1000 * 1000 is not a no-op: integer division drops the part of a frame
            // first. For 1099 at 30 frames, 99 * 30 / 1000 is 2, and (2000 + 29) / 30 is 67, so
            // the text must read back as 1067.
            const Length frame_start = ((length % 1000) * rate / 1000 * 1000 + rate - 1) / rate;
            EXPECT_EQ(parse_length(format_length(length, style(format, "")), format),
                      length / 1000 * 1000 + frame_start)
                << length;
        }
    }
}

}  // namespace
