/*
 * Checks the CSV export of a grid by comparing the complete output, from the byte order mark to
 * the last line end, with semicolons between fields. Each export combines a grid, an order of its
 * rows, a view that picks and arranges columns, and positions that pick from the order; an empty
 * list of positions takes the whole order. Most of the grid cases share one sample whose marks
 * also yield the extra LengthMark column. The case on columns and rows renames that grid's columns
 * step by step, so its later checks depend on the earlier ones.
 */
#include "grid/csv_export.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace csv_export_test {

using nuv::domain::DateTime;
using nuv::domain::LengthFormat;
using nuv::domain::LengthStyle;
using nuv::domain::Value;
using namespace nuv::grid;

// Leaves out leading zero parts, so -5000 ms is written as -5,000 and 0 as 0,000.
const LengthStyle kDeleteZero{.format = LengthFormat::Millisecond, .delete_zero = true};
const std::string kBom = "\xEF\xBB\xBF";

// The caption "t" differs from the name, so a header showing "t" proves that captions are written
// while views look columns up by name.
Column time_column(std::string name) {
    Column column(std::move(name), "t", DataType::Integer);
    column.kind = ColumnKind::Time;
    return column;
}

// Names are not checked against a grid, which lets a case ask for a column like "Gone" that does
// not exist. The display index starts out as the position in the list.
View view_of(std::vector<std::string> names) {
    View view;
    for (std::size_t i = 0; i < names.size(); ++i)
        view.columns.push_back(ViewColumn{names[i], static_cast<std::uint32_t>(i), 100, true});
    return view;
}

std::vector<std::uint32_t> all_rows(const GridData& grid) {
    std::vector<std::uint32_t> order;
    for (std::uint32_t row = 0; row < grid.rows.size(); ++row) order.push_back(row);
    return order;
}

// Title, Artist, Length (time), MarkIn, MarkOut, Duration.
GridData marked() {
    GridData grid;
    // The semicolon in the caption is also the field separator, so the header has to be quoted.
    Column title("Title", "Titolo; principale", DataType::Text);
    grid.schema = Schema::with_columns({title, Column("Artist", "Artista", DataType::Text), time_column("Length"),
                                        Column("MarkIn", "In", DataType::Integer), Column("MarkOut", "Out", DataType::Integer),
                                        Column("Duration", "Durata", DataType::Integer)});
    const auto row = [](const char* title, Value length, Value in, Value out, Value duration) {
        return Row{{Value::text(title), Value::text("A \"B\""), std::move(length), std::move(in), std::move(out),
                    std::move(duration)}};
    };
    // Each row takes another way to its LengthMark. Uno gives 4000 - 1000 = 3,000; Due has no
    // mark-out and falls back on its duration, 9,000; Tre has neither and stays blank. Quattro's
    // marks cannot be subtracted within 64 bits, so its duration of 2,000 is used.
    grid.rows = {
        row("Uno", Value::integer(-5000), Value::integer(1000), Value::integer(4000), Value::integer(9000)),
        row("Due", Value::null(), Value::integer(1000), Value::integer(0), Value::integer(9000)),
        row("Tre", Value::text("x"), Value::integer(1000), Value::integer(0), Value::integer(0)),
        row("Quattro", Value::integer(0), Value::integer(std::numeric_limits<std::int64_t>::min()),
            Value::integer(std::numeric_limits<std::int64_t>::max()), Value::integer(2000)),
    };
    return grid;
}

TEST(CsvExport, WritesTheFile) {
    const GridData grid = marked();
    // The view asks for "title" in lower case and still finds the column "Title".
    const std::string csv = export_grid_csv(grid, all_rows(grid), view_of({"title", "Artist", "Length"}), {}, kDeleteZero);
    EXPECT_EQ(csv, kBom +
                       "\"Titolo; principale\";Artista;t;LengthMark\r\n"
                       "Uno;\"A \"\"B\"\"\";-5,000;3,000\r\n"
                       "Due;\"A \"\"B\"\"\";;9,000\r\n"
                       "Tre;\"A \"\"B\"\"\";;\r\n"
                       "Quattro;\"A \"\"B\"\"\";0,000;2,000\r\n");
}

TEST(CsvExport, ChoosesColumnsAndRows) {
    GridData grid = marked();
    const auto order = all_rows(grid);
    struct Case {
        const char* name;
        View view;
        // Positions in the order, not row numbers of the grid, written as listed: {3, 0, 9} gives
        // Quattro, then Uno, and nothing for 9.
        std::vector<std::size_t> positions;
        std::string expected;
    };
    View by_index = view_of({"Artist", "Title", "Gone"});
    by_index.columns[0].display_index = 3;
    by_index.columns[1].display_index = 3;  // equal indexes keep the view's order
    by_index.columns[2].display_index = 0;
    View hidden = view_of({"Title", "Artist"});
    hidden.columns[1].visible = false;
    const std::vector<Case> cases = {
        {"positions as listed, past the end left out", view_of({"Title"}), {3, 0, 9},
         kBom + "\"Titolo; principale\";LengthMark\r\nQuattro;2,000\r\nUno;3,000\r\n"},
        {"display index, stable; unknown names dropped", by_index, {0},
         kBom + "Artista;\"Titolo; principale\";LengthMark\r\n\"A \"\"B\"\"\";Uno;3,000\r\n"},
        {"hidden columns are not written", hidden, {1}, kBom + "\"Titolo; principale\";LengthMark\r\nDue;9,000\r\n"},
        {"no column of the grid: the LengthMark alone", view_of({"Gone"}), {0, 2},
         kBom + "LengthMark\r\n3,000\r\n\r\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(export_grid_csv(grid, order, c.view, c.positions, kDeleteZero), c.expected) << c.name;

    // An order entry past the grid, and an empty order.
    const std::vector<std::uint32_t> stale = {7, 1};
    // Entry 7 lies past the four rows and is skipped, leaving Due alone.
    EXPECT_EQ(export_grid_csv(grid, stale, view_of({"Title"}), {}, kDeleteZero),
              kBom + "\"Titolo; principale\";LengthMark\r\nDue;9,000\r\n");
    EXPECT_EQ(export_grid_csv(grid, {}, view_of({"Title"}), {}, kDeleteZero),
              kBom + "\"Titolo; principale\";LengthMark\r\n");

    // MarkIn alone gives no LengthMark: empty lines only.
    grid.schema.columns[4].name = "Other";
    grid.schema.columns[5].name = "Other2";
    // With no column left to write, the header and both rows still each produce a line end, which
    // makes three.
    EXPECT_EQ(export_grid_csv(grid, order, view_of({"Gone"}), std::vector<std::size_t>{1, 2}, kDeleteZero), kBom + "\r\n\r\n\r\n");
    // MarkOut and Duration without MarkIn: MarkOut itself.
    grid.schema.columns[3].name = "Other3";
    grid.schema.columns[4].name = "MarkOut";
    grid.schema.columns[5].name = "Duration";
    // With nothing to subtract, Uno's mark-out of 4000 is written as it is.
    EXPECT_EQ(export_grid_csv(grid, order, view_of({}), std::vector<std::size_t>{0}, kDeleteZero), kBom + "LengthMark\r\n4,000\r\n");
}

TEST(CsvExport, GuardsAgainstFormulas) {
    Column caption_risk("Formula", "=Totale", DataType::Text);
    GridData grid;
    Column length = time_column("Length");
    // A style set on the column wins over the one passed to the export, hence -00:00:05,000 here
    // and not -5,000.
    length.length = LengthStyle{};  // every zero written
    grid.schema = Schema::with_columns({caption_risk, length, Column("N", "-5", DataType::Integer)});
    struct Case {
        Value text;
        Value length;
        Value number;
        std::string line;
    };
    // A leading =, +, -, @, tab or carriage return gets an apostrophe in front, unless the field
    // reads as a plain signed number: "-.5" and "+1,5" stay, "-5e3" and a lone "-" do not. A time
    // written from a number stays bare, while the same characters as text are guarded. The byte
    // that is not valid UTF-8 becomes the replacement character.
    const std::vector<Case> cases = {
        {Value::text("=1+2"), Value::integer(-5000), Value::integer(-5), "'=1+2;-00:00:05,000;-5"},
        {Value::text("+39 02 123"), Value::null(), Value::text("+1,5"), "'+39 02 123;;+1,5"},
        {Value::text("-2+3"), Value::text("-x"), Value::real(-0.25), "'-2+3;;-0.25"},
        {Value::text("@SUM(A1)"), Value::null(), Value::text("-.5"), "'@SUM(A1);;-.5"},
        {Value::text("\tcmd"), Value::null(), Value::text("-5e3"), "'\tcmd;;'-5e3"},
        {Value::text("\r=x"), Value::null(), Value::text("-"), "\"'\r=x\";;'-"},
        {Value::text("-00:00:05,000"), Value::null(), Value::text("1."), "'-00:00:05,000;;1."},
        {Value::text("a=b"), Value::null(), Value::text("-5"), "a=b;;-5"},
        {Value::text(std::string("bad \xFF byte")), Value::null(), Value::null(), "bad \xEF\xBF\xBD byte;;"},
    };
    std::string expected = kBom + "'=Totale;t;-5\r\n";
    for (const Case& c : cases) {
        grid.rows.push_back(Row{{c.text, c.length, c.number}});
        expected += c.line + "\r\n";
    }
    EXPECT_EQ(export_grid_csv(grid, all_rows(grid), view_of({"Formula", "Length", "N"}), {}, kDeleteZero), expected);
}

TEST(CsvExport, WritesRowsAndNames) {
    std::string out;
    // At this level a field is quoted for a semicolon, quote or line break, but "=x" gets no
    // apostrophe and no byte order mark is written. A row without fields is just a line end.
    write_csv_row(out, std::vector<std::string>{"a", "", "b;c", "say \"hi\"", "two\nlines", "cr\r", "=x"});
    write_csv_row(out, std::vector<std::string>{});
    EXPECT_EQ(out, "a;;\"b;c\";\"say \"\"hi\"\"\";\"two\nlines\";\"cr\r\";=x\r\n\r\n");

    EXPECT_EQ(csv_file_name("songs", DateTime{2025, 3, 3, 14, 5, 9, 0}), "songs_20250303_140509.csv");
}

}  // namespace csv_export_test
