// Blocks in a fill: a "blocks" element copies a block's rows or places one mirror row with the
// block's length, and the mirror rows of a day take the length of their block in a generated day.

#include "generate/create/slot_rows.hpp"
#include "generate/create/fill_state.hpp"
#include "generate/create/mirror_blocks.hpp"
#include "generate/plan/plan_records.hpp"
#include "generate/rules/rule_check.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace nuv::generate::create {
namespace {

using catalog::DailyRow;

constexpr domain::Date kGenerated{2024, 1, 10};
constexpr domain::Date kLater{2024, 1, 12};

// The text goes into the note field, where a break keeps its time; the title only says what kind
// of row it is.
DailyRow note(std::string title, std::string text = "") {
    DailyRow row;
    row.table_element = "NOTE";
    row.title = std::move(title);
    row.note = std::move(text);
    return row;
}

DailyRow song(std::int64_t id, std::int64_t markin, std::int64_t markout, std::int64_t mode = 0) {
    DailyRow row;
    row.table_element = "zn_songs";
    // The row id is made different from the element id, 10 against 1, so a copy that clears the
    // first and keeps the second can be told apart.
    row.id = id * 10;
    row.id_element = id;
    row.key = "key" + std::to_string(id);
    row.radiofileaudio = "1_2_3";
    row.marks.markin = markin;
    row.marks.markout = markout;
    row.marks.executionmode = mode;
    row.on_air_mark_in = markin;
    row.on_air_mark_out = markout;
    row.on_air_duration = markout - markin;
    row.run_time = 3'600'000 * id;
    return row;
}

DailyRow mirror(std::string name, std::int64_t block_days, std::optional<domain::Date> block_date,
                std::int64_t length) {
    DailyRow row;
    row.table_element = "zn_blocks";
    row.title = std::move(name);
    row.block_type = 2;
    row.block_days = block_days;
    row.block_date = block_date;
    row.marks.markin = 0;
    // Only the mark-out and the on-air duration get the length. The duration field keeps its
    // default, so an update has to fill it.
    row.marks.markout = length;
    row.on_air_duration = length;
    return row;
}

// The generated day: block "Morning" holds two songs, a song in background mode, a break at a
// fixed time and a relative break; then block "Night".
std::vector<DailyRow> generated_day() {
    // This break is tied to 10:30 and counts only when the mirror is on the same day as the block.
    // The one ending in "R" moves with the block and counts on other days too.
    DailyRow fixed_break = note("BREAK", "BREAK h1030");
    fixed_break.on_air_duration = 120'000;
    DailyRow relative_break = note("ADVSPACE", "ADVSPACE 00:30:00 R");
    relative_break.on_air_duration = 60'000;
    // "Morning" adds up to 180,000 + 200,000 + 60,000 = 440,000 for a mirror on another day and to
    // 560,000 with the fixed break on its own day. "Night" holds a single song of 50,000.
    return {note("BLOCKBEGIN Morning"), song(1, 1'000, 181'000), song(2, 0, 200'000), song(3, 0, 90'000, 7),
            fixed_break,                relative_break,           note("BLOCKEND"),   note("BLOCKBEGIN Night"),
            song(4, 0, 50'000)};
}

// A fill whose plan has one placement with a "blocks" element at 10:00.
struct BlockFixture {
    GenerationPlan plan;
    FillOptions options;
    FillState fill;

    // The block type selects the path through block_rows: 2 gives one mirror row, 1 gives a copy
    // of the block's rows.
    explicit BlockFixture(std::int64_t block_type) {
        plan.prefix = "zn";
        plan.date = kGenerated;
        PlanClock placement;
        placement.begin = 36'000'000;
        PlanElement element;
        element.element.table_element = "zn_blocks";
        element.element.title = "Morning";
        element.element.block_days = -1;
        element.element.block_type = block_type;
        element.element.run_time = 36'060'000;
        placement.elements.push_back(element);
        plan.clocks.push_back(placement);
        // The fill points at the fixture's own plan and options. A copied fixture would still
        // point into the first one, so each test builds its own.
        fill.plan = &plan;
        fill.options = &options;
        // The context is built from the plan, so the placement and its element must already be in
        // it.
        fill.rules = rules::build_context(plan, {}, 1);
        // A fixed seed makes the random keys repeatable, so a test can draw the same ones again.
        fill.keys = RandomState(5);
    }

    DailyRow slot() {
        DailyRow row;
        row.key = "slotkey";
        row.radiofileaudio = "3_8_21";
        row.clock_begin_hour = 36'000'000;
        row.run_time = 36'060'000;
        // These three flags are switched on so that it shows whether block_rows clears them or
        // carries them over.
        row.adjustable = true;
        row.suspended = true;
        row.chain = true;
        return row;
    }
};

TEST(BlockRows, MirrorRowCarriesTheBlocksLengthWithoutBackgroundRows) {
    BlockFixture fixture(2);
    const std::vector<DailyRow> block = {song(1, 1'000, 181'000), song(2, 0, 200'000), song(3, 0, 90'000, 7)};
    const std::vector<DailyRow> rows = block_rows(fixture.fill, 0, 0, fixture.slot(), domain::Date{2024, 1, 9}, block);
    ASSERT_EQ(rows.size(), 1u);
    // The expected row starts from the slot because key, clock begin and run time are kept. Title,
    // block type and days come from the plan's element, and the date is the source day passed in.
    DailyRow expected = fixture.slot();
    expected.table_element = "zn_blocks";
    expected.title = "Morning";
    expected.block_days = -1;
    expected.block_type = 2;
    expected.block_date = domain::Date{2024, 1, 9};
    expected.adjustable = false;
    expected.suspended = false;
    expected.chain = false;
    // The first song counts between its marks, 181,000 - 1,000 = 180,000, and the second adds
    // 200,000; the 90,000 in background mode are left out.
    expected.marks.markout = 380'000;
    expected.duration = 380'000;
    expected.radiofileaudio = "3_8_21 B";
    EXPECT_EQ(rows[0], expected);

    // An empty block keeps the slot's length and mark.
    const std::vector<DailyRow> empty = block_rows(fixture.fill, 0, 0, fixture.slot(), domain::Date{2024, 1, 9}, {});
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_EQ(empty[0].radiofileaudio, "3_8_21");
    EXPECT_EQ(empty[0].marks.markout, 0);
    // The source day is recorded even when its block has no rows; only a missing source leaves the
    // date unset.
    EXPECT_EQ(empty[0].block_date, (domain::Date{2024, 1, 9}));

    // A block no day defines has no source: the mirror row carries no date.
    const std::vector<DailyRow> unsourced = block_rows(fixture.fill, 0, 0, fixture.slot(), std::nullopt, {});
    ASSERT_EQ(unsourced.size(), 1u);
    EXPECT_EQ(unsourced[0].block_date, std::nullopt);
}

TEST(BlockRows, OtherBlockTypesCopyTheRowsWithNewKeys) {
    BlockFixture fixture(1);
    std::vector<DailyRow> block = {song(1, 0, 60'000), song(2, 0, 60'000), note("BREAK", "BREAK 05:30:00")};
    // This row already has the block mark, so the copy must not end in " B B".
    block[1].radiofileaudio = "1_2_3 B";
    const std::vector<DailyRow> rows = block_rows(fixture.fill, 0, 0, fixture.slot(), domain::Date{2024, 1, 9}, block);
    ASSERT_EQ(rows.size(), 3u);
    // A second generator with the fixture's seed replays the keys. The test holds only if
    // block_rows draws one key for each row, in row order, and takes nothing else from the
    // generator.
    RandomState keys(5);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].key, random_key(keys)) << i;
        EXPECT_EQ(rows[i].id, 0);
        // The songs had run times of one and two hours. The copies take the slot's 10:01 and its
        // clock begin, so they belong to the new day; their id is cleared as well.
        EXPECT_EQ(rows[i].run_time, 36'060'000);
        EXPECT_EQ(rows[i].clock_begin_hour, 36'000'000);
        EXPECT_EQ(rows[i].title, block[i].title);
    }
    EXPECT_EQ(rows[0].radiofileaudio, "1_2_3 B");
    EXPECT_EQ(rows[1].radiofileaudio, "1_2_3 B");
    // The note had no mark at all, so only the added " B" remains. The slot's "3_8_21" is not put
    // in its place.
    EXPECT_EQ(rows[2].radiofileaudio, " B");
    EXPECT_EQ(rows[0].id_element, 1);
    // An empty block copied gives no rows, while an empty mirrored block still gives one.
    EXPECT_TRUE(block_rows(fixture.fill, 0, 0, fixture.slot(), domain::Date{2024, 1, 9}, {}).empty());
}

TEST(BlockNames, NamesOfBlockBeginTitlesOnceInOrder) {
    DailyRow empty_row = note("BLOCKBEGIN Hidden");
    empty_row.table_element = "EmptyRow";
    // A name needs the exact upper-case word and a space after it, which drops "BLOCKBEGINNight"
    // and "blockbegin Late". An EmptyRow does not count whatever its title, and the second
    // "Morning" adds nothing.
    const std::vector<DailyRow> rows = {note("BLOCKBEGIN Morning"), note("BLOCKBEGINNight"), empty_row,
                                        note("BLOCKBEGIN Night"),   song(1, 0, 1),          note("BLOCKBEGIN Morning"),
                                        note("blockbegin Late")};
    EXPECT_EQ(block_names(rows), (std::vector<std::string>{"Morning", "Night"}));
}

TEST(BlockBeginList, GeneratedDaysEntriesReplacedNewestFirst) {
    // "Old" is stored for the generated day but is no longer among its rows, so it must vanish.
    // The same title on other days has to stay, since each day is a separate source.
    const std::vector<BlockBeginEntry> stored = {{"BLOCKBEGIN Old", {2024, 1, 10}},
                                                 {"BLOCKBEGIN Morning", {2024, 1, 9}},
                                                 {"BLOCKBEGIN Night", {2024, 1, 11}},
                                                 {"BLOCKBEGIN Morning", {2024, 1, 8}}};
    const std::vector<DailyRow> rows = {note("BLOCKBEGIN Morning"), song(1, 0, 1), note("BLOCKBEGIN Night")};
    // Days run from the newest to the oldest, so the generated day's entries sit between 11 and 9
    // January. Within that day they keep the order of the rows.
    EXPECT_EQ(block_begin_list(stored, kGenerated, rows), (std::vector<BlockBeginEntry>{
                                                              {"BLOCKBEGIN Night", {2024, 1, 11}},
                                                              {"BLOCKBEGIN Morning", kGenerated},
                                                              {"BLOCKBEGIN Night", kGenerated},
                                                              {"BLOCKBEGIN Morning", {2024, 1, 9}},
                                                              {"BLOCKBEGIN Morning", {2024, 1, 8}},
                                                          }));
}

TEST(UpdateMirrorRows, LaterDayTakesTheGeneratedBlocksLength) {
    const std::vector<DailyRow> generated = generated_day();
    const std::vector<std::string> names = block_names(generated);
    // The generated day and an earlier one define "Morning"; nothing between the generated day
    // and the later day does.
    const std::vector<BlockBeginEntry> entries = block_begin_list(
        {{"BLOCKBEGIN Morning", {2024, 1, 5}}, {"BLOCKBEGIN Night", {2024, 1, 5}}}, kGenerated, generated);

    struct Case {
        const char* what;
        // A block_days of -1 reaches the latest earlier day that defines the block, 10 January,
        // and not the calendar day before. With -2 the source is the defining day before that, 5
        // January, so the generated day does not touch the row.
        DailyRow row;
        std::size_t changed;
        std::int64_t length;  // after
        std::optional<domain::Date> block_date;
    };
    // 180,000 + 200,000 + 60,000: the background song and the fixed-time break left out.
    const std::vector<Case> cases = {
        {"stale length", mirror("Morning", -1, kGenerated, 10'000), 1, 440'000, kGenerated},
        {"other source day", mirror("Morning", -1, domain::Date{2024, 1, 5}, 440'000), 1, 440'000, kGenerated},
        {"up to date", mirror("Morning", -1, kGenerated, 440'000), 0, 440'000, kGenerated},
        {"from before the generated day", mirror("Morning", -2, domain::Date{2024, 1, 5}, 10'000), 0, 10'000,
         domain::Date{2024, 1, 5}},
        {"block the generated day lacks", mirror("Evening", -1, kGenerated, 10'000), 0, 10'000, kGenerated},
        {"not a mirror", [] {
             // The row is as outdated as the first case; only its type differs, which shows that
             // the type alone keeps it unchanged.
             DailyRow copy = mirror("Morning", -1, kGenerated, 10'000);
             copy.block_type = 1;
             return copy;
         }(),
         0, 10'000, kGenerated},
    };
    for (const Case& c : cases) {
        // The mirror stands behind a song, so the update has to search the rows rather than look
        // only at the first.
        std::vector<DailyRow> rows = {song(9, 0, 1), c.row};
        EXPECT_EQ(update_mirror_rows(rows, kLater, kGenerated, generated, names, entries), c.changed) << c.what;
        EXPECT_EQ(rows[1].on_air_duration, c.length) << c.what;
        EXPECT_EQ(rows[1].block_date, c.block_date) << c.what;
        if (c.changed) {
            EXPECT_EQ(rows[1].marks.markout, c.length);
            EXPECT_EQ(rows[1].duration, c.length);
            EXPECT_EQ(rows[1].on_air_mark_out, c.length);
        } else {
            // The whole row is compared, because a change count of 0 means the day is not saved
            // and an uncounted edit would be lost.
            EXPECT_EQ(rows[1], c.row) << c.what;
        }
    }
    std::vector<DailyRow> rows = {mirror("Morning", -1, kGenerated, 10'000)};
    // The length is outdated here too, but with no generated block names nothing is looked up.
    EXPECT_EQ(update_mirror_rows(rows, kLater, kGenerated, generated, {}, entries), 0u);
}

TEST(UpdateMirrorRow, SameDayKeepsItsFixedTimeBreaksAndTheMarkInShortensTheAirTime) {
    const std::vector<DailyRow> generated = generated_day();
    // With block_days 0 and no date the mirror follows its own day, so both days passed to the
    // update are the generated one.
    DailyRow row = mirror("Morning", 0, std::nullopt, 0);
    row.marks.markin = 20'000;
    EXPECT_TRUE(update_mirror_row(row, kGenerated, kGenerated, generated));
    // The sum is 180,000 + 200,000 + 120,000 + 60,000. The mark-out takes it in full, and the
    // mark-in shortens only the air time, to 540,000.
    EXPECT_EQ(row.marks.markout, 560'000);  // with the fixed-time break of its own day
    EXPECT_EQ(row.on_air_mark_in, 20'000);
    EXPECT_EQ(row.on_air_mark_out, 560'000);
    EXPECT_EQ(row.on_air_duration, 540'000);
    EXPECT_EQ(row.block_date, kGenerated);

    DailyRow long_mark_in = mirror("Night", 0, std::nullopt, 0);
    // The mark-in lies beyond the 50,000 of "Night". The air time stops at 0 instead of becoming
    // -40,000.
    long_mark_in.marks.markin = 90'000;
    EXPECT_TRUE(update_mirror_row(long_mark_in, kGenerated, kGenerated, generated));
    EXPECT_EQ(long_mark_in.on_air_duration, 0);
}

}  // namespace
}  // namespace nuv::generate::create
