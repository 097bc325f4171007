// A day's row made from catalog rows, and the title, category, adjustable rule and break date
// of one row.
#include "schedule/daily/daily_row.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace nuv::schedule {
namespace {

// The table's name decides which columns are read and into which fields. The same "channel" or
// "duration" column is taken for one kind of table and left alone for another, so each block pins
// one mapping.
TEST(DailyRows, ElementInfoFromRowByTable) {
    const catalog::DailyRow composition = element_info_from_row(
        "ch1_compositions", {{"channel", "CH1"}, {"id", "7"}, {"description", "Sigla"}, {"duration", "30000"}, {"category", "Jingle"}});
    EXPECT_EQ(composition.channel, "");
    EXPECT_EQ(composition.title, "Sigla");
    EXPECT_EQ(composition.duration, 30000);
    // The row gives no markout, so the mark-out is taken from the duration: 30000 for both.
    EXPECT_EQ(composition.marks.markout, 30000);
    EXPECT_EQ(composition.category, "Jingle");
    EXPECT_EQ(composition.id_element, 7);

    const catalog::DailyRow automation =
        element_info_from_row("ch1_automation", {{"channel", "CH1"}, {"id", "3"}, {"name", "Start"}, {"duration", "9"}});
    // An automation's title comes from its "name" column. Its duration stays 0 although the row
    // says "9".
    EXPECT_EQ(automation.title, "Start");
    EXPECT_EQ(automation.channel, "CH1");
    EXPECT_EQ(automation.duration, 0);

    const catalog::DailyRow segment = element_info_from_row(
        "ch1_shows_episodes_segment", {{"channel", "CH1"}, {"id", "11"}, {"title", "Parte 1"}, {"markin", "500"},
                                       {"segment", "2"}, {"id_element", "40"}, {"id_shows", "4"}, {"episodesnumber", "12"}});
    EXPECT_EQ(segment.title, "Parte 1");
    EXPECT_EQ(segment.marks.markin, 500);
    EXPECT_EQ(segment.segment, 2);
    // On a segment row "id_element" names the episode, so 40 goes to id_episode.
    EXPECT_EQ(segment.id_episode, 40);
    EXPECT_EQ(segment.id_shows, 4);
    EXPECT_EQ(segment.episodes_number, 12);
    ASSERT_NE(segment.element, nullptr);
    EXPECT_EQ(segment.element->at("title"), "Parte 1");
}

TEST(DailyRows, TitleAndCategoryComeFromTheElement) {
    catalog::DailyRow song = element_info_from_row("ch1_songs", {{"title", ""}, {"category", ""}});
    song.title = "Titolo della riga";
    song.category = "Riga";
    // An empty title falls back to the row's own. A song's category has no such fallback: it stays
    // empty although the row says "Riga".
    EXPECT_EQ(daily_row_title(song), "Titolo della riga");
    EXPECT_EQ(daily_row_category(song), "");
    song.element = std::make_shared<const nuv::catalog::RowMap>(nuv::catalog::RowMap{{"title", "Volare"}, {"category", ""}});
    EXPECT_EQ(daily_row_title(song), "Volare");
    // An errored row no longer trusts the element still attached to it: the title goes back from
    // "Volare" to the row's own text.
    song.errors = true;
    EXPECT_EQ(daily_row_title(song), "Titolo della riga");

    catalog::DailyRow program = element_info_from_row("ch1_programs", {{"category", ""}});
    program.category = "Talk";
    EXPECT_EQ(daily_row_category(program), "Talk");
}

TEST(DailyRows, AdjustableAllowed) {
    const auto row = [](const char* table, const char* note) {
        catalog::DailyRow r;
        r.table_element = table;
        r.note = note;
        return r;
    };
    // Both notes share the table NOTE, so the note's text decides: a BREAK is refused, a
    // TIMESIGNAL allowed.
    EXPECT_FALSE(adjustable_allowed_for_row(row("NOTE", "BREAK h0930 A")));
    EXPECT_TRUE(adjustable_allowed_for_row(row("NOTE", "TIMESIGNAL")));
    EXPECT_FALSE(adjustable_allowed_for_row(row("ch1_manual_playlist", "")));
    EXPECT_TRUE(adjustable_allowed_for_row(row("ch1_songs", "")));
    EXPECT_TRUE(adjustable_allowed_for_row(row("", "")));
}

TEST(DailyRows, BreakDateFollowsTheDayStart) {
    const domain::Date day{2026, 12, 31};
    // With the day starting at 06:00 (21,600,000 ms), a break at 05:30 belongs to the next
    // calendar date, here over the year's end, while 07:00 stays on the day. A BREAK is judged by
    // the hour in its note, an ADVSPACE by its run time: 25:00 falls on the next date, 08:20 does
    // not. Other notes get no date.
    const struct {
        const char* note;
        std::int64_t day_start;
        std::int64_t run_time;
        std::optional<domain::Date> expected;
    } cases[] = {
        {"BREAK h0530 A", 21'600'000, 0, domain::Date{2027, 1, 1}},
        {"BREAK h0700 A", 21'600'000, 0, day},
        {"BREAK h0530 A", 0, 0, day},
        {"ADVSPACE Spot", 21'600'000, 86'400'000 + 3'600'000, domain::Date{2027, 1, 1}},
        {"ADVSPACE", 21'600'000, 30'000'000, day},
        {"WAITUSER", 21'600'000, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        catalog::DailyRow row;
        row.table_element = "NOTE";
        row.note = c.note;
        row.run_time = c.run_time;
        set_break_date(row, day, c.day_start);
        EXPECT_EQ(row.break_date, c.expected) << c.note;
    }
}

}  // namespace
}  // namespace nuv::schedule
