// The entries of a day being filled: the summaries the rule checks compare with, the entry of a
// clock element still to fill, the replacement of an entry by its rows, and the small texts.

#include "generate/create/generated_rows.hpp"
#include "generate/plan/plan_records.hpp"
#include "schedule/editing/row_bound.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace nuv::generate::create {
namespace {

using catalog::DailyRow;
using catalog::RowMap;

// The map is moved into a shared, read-only RowMap, so copies of the row point at the same element
// values. An empty map still sets the pointer, unlike a bare DailyRow, whose element is left
// untouched.
DailyRow row_of(std::string table, RowMap element) {
    DailyRow row;
    row.table_element = std::move(table);
    row.element = std::make_shared<const RowMap>(std::move(element));
    return row;
}

TEST(RowSummary, TableWordIsTheTextAfterTheFirstUnderscore) {
    struct Case {
        std::string table;
        std::string word;
    };
    // Only the first underscore cuts: "abc_songs_old" gives "songs_old", not "old". A name without
    // an underscore is kept whole, and an empty name stays empty.
    const std::vector<Case> cases = {{"NOTE", "NOTE"}, {"abc_songs_old", "songs_old"}, {"zn_songs", "songs"}, {"", ""}};
    for (const Case& c : cases) {
        DailyRow row;
        row.table_element = c.table;
        const RowSummary summary = row_summary(row);
        EXPECT_EQ(summary.table, c.word) << c.table;
        // Both texts agree for a row already in the day. They part only for an open slot, where
        // slot_entry leaves table empty and fills table_text alone.
        EXPECT_EQ(summary.table_text, c.word) << c.table;
    }
}

TEST(RowSummary, ElementMarksStayUnlessTheUserChangedTheRow) {
    // The element's marks and title differ from the row's on purpose, so each value in the summary
    // shows which side it came from. The element has no duration of its own.
    DailyRow row = row_of("zn_songs", {{"markin", "1000"}, {"markout", "9000"}, {"title", "Old"}});
    row.marks.markin = 2000;
    row.marks.markout = 8000;
    row.duration = 8500;
    row.title = "New";

    const RowSummary kept = row_summary(row);
    // The marks stay at the element's 1000 and 9000, while title is overwritten by the row's. The
    // 8500 is the row's own duration, not a difference of either pair of marks (8000 or 6000).
    EXPECT_EQ(*kept.row, (RowMap{{"markin", "1000"}, {"markout", "9000"}, {"duration", "8500"}, {"title", "New"}}));

    // This flag alone moves the marks to the row's 2000 and 8000; duration and title come from the
    // row in both states.
    row.modified_by_user = true;
    const RowSummary changed = row_summary(row);
    EXPECT_EQ(*changed.row, (RowMap{{"markin", "2000"}, {"markout", "8000"}, {"duration", "8500"}, {"title", "New"}}));
}

TEST(RowSummary, RowWithoutElementValuesDescribesItself) {
    DailyRow bare;
    bare.table_element = "NOTE";
    bare.marks.markin = -500;
    bare.marks.markout = 4000;
    bare.duration = 4500;
    // The three numbers are written even when negative, but the empty title and category leave no
    // key behind. A rule that looks up "title" must therefore cope with its absence.
    EXPECT_EQ(*row_summary(bare).row, (RowMap{{"markin", "-500"}, {"markout", "4000"}, {"duration", "4500"}}));

    bare.title = "BLOCKBEGIN Morning";
    bare.category = "jingle";
    EXPECT_EQ(*row_summary(bare).row, (RowMap{{"markin", "-500"},
                                              {"markout", "4000"},
                                              {"duration", "4500"},
                                              {"title", "BLOCKBEGIN Morning"},
                                              {"category", "jingle"}}));
}

TEST(RowSummary, NumbersAndFlagsComeFromTheRow) {
    DailyRow row = row_of("zn_songs", {});
    row.id_element = 41;
    row.id_filter = 7;
    row.clock_begin_hour = 3'600'000;
    row.run_time = 3'700'000;
    // This is the only flag set on the row, and the summary reports it as placeholder. Being
    // placed needs no flag: a row summarised from the day counts as placed, an open slot does not.
    row.errors = true;
    const RowSummary summary = row_summary(row);
    EXPECT_EQ(summary.id, 41);
    EXPECT_EQ(summary.filter_id, 7);
    EXPECT_EQ(summary.clock_begin, 3'600'000);
    EXPECT_EQ(summary.time_ms, 3'700'000);
    EXPECT_TRUE(summary.placed);
    EXPECT_TRUE(summary.placeholder);
}

TEST(PutMark, ForceDecidesOverAKeyAlreadyThere) {
    struct Case {
        RowMap before;
        bool force;
        RowMap after;
    };
    // The flag matters only in the first two cases, where the key exists: 1000 survives without
    // force and becomes 2000 with it. Into an empty map the value goes either way.
    const std::vector<Case> cases = {
        {{{"markin", "1000"}}, false, {{"markin", "1000"}}},
        {{{"markin", "1000"}}, true, {{"markin", "2000"}}},
        {{}, false, {{"markin", "2000"}}},
        {{}, true, {{"markin", "2000"}}},
    };
    for (const Case& c : cases) {
        RowMap row = c.before;
        put_mark(row, "markin", "2000", c.force);
        EXPECT_EQ(row, c.after) << c.force;
    }
}

// A plan with one placement at 10:00 (template 3, clock 8, week row 21) of a filter element,
// a song element and a filters element whose filter was not loaded.
struct PlanFixture {
    GenerationPlan plan;

    PlanFixture() {
        catalog::Filter filter;
        filter.table_element = "songs";
        // The filter names its table without a prefix, and only id 5 is registered, so the element
        // asking for filter 99 finds nothing in filter_map.
        plan.filter_map.emplace(5, filter);
        PlanClock placement;
        placement.template_id = 3;
        placement.clock_id = 8;
        placement.template_row_id = 21;
        placement.begin = 36'000'000;
        PlanElement by_filter;
        by_filter.filter = 5;
        by_filter.element.table_element = "zn_filters";
        // Times are milliseconds from midnight: 36,180,000 is 10:03 and the song's 36,360,000 is
        // 10:06. The third element sets no time, so its slot is expected at 0.
        by_filter.element.run_time = 36'180'000;
        PlanElement song;
        song.element.table_element = "zn_songs";
        song.element.run_time = 36'360'000;
        PlanElement unknown_filter;
        unknown_filter.filter = 99;
        unknown_filter.element.table_element = "zn_filters";
        // The order matters, because the cases of the slot test address these elements by index 0,
        // 1 and 2.
        placement.elements = {by_filter, song, unknown_filter};
        plan.clocks.push_back(placement);
    }
};

TEST(SlotEntry, OpenSlotOfTheElement) {
    const PlanFixture fixture;
    const PlanClock& placement = fixture.plan.clocks[0];
    struct Case {
        std::size_t element;
        std::string table_text;
        std::int64_t filter_id;
        std::int64_t time_ms;
    };
    // Element 0 takes "songs" from its filter, not from its own zn_filters; element 1 takes it
    // from its table name with the prefix cut. Element 2 keeps filter id 99 although its table
    // text stays empty.
    const std::vector<Case> cases = {{0, "songs", 5, 36'180'000}, {1, "songs", 0, 36'360'000}, {2, "", 99, 0}};
    for (const Case& c : cases) {
        const NewEntry made = slot_entry(fixture.plan, placement, placement.elements[c.element], 0, c.element);
        EXPECT_EQ(made.summary.table, "");
        EXPECT_EQ(made.summary.table_text, c.table_text) << c.element;
        EXPECT_EQ(made.summary.filter_id, c.filter_id) << c.element;
        EXPECT_EQ(made.summary.clock_begin, 36'000'000);
        EXPECT_EQ(made.summary.time_ms, c.time_ms);
        EXPECT_EQ(made.summary.id, 0);
        EXPECT_FALSE(made.summary.placed);
        // The slot's summary must carry an empty map and not a null pointer, since the map is read
        // here without a check.
        EXPECT_TRUE(made.summary.row->empty());

        DailyRow expected;
        // The mark joins template 3, clock 8 and week row 21 with underscores. The whole row is
        // compared below, so a further field filled in by slot_entry would fail the test.
        expected.radiofileaudio = "3_8_21";
        expected.clock_begin_hour = 36'000'000;
        expected.run_time = c.time_ms;
        EXPECT_EQ(made.entry.row, expected);
        EXPECT_EQ(made.entry.origin, (ElementOrigin{0, c.element}));
        EXPECT_FALSE(made.entry.done);
    }
}

// Open entries whose rows are told apart by their run time (entry i at i ms); eight unless told.
DayEntries open_day(std::int64_t count = 8) {
    DayEntries day;
    for (std::int64_t i = 0; i < count; ++i) {
        NewEntry entry;
        entry.entry.row.run_time = i;
        entry.entry.origin = ElementOrigin{0, static_cast<std::size_t>(i)};
        entry.summary.time_ms = i;
        // One push feeds both parallel lists, entries and summaries; the same index must describe
        // the same row in each.
        day.push_back(std::move(entry));
    }
    return day;
}

DailyRow made_row(std::string title) {
    DailyRow row = row_of("zn_songs", {});
    row.title = std::move(title);
    return row;
}

TEST(ReplaceEntry, RowsTakeTheEntrysPlaceAndLaterEntriesMoveBack) {
    DayEntries day = open_day();
    // Entry 4 is replaced and 1, 2 become the origin of the new rows. The result is the index just
    // past them, 4 + 3 = 7, where filling can go on; the day grows to 8 - 1 + 3 = 10.
    EXPECT_EQ(replace_entry(day, 4, 1, 2, {made_row("a"), made_row("b"), made_row("c")}).value(), 7u);
    ASSERT_EQ(day.size(), 10u);
    ASSERT_EQ(day.summaries.size(), 10u);
    EXPECT_EQ(day.entries[7].row.run_time, 5);  // the former entry 5
    EXPECT_EQ(day.summaries[7].time_ms, 5);
    EXPECT_EQ(day.entries[3].row.run_time, 3);
    for (std::size_t i = 4; i < 7; ++i) {
        EXPECT_TRUE(day.entries[i].done);
        EXPECT_EQ(day.entries[i].origin, (ElementOrigin{1, 2}));
        // Each summary must be that of the new row. One left over from the open slot would make
        // later rule checks compare with an unfilled place.
        EXPECT_EQ(day.summaries[i], row_summary(day.entries[i].row));
    }
    EXPECT_EQ(day.entries[4].row.title, "a");
    EXPECT_EQ(day.entries[6].row.title, "c");
    EXPECT_EQ(day.summaries[5].row->at("title"), "b");
}

TEST(ReplaceEntry, NoRowsLeaveTheEntryUnfilled) {
    DayEntries day = open_day();
    const DayEntries before = day;
    // With no rows the entry stays in the day, still not done, and the result steps past it: 4 + 1
    // = 5. A caller that walks the day by this index therefore moves on.
    EXPECT_EQ(replace_entry(day, 4, 1, 2, {}).value(), 5u);
    EXPECT_EQ(day.entries, before.entries);
    EXPECT_EQ(day.summaries, before.summaries);
}

// A generated day holds no more rows than any day: the rows made for a place (a programme's
// segments, a show's clock, a block) may fill it up to the bound, one more is refused and the
// day stays as it was.
TEST(ReplaceEntry, RowsThatWouldPassTheBoundOfADayAreRefused) {
    const auto full = static_cast<std::int64_t>(schedule::editing::kMaxRows);
    // One short of the bound, because the replaced entry frees its own place: 9,999 - 1 + 2 is
    // exactly 10,000.
    DayEntries day = open_day(full - 1);
    EXPECT_EQ(replace_entry(day, 4, 1, 2, {made_row("a"), made_row("b")}).value(), 6u) << "up to the bound";
    const DayEntries before = day;
    // The day is now full, so two rows for one entry would make 10,001. The refusal has to come
    // before either list is touched, which the comparison with the copy checks.
    const GenerateResult<std::size_t> refused = replace_entry(day, 7, 1, 2, {made_row("c"), made_row("d")});
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), GenerateError::too_many_rows());
    EXPECT_EQ(refused.error().message(), "troppe righe: un giorno ne tiene al più 10000");
    EXPECT_EQ(day.entries, before.entries);
    EXPECT_EQ(day.summaries, before.summaries);
    // One row for one entry keeps the size at 10,000, so a full day can still be filled place by
    // place.
    EXPECT_EQ(replace_entry(day, 7, 1, 2, {made_row("c")}).value(), 8u) << "a place that gives one row";
}

TEST(FlagsText, OneDigitPerFlagInOrder) {
    EXPECT_EQ(flags_text(true, false, true, false), "1010");
    EXPECT_EQ(flags_text(false, false, false, true), "0001");
}

TEST(AnnouncePlays, TablesNamedAnnouncesInAnyCaseInTheirOrder) {
    std::vector<HistoryEntry> plays;
    // The near misses "announce" and "announcess" show that the whole name is compared, not a
    // prefix of it; only upper and lower case are ignored.
    for (const auto& [table, id] : std::vector<std::pair<std::string, std::int64_t>>{
             {"Announces", 1}, {"announce", 2}, {"songs", 3}, {"ANNOUNCES", 4}, {"announcess", 5}, {"announces", 6}}) {
        HistoryEntry play;
        play.table = table;
        play.id = id;
        plays.push_back(play);
    }
    std::vector<std::int64_t> ids;
    for (const HistoryEntry& play : announce_plays(plays)) ids.push_back(play.id);
    EXPECT_EQ(ids, (std::vector<std::int64_t>{1, 4, 6}));
    EXPECT_TRUE(announce_plays({}).empty());
}

TEST(BlockMark, AddedOnce) {
    std::string mark = "3_8_21";
    // The mark is changed in place. The second call finds the " B" already there and adds nothing,
    // so a row can pass through block handling twice.
    mark_block_row(mark);
    EXPECT_EQ(mark, "3_8_21 B");
    mark_block_row(mark);
    EXPECT_EQ(mark, "3_8_21 B");
}

}  // namespace
}  // namespace nuv::generate::create
