// The play-history view: days newest first with the days between them, hour cells with their
// counts, colours and tips, the list of play times, the bound on empty days, which rows of an
// open day belong to a history and the label of the element shown.

#include "schedule/history/day_history.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace day_history_test {

using namespace nuv::schedule;
using nuv::domain::Date;
using nuv::domain::DateTime;
using nuv::protocol::HistoryCellOut;
using nuv::protocol::HistoryRowOut;

// Id 1 is the song whose history is shown, and any other id is a different song of the same
// artist, so the filter mode alone decides which plays count as own.
HistoryEntry play(std::int64_t id, DateTime at, std::optional<char> kind = 'S', bool manual = false) {
    return {id == 1 ? "Alpha" : "Beta", "ABBA", id, kind, at, manual};
}

// "2024-03-06" for a day, "2024-03-05 empty" for a day without plays.
std::vector<std::string> dates(const std::vector<HistoryRowOut>& rows) {
    std::vector<std::string> found;
    for (const HistoryRowOut& row : rows)
        found.push_back(fmt::format("{:04}-{:02}-{:02}{}", row.date.year, row.date.month, row.date.day,
                                    row.empty ? " empty" : ""));
    // Rows are reported in the order of the view, so comparing the result checks the sorting as
    // well as the filling of gaps.
    return found;
}

// "text|back|m|tip" of a cell, "m" when it was placed by hand; "|||" for an empty one.
std::string shown(const HistoryCellOut& cell) {
    // A cell without a colour prints the same as one with an empty colour.
    return fmt::format("{}|{}|{}|{}", cell.text, cell.back.value_or(""), cell.manual ? "m" : "", cell.tip);
}

std::vector<std::string> shown(const std::vector<HistoryCellOut>& cells) {
    std::vector<std::string> found;
    for (const HistoryCellOut& cell : cells) found.push_back(shown(cell));
    return found;
}

// Song 1 in mode 0, which matches by id alone; the artist name and the list of ids come into play
// in the other modes.
const HistoryFilter kSong{{"ABBA"}, {2}, 1, 0};

// The grid has its 24 hour columns even without plays, while the list has as many columns as the
// fullest day has times, here none.
TEST(DayHistory, NoPlaysNoRows) {
    const auto grid = history::day_history({}, kSong, 0, false, 15);
    EXPECT_EQ(grid.columns, 24u);
    EXPECT_TRUE(grid.rows.empty());
    const auto list = history::day_history({}, kSong, 0, true, 15);
    EXPECT_EQ(list.columns, 0u);
    EXPECT_TRUE(list.rows.empty());
}

TEST(DayHistory, DaysNewestFirstWithTheEmptyDaysBetween) {
    // Plays are given out of order and sometimes twice on a day; each day still gives one row. A
    // gap that is too long is left out completely, not filled in part, so 1970-01-01 directly
    // follows 2024-03-03.
    const struct {
        const char* what;
        std::vector<HistoryEntry> plays;
        std::vector<std::string> expected;
    } cases[] = {
        {"3 and 6 March",
         {play(1, {2024, 3, 3, 10}), play(1, {2024, 3, 6, 9})},
         {"2024-03-06", "2024-03-05 empty", "2024-03-04 empty", "2024-03-03"}},
        {"across the turn of a year",
         {play(1, {2024, 1, 1, 10}), play(1, {2023, 12, 30, 9}), play(1, {2024, 1, 1, 11})},
         {"2024-01-01", "2023-12-31 empty", "2023-12-30"}},
        {"a play of 1970 beside plays of 2024 makes no years of empty days",
         {play(1, {2024, 3, 3, 10}), play(1, {1970, 1, 1, 0}), play(1, {2024, 3, 6, 9})},
         {"2024-03-06", "2024-03-05 empty", "2024-03-04 empty", "2024-03-03", "1970-01-01"}},
        {"nor one of the year 1",
         {play(1, {2024, 3, 3, 10}), play(1, {1, 1, 1, 0})},
         {"2024-03-03", "0001-01-01"}},
    };
    for (const auto& c : cases) {
        const auto history = history::day_history(c.plays, kSong, 0, false, 15);
        EXPECT_EQ(dates(history.rows), c.expected) << c.what;
        // Empty days are checked too: they carry a full set of 24 cells.
        for (const HistoryRowOut& row : history.rows) EXPECT_EQ(row.cells.size(), 24u) << c.what;
    }
}

TEST(DayHistory, EmptyDaysStayWithinTheirBound) {
    // Two years between the first two days are filled; the next two years would pass the
    // bound, so the oldest day follows its newer one directly.
    const auto history = history::day_history(
        {play(1, {2024, 3, 3, 10}), play(1, {2022, 3, 3, 10}), play(1, {2020, 3, 3, 10})}, kSong, 0, false, 15);
    // The newest day, the 730 days between 3 March 2022 and 3 March 2024, the middle day and the
    // oldest one. The second gap has 729 days and would fit by itself, so the bound applies to the
    // empty days of the whole view.
    ASSERT_EQ(history.rows.size(), 1u + 730u + 1u + 1u);
    // Index 0 is the newest day, 1 to 730 are the empty ones, 731 is the middle day and 732 the
    // oldest.
    EXPECT_EQ(dates({history.rows[1], history.rows[730], history.rows[731], history.rows[732]}),
              (std::vector<std::string>{"2024-03-02 empty", "2022-03-04 empty", "2022-03-03", "2020-03-03"}));
    // Taking off the three days with plays leaves the empty rows.
    EXPECT_LE(history.rows.size() - 3, history::kMaxEmptyRows);
}

TEST(DayHistory, HourCellsCountColourAndList) {
    // Mode 2 counts both the song itself and the other songs of its artist, which is what gives
    // cells a count in two parts.
    const HistoryFilter both{{"ABBA"}, {2}, 1, 2};
    // 10:05 own, 10:20 and 10:50 of the artist; 11:50 of the artist only; two at 12:15:00, the
    // own one second.
    const std::vector<HistoryEntry> plays = {
        play(1, {2024, 3, 3, 10, 5, 0}, 'T'), play(2, {2024, 3, 3, 10, 20, 0}), play(2, {2024, 3, 3, 10, 50, 0}),
        play(2, {2024, 3, 3, 11, 50, 0}, 'S', true), play(2, {2024, 3, 3, 12, 15, 0}),
        play(1, {2024, 3, 3, 12, 15, 0}, 'S', true)};
    const auto history = history::day_history(plays, both, 2, false, 15);
    ASSERT_EQ(history.rows.size(), 1u);
    const HistoryRowOut& day = history.rows.front();
    // Only the play at 10:05 has kind 'T', and it is the first of the day.
    EXPECT_EQ(day.kind, "T");
    // Cells are indexed by hour, so this is the hour from 09:00, which has no play.
    EXPECT_EQ(shown(day.cells[9]), "|||");
    // The text is the own plays, a plus, then the others: one and two. The cell is green because
    // it holds an own play, in the lightest shade for minute 5, and "* " marks that play in the
    // tip.
    EXPECT_EQ(shown(day.cells[10]),
              "1+2|#8cff8c||* 10:05:00  Alpha  (1)  [ABBA]\n10:20:00  Beta  (2)  [ABBA]\n10:50:00  Beta  (2)  [ABBA]");
    // Without an own play the count stands alone and the cell is blue, in the darkest shade for
    // minute 50.
    EXPECT_EQ(shown(day.cells[11]), "1|#000080|m|11:50:00  Beta  (2)  [ABBA]");
    // Both plays of 12:15:00 are counted, but the tip has one line for that second and the own
    // play takes it, although it was given second.
    EXPECT_EQ(shown(day.cells[12]), "1+1|#33ff33|m|* 12:15:00  Alpha  (1)  [ABBA]");

    // The list of the day's times: the own plays green by their minute, the others blue.
    const auto list = history::day_history(plays, both, 2, true, 15);
    // Six plays make five columns, since the two at 12:15:00 share a cell, shown as the own play.
    EXPECT_EQ(list.columns, 5u);
    ASSERT_EQ(list.rows.size(), 1u);
    EXPECT_EQ(shown(list.rows[0].cells),
              (std::vector<std::string>{"10:05:00|#8cff8c||", "10:20:00|#0000ff||", "10:50:00|#0000ff||",
                                        "11:50:00|#0000ff|m|", "12:15:00|#33ff33|m|"}));
}

// The span sets how the hour is cut into shades. 15 minutes gives four, from light to dark; 20
// gives light, middle and dark; 30 gives light and dark; 60 gives a single middle shade. Spans of
// 7 and 0 behave like 15. In mode 0 the grid is green and the list uses the same steps in blue; in
// mode 1 the grid is blue and the list stays at one flat blue.
TEST(DayHistory, ColoursByTheMinuteWithinTheSpan) {
    const struct {
        std::uint8_t mode;
        std::int64_t span;
        std::uint8_t minute;
        const char* grid;
        const char* list;
    } cases[] = {
        {0, 20, 25, "#33ff33", "#3333ff"}, {1, 20, 25, "#3333ff", "#0000ff"}, {0, 20, 45, "#008000", "#000080"},
        {0, 60, 59, "#33ff33", "#3333ff"}, {1, 60, 0, "#3333ff", "#0000ff"},  {0, 30, 29, "#8cff8c", "#8c8cff"},
        {0, 30, 30, "#008000", "#000080"}, {0, 15, 44, "#00c000", "#0000c0"}, {0, 7, 44, "#00c000", "#0000c0"},
        {1, 0, 14, "#8c8cff", "#0000ff"},
    };
    for (const auto& c : cases) {
        const std::vector<HistoryEntry> plays = {play(1, {2024, 3, 3, 8, c.minute, 0})};
        const HistoryFilter filter{{"ABBA"}, {}, 1, c.mode};
        // The play is at 8 o'clock, so the grid holds it in cell 8.
        EXPECT_EQ(history::day_history(plays, filter, c.mode, false, c.span).rows[0].cells[8].back, c.grid)
            << int(c.mode) << " " << c.span << " " << int(c.minute);
        // In the list the cells are filled from the left whatever the hour, so the only play is in
        // cell 0.
        EXPECT_EQ(history::day_history(plays, filter, c.mode, true, c.span).rows[0].cells[0].back, c.list)
            << int(c.mode) << " " << c.span << " " << int(c.minute);
    }
}

TEST(DayHistory, ListLayoutPadsEveryDayToTheFullestOne) {
    const auto list = history::day_history(
        {play(1, {2024, 3, 3, 8, 0, 0}), play(1, {2024, 3, 3, 9, 0, 0}), play(1, {2024, 3, 5, 8, 0, 0}, std::nullopt)},
        kSong, 0, true, 15);
    // 3 March has two plays and sets the width; the other days, including the empty one, are
    // padded with empty cells. A play without a kind leaves the row's kind empty.
    EXPECT_EQ(list.columns, 2u);
    ASSERT_EQ(dates(list.rows), (std::vector<std::string>{"2024-03-05", "2024-03-04 empty", "2024-03-03"}));
    EXPECT_EQ(list.rows[0].kind, "");
    EXPECT_EQ(shown(list.rows[0].cells), (std::vector<std::string>{"08:00:00|#8c8cff||", "|||"}));
    EXPECT_EQ(shown(list.rows[1].cells), (std::vector<std::string>{"|||", "|||"}));
    EXPECT_EQ(shown(list.rows[2].cells), (std::vector<std::string>{"08:00:00|#8c8cff||", "09:00:00|#8c8cff||"}));
}

// Mode 0 goes by id alone, mode 1 by artist and mode 2 by either. Artists compare without regard
// to case but with their spaces, so "ABBA " does not match. An id in the second list counts as the
// artist's even when the entry names no artist, but only if the filter has a non-empty artist
// name; an empty name matches nothing.
TEST(HistoryEntryMatches, ByModeIdAndArtist) {
    const struct {
        HistoryFilter filter;
        std::int64_t id;
        const char* artist;
        bool expected;
    } cases[] = {
        {{{"ABBA"}, {2}, 1, 0}, 1, "", true},
        {{{"ABBA"}, {2}, 1, 0}, 2, "ABBA", false},
        {{{"ABBA", "Benny"}, {2}, 1, 1}, 5, "benny", true},
        {{{"ABBA"}, {2}, 1, 1}, 2, "", true},
        {{{"ABBA"}, {2}, 1, 1}, 1, "ABBA ", false},
        {{{"ABBA"}, {2}, 1, 2}, 1, "", true},
        {{{"ABBA"}, {2}, 1, 2}, 7, "abba", true},
        {{{}, {2}, 1, 2}, 2, "", false},
        {{{""}, {2}, 1, 2}, 2, "", false},
        {{{""}, {2}, 1, 2}, 1, "", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(history_entry_matches(c.filter, c.id, c.artist), c.expected)
            << int(c.filter.mode) << " " << c.id << " " << c.artist;
}

// Id 0 means no element, so the title form gives nothing, and an empty artist also drops the
// parentheses. The artist form does not look at the id.
TEST(HistoryEntryLabel, TitleArtistOrNothing) {
    EXPECT_EQ(history::entry_label({"Alpha", "Beta", 0}, false), "");
    EXPECT_EQ(history::entry_label({"Alpha", "Beta", 3}, false), "Alpha (Beta)");
    EXPECT_EQ(history::entry_label({"Alpha", "", 3}, false), "Alpha");
    EXPECT_EQ(history::entry_label({"Alpha", "Beta", 0}, true), "Beta");
}

}  // namespace day_history_test
