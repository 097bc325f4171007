// The grid of an open day: its columns, the rows of the day with the empty rows of its gaps,
// the cells the browser's editor reads, the rows' colours, and a one-clock tab's part of it.

#include "engine/schedule/schedule_tabs.hpp"

#include "engine_test_support.hpp"
#include "schedule/daily/daily_model.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace schedule_grid_test {

using nuv::domain::Value;
using nuv::engine::OpenSchedule;
using nuv::grid::GridData;
using nuv::schedule::DailyPlaylist;
using nuv::catalog::DailyRow;
using nuv::testing::TestEngine;

// Times and lengths in these tests are whole milliseconds, so an hour is 3,600,000 and 06:00 is
// 21,600,000 counted from midnight.
constexpr std::int64_t kMinute = 60'000;
constexpr std::int64_t kHour = 60 * kMinute;

// Builds a three-minute song whose mark out equals its duration. The `id` becomes the element's
// id, which is not the row's id in the day: a song(4) placed fifth in a day appears in the grid as
// row 5. Tests change single fields of the result before handing the rows to tab_of.
DailyRow song(std::int64_t id, std::int64_t clock = 6 * kHour) {
    DailyRow row;
    row.table_element = "ZN_songs";
    row.channel = "ZN";
    row.id_element = id;
    row.title = "Canzone " + std::to_string(id);
    row.duration = 3 * kMinute;
    row.marks.markout = 3 * kMinute;
    row.clock_begin_hour = clock;
    return row;
}

DailyRow note(std::string text, std::int64_t clock = 6 * kHour) {
    DailyRow row;
    row.table_element = "NOTE";
    // The title is copied before the text is moved into the note on the next line; in the opposite
    // order the title would be taken from a moved-from string.
    row.title = text;
    row.note = std::move(text);
    row.clock_begin_hour = clock;
    return row;
}

// A tab of the channel ZN on 5 March 2024 holding the rows, their times as computed from 06:00.
std::unique_ptr<OpenSchedule> tab_of(std::vector<DailyRow> rows) {
    auto tab = std::make_unique<OpenSchedule>();
    tab->channel = "ZN";
    tab->day = nuv::schedule::daily::new_day({2024, 3, 5}, "ZN", 6 * kHour, 0, false);
    nuv::schedule::daily::replace_all_rows(tab->day, std::move(rows));
    return tab;
}

// Moves the row at `index` and every later one `by` later, so that a gap opens before it.
void open_gap(DailyPlaylist& day, std::size_t index, std::int64_t by) {
    // Start and end move together, so each row keeps its length and only the space before `index`
    // grows. Calls add up: opening ten minutes at row 4 and then five at row 5 moves row 5 by
    // fifteen, yet leaves just five minutes between the two.
    for (std::size_t i = index; i < day.rows.size(); ++i) {
        day.rows[i].run_time += by;
        day.rows[i].run_time_end += by;
    }
}

// Looks a cell up by column name, so a test does not depend on column positions. An unknown column
// or a row past the end throws, which fails the test with a message instead of reading out of
// bounds. The result refers into `grid`, which must outlive it.
const Value& cell(const GridData& grid, std::size_t row, std::string_view column) {
    const std::optional<std::size_t> index = grid.column_index(column);
    if (!index) throw std::runtime_error("no column " + std::string(column));
    return grid.rows.at(row).cells.at(*index);
}

// Throws with the column's name and the cell's text when the cell holds no integer, so a wrong
// kind of value is reported clearly rather than dereferenced.
std::int64_t int_cell(const GridData& grid, std::size_t row, std::string_view column) {
    const Value& value = cell(grid, row, column);
    if (!value.if_int()) throw std::runtime_error(std::string(column) + " is not an integer: " + value.to_text());
    return *value.if_int();
}

// The tests share one path: build a tab in memory, adjust its day, turn it into a grid and read
// the cells back. GoogleTest constructs the fixture anew for each test, so no engine state passes
// from one to the next.
class ScheduleGrid : public ::testing::Test {
protected:
    GridData grid_of(const OpenSchedule& tab) { return nuv::engine::schedule_grid_data(engine_.engine(), tab); }

    TestEngine engine_;
};

TEST_F(ScheduleGrid, AnEmptyDayHasEveryColumnInOrderAndNoRow) {
    const auto tab = tab_of({});
    tab->length_format = nuv::domain::LengthFormat::FramePal;
    const GridData grid = grid_of(*tab);
    EXPECT_TRUE(grid.rows.empty());
    ASSERT_EQ(grid.schema.columns.size(), 109U);
    EXPECT_EQ(grid.schema.id, "INDEX_MEMORY");
    // A sample of positions that pins the whole order: a column added or removed shifts the later
    // ones and breaks the entries after it. STRING1 to STRING20, for instance, must fill 57 to 76
    // without a hole.
    const struct {
        std::size_t at;
        const char* key;
        const char* caption;
    } named[] = {
        {0, "ID", "ID"},
        {2, "RUNTIME", "Begin Hour"},
        {4, "TABLE_ELEMENT", "Element"},
        {13, "INTROACTUAL", "Intro"},
        {33, "RUNTIMEEND", "End Hour"},
        {53, "EXECUTIONMODE", "Execution mode"},
        {57, "STRING1", "String1"},
        {76, "STRING20", "String20"},
        {77, "COPYR3", "Origin"},
        {79, "COPYR2", "Program Details"},
        {85, "COPYR10", "Fingerprint date"},
        {86, "FADEINOFFSET", "Fade In"},
        {96, "IGNOREDUNIMPORTANTRULES", "Ignored Unimportant Rules"},
        {97, "INDEX_MEMORY", ""},
        {98, "AT", ""},
        {108, "FONT", ""},
    };
    for (const auto& column : named) {
        EXPECT_EQ(grid.schema.columns[column.at].name, column.key) << column.at;
        EXPECT_EQ(grid.schema.columns[column.at].caption, column.caption) << column.key;
    }
    for (std::size_t i = 0; i < grid.schema.columns.size(); ++i) {
        const nuv::grid::Column& column = grid.schema.columns[i];
        EXPECT_FALSE(column.sortable) << column.name;
        EXPECT_FALSE(column.editable) << column.name;
        // The 97 columns at 0 to 96 belong to the layout. The twelve from INDEX_MEMORY on, 97 to
        // 108, are carried for the code that reads the grid and stay out of it.
        EXPECT_EQ(column.in_layout, i < 97) << column.name;
        if (column.kind == nuv::grid::ColumnKind::Time) {
            // The length must be present before its format is read on the next line. The expected
            // format is the one set on the tab above, so time columns follow the tab.
            ASSERT_TRUE(column.length) << column.name;
            EXPECT_EQ(column.length->format, nuv::domain::LengthFormat::FramePal) << column.name;
        }
    }
    // The codes are of two kinds: the first choice is an empty text, while the choice at 4 is the
    // integer 4. Code that reads a chosen mode has to accept both.
    const nuv::grid::Column& modes = grid.schema.columns[53];
    ASSERT_EQ(modes.items.size(), 11U);
    EXPECT_EQ(modes.items[0].code, Value::text(""));
    EXPECT_EQ(modes.items[4].code, Value::integer(4));
    EXPECT_EQ(grid.schema.columns[*grid.column_index("IGNOREMARK")].items.at(3).description, "Mark In + Mark Out");
}

TEST_F(ScheduleGrid, RowsOfTheDayWithAnEmptyRowForEachGap) {
    std::vector<DailyRow> rows = {song(1), song(2), song(3), note("Chiamare la regia"), song(4), song(5)};
    // Two flags make a chain of three rows, since a flag ties its row to the next one. The third
    // row carries no flag and still closes the chain, hence CHAIN 1, 2 and 3 for first, middle and
    // last below.
    rows[0].chain = true;
    rows[1].chain = true;
    rows[4].table_element = "PARAMETRIC-ZN_songs";
    rows[4].marks.intro = 5000;
    rows[4].marks.markin = 2000;
    // A table with no display text of its own: the grid shows its raw name and leaves the
    // execution mode null.
    rows[5].table_element = "ZN_jingles";
    const auto tab = tab_of(std::move(rows));
    // Ten minutes of silence before the parametric row, five before the last row.
    open_gap(tab->day, 4, 10 * kMinute);
    open_gap(tab->day, 5, 5 * kMinute);
    // The note lies before both gaps, so neither call moved it, and its end is where the first
    // empty row must begin.
    const std::int64_t note_end = tab->day.rows[3].run_time_end;

    const GridData grid = grid_of(*tab);
    ASSERT_EQ(grid.rows.size(), 8U);
    // id, AT, ISEMPTY, CHAIN and element text (none on an empty row) of each grid row.
    const struct {
        // Rows of the day count up from 1 in day order, while empty rows count down from -1, so
        // the sign alone tells them apart.
        std::int64_t id;
        // AT is the zero-based position in the day's rows. An empty row takes the position of the
        // row after it, so both the gap and the fifth row say 4: inserting at the gap's AT puts a
        // row before the one that follows.
        std::int64_t at;
        bool empty;
        std::int64_t chain;
        const char* element;
    } expected[] = {
        {1, 0, false, 1, "Songs"},
        {2, 1, false, 2, "Songs"},
        {3, 2, false, 3, "Songs"},
        {4, 3, false, 0, "Note"},
        {-1, 4, true, 0, nullptr},
        {5, 4, false, 0, "Parametric : Songs"},
        {-2, 5, true, 0, nullptr},
        {6, 5, false, 0, "ZN_jingles"},
    };
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(int_cell(grid, i, "INDEX_MEMORY"), expected[i].id) << i;
        EXPECT_EQ(int_cell(grid, i, "AT"), expected[i].at) << i;
        EXPECT_EQ(cell(grid, i, "ISEMPTY"), Value::boolean(expected[i].empty)) << i;
        EXPECT_EQ(int_cell(grid, i, "CHAIN"), expected[i].chain) << i;
        EXPECT_EQ(cell(grid, i, "TABLE_ELEMENT"), expected[i].element ? Value::text(expected[i].element) : Value::null())
            << i;
    }

    // The empty row spans the gap; what it does not have stays null.
    EXPECT_EQ(int_cell(grid, 4, "RUNTIME"), note_end);
    // The gap's length is its on-air duration, and start plus length meets the next row's start
    // exactly, without overlap or remainder.
    EXPECT_EQ(int_cell(grid, 4, "ONAIRDURATION"), 10 * kMinute);
    EXPECT_EQ(int_cell(grid, 4, "RUNTIMEEND"), note_end + 10 * kMinute);
    EXPECT_EQ(int_cell(grid, 4, "RUNTIMEEND"), int_cell(grid, 5, "RUNTIME"));
    EXPECT_TRUE(cell(grid, 4, "TITLE").is_null());
    EXPECT_EQ(cell(grid, 4, "BACKCOLOR"), Value::text("#000000"));

    // A note: its text as the title, no execution mode.
    EXPECT_EQ(cell(grid, 3, "ISNOTE"), Value::boolean(true));
    EXPECT_EQ(cell(grid, 3, "TITLE"), Value::text("Chiamare la regia"));
    EXPECT_TRUE(cell(grid, 3, "EXECUTIONMODE").is_null());
    EXPECT_EQ(cell(grid, 0, "EXECUTIONMODE"), Value::integer(0));
    EXPECT_TRUE(cell(grid, 7, "EXECUTIONMODE").is_null());
    EXPECT_EQ(cell(grid, 0, "ISNOTE"), Value::boolean(false));
    EXPECT_EQ(cell(grid, 0, "TITLE"), Value::text("Canzone 1"));

    // The intro counted from the mark in.
    EXPECT_EQ(int_cell(grid, 5, "INTROACTUAL"), 3000);
    EXPECT_EQ(int_cell(grid, 5, "INTRO"), 5000);
}

// The mark in is subtracted only from a point that lies after it. With a mark in of 2000, an intro
// of 5000 becomes 3000 and an outro of 170,000 becomes 168,000. With 6000 the intro is already
// passed and stays 5000, while the outro becomes 164,000. The last case is the boundary: an intro
// equal to the mark in stays 5000 instead of dropping to 0, and an outro of 0 stays 0 instead of
// going negative.
TEST_F(ScheduleGrid, IntroAndOutroAsHeardFromTheMarkIn) {
    const struct {
        std::int64_t intro;
        std::int64_t outtro;
        std::int64_t mark_in;
        std::int64_t intro_actual;
        std::int64_t outtro_actual;
    } cases[] = {
        {5000, 170'000, 2000, 3000, 168'000},
        {5000, 170'000, 6000, 5000, 164'000},
        {5000, 0, 5000, 5000, 0},
    };
    for (const auto& marks : cases) {
        DailyRow row = song(1);
        row.marks.intro = marks.intro;
        row.marks.outtro = marks.outtro;
        row.marks.markin = marks.mark_in;
        const auto tab = tab_of({row});
        const GridData grid = grid_of(*tab);
        EXPECT_EQ(int_cell(grid, 0, "INTROACTUAL"), marks.intro_actual) << marks.mark_in;
        EXPECT_EQ(int_cell(grid, 0, "OUTTROACTUAL"), marks.outtro_actual) << marks.mark_in;
    }
}

TEST_F(ScheduleGrid, TheCellsTheEditorReads) {
    std::vector<DailyRow> rows = {song(1), song(2), song(3), song(4)};
    // The first three rows separate the two conditions of RECALC: it needs both a filter and a
    // three-part audio reference such as "12_3_40". The second row has the filter but only "12_3",
    // the third has the audio but no filter, and both come out false.
    rows[0].id_filter = 5;
    rows[0].radiofileaudio = "12_3_40";
    rows[1].id_filter = 5;
    rows[1].radiofileaudio = "12_3";
    rows[2].radiofileaudio = "12_3_40";
    rows[3].suspended = true;
    rows[3].duration = 0;
    const auto tab = tab_of(std::move(rows));
    tab->filter_names = {{5, "Rock lento"}};
    // The rows were moved into the tab, so later changes must go through the day. A late row gets
    // the font "b", a suspended one "s".
    tab->day.rows[0].late = true;
    tab->day.rows[3].on_air_duration = 0;
    const GridData grid = grid_of(*tab);
    const struct {
        bool recalc;
        const char* filter;
        const char* font;
    } expected[] = {{true, "Rock lento", "b"}, {false, "Rock lento", ""}, {false, "", ""}, {false, "", "s"}};
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(cell(grid, i, "RECALC"), Value::boolean(expected[i].recalc)) << i;
        EXPECT_EQ(cell(grid, i, "FILTER_TITLE"), Value::text(expected[i].filter)) << i;
        EXPECT_EQ(cell(grid, i, "FONT"), Value::text(expected[i].font)) << i;
        EXPECT_EQ(cell(grid, i, "SHOW_ADJUSTABLE"), Value::boolean(true)) << i;
    }
}

TEST_F(ScheduleGrid, RowColoursComeFromTheStationsRules) {
    std::vector<DailyRow> rows = {song(1), song(2), note("Chiamare la regia")};
    rows[1].table_element = "ZN_clips";
    const auto tab = tab_of(std::move(rows));
    // In each rule the text colour comes before the background, so the first gives songs #123456
    // on #abcdef. It names the table without the channel's prefix and still matches "ZN_songs",
    // although the prefix is passed in lower case. The second applies to notes whose text fits the
    // pattern "Chiamare*". No rule covers "ZN_clips", which falls back to black on white.
    tab->row_colors = nuv::schedule::colors::color_table_new(
        {{"", "songs", "", "", 0x123456, 0xabcdef}, {"", "NOTE_NOTE", "Chiamare*", "", 0x00ff00, 0x0000ff}}, "zn");
    const GridData grid = grid_of(*tab);
    const struct {
        const char* back;
        const char* fore;
    } expected[] = {{"#abcdef", "#123456"}, {"#ffffff", "#000000"}, {"#0000ff", "#00ff00"}};
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(cell(grid, i, "BACKCOLOR"), Value::text(expected[i].back)) << i;
        EXPECT_EQ(cell(grid, i, "FORECOLOR"), Value::text(expected[i].fore)) << i;
    }
}

TEST_F(ScheduleGrid, AOneClockTabShowsOnlyItsClock) {
    // Clock 06:00: row 1, a gap, row 2 chained into the next clock; clock 07:00: rows 3 and
    // 4, a gap, row 5.
    std::vector<DailyRow> rows = {song(1), song(2), song(3, 7 * kHour), song(4, 7 * kHour), song(5, 7 * kHour)};
    // The chain crosses the clock boundary. Row 3 is therefore shown with CHAIN 3, the end of a
    // chain, although the row that begins it is hidden.
    rows[1].chain = true;
    const auto tab = tab_of(std::move(rows));
    open_gap(tab->day, 1, kMinute);
    open_gap(tab->day, 4, kMinute);
    // The day keeps all five rows and the clock only limits what is shown. Ids and chains are
    // still worked out over the whole day: the visible gap is -2 because the hidden one in the
    // 06:00 clock already took -1.
    tab->clock = 7 * kHour;
    const GridData grid = grid_of(*tab);
    ASSERT_EQ(grid.rows.size(), 4U);
    const struct {
        std::int64_t id;
        std::int64_t chain;
    } expected[] = {{3, 3}, {4, 0}, {-2, 0}, {5, 0}};
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(int_cell(grid, i, "INDEX_MEMORY"), expected[i].id) << i;
        EXPECT_EQ(int_cell(grid, i, "CHAIN"), expected[i].chain) << i;
    }
}

}  // namespace schedule_grid_test
