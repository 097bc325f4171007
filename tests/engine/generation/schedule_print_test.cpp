// The schedule print's choices: the printed columns in display order and their alignment, the
// printed rows of a day within the hours, and the artists column filled from song ids.
#include "engine/generation/schedule_print.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace nuv::engine::schedule_print_test {
namespace {

using domain::Value;

// The caption differs from the name and the width is fixed at 80, so a check on a printed column
// shows that both values came from the column itself.
grid::Column column(std::string name, grid::ColumnKind kind = grid::ColumnKind::Normal,
                    grid::DataType type = grid::DataType::Text, grid::Align align = grid::Align::Left) {
    grid::Column out(name, "Caption " + name, type);
    out.kind = kind;
    out.align = align;
    out.width = 80;
    return out;
}

TEST(SchedulePrint, ThePrintedColumnsInDisplayOrder) {
    std::vector<grid::Column> columns{column("TITLE"), column("Artist"), column("hidden"), column("OUT")};
    columns[3].in_layout = false;
    // By display index the visible entries run title, TITLE, artist, nowhere, out. No column is
    // called "nowhere" and "out" has left the layout, so both drop out; "hidden" has the lowest
    // index but is not visible.
    const std::vector<grid::ViewColumn> view{
        {"artist", 2, 0, true}, {"title", 1, 0, true}, {"hidden", 0, 0, false},
        {"nowhere", 3, 0, true}, {"out", 4, 0, true},  {"TITLE", 1, 0, true},  // equal indexes keep the view's order
    };
    // These are positions among the grid's columns, not in the view. Both spellings of title find
    // column 0, so a column the view names twice is printed twice.
    EXPECT_EQ(schedprint::printed_column_indexes(view, columns), (std::vector<std::size_t>{0, 0, 1}));
}

TEST(SchedulePrint, TimesAndNumbersAreRightAligned) {
    grid::GridData grid;
    grid.schema.columns = {column("a", grid::ColumnKind::Date, grid::DataType::DateTime),
                           column("b", grid::ColumnKind::Time, grid::DataType::Integer),
                           column("c", grid::ColumnKind::Normal, grid::DataType::Integer),
                           column("d", grid::ColumnKind::Normal, grid::DataType::Decimal),
                           column("e", grid::ColumnKind::Normal, grid::DataType::Text, grid::Align::Right),
                           column("f", grid::ColumnKind::CheckBox, grid::DataType::Integer)};
    const std::vector<std::size_t> positions{0, 1, 2, 3, 4, 5};
    const std::vector<protocol::PrintColumnOut> printed = schedprint::print_columns(positions, grid);
    ASSERT_EQ(printed.size(), 6U);
    // The type alone does not decide: the check box holds an Integer and stays left, and so does
    // the date. Column b is right-aligned as a time, c and d as numbers, e by its own setting.
    const bool right[] = {false, true, true, true, true, false};
    for (std::size_t i = 0; i < printed.size(); ++i) EXPECT_EQ(printed[i].right, right[i]) << i;
    EXPECT_EQ(printed[1].caption, "Caption b");
    EXPECT_EQ(printed[1].width, 80U);
}

TEST(SchedulePrint, ThePrintedRowsOfADay) {
    grid::GridData grid;
    grid.schema.columns = {column("ISEMPTY"), column("CLOCKBEGINHOUR")};
    const auto row = [](Value empty, Value hour) { return grid::Row{{std::move(empty), std::move(hour)}}; };
    grid.rows = {row(Value::text("0"), Value::integer(0)),          // 0: printed
                 row(Value::text("1"), Value::integer(0)),          // 1: empty
                 row(Value::text("x"), Value::integer(7'200'000)),  // 2: no integer: not empty
                 row(Value::null(), Value::text("abc")),            // 3: hour 0
                 row(Value::integer(0), Value::integer(9'000'000))};
    // The reverse of the stored order, so the expected lists show that rows come out as the grid
    // orders them.
    const std::vector<std::size_t> order{4, 3, 2, 1, 0};
    const auto printed = [&](std::optional<std::size_t> empty, std::optional<std::size_t> hour, std::int64_t begin,
                             std::optional<std::int64_t> end) {
        // The cursor carries the place in the order from one call to the next, so a new run needs
        // a new cursor. It ends past the last position even when the last rows are skipped.
        schedprint::RowCursor cursor{order};
        std::vector<std::size_t> rows;
        while (const auto next = schedprint::next_printable_row(cursor, grid, empty, hour, begin, end)) rows.push_back(*next);
        EXPECT_EQ(cursor.next, order.size());
        return rows;
    };
    // Only row 1 is dropped. Row 3 passes because a null flag is not "empty" and the hour "abc"
    // counts as 0.
    EXPECT_EQ(printed(0, 1, 0, std::nullopt), (std::vector<std::size_t>{4, 3, 2, 0}));
    // The begin is inclusive: row 2 lies exactly at 7200000.
    EXPECT_EQ(printed(0, 1, 7'200'000, std::nullopt), (std::vector<std::size_t>{4, 2}));
    // The end is inclusive too: row 2 at 7200000 stays, row 4 at 9000000 goes.
    EXPECT_EQ(printed(0, 1, 0, 7'200'000), (std::vector<std::size_t>{3, 2, 0}));
    // Without the ISEMPTY column no row counts as empty, so row 1 is back.
    EXPECT_EQ(printed(std::nullopt, 1, 0, 0), (std::vector<std::size_t>{3, 1, 0}));
    // Without the clock hour every row is at 0: none is at or after a later begin.
    EXPECT_TRUE(printed(0, std::nullopt, 1, std::nullopt).empty());
}

// The last cell of a row arrives holding the song id as text and is overwritten in place with the
// artists, one a line.
TEST(SchedulePrint, TheArtistsCellFromTheSongId) {
    const std::map<std::int64_t, std::vector<std::string>> artists{{12, {"Anna", "Bruno"}}, {13, {}}};
    const auto day_of = [](std::vector<std::vector<std::string>> rows) {
        protocol::PrintDayOut day;
        for (auto& cells : rows) day.rows.push_back({std::move(cells), "", "", ""});
        return day;
    };
    // "+12" is read as 12, but " 12" with its leading space is no number. Id 13 has an empty list
    // and 99 is not in the map: both end as an empty cell, as text that is no number does. A row
    // without cells is left without any.
    std::vector<protocol::PrintDayOut> days{day_of({{"a", "12"}, {"b", "+12"}, {"c", "13"}, {"d", "99"}}),
                                            day_of({{"abc"}, {}, {"x", " 12"}, {"y", "-"}})};
    schedprint::fill_artist_cells(days, artists);
    const std::vector<std::vector<std::string>> expected[] = {
        {{"a", "Anna\nBruno"}, {"b", "Anna\nBruno"}, {"c", ""}, {"d", ""}}, {{""}, {}, {"x", ""}, {"y", ""}}};
    for (std::size_t d = 0; d < days.size(); ++d) {
        for (std::size_t r = 0; r < days[d].rows.size(); ++r) EXPECT_EQ(days[d].rows[r].cells, expected[d][r]) << d << r;
    }
}

}  // namespace
}  // namespace nuv::engine::schedule_print_test
