// Programs and shows in a slot: a program's segments, a show's clock with the episode its
// schedule picks for the day, the placeholders the episode's segments take, the validity of
// the rows at their running times, and the plays they leave for the rule checks.

#include "generate/create/slot_rows.hpp"
#include "generate/create/fill_state.hpp"
#include "generate/create/show_rows.hpp"
#include "generate/plan/plan_records.hpp"
#include "generate/rules/rule_check.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace nuv::generate::create {
namespace {

using catalog::DailyRow;
using catalog::RowMap;

// Runs show_rows and program_rows against a hand-built fill: the fixture writes schedules,
// episodes, segments and clocks straight into the fill's maps, and a test overrides the ones it
// cares about before placing. The rows that come back, and the plays left in the rule history, are
// reduced by small helpers to values that compare and print well. The fill carries state from one
// placement to the next, as episode counters advance, plays pile up and keys come from one random
// state, so table-driven tests build a fresh fixture per case. Some tests call
// show::expand_show_segments directly to see the rows before invalid ones are dropped.
constexpr domain::Date kWednesday{2024, 1, 10};
constexpr std::int64_t kSchedule = 70;
constexpr std::int64_t kShow = 9;
// 10:00 in milliseconds since midnight, 10 * 3,600,000; expected running times are written as
// offsets from it.
constexpr std::int64_t kTen = 36'000'000;

// A clock entry with text and no element row. "SEGMENT #2" is the placeholder that an episode's
// segment number 2 replaces; without such a segment it stays in the result as a NOTE row.
ShowClockElement clock_note(std::string note) {
    ShowClockElement item;
    item.element.table_element = "NOTE";
    item.element.note = std::move(note);
    return item;
}

// The table name goes in as given, prefix and letter case included, so a test can check how the
// placed row spells it. An empty row stands for an element that can no longer be found.
ShowClockElement clock_element(std::string table, RowMap row) {
    ShowClockElement item;
    item.element.table_element = std::move(table);
    item.row = std::move(row);
    return item;
}

// With markin at 0 and the length in both markout and duration, the segment lasts the given length
// whichever column is read. The number, not the place in the list, pairs a segment with its
// placeholder.
RowMap segment(std::int64_t id, std::int64_t number, std::int64_t length) {
    return {{"id", std::to_string(id)},
            {"segment", std::to_string(number)},
            {"title", "Part " + std::to_string(number)},
            {"markin", "0"},
            {"markout", std::to_string(length)},
            {"duration", std::to_string(length)}};
}

// The note and image columns exist here but not in segment(), which shows what a placed segment
// takes from its episode: the note reaches the row, while image is emptied in the element's map.
RowMap episode(std::int64_t id, std::int64_t number, std::string channel, std::string title) {
    return {{"id", std::to_string(id)},
            {"id_shows", std::to_string(kShow)},
            {"episodesnumber", std::to_string(number)},
            {"channel", std::move(channel)},
            {"title", std::move(title)},
            {"note", "episode note"},
            {"image", "cover.png"}};
}

// The date may stand alone or be followed by an hour; both forms count as an entry of that day.
RowMap scheduled(std::string when, std::int64_t position, std::int64_t number) {
    return {{"scheduled", std::move(when)},
            {"position", std::to_string(position)},
            {"episodesnumber", std::to_string(number)}};
}

// A fill of Wednesday 10 January 2024 whose plan has one placement at 10:00 with a show element
// (show 9, episode schedule 70), on a channel "R1" that uses the common channel.
struct ShowFixture {
    // The fill keeps the addresses of plan and options, so the fixture must outlive its use and
    // must not be copied or moved: the new fill would still point into the old fixture.
    GenerationPlan plan;
    FillOptions options;
    FillState fill;
    // One hour, the length that the placeholders share when an episode is placed.
    RowMap show = {{"id", "9"}, {"title", "Morning show"}, {"duration", "3600000"}};

    // The plan is filled before build_context receives it, so the rule context is built from a
    // plan that already holds the placement at 10:00.
    ShowFixture() {
        plan.prefix = "zn";
        plan.date = kWednesday;
        PlanClock placement;
        placement.begin = kTen;
        PlanElement element;
        element.element.table_element = "zn_shows";
        element.element.title = "Morning show";
        element.element.id_element = kShow;
        element.element.id_episode_schedule = kSchedule;
        element.element.run_time = kTen;
        placement.elements.push_back(element);
        plan.clocks.push_back(placement);
        fill.plan = &plan;
        fill.options = &options;
        fill.rules = rules::build_context(plan, {}, 1);
        // A fixed seed makes the drawn keys repeatable; a test can start its own RandomState(7)
        // and predict them.
        fill.keys = RandomState(7);
        fill.shows.prefix = "zn";
        fill.shows.episode_channels = {"R1", ""};
        // Three placeholders against the two segments of episode 500, so number 3 is left unfilled
        // unless a test changes the setup.
        fill.shows.show_clocks[kShow] = {clock_note("SEGMENT #1"), clock_note("SEGMENT #2"), clock_note("SEGMENT #3")};
        // The episode says "r1" where the fill's channels say "R1", so the tests that place it
        // also depend on channels matching without regard to case.
        fill.shows.episodes[kShow] = {episode(500, 5, "r1", "Fifth")};
        fill.shows.episode_segments[500] = {segment(601, 1, 600'000), segment(602, 2, 900'000)};
        fill.shows.schedule_names[kSchedule] = "Weekday mornings";
    }

    // The values a placed row must inherit. The key is a readable word, not a drawn one, so a test
    // can tell which row kept the slot's own key.
    DailyRow slot() {
        DailyRow row;
        row.key = "slotkey";
        row.radiofileaudio = "3_8_21";
        row.clock_begin_hour = kTen;
        row.run_time = kTen;
        row.chain = true;
        return row;
    }

    // Repeated calls work on the same fill: the second one takes the schedule's next pick and adds
    // its plays after the first one's. The slot itself is rebuilt each time with the same key.
    std::vector<DailyRow> place() { return show_rows(fill, 0, 0, slot(), show); }

    // Pairs come in the order the plays were recorded, with table names that lack the plan's "zn_"
    // prefix. NOTE rows leave no play, so this list can be shorter than the rows.
    std::vector<std::pair<std::string, std::int64_t>> plays() const {
        std::vector<std::pair<std::string, std::int64_t>> found;
        for (const HistoryEntry& play : fill.rules.history.plays) found.emplace_back(play.table, play.id);
        return found;
    }
};

// The part of a row that most expectations compare at once: what plays, between which marks and
// when. Keys, ids and flags are left out and need checks of their own.
struct Seen {
    std::string table;
    std::string title;
    std::string note;
    std::int64_t markin;
    std::int64_t markout;
    std::int64_t run_time;

    friend bool operator==(const Seen&, const Seen&) = default;
};

// Lives in the same namespace as Seen so that gtest finds it by argument-dependent lookup and
// prints readable fields on a mismatch, not raw bytes.
std::ostream& operator<<(std::ostream& out, const Seen& seen) {
    return out << seen.table << "|" << seen.title << "|" << seen.note << "|" << seen.markin << "|" << seen.markout
               << "|" << seen.run_time;
}

std::vector<Seen> seen(const std::vector<DailyRow>& rows) {
    std::vector<Seen> found;
    for (const DailyRow& row : rows)
        found.push_back({row.table_element.text(), row.title, row.note, row.marks.markin, row.marks.markout, row.run_time});
    return found;
}

TEST(ShowRows, EpisodeSegmentsTakeTheirPlaceholdersAndTheRestShareTheLength) {
    ShowFixture fixture;
    fixture.fill.shows.schedules[kSchedule] = {scheduled("2024-01-10 08:00:00", 1, 5)};
    const std::vector<DailyRow> rows = fixture.place();
    // Each row starts where the one before ends: 600,000 ms after 10:00 for Part 2, then 600,000 +
    // 900,000 = 1,500,000 for the placeholder that stayed.
    EXPECT_EQ(seen(rows), (std::vector<Seen>{
                              {"zn_shows_episodes_segment", "Part 1", "episode note", 0, 600'000, kTen},
                              {"zn_shows_episodes_segment", "Part 2", "episode note", 0, 900'000, kTen + 600'000},
                              {"NOTE", "SEGMENT #3", "SEGMENT #3", 0, 1'200'000, kTen + 1'500'000},
                          }));
    EXPECT_EQ(rows[2].duration, 1'200'000);  // 3,600,000 / (1 placeholder left + 2 replaced)
    // The leftover placeholder is checked too: a NOTE row still carries the show, the episode and
    // the slot's mark.
    for (const DailyRow& row : rows) {
        EXPECT_EQ(row.id_shows, kShow);
        EXPECT_EQ(row.id_episode, 500);
        EXPECT_EQ(row.episodes_number, 5);
        EXPECT_EQ(row.radiofileaudio, "3_8_21");
        EXPECT_EQ(row.clock_begin_hour, kTen);
        EXPECT_TRUE(row.chain);
    }
    // The segment's values over the episode's; a column the segment lacks is emptied.
    ASSERT_TRUE(rows[0].element);
    EXPECT_EQ(rows[0].element->at("id"), "601");
    EXPECT_EQ(rows[0].element->at("image"), "");
    EXPECT_EQ(rows[0].element->at("episodesnumber"), "5");
    // The first row keeps the slot's key and the later ones draw new keys, which keeps the keys
    // distinct when one slot becomes several rows.
    EXPECT_EQ(rows[0].key, "slotkey");
    EXPECT_EQ(rows[1].key.size(), 32u);
    EXPECT_NE(rows[1].key, rows[2].key);
    EXPECT_EQ(fixture.plays(), (std::vector<std::pair<std::string, std::int64_t>>{
                                   {"shows_episodes_segment", 601}, {"shows_episodes_segment", 602}}));
    // A play is recorded at its row's own running time, not at the slot's, so rule checks see Part
    // 2 at 10:10.
    EXPECT_EQ(fixture.fill.rules.history.plays[1].time_ms, kTen + 600'000);
}

// The segments are listed as 4, then 1, to show that numbers decide the order: Part 1 replaces
// placeholder 1, and Part 4, having none, is appended after the clock's last entry.
TEST(ShowRows, SegmentWithoutPlaceholderComesLast) {
    ShowFixture fixture;
    fixture.fill.shows.schedules[kSchedule] = {scheduled("2024-01-10", 1, 5)};
    fixture.fill.shows.episode_segments[500] = {segment(604, 4, 300'000), segment(601, 1, 600'000)};
    // The 1 is the pick, the value the episode counter has after a first placement. Calling the
    // expansion itself avoids the counter and the validity checks of show_rows.
    const ShowExpansion expansion = show::expand_show_segments(fixture.fill.shows, fixture.show, kSchedule, 1,
                                                               kWednesday, fixture.fill.program_segments);
    std::vector<std::string> titles;
    for (const ExpandedRow& row : expansion.rows) titles.push_back(row.row.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"Part 1", "SEGMENT #2", "SEGMENT #3", "Part 4"}));
    // Two placeholders left and one replaced share the show's length; the appended one counts not.
    EXPECT_EQ(expansion.rows[1].row.marks.markout, 1'200'000);
    EXPECT_EQ(expansion.rows[3].row.marks.markout, 300'000);
}

// The day's entries are taken in list order, not by hour or position: in the second case 6 comes
// first although its position is 2 and its hour is later. With two entries the third placement
// wraps round to the first.
TEST(ShowRows, EpisodePicksFollowTheScheduleAndStartAgainPastItsEnd) {
    struct Case {
        std::vector<RowMap> schedule;
        std::vector<std::int64_t> episodes_picked;  // one per placement
    };
    const std::vector<Case> cases = {
        {{scheduled("2024-01-10 08:00", 1, 5)}, {5, 5}},
        {{scheduled("2024-01-10 09:00", 2, 6), scheduled("2024-01-10 08:00", 1, 5)}, {6, 5, 6}},
        // Another day's entry, and one whose date would cut a character, are not the day's.
        {{scheduled("2024-01-11", 1, 6), scheduled("2024-01-10\x80", 1, 6), scheduled("2024-01-10", 3, 5)}, {5, 5}},
    };
    for (const Case& c : cases) {
        ShowFixture fixture;
        fixture.fill.shows.episodes[kShow].push_back(episode(501, 6, "", "Sixth"));
        fixture.fill.shows.episode_segments[501] = {segment(611, 1, 600'000)};
        fixture.fill.shows.schedules[kSchedule] = c.schedule;
        std::vector<std::int64_t> picked;
        // Placements of one case share a fixture, since it is the counter kept in the fill that
        // moves the pick on.
        for (std::size_t i = 0; i < c.episodes_picked.size(); ++i) picked.push_back(fixture.place().front().episodes_number);
        EXPECT_EQ(picked, c.episodes_picked);
    }
}

// An error note takes the slot's place when the schedule has no entry for the day. The schedule's
// name goes in brackets after the title, and without a name the brackets disappear too.
TEST(ShowRows, NothingScheduledGivesOneNoteAndStillMovesThePick) {
    struct Case {
        bool named;
        std::string title;
    };
    const std::vector<Case> cases = {
        {true, "_UNSCHEDULED (shows) Title : Morning show [Weekday mornings] ID : 9"},
        {false, "_UNSCHEDULED (shows) Title : Morning show ID : 9"},
    };
    for (const Case& c : cases) {
        ShowFixture fixture;
        if (!c.named) fixture.fill.shows.schedule_names.clear();
        fixture.fill.shows.schedules[kSchedule] = {scheduled("2024-01-09", 1, 5)};
        const std::vector<DailyRow> rows = fixture.place();
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].title, c.title);
        EXPECT_EQ(rows[0].table_element, "NOTE");
        EXPECT_TRUE(rows[0].errors);
        EXPECT_EQ(rows[0].key, "slotkey");
        // The slot's flags as digits: chain is set and gives the third digit, while adjustable,
        // the first, is off.
        EXPECT_EQ(rows[0].note, "0010");
        // The counter moves although nothing was picked, so it counts placements of the schedule,
        // not episodes played.
        EXPECT_EQ(fixture.fill.episode_counters.at(kSchedule), 1);
        fixture.place();
        EXPECT_EQ(fixture.fill.episode_counters.at(kSchedule), 2);
    }
}

// A number of 0 counts as nothing scheduled. That differs from a positive number no episode has,
// such as 77, where the show's own clock plays without an error.
TEST(ShowRows, EpisodeNumberNotAboveZeroGivesTheNote) {
    ShowFixture fixture;
    fixture.fill.shows.schedules[kSchedule] = {scheduled("2024-01-10", 1, 0)};
    const std::vector<DailyRow> rows = fixture.place();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(rows[0].errors);
}

TEST(ShowRows, RowsInvalidAtTheirRunningTimeAreDroppedWithoutMovingTime) {
    ShowFixture fixture;
    // Bit n of the mask stands for hour n, so 1 << 10 allows starts from 10:00 up to 11:00.
    const std::string hour_ten_only = std::to_string(1 << 10);
    auto song = [](std::int64_t id, std::int64_t length, std::string hours) {
        RowMap row = {{"id", std::to_string(id)},       {"title", "Song " + std::to_string(id)},
                      {"markin", "0"},                  {"markout", std::to_string(length)},
                      {"note", "n" + std::to_string(id)}};
        // Without the column the song has no hour limit.
        if (!hours.empty()) row.emplace("validhoursweekly3", std::move(hours));
        return row;
    };
    fixture.fill.shows.show_clocks[kShow] = {
        clock_element("zn_Songs", song(1, 2'400'000, "")),             // 10:00, 40 minutes
        clock_element("zn_songs", song(2, 1'800'000, hour_ten_only)),  // 10:40, 30 minutes
        clock_element("zn_songs", song(3, 600'000, hour_ten_only)),    // 11:10: not in hour 10
        clock_element("zn_clips", song(4, 60'000, "")),                // 11:10
        clock_element("zn_rules", song(5, 60'000, "")),                // not a table a show plays
        clock_element("zn_songs", {}),                                 // its row is gone
    };
    // An episode number no episode has: the show's own clock plays.
    fixture.fill.shows.schedules[kSchedule] = {scheduled("2024-01-10", 1, 77)};
    const std::vector<DailyRow> rows = fixture.place();
    // Song 2 stays although it runs past 11:00, because its start at 10:40 is what counts. Song 3
    // would start at 11:10 and is dropped without using its 600,000 ms, so the clip starts at
    // 2,400,000 + 1,800,000 = 4,200,000 after 10:00. "zn_Songs" comes back in lower case.
    EXPECT_EQ(seen(rows), (std::vector<Seen>{
                              {"zn_songs", "Song 1", "n1", 0, 2'400'000, kTen},
                              {"zn_songs", "Song 2", "n2", 0, 1'800'000, kTen + 2'400'000},
                              {"zn_clips", "Song 4", "n4", 0, 60'000, kTen + 4'200'000},
                          }));
    EXPECT_EQ(fixture.plays(), (std::vector<std::pair<std::string, std::int64_t>>{
                                   {"songs", 1}, {"songs", 2}, {"clips", 4}}));
}

TEST(ShowRows, ProgramInTheShowClockPlaysItsSegments) {
    ShowFixture fixture;
    fixture.fill.program_segments[30] = {segment(301, 1, 60'000), segment(302, 2, 60'000)};
    fixture.fill.shows.show_clocks[kShow] = {clock_element("zn_programs", {{"id", "30"}, {"validmonths", "4"}}),
                                             clock_note("SEGMENT #1")};
    fixture.fill.shows.schedules[kSchedule] = {scheduled("2024-01-10", 1, 77)};
    const ShowExpansion expansion = show::expand_show_segments(fixture.fill.shows, fixture.show, kSchedule, 1,
                                                               kWednesday, fixture.fill.program_segments);
    // Two program segments and the note. Expansion ignores the program's months, so its segments
    // are still here.
    ASSERT_EQ(expansion.rows.size(), 3u);
    EXPECT_EQ(expansion.rows[0].row.table_element, "zn_programs_segment");
    EXPECT_EQ(expansion.rows[1].row.id_element, 302);
    // Each segment remembers the program's row, because the month limit is written there and not
    // on the segment.
    EXPECT_EQ(expansion.rows[1].owner_row.at("id"), "30");
    // The program is valid in February only: in January its segments leave the show.
    EXPECT_EQ(seen(fixture.place()), (std::vector<Seen>{{"NOTE", "SEGMENT #1", "SEGMENT #1", 0, 0, kTen}}));
}

// An episode matches by number and by a channel from the list, where "" admits episodes of the
// common channel. "b" fails on its channel and "d" on its number; the matches keep their input
// order.
TEST(MatchingEpisodes, NumberAndChannelIgnoringAsciiCase) {
    const std::vector<RowMap> episodes = {episode(1, 5, "R1", "a"), episode(2, 5, "r2", "b"), episode(3, 5, "", "c"),
                                          episode(4, 6, "R1", "d")};
    const std::vector<std::string> channels = {"r1", ""};
    std::vector<std::string> titles;
    for (const RowMap& found : show::matching_episodes(episodes, 5, channels)) titles.push_back(found.at("title"));
    EXPECT_EQ(titles, (std::vector<std::string>{"a", "c"}));
}

// "Alpha" wins although "Zeta" is listed first and names the channel itself, so neither list order
// nor channel decides.
TEST(ShowRows, SeveralMatchingEpisodesTakeTheFirstByTitle) {
    ShowFixture fixture;
    fixture.fill.shows.episodes[kShow] = {episode(510, 5, "R1", "Zeta"), episode(511, 5, "", "Alpha")};
    fixture.fill.shows.episode_segments[511] = {segment(621, 1, 60'000)};
    fixture.fill.shows.schedules[kSchedule] = {scheduled("2024-01-10", 1, 5)};
    EXPECT_EQ(fixture.place().front().id_episode, 511);
}

// Unlike a show's rows, a program's segments share the slot's running time and are not laid end to
// end.
TEST(ProgramRows, OneRowPerSegmentAtTheSlotsTime) {
    ShowFixture fixture;
    const RowMap program = {{"id", "30"}, {"title", "News"}};
    fixture.fill.program_segments[30] = {segment(301, 1, 60'000), segment(302, 2, 120'000), segment(303, 3, 60'000)};
    const std::optional<std::vector<DailyRow>> rows = program_rows(fixture.fill, fixture.slot(), program);
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 3u);
    RandomState keys(7);
    // Two draws for three rows: the first row uses the slot's key. An extra or missing draw in
    // program_rows would change the expected values.
    const std::vector<std::string> keys_expected = {"slotkey", random_key(keys), random_key(keys)};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ((*rows)[i].table_element, "zn_programs_segment");
        EXPECT_EQ((*rows)[i].id_element, 301 + static_cast<std::int64_t>(i));
        EXPECT_EQ((*rows)[i].run_time, kTen);
        EXPECT_EQ((*rows)[i].key, keys_expected[i]);
        EXPECT_EQ((*rows)[i].radiofileaudio, "3_8_21");
    }
    // The program counts as a play of its own, recorded ahead of its segments.
    EXPECT_EQ(fixture.plays(), (std::vector<std::pair<std::string, std::int64_t>>{
                                   {"programs", 30}, {"programs_segment", 301}, {"programs_segment", 302},
                                   {"programs_segment", 303}}));
}

// An empty segment list (31) and no list at all (32) both give nullopt, and no play is recorded,
// not even for the program. The caller can then build the message from the program's row.
TEST(ProgramRows, WithoutSegmentsNoRowsAndTheMissingText) {
    ShowFixture fixture;
    const RowMap program = {{"id", "31"}, {"title", "Talk"}};
    fixture.fill.program_segments[31] = {};
    EXPECT_EQ(program_rows(fixture.fill, fixture.slot(), program), std::nullopt);
    EXPECT_EQ(program_rows(fixture.fill, fixture.slot(), {{"id", "32"}}), std::nullopt);
    EXPECT_TRUE(fixture.plays().empty());
    // The caption is the word before the colon in the message and comes from the options.
    fixture.options.title_caption = "Titolo";
    EXPECT_EQ(program_missing_text(fixture.options, program), "_UNSCHEDULED (programs_segment) Titolo : Talk ID : 31");
}

}  // namespace
}  // namespace nuv::generate::create
