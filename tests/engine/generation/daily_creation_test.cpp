// The creation run's decisions that need no catalog: which clocks of a day are in the hours,
// which rows another template made, the retry answers the fill gets, the seed of a run and
// the slot logs cut to what their column holds.

#include "engine/generation/daily_creation.hpp"

#include "generate/params/log_lines.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace daily_creation_test {

using nuv::catalog::DailyRow;
using Begins = std::vector<std::int64_t>;

// One hour in milliseconds, the unit of the clock begins and of the hour bounds below. A begin may
// pass 24 hours, as the row at 30 * kHour does.
constexpr std::int64_t kHour = 3'600'000;

// Sets just the begin and the mark and leaves the other fields at their defaults, since these
// tests vary nothing else. Without a mark the row names no template.
DailyRow row(std::int64_t clock_begin, std::string mark = "") {
    DailyRow made;
    made.clock_begin_hour = clock_begin;
    made.radiofileaudio = std::move(mark);
    return made;
}

// The result follows the first appearance of each begin and is not sorted: 7, 6, 7, 6, 30, 0 gives
// 7, 6, 30, 0.
TEST(ClockBeginsInHours, EachBeginOnceInRowOrder) {
    const std::vector<DailyRow> day = {row(7 * kHour), row(6 * kHour), row(7 * kHour), row(6 * kHour),
                                       row(30 * kHour), row(0)};
    // Both bounds are inclusive, and any negative end means no upper bound, not just -1. The start
    // still applies then: from 6 hours on, the row at 0 drops out while the one at 30 stays.
    const struct {
        const char* name;
        std::int64_t from;
        std::int64_t to;
        Begins begins;
    } cases[] = {
        {"the whole day", 0, -1, {7 * kHour, 6 * kHour, 30 * kHour, 0}},
        {"a negative end has no bound", 6 * kHour, -5, {7 * kHour, 6 * kHour, 30 * kHour}},
        {"both ends included", 6 * kHour, 7 * kHour, {7 * kHour, 6 * kHour}},
        {"nothing in the hours", 8 * kHour, 29 * kHour, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(nuv::engine::clock_begins_in_hours(day, c.from, c.to), c.begins) << c.name;
}

TEST(ConflictingClockBegins, OnlyMarksOfAnotherTemplateCount) {
    // A mark counts when it has exactly three parts joined by underscores and its first part is a
    // template number other than the 5 passed below. So 7_1_2 conflicts, while 5_1_2 is the
    // template's own row and 7_1 has too few parts.
    const struct {
        const char* mark;
        bool conflict;
    } cases[] = {
        {"7_1_2", true},
        {" 7 _1_2", true},  // the first part is read trimmed
        {"7_x_y", true},    // only the first part is read
        {"7_1_2 B", false},
        {"x_1_2", false},
        {"7_1", false},
        {"7_1_2_3", false},
        {"-1_1_2", false},
        {"5_1_2", false},
        {"+5_1_2", false},
        {"", false},
    };
    for (const auto& c : cases) {
        const std::vector<DailyRow> day = {row(6 * kHour, c.mark)};
        // The bounds 0 and -1 take in the whole day, so the mark alone decides whether the begin
        // at 6 hours comes back.
        EXPECT_EQ(nuv::engine::conflicting_clock_begins(day, 5, 0, -1), c.conflict ? Begins{6 * kHour} : Begins{})
            << c.mark;
    }
}

TEST(ConflictingClockBegins, EachBeginOnceAndOnlyInTheHours) {
    // Two other templates share the begin at 6 hours, which must still be listed once. The row at
    // 10 hours has a conflicting mark but lies past the end of 9.
    const std::vector<DailyRow> day = {row(6 * kHour, "7_1_2"), row(5 * kHour, "8_1_2"), row(6 * kHour, "9_1_2"),
                                       row(10 * kHour, "7_1_2")};
    EXPECT_EQ(nuv::engine::conflicting_clock_begins(day, 5, 5 * kHour, 9 * kHour), (Begins{6 * kHour, 5 * kHour}));
}

TEST(AskRetryAdapter, AnUndecidedAnswerMarksTheQuestionAndKeepsTheFailure) {
    using nuv::protocol::RetryMode;
    const struct {
        RetryMode answer;
        bool retried;
        bool asked;
        nuv::generate::RetryMode fill_mode;
    } cases[] = {
        {RetryMode::Ask, false, true, nuv::generate::RetryMode::Ask},
        {RetryMode::Automatic, true, false, nuv::generate::RetryMode::Automatic},
        {RetryMode::Disabled, false, false, nuv::generate::RetryMode::Disabled},
    };
    for (const auto& c : cases) {
        // Declared before the adapter, which reports through it, and fresh for each case so that
        // an earlier Ask cannot leave it true.
        bool asked = false;
        const nuv::generate::AskRetry ask = nuv::engine::ask_retry_adapter({c.answer, std::nullopt}, asked);
        EXPECT_EQ(ask(), c.retried);
        EXPECT_EQ(ask(), c.retried) << "the same answer every time";
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(nuv::engine::fill_retry_mode(c.answer), c.fill_mode);
    }
}

TEST(SeedFromNanoseconds, LowestBitSetAndNeverZero) {
    // An even time gains 1 and an odd one stays as it is, the largest int64 included. Zero and
    // negative times all give 1.
    const struct {
        std::int64_t nanoseconds;
        std::uint64_t seed;
    } cases[] = {
        {1'700'000'000'000'000'000, 1'700'000'000'000'000'001},
        {1'700'000'000'000'000'001, 1'700'000'000'000'000'001},
        {std::numeric_limits<std::int64_t>::max(), 9'223'372'036'854'775'807U},
        {0, 1},
        {-86'400'000'000'000, 1},
    };
    for (const auto& c : cases) EXPECT_EQ(nuv::engine::seed_from_nanoseconds(c.nanoseconds), c.seed) << c.nanoseconds;
}

TEST(BoundedLogText, CutAtALineOrCharacterWithALastLineSayingSo) {
    const std::string line(30, 'a');  // 30 bytes, 32 with its line end
    const std::string lines = line + "\r\n" + line + "\r\n" + line;  // 94 bytes
    const std::string accents = "\xC3\xA8\xC3\xA8\xC3\xA8\xC3\xA8\xC3\xA8\xC3\xA8\xC3\xA8\xC3\xA8";  // 8 x "è"
    // The note with its line end takes 32 bytes when both counts have two digits. At limit 93 that
    // leaves 61, one short of two lines (30 + 2 + 30), so one line stays. At 39 it leaves 7, and 6
    // are kept because the seventh would split a two-byte letter. At 10 not even the note fits, so
    // the text is empty.
    const struct {
        const char* name;
        std::string text;
        std::size_t limit;
        std::string cut;
    } cases[] = {
        {"within the limit", lines, 94, lines},
        {"whole lines kept", lines, 93, line + "\r\n[log cut: 30 of 94 bytes kept]"},
        {"no line end in the room: whole characters", accents + accents + accents + accents, 39,
         accents.substr(0, 6) + "\r\n[log cut: 6 of 64 bytes kept]"},
        {"no room for the note", lines, 10, ""},
    };
    for (const auto& c : cases) {
        // The second argument is the size of the whole log, which the note quotes. Here the text
        // is the whole log, so it is its own size.
        const std::string cut = nuv::engine::bounded_log_text(c.text, c.text.size(), c.limit);
        EXPECT_EQ(cut, c.cut) << c.name;
        // The limit covers the note as well as the kept text.
        EXPECT_LE(cut.size(), c.limit) << c.name;
    }
}

// The fill keeps only the start of each slot's log: what is stored of it must be what the
// whole log gives, wherever the cut falls (between lines, within a line of accented letters,
// with the result line inserted near the top after the tries).
TEST(BoundedLogText, TheStartOfALogKeptCutsAsTheWholeLog) {
    const std::vector<std::string> tries = {"(12) Canzone", "    Minimum separation (Days) = 1 / 0 [Rule violation = Artisti]",
                                            "(7) Perch\xC3\xA8 \xC3\xA8 cos\xC3\xAC",
                                            "    Range = (Filter) filtro  [Rule violation = Del filtro]"};
    // The sizes fall on both sides of the limits: one try makes a log of about 70 bytes, which 99
    // holds and 64 does not, while 200 tries pass even 4'096.
    for (const std::size_t limit : {40U, 64U, 99U, 150U, 1'000U, 4'096U}) {
        for (const std::size_t count : {1U, 3U, 10U, 200U}) {
            nuv::generate::LogLines whole;
            nuv::generate::LogLines kept;
            // Set before the first line is pushed, so the bound is in force while the log grows.
            kept.keep_at_most(limit);
            for (nuv::generate::LogLines* log : {&whole, &kept}) {
                log->push_back("Filter = Pop");
                log->push_back("(Max. element : 4 / 4)");
                for (std::size_t i = 0; i < count; ++i) log->push_back(tries[i % tries.size()]);
                // Inserted after the tries, this line pushes back text already kept, so the kept
                // start has to be bounded again and the size still has to count the new line.
                log->insert(2, "Result = NOT FOUND");
            }
            // The size must go on counting the bytes that were dropped, or the note would give a
            // wrong total.
            EXPECT_EQ(kept.whole_size(), whole.text().size()) << limit << " " << count;
            EXPECT_EQ(nuv::engine::bounded_log_text(kept.text(), kept.whole_size(), limit),
                      nuv::engine::bounded_log_text(whole.text(), whole.text().size(), limit))
                << limit << " " << count;
        }
    }
}

}  // namespace daily_creation_test
