// The column model: result columns to grid columns, with and without a layout.

#include "catalog/columns/column_model.hpp"

#include <gtest/gtest.h>

namespace {

using namespace nuv::catalog::columns;
using nuv::catalog::library::SpecLookup;
using nuv::domain::LengthFormat;
using nuv::domain::LengthStyle;
using nuv::domain::Value;
using nuv::grid::Align;
using nuv::grid::Column;
using nuv::grid::ColumnKind;
using nuv::grid::DataType;
using nuv::grid::ValueItem;

// Gives each test its own context, so one can add lookups without touching another. Captions get a
// "T:" in front, which shows in an expected value that the text went through the caption function.
// The tests pass the context with a table name and result columns to auto_column for single
// columns, or to schema_for for a whole grid.
ColumnContext context() {
    ColumnContext context;
    context.caption = [](std::string_view word) { return "T:" + std::string(word); };
    context.prefix = "zn";
    context.length = LengthStyle{LengthFormat::FramePal, true, false, false, false};
    return context;
}

// The length in brackets matters: tinyint(1) is Bool but tinyint(4) is Integer. Text after the
// brackets, as in "int(11) unsigned", changes nothing. Type names are matched in lower case only,
// so "TINYINT(1)" falls through to Text.
TEST(ColumnModel, DataTypesFromSqlTypes) {
    const std::vector<std::pair<std::string, DataType>> cases = {
        {"tinyint(1)", DataType::Bool},  {"bit(1)", DataType::Bool},        {"bool", DataType::Bool},
        {"boolean", DataType::Bool},     {"tinyint(4)", DataType::Integer}, {"bigint(20)", DataType::Integer},
        {"int(11) unsigned", DataType::Integer}, {"double", DataType::Decimal}, {"decimal(10,2)", DataType::Decimal},
        {"date", DataType::DateTime},    {"datetime", DataType::DateTime},  {"timestamp", DataType::DateTime},
        {"varchar(255)", DataType::Text}, {"text", DataType::Text},          {"TINYINT(1)", DataType::Text},
    };
    for (const auto& [type, expected] : cases) EXPECT_EQ(data_type_of({"X", type}), expected) << type;
}

TEST(ColumnModel, ColumnsWithoutLayout) {
    struct Case {
        std::string table;
        ResultColumn result;
        ColumnKind kind;
        std::uint32_t width;
        Align align;
        std::optional<std::string> date_format;
        // Empty means the column must have no length style at all; a value means it must have one
        // with this setting.
        std::optional<bool> without_ms;  // the length style's, for time columns
    };
    // The numeric widths follow the length in the SQL type. Up to 50 characters it is 8 per
    // character, so varchar(20) gives 160 and int(11) gives 88; beyond that it is 5, so
    // varchar(51) gives 255, less than the 400 of varchar(50). Small results come out as 50, as
    // for tinyint(4), where 4 * 8 is 32. varchar(3275) still gives 16375, but one character more
    // falls back to 100. The name can outrank the type: LastPlay2 is a date although it is a
    // varchar, and BeginHour is a time in template_week only.
    const std::vector<Case> cases = {
        {"nolayout", {"Duration", "int(11)"}, ColumnKind::Time, 88, Align::Right, {}, false},
        {"clock_list", {"Duration", "int(11)"}, ColumnKind::Time, 88, Align::Right, {}, true},
        {"template_week", {"BeginHour", "int(11)"}, ColumnKind::Time, 88, Align::Right, {}, true},
        {"nolayout", {"BeginHour", "int(11)"}, ColumnKind::Normal, 88, Align::Left, {}, {}},
        {"nolayout", {"MarkIn", "datetime"}, ColumnKind::Time, 100, Align::Right, {}, false},
        {"nolayout", {"LastPlay2", "varchar(10)"}, ColumnKind::Date, 200, Align::Center, {}, {}},
        {"nolayout", {"Image", "varchar(255)"}, ColumnKind::Image, 300, Align::Center, {}, {}},
        {"nolayout", {"Day", "date"}, ColumnKind::Date, 100, Align::Left, "%d/%m/%Y", {}},
        {"nolayout", {"Stamp", "datetime(3)"}, ColumnKind::Date, 50, Align::Left, {}, {}},
        {"nolayout", {"Stamp", "timestamp"}, ColumnKind::Date, 100, Align::Left, {}, {}},
        {"nolayout", {"Flag", "tinyint(1)"}, ColumnKind::CheckBox, 50, Align::Left, {}, {}},
        {"nolayout", {"Small", "tinyint(4)"}, ColumnKind::Normal, 50, Align::Left, {}, {}},
        {"nolayout", {"MarkFadeInOffset", "int(11)"}, ColumnKind::Normal, 88, Align::Left, {}, {}},
        {"nolayout", {"Code", "varchar(10)"}, ColumnKind::Normal, 80, Align::Left, {}, {}},
        {"nolayout", {"Code", "varchar(20)"}, ColumnKind::Normal, 160, Align::Left, {}, {}},
        {"nolayout", {"Code", "varchar(50)"}, ColumnKind::Normal, 400, Align::Left, {}, {}},
        {"nolayout", {"Code", "varchar(51)"}, ColumnKind::Normal, 255, Align::Left, {}, {}},
        {"nolayout", {"Code", "varchar(100)"}, ColumnKind::Normal, 500, Align::Left, {}, {}},
        {"nolayout", {"Code", "varchar(255)"}, ColumnKind::Normal, 1275, Align::Left, {}, {}},
        {"nolayout", {"Code", "varchar(3275)"}, ColumnKind::Normal, 16375, Align::Left, {}, {}},
        {"nolayout", {"Code", "varchar(3276)"}, ColumnKind::Normal, 100, Align::Left, {}, {}},
        {"nolayout", {"Code", "varchar(0)"}, ColumnKind::Normal, 50, Align::Left, {}, {}},
    };
    for (const auto& c : cases) {
        const Column column = auto_column(c.table, c.result, context());
        // Many cases share a table and a column name, so the message needs the type as well to
        // tell which one failed.
        const std::string where = c.table + " " + c.result.name + " " + c.result.sql_type;
        EXPECT_EQ(column.name, c.result.name) << where;
        EXPECT_EQ(column.caption, "T:" + c.result.name) << where;
        EXPECT_EQ(column.kind, c.kind) << where;
        EXPECT_EQ(column.width, c.width) << where;
        EXPECT_EQ(column.align, c.align) << where;
        EXPECT_EQ(column.date_format, c.date_format) << where;
        EXPECT_EQ(column.length.has_value(), c.without_ms.has_value()) << where;
        // The EXPECT above does not stop the test, so both optionals are checked again before they
        // are dereferenced.
        if (column.length && c.without_ms) {
            EXPECT_EQ(column.length->without_ms, *c.without_ms) << where;
            EXPECT_EQ(column.length->format, LengthFormat::FramePal) << where;
            EXPECT_TRUE(column.length->delete_zero) << where;
        }
        EXPECT_TRUE(column.visible && column.in_layout && column.sortable && !column.editable) << where;
    }
}

// With no layout the columns stay in result order and are visible, and the cell positions simply
// count up.
TEST(ColumnModel, SchemaOfATableWithoutLayout) {
    const std::vector<ResultColumn> result = {{"ID", "int(11)"}, {"Name", "varchar(20)"}};
    const auto schema = schema_for("nolayout", result, context());
    // Must stop the test on a mismatch, because the next lines index the columns.
    ASSERT_EQ(schema.columns.size(), 2u);
    EXPECT_TRUE(schema.columns[0].visible && schema.columns[1].visible);
    EXPECT_EQ(schema.id, "ID");
    EXPECT_EQ(cell_positions(schema, result), (std::vector<std::size_t>{0, 1}));
}

TEST(ColumnModel, SchemaFollowsTheLayout) {
    ColumnContext with_lists = context();
    // Only the origin list is filled. The nationality column also wants a list and has to cope
    // without one.
    with_lists.lookups[SpecLookup::Origin] = {{Value::integer(0), "", std::nullopt}, {Value::integer(7), "Italia", std::nullopt}};
    // The origin layout has ID and DESCRIPTION; the content types' layout has COPYR3 (origin),
    // COPYR4 (nationality, no list) and COPYR2 (program details, no list).
    const std::vector<ResultColumn> result = {
        {"copyr4", "int(11)"}, {"Extra", "varchar(10)"}, {"Description", "varchar(100)"}, {"CopyR3", "int(11)"},
        {"id", "int(11)"},     {"Flag", "tinyint(1)"},
    };
    const auto schema = schema_for("content_type", result, with_lists);
    std::vector<std::string> names;
    for (const auto& column : schema.columns) names.push_back(column.name);
    // Layout order (ID, DESCRIPTION, COPYR3, COPYR4; COPYR2 absent), then the rest hidden in
    // result order.
    EXPECT_EQ(names, (std::vector<std::string>{"ID", "DESCRIPTION", "COPYR3", "COPYR4", "Extra", "Flag"}));
    EXPECT_EQ(schema.id, "ID");
    // One entry per schema column, giving the index of its cell in the result row: ID is the fifth
    // result column, so 4, and COPYR4 is the first, so 0. Names match regardless of letter case,
    // and the schema keeps the layout's spelling.
    EXPECT_EQ(cell_positions(schema, result), (std::vector<std::size_t>{4, 2, 3, 0, 1, 5}));

    const Column& description = schema.columns[1];
    EXPECT_EQ(description.caption, "T:Description");
    // The width comes from the layout; varchar(100) without a layout would give 500.
    EXPECT_EQ(description.width, 600u);
    EXPECT_TRUE(description.visible);
    const Column& origin = schema.columns[2];
    EXPECT_EQ(origin.kind, ColumnKind::ComboBox);
    EXPECT_EQ(origin.items, with_lists.lookups[SpecLookup::Origin]);
    EXPECT_EQ(origin.data_type, DataType::Integer);
    const Column& nationality = schema.columns[3];
    EXPECT_EQ(nationality.kind, ColumnKind::ComboBox);
    // A missing list leaves the combo box empty and does not turn the column into another kind.
    EXPECT_TRUE(nationality.items.empty());
    EXPECT_FALSE(schema.columns[4].visible);
    EXPECT_FALSE(schema.columns[5].visible);
    // A column outside the layout is hidden but still built from its type, so tinyint(1) becomes a
    // check box.
    EXPECT_EQ(schema.columns[5].kind, ColumnKind::CheckBox);
}

TEST(ColumnModel, LayoutKindsOverTypes) {
    const std::vector<ResultColumn> result = {
        {"MarkIn", "int(11)"},          {"ModifyDate", "date"},        {"MediaExist", "tinyint(1)"},
        {"Image", "varchar(255)"},      {"ForceField", "int(11)"},     {"ValidityFrom", "datetime"},
        {"ValidityTo", "date"},         {"LastPlay", "datetime"},      {"CreationDate", "datetime"},
        {"Duration", "int(11)"},        {"MarkIn", "int(11)"},
    };
    const auto schema = schema_for("clips", result, context());
    // Finds a column by name. The result of find_column is dereferenced unchecked, so the name
    // must be in the schema.
    const auto column = [&](std::string_view name) -> const Column& {
        return schema.columns.at(*nuv::grid::find_column(schema.columns, name));
    };
    EXPECT_EQ(column("MARKIN").kind, ColumnKind::Time);
    EXPECT_EQ(column("MARKIN").align, Align::Right);
    EXPECT_EQ(column("MARKIN").length, (LengthStyle{LengthFormat::FramePal, true, false, false, false}));
    EXPECT_EQ(column("MODIFYDATE").kind, ColumnKind::Date);
    // The format follows the result type, not the layout: a date column gets day, month and year,
    // while a datetime such as LastPlay has none. ValidityFrom and ValidityTo below differ in the
    // same way.
    EXPECT_EQ(column("MODIFYDATE").date_format, "%d/%m/%Y");
    EXPECT_EQ(column("LastPlay").date_format, std::nullopt);
    EXPECT_EQ(column("MEDIAEXIST").kind, ColumnKind::CheckBox);
    EXPECT_EQ(column("IMAGE").kind, ColumnKind::Image);
    EXPECT_EQ(column("IMAGE").align, Align::Left);  // the clips layout's own alignment
    EXPECT_EQ(column("ForceField").kind, ColumnKind::ComboBox);
    // The context holds no lookups here, so these items do not come from them, and their texts
    // pass through the caption function.
    EXPECT_EQ(column("ForceField").items.at(3), (ValueItem{Value::integer(3), "T:Progressive", std::nullopt}));
    EXPECT_EQ(column("VALIDITYFROM").kind, ColumnKind::Date);
    EXPECT_EQ(column("VALIDITYFROM").date_format, std::nullopt);
    EXPECT_EQ(column("VALIDITYTO").date_format, "%d/%m/%Y");
    // The second MarkIn of the result is not the layout's: it follows, hidden, as built
    // without a layout.
    EXPECT_EQ(schema.columns.back().name, "MarkIn");
    EXPECT_FALSE(schema.columns.back().visible);
    // Cells are found by name, so the repeated column points at the first MarkIn, cell 0, and not
    // at its own place, 10.
    EXPECT_EQ(cell_positions(schema, result).back(), 0u);

    // Clock durations keep their layout alignment and hide milliseconds.
    const auto clock = schema_for("clock_list", std::vector<ResultColumn>{{"Duration", "int(11)"}}, context());
    // Without a layout the same column would be aligned right.
    EXPECT_EQ(clock.columns[0].align, Align::Center);
    EXPECT_TRUE(clock.columns[0].length->without_ms);
}

}  // namespace
