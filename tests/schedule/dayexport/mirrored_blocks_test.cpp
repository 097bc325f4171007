// Block rows and their mirrored rows: the test of a block row, the day whose block a row
// mirrors, the mirrored rows placed at the block row, and the dated file names they carry.
#include "schedule/dayexport/date_patterns.hpp"
#include "schedule/dayexport/mirrored_blocks.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace nuv::schedule::mirrored_blocks_test {
namespace {

using domain::Date;
using domain::DateTime;

// Two conditions must hold together: block type 2 and a table name that counts as a blocks table.
// "TV1_Blocks" passes with its prefix and its capital letter.
TEST(MirroredBlocks, ABlockRowIsABlocksRowOfBlockType2) {
    catalog::DailyRow row;
    row.table_element = "TV1_Blocks";
    row.block_type = 2;
    EXPECT_TRUE(daily_row_is_block(row));
    row.block_type = 1;
    EXPECT_FALSE(daily_row_is_block(row));
    // Type goes back to 2 before the table changes, so the last check can fail only because of the
    // table name.
    row.block_type = 2;
    row.table_element = "TV1_songs";
    EXPECT_FALSE(daily_row_is_block(row));
}

TEST(MirroredBlocks, TheDayWhoseBlockARowMirrors) {
    const Date day{2024, 3, 11};  // a Monday
    const std::vector<catalog::BlockBeginNote> notes{
        {"BLOCKBEGIN NEWS", {2024, 3, 18}},  // after the day: never counted
        {"BLOCKBEGIN NEWS", day},
        {"BLOCKBEGIN NEWS", day},  // the same day twice counts once
        {"BLOCKBEGIN SPORT", {2024, 3, 8}},
        {"BLOCKBEGIN NEWS", {2024, 3, 4}},
        {"BLOCKBEGIN NEWS", {2024, 2, 26}},
        {"BLOCKBEGIN NEWS", {2024, 2, 19}},
        {"BLOCKBEGIN NEWSROOM", {2024, 2, 12}},
    };
    // Skipping the first four entries drops the later day, both notes of the day itself and SPORT,
    // so the list starts at NEWS on 4 March. The offset depends on the order above: an entry added
    // near the top of the list needs a new offset here.
    const std::vector<catalog::BlockBeginNote> earlier_only(notes.begin() + 4, notes.end());
    // Out of the catalog's order, the day itself after an earlier day counts as one more step.
    const std::vector<catalog::BlockBeginNote> unordered{{"BLOCKBEGIN NEWS", {2024, 3, 4}}, {"BLOCKBEGIN NEWS", day}};
    // Only notes of the wanted name count as steps back from the day. For NEWS, 11 March is step
    // 0, 4 March is -1, 26 February is -2 and 19 February is -3, so -4 runs out of notes. A name
    // without notes differs from one whose notes are all earlier: at 0 the first gives the day
    // itself, the second gives nothing.
    const struct {
        const char* why;
        const std::vector<catalog::BlockBeginNote>* notes;
        std::string name;
        std::int64_t block_days;
        std::optional<Date> expected;
    } cases[] = {
        {"0: the day itself", &notes, "NEWS", 0, day},
        {"-1: the latest earlier Monday", &notes, "NEWS", -1, Date{2024, 3, 4}},
        {"-3: the third earlier one", &notes, "NEWS", -3, Date{2024, 2, 19}},
        {"-4: there is no fourth", &notes, "NEWS", -4, std::nullopt},
        {"a positive value never finds a day", &notes, "NEWS", 1, std::nullopt},
        {"-1 without the day itself", &earlier_only, "NEWS", -1, Date{2024, 3, 4}},
        {"0 when the block does not begin on the day", &earlier_only, "NEWS", 0, std::nullopt},
        {"no note of the name, 0: the day itself", &notes, "WEATHER", 0, day},
        {"no note of the name, -1: nothing", &notes, "WEATHER", -1, std::nullopt},
        {"names compare whole", &notes, "NEWSROOM", -1, Date{2024, 2, 12}},
        {"unordered notes, -2: the day itself", &unordered, "NEWS", -2, day},
        {"unordered notes, 0: nothing", &unordered, "NEWS", 0, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dayexport::block_source_date(*c.notes, c.name, c.block_days, day), c.expected) << c.why;
}

// Start times are running sums of the durations, from the block row's 36,000,000 ms: adding 60,000
// gives 36,060,000, and adding 120,000 gives 36,180,000. The last row's 30,000 moves nothing, as
// no row follows it.
TEST(MirroredBlocks, RowsFollowEachOtherFromTheBlockRowsStart) {
    catalog::DailyRow block;
    block.key = "B7";
    block.run_time = 10 * 3'600'000;
    block.clock_begin_hour = 10 * 3'600'000;
    block.block_days = -1;
    block.block_type = 2;
    // This differs from the 5 March passed to the call. The expected "240305" shows that file name
    // dates come from the argument, while this date is only carried over to the rows.
    block.block_date = Date{2024, 3, 4};
    std::vector<catalog::DailyRow> rows(3);
    const std::int64_t lengths[] = {60'000, 120'000, 30'000};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows[i].on_air_duration = lengths[i];
        // Placeholders in file names use this source time and not the new start. Hence the first
        // row, placed at 10:00, still expects "own_07.mp3", and the third keeps its 345
        // milliseconds.
        rows[i].run_time = 7 * 3'600'000 + 345;  // 07:00:00.345 on the source day
        rows[i].filename = "own_<HHmmss.fff>.mp3";
    }
    rows[0].filename = "own_<HH>.mp3";
    // A name from the reader replaces the row's own pattern and is expanded in its turn; nullopt
    // leaves the row's own name in use. Only the second row, the one of 120,000 ms, gets a name
    // this way.
    const auto reader = [](const catalog::DailyRow& row) -> std::optional<std::string> {
        if (row.on_air_duration == 120'000) return "news_<yyMMdd>.mp3";
        return std::nullopt;
    };
    const std::vector<catalog::DailyRow> placed = dayexport::retime_block_rows(block, rows, Date{2024, 3, 5}, reader);
    // The loop below indexes the three expected entries by position, so a wrong count has to end
    // the test here.
    ASSERT_EQ(placed.size(), 3U);
    const struct {
        std::string key;
        std::int64_t run_time;
        std::string filename;
    } expected[] = {{"B7-1", 36'000'000, "own_07.mp3"},
                    {"B7-2", 36'060'000, "news_240305.mp3"},
                    {"B7-3", 36'180'000, "own_070000.345.mp3"}};
    for (std::size_t i = 0; i < placed.size(); ++i) {
        EXPECT_EQ(placed[i].key, expected[i].key);
        EXPECT_EQ(placed[i].run_time, expected[i].run_time) << expected[i].key;  // 10:00:00, 10:01:00, 10:03:00
        EXPECT_EQ(placed[i].filename, expected[i].filename) << expected[i].key;
        // The source rows never set these four fields, so the expected values have to come from
        // the block row.
        EXPECT_EQ(placed[i].clock_begin_hour, block.clock_begin_hour);
        EXPECT_EQ(placed[i].block_days, -1);
        EXPECT_EQ(placed[i].block_type, 2);
        EXPECT_EQ(placed[i].block_date, block.block_date);
    }
}

// Letters are case sensitive, and runs without a numeric meaning here, such as "MMM", "ddd" or
// "DD", come back as typed. A single "y" is the year within its century without padding, so 2007
// gives "7", while five pad 2024 to "02024". Fractions are cut, not rounded: 345,678,000 ns gives
// "345" for "fff", and ten letters still give nine digits.
TEST(DatePatterns, PatternsOfADateTime) {
    const DateTime march{2024, 3, 5, 9, 7, 5, 0};
    const struct {
        DateTime at;
        const char* pattern;
        const char* expected;
    } cases[] = {
        {march, "yyMMdd", "240305"},
        {march, "d/M/y", "5/3/24"},
        {march, "MMM", "MMM"},
        {march, "ddd", "ddd"},
        {march, "yyyy", "2024"},
        {march, "yyyyy", "02024"},
        {march, "yyy", "2024"},
        {{2007, 3, 5, 0, 0, 0, 0}, "y", "7"},
        {march, "HH-mm-ss", "09-07-05"},
        {march, "HHH", "09"},
        {{2024, 3, 5, 0, 30, 0, 0}, "h", "12"},
        {{2024, 3, 5, 12, 30, 0, 0}, "hh", "12"},
        {{2024, 3, 5, 15, 30, 0, 0}, "h", "3"},
        {{2024, 3, 5, 12, 0, 12, 345'678'000}, "fff", "345"},
        {{2024, 3, 5, 12, 0, 12, 345'678'000}, "ffffffffff", "345678000"},
        {march, "DD YY", "DD YY"},
        {march, "", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(dayexport::format_date_pattern(c.at, c.pattern), c.expected) << c.pattern;
}

// Only a closed pair of angle brackets is a placeholder. An unclosed "<" stays with the text after
// it, a lone ">" stays too, and an empty pair disappears.
TEST(DatePatterns, PlaceholdersOfAFileName) {
    const DateTime march{2024, 3, 5, 9, 7, 5, 0};
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"news_<yyMMdd>.mp3", "news_240305.mp3"},
        {"news_<yyMMdd.mp3", "news_<yyMMdd.mp3"},
        {"a<>b", "ab"},
        {"<dd><MM>x<HH", "0503x<HH"},
        {"plain.mp3", "plain.mp3"},
        {"a>b<yy>", "a>b24"},
    };
    for (const auto& c : cases) EXPECT_EQ(dayexport::expand_date_placeholders(c.text, march), c.expected) << c.text;
}

}  // namespace
}  // namespace nuv::schedule::mirrored_blocks_test
