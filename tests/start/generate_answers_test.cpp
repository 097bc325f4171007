// The answers to the questions of the command-line generation, read apart from the console,
// and the console itself when it is no terminal: nothing is asked.

#include "server/run_generate.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace nuv::server {
namespace {

constexpr std::int64_t kHour = 3'600'000;

TEST(GenerateAnswers, YesAndNo) {
    const struct {
        const char* line;
        bool yes;
    } cases[] = {
        {"SÌ", true}, {" Yes ", true}, {"s", true}, {"y\r", true}, {"si", true}, {"sì", true}, {"YES", true},
        {"n", false}, {"", false}, {"forse", false}, {"no", false}, {"sii", false}, {"s ì", false},
        // Bytes that are no text (a terminal in another encoding) are no answer.
        {"s\xff", false}, {"S\xCC", false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_yes_answer(c.line), c.yes) << '"' << c.line << '"';
}

TEST(GenerateAnswers, ClocksToRedo) {
    const std::vector<std::int64_t> listed = {7 * kHour, 8 * kHour, 30 * kHour};
    using Hours = std::vector<std::int64_t>;
    const struct {
        const char* answer;
        ClocksToRedo chosen;
    } cases[] = {
        // 8:30 is not listed and 25 is no time: only 07:00.
        {"7, 8:30, 25", Hours{7 * kHour}},
        {"", AllClocks{}},
        {"  ", AllClocks{}},
        {"Tutti", AllClocks{}},
        {"ALL", AllClocks{}},
        {"nessuno", Hours{}},
        {" None ", Hours{}},
        // In the answer's order, an hour given twice taken twice; blank and bad pieces skipped.
        {"8,7,8", Hours{8 * kHour, 7 * kHour, 8 * kHour}},
        {"08:00, ,x,7:00", Hours{8 * kHour, 7 * kHour}},
        {"30:00", Hours{30 * kHour}},
        {"9", Hours{}},
        {"tutti e due", Hours{}},
        {"7,\xff", Hours{7 * kHour}},
    };
    for (const auto& c : cases) EXPECT_EQ(clocks_from_answer(c.answer, listed), c.chosen) << '"' << c.answer << '"';
}

TEST(GenerateAnswers, HoursAreWrittenHoursAndMinutes) {
    EXPECT_EQ(hour_minute_text(0), "00:00");
    EXPECT_EQ(hour_minute_text(6 * kHour + 30 * 60'000 + 59'999), "06:30");
    EXPECT_EQ(hour_minute_text(48 * kHour), "48:00");
}

// A console that is no terminal is asked nothing: no for the yes-or-no questions, all the
// clocks, and the standard output and input left untouched.
TEST(GenerateAnswers, NothingIsAskedOfAConsoleThatIsNoTerminal) {
    std::FILE* input = std::tmpfile();
    ASSERT_NE(input, nullptr);
    std::fputs("s\n7\n", input);
    std::rewind(input);
    std::FILE* saved = stdin;
    stdin = input;
    const std::vector<std::int64_t> listed = {7 * kHour, 8 * kHour};
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(ask_yes_no(false, "Rifare?"));
    EXPECT_EQ(ask_clocks_to_redo(false, listed), ClocksToRedo(AllClocks{}));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    // Answered: the question on the standard output, one line read for each.
    ::testing::internal::CaptureStdout();
    EXPECT_TRUE(ask_yes_no(true, "Rifare?"));
    EXPECT_EQ(ask_clocks_to_redo(true, listed), ClocksToRedo(std::vector<std::int64_t>{7 * kHour}));
    // The input has ended: no, and all the clocks.
    EXPECT_FALSE(ask_yes_no(true, "Ancora?"));
    EXPECT_EQ(ask_clocks_to_redo(true, listed), ClocksToRedo(AllClocks{}));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Rifare? [s/n] I Clock di queste ore ci sono già: 07:00, 08:00. Quali rifare? (tutti, nessuno o le ore "
              "separate da virgole) Ancora? [s/n] I Clock di queste ore ci sono già: 07:00, 08:00. Quali rifare? "
              "(tutti, nessuno o le ore separate da virgole) ");
    stdin = saved;
    std::fclose(input);
}

}  // namespace
}  // namespace nuv::server
