/*
 * Checks column defaults, name and id lookups, the text a cell is shown as, and the copying of a
 * negated query condition. kind_column and sample_grid build their data afresh on each call, so
 * the tests share no state and may run in any order. The display cases pair a column with a cell,
 * because the same value gives different texts under different column kinds.
 */
#include "grid/grid_model.hpp"
#include "grid/query.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace grid_model_test {

using nuv::domain::DateTime;
using nuv::domain::LengthFormat;
using nuv::domain::LengthStyle;
using nuv::domain::Value;
using namespace nuv::grid;

// Overrides the kind after construction, since the constructor derives it from the data type; the
// type stays Text even for a date or time column.
Column kind_column(ColumnKind kind) {
    Column column("c", "C", DataType::Text);
    column.kind = kind;
    return column;
}

TEST(GridModel, NewColumnDefaults) {
    const Column text("Title", "Titolo", DataType::Text);
    EXPECT_EQ(text.kind, ColumnKind::Normal);
    EXPECT_EQ(text.width, 100u);
    EXPECT_TRUE(text.visible && text.in_layout && text.sortable);
    EXPECT_FALSE(text.editable);
    EXPECT_EQ(text.align, Align::Left);
    EXPECT_FALSE(text.length || text.date_format);
    EXPECT_EQ(Column("Ok", "Ok", DataType::Bool).kind, ColumnKind::CheckBox);
    for (DataType type : {DataType::Integer, DataType::Decimal, DataType::DateTime})
        EXPECT_EQ(Column("x", "x", type).kind, ColumnKind::Normal);

    const Column date = Column("Data", "Data", DataType::DateTime).as_date();
    EXPECT_EQ(date.kind, ColumnKind::Date);
    EXPECT_EQ(date.date_format, "%d/%m/%Y");

    // The second call replaces the item list of the first, so one item remains, and the const text
    // column is untouched.
    const Column combo = text.with_items({{Value::integer(1), "uno", std::nullopt}})
                             .with_items({{Value::integer(2), "due", std::nullopt}});
    EXPECT_EQ(combo.kind, ColumnKind::ComboBox);
    ASSERT_EQ(combo.items.size(), 1u);
    EXPECT_EQ(combo.items[0].description, "due");
    EXPECT_EQ(Schema::with_columns({text}).id, "ID");
}

// Row 0 is full, row 1 has its id as text and row 2 has no cells, so the lookups meet a mixed id
// type and a missing cell.
GridData sample_grid() {
    GridData grid;
    grid.schema = Schema::with_columns({Column("id", "Id", DataType::Integer),
                                        Column("\xc3\x84rger", "A", DataType::Text),
                                        Column("NAME", "first", DataType::Text),
                                        Column("name", "second", DataType::Text)});
    grid.rows = {Row{{Value::integer(5), Value::text("a"), Value::text("x"), Value::text("y")}},
                 Row{{Value::text("7"), Value::null(), Value::null(), Value::null()}},
                 Row{{}}};
    return grid;
}

TEST(GridModel, LookupsFoldOnlyAsciiLetters) {
    const GridData grid = sample_grid();
    EXPECT_EQ(grid.column_index("ID"), 0u);       // the schema's "ID" finds "id"
    EXPECT_EQ(grid.column_index("Name"), 2u);     // the first of two equal names
    EXPECT_EQ(grid.column_index("\xc3\x84RGER"), 1u);
    EXPECT_EQ(grid.column_index("\xc3\xa4rger"), std::nullopt);  // Ä is not folded to ä
    EXPECT_EQ(grid.column_index("nam"), std::nullopt);

    // Called with a row alone, the lookup reads the schema's id column; a null pointer stands for
    // a missing cell.
    ASSERT_NE(grid.cell_by_name(0), nullptr);
    EXPECT_EQ(*grid.cell_by_name(0), Value::integer(5));
    EXPECT_EQ(grid.cell_by_name(2), nullptr);  // a row without cells
    EXPECT_EQ(grid.cell_by_name(3), nullptr);  // past the last row

    // Equality crosses kinds: text "5" finds integer 5 in row 0, and integer 7 finds text "7" in
    // row 1.
    EXPECT_EQ(grid.find_row_by_value(Value::text("5")), 0u);
    EXPECT_EQ(grid.find_row_by_value(Value::integer(7)), 1u);
    EXPECT_EQ(grid.find_row_by_value(Value::integer(8)), std::nullopt);
    GridData without_id = grid;
    without_id.schema.id = "missing";
    EXPECT_EQ(without_id.find_row_by_value(Value::integer(5)), std::nullopt);
    EXPECT_EQ(without_id.cell_by_name(0), nullptr);
}

TEST(GridModel, DisplayTexts) {
    Column pal_time = kind_column(ColumnKind::Time);
    pal_time.length = LengthStyle{.format = LengthFormat::FramePal};
    Column date_pattern = kind_column(ColumnKind::Date);
    date_pattern.date_format = "%Y-%m-%d %a";
    const Column combo = kind_column(ColumnKind::Normal).with_items(
        {{Value::integer(1), "uno", std::nullopt}, {Value::text(""), "vuoto", std::nullopt}});
    Column image = kind_column(ColumnKind::Image);
    image.items = {{Value::text("ON"), "acceso", std::string("on.png")}};
    const DateTime when{2024, 3, 5, 7, 8, 9, 500};

    struct Case {
        Column column;
        Value cell;
        std::string expected;
    };
    // A PAL frame lasts 40 ms, so 83480 ms is 1 min 23 s plus 480 / 40 = 12 frames. A combo cell
    // without an item, such as 9, falls back to its own text, while Null takes the item with the
    // empty text. A check box shows 1 for text "2" but 0 for 0.4 and for text that is no number.
    const std::vector<Case> cases = {
        {kind_column(ColumnKind::Normal), Value::real(2.5), "2.5"},
        {kind_column(ColumnKind::Time), Value::text("abc"), ""},
        {kind_column(ColumnKind::Time), Value::integer(90000), "1:30,000"},
        {pal_time, Value::integer(83480), "00:01:23,12"},
        {kind_column(ColumnKind::Date), Value::date_time(when), "05/03/2024 07:08:09"},
        {date_pattern, Value::date_time(when), "2024-03-05 Tue"},
        {kind_column(ColumnKind::Date), Value::text("ieri"), "ieri"},
        {kind_column(ColumnKind::CheckBox), Value::text("2"), "1"},
        {kind_column(ColumnKind::CheckBox), Value::null(), "0"},
        {kind_column(ColumnKind::CheckBox), Value::real(0.4), "0"},
        {kind_column(ColumnKind::CheckBox), Value::boolean(true), "1"},
        {kind_column(ColumnKind::CheckBox), Value::text("si"), "0"},
        {combo, Value::text("1"), "uno"},
        {combo, Value::integer(9), "9"},
        {combo, Value::null(), "vuoto"},
        {image, Value::text("on"), "acceso"},
        {kind_column(ColumnKind::Nested), Value::text("x"), ""},
        {kind_column(ColumnKind::Filler), Value::text("x"), ""},
    };
    for (const auto& c : cases) EXPECT_EQ(cell_display_text(c.column, c.cell), c.expected) << c.expected;
}

}  // namespace grid_model_test

namespace grid_model_test {

using nuv::grid::Condition;

TEST(GridQueryRecords, NotCopiesDeeplyAndSurvivesAMove) {
    Condition::Not original(Condition{Condition::Equals{"id", nuv::domain::Value::integer(5)}});
    Condition::Not copy = original;
    // Different addresses with equal contents show a deep copy; a shared pointer would pass the
    // second check alone.
    ASSERT_NE(copy.condition.get(), original.condition.get());
    EXPECT_EQ(copy, original);

    Condition::Not moved = std::move(original);
    // The move leaves a null pointer, so copying and assigning must both cope with null instead of
    // dereferencing it.
    const Condition::Not copy_of_moved_from = original;  // NOLINT: copying a moved-from value on purpose
    EXPECT_EQ(copy_of_moved_from.condition, nullptr);
    // Starts with a condition of its own, so the null check after the assignment shows that the
    // old one was dropped.
    Condition::Not assigned(Condition{Condition::And{}});
    assigned = copy_of_moved_from;
    EXPECT_EQ(assigned.condition, nullptr);
    EXPECT_EQ(moved, copy);
}

}  // namespace grid_model_test
