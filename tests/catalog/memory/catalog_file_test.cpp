// The in-memory catalog file: both record forms with their defaults, the cell values, and
// every kind of refusal with the text that tells the station what to fix.

#include "catalog/memory/catalog_file.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nuv::catalog::memory {
namespace {

// Unwraps a read that must succeed. An ASSERT_ macro returns without a value and so compiles only
// in void functions; ADD_FAILURE instead records the refusal text, marks the test as failed and
// lets it run on with a default-built catalog. Callers therefore check the table count before they
// index.
MemoryCatalog read_ok(const std::string& text) {
    auto catalog = read_catalog_file(text);
    if (!catalog) {
        ADD_FAILURE() << catalog.error();
        return MemoryCatalog();
    }
    // Dereferencing gives an lvalue, which a plain return would copy; the move hands the tables
    // over instead.
    return std::move(*catalog);
}

// One document mixes both forms at several depths. The first table is an object keyed by name, the
// second an array in the order info, data, updated; within the first, columns, items and rows come
// in both forms as well. The top-level "comment" field, which the reader has no use for, does not
// stop the read.
TEST(CatalogFile, RecordsByNameAndByPosition) {
    const MemoryCatalog catalog = read_ok(R"({"comment": "two tables", "tables": [
      {"info": {"name": "songs", "caption": "Canzoni", "group": "Archivi"},
       "updated": "2026-03-01T10:20:30.5",
       "data": {"schema": {"id": "Code", "columns": [
          ["Code", "Codice"],
          {"name": "Len", "caption": "Durata", "kind": "time", "data_type": "integer", "width": 60,
           "visible": false, "in_layout": false, "align": "right", "editable": true, "sortable": false,
           "length": {"format": "frame_pal", "without_ms": true}, "date_format": null,
           "items": [[1, "uno"], {"code": null, "description": "niente", "image": "x.png"}]},
          ["When", "Quando", "date", "date_time", 80, true, true, "center", null, "%d/%m/%Y"]]},
        "rows": [{"cells": [5, 5.0, "2026-01-02T03:04:05"]},
                 [["2026-01-02", 9223372036854775808, true]]]}},
      [["spots", "Spot", "Pubblicità"], {"schema": [[]], "rows": []}, null]
    ]})");
    const auto& tables = catalog.stored_tables();
    ASSERT_EQ(tables.size(), 2u);
    const auto& songs = tables[0];
    EXPECT_EQ(songs.info, (TableInfo{"songs", "Canzoni", "Archivi"}));
    // The ".5" is a fraction of a second, so it becomes 500,000,000 nanoseconds, not 5.
    EXPECT_EQ(songs.updated, (domain::DateTime{2026, 3, 1, 10, 20, 30, 500'000'000}));
    EXPECT_EQ(songs.data->schema.id, "Code");
    ASSERT_EQ(songs.data->schema.columns.size(), 3u);

    // Only name and caption are set, so comparing the whole column also checks what the reader
    // fills in for a two-element record.
    grid::Column code;
    code.name = "Code";
    code.caption = "Codice";
    EXPECT_EQ(songs.data->schema.columns[0], code);  // every default

    const grid::Column& length = songs.data->schema.columns[1];
    EXPECT_EQ(length.kind, grid::ColumnKind::Time);
    EXPECT_EQ(length.data_type, grid::DataType::Integer);
    EXPECT_EQ(length.width, 60u);
    EXPECT_FALSE(length.visible);
    EXPECT_FALSE(length.in_layout);
    EXPECT_EQ(length.align, grid::Align::Right);
    EXPECT_TRUE(length.editable);
    EXPECT_FALSE(length.sortable);
    // Beside the format only without_ms was given; the three flags left out read as false.
    EXPECT_EQ(length.length, (domain::LengthStyle{domain::LengthFormat::FramePal, false, false, true, false}));
    // An explicit null means "not set" for an optional field like this one. For a plain boolean
    // such as visible it is refused, as the Refusals test shows.
    EXPECT_FALSE(length.date_format);
    EXPECT_EQ(length.items, (std::vector<grid::ValueItem>{{domain::Value::integer(1), "uno", std::nullopt},
                                                          {domain::Value::null(), "niente", "x.png"}}));
    EXPECT_EQ(songs.data->schema.columns[2].date_format, "%d/%m/%Y");
    EXPECT_EQ(songs.data->schema.columns[2].align, grid::Align::Center);

    ASSERT_EQ(songs.data->rows.size(), 2u);
    // The decimal point decides the number type: 5 stays an integer, 5.0 becomes a real. Text with
    // both date and time becomes a date_time.
    EXPECT_EQ(songs.data->rows[0].cells,
              (std::vector<domain::Value>{domain::Value::integer(5), domain::Value::real(5.0),
                                          domain::Value::date_time(domain::DateTime{2026, 1, 2, 3, 4, 5, 0})}));
    // This row is written by position, and its single element is the cell list, hence the double
    // brackets. A date without a time stays text. 9223372036854775808 is 2^63, one more than a
    // signed 64-bit integer holds, so it is read as a real.
    EXPECT_EQ(songs.data->rows[1].cells,
              (std::vector<domain::Value>{domain::Value::text("2026-01-02"), domain::Value::real(9223372036854775808.0),
                                          domain::Value::boolean(true)}));

    const auto& spots = tables[1];
    // The schema "[[]]" is a positional record holding just an empty column list; the id was left
    // out and falls back to "ID".
    EXPECT_EQ(spots.data->schema.id, "ID");
    EXPECT_TRUE(spots.data->schema.columns.empty());
    EXPECT_TRUE(spots.data->rows.empty());
    EXPECT_FALSE(spots.updated);

    // White space after the value is fine.
    EXPECT_TRUE(read_catalog_file("{\"tables\": []} \n\t\r\n"));
}

TEST(CatalogFile, Refusals) {
    // The head stops right after "data": so that a case can supply the data alone through
    // with_data, or append further fields of the table itself, as the "updated" case does.
    const std::string table_head = R"({"tables": [{"info": ["songs", "Canzoni", "Archivi"], "data": )";
    const auto with_data = [&](const std::string& data) { return table_head + data + "}]}"; };
    struct Case {
        std::string text;
        std::string error;
    };
    // Paths count from 0 and carry the table's name for faults inside data or updated, but not for
    // faults in info itself. The Italian texts come from checks on a table whose JSON was well
    // formed, and count rows from 1, with "cella" or "celle" to match the number. The width
    // 4294967296 is 2^32, one past the largest u32.
    const std::vector<Case> cases = {
        {R"({"tables": {}})", "tables: invalid type: map, expected a sequence"},
        {R"({"table": []})", "missing field `tables`"},
        {R"({"tables": []} x)", "parse error at line 1, column 16: syntax error while parsing value - invalid literal; "
                                "last read: '\"tables\": []} x'; expected end of input"},
        {"{\"tables\": [\n  {\"info\": [\"a\", \"b\", \"c\"], \"info\": []}]}",
         "tables[0]: duplicate field `info`"},
        {R"({"tables": [{"info": ["songs", "Canzoni"], "data": []}]})",
         "tables[0].info: invalid length 2, expected struct TableInfo with 3 elements"},
        {with_data(R"({"schema": {"columns": [{"name": "A"}]}, "rows": []})"),
         "tables[0] (songs): data.schema.columns[0]: missing field `caption`"},
        {with_data(R"({"schema": {"columns": [["A", "a", "Normal"]]}, "rows": []})"),
         "tables[0] (songs): data.schema.columns[0].kind: unknown variant `Normal`, expected one of `normal`, `time`, "
         "`date`, `check_box`, `combo_box`, `image`, `nested`, `filler`"},
        {with_data(R"({"schema": {"columns": [{"name": "A", "caption": "a", "length": {"without_ms": true}}]}, "rows": []})"),
         "tables[0] (songs): data.schema.columns[0].length: missing field `format`"},
        {with_data(R"({"schema": {"columns": [{"name": "A", "caption": "a", "width": 4294967296}]}, "rows": []})"),
         "tables[0] (songs): data.schema.columns[0].width: invalid value: integer `4294967296`, expected u32"},
        {with_data(R"({"schema": {"columns": [{"name": "A", "caption": "a", "visible": null}]}, "rows": []})"),
         "tables[0] (songs): data.schema.columns[0].visible: invalid type: unit value, expected a boolean"},
        {with_data(R"({"schema": {"columns": [["A", "a"]]}, "rows": [[[[1]]]]})"),
         "tables[0] (songs): data.rows[0].cells[0]: data did not match any variant of untagged enum Value"},
        // Rows that do not fit their columns, and patterns strftime does not know, name the
        // table: the grids index cells by column and would read past a short row.
        {with_data(R"({"schema": {"columns": [["A", "a"], ["B", "b"]]}, "rows": [[[1, 2]], [[1]]]})"),
         "tabella songs: la riga 2 ha 1 cella, le colonne sono 2"},
        {with_data(R"({"schema": {"columns": [["A", "a"]]}, "rows": [[[1, 2, 3]]]})"),
         "tabella songs: la riga 1 ha 3 celle, le colonne sono 1"},
        {with_data(R"({"schema": {"columns": [["D", "d", "date", "date_time", 100, true, true, "left", null, "%d/%Q"]]}, "rows": []})"),
         "tabella songs: colonna D: formato di data non valido: %d/%Q"},
        {table_head + R"({"schema": [[]], "rows": []}, "updated": "2026-02-30T00:00:00"}]})",
         "tables[0] (songs): updated: data e ora non valide (aaaa-mm-ggThh:mm:ss): 2026-02-30T00:00:00"},
        {std::string(200, '[') + std::string(200, ']'), "recursion limit exceeded"},
    };
    for (const Case& c : cases) {
        const auto read = read_catalog_file(c.text);
        // A case that is wrongly accepted ends the test here, since there is no error to compare;
        // a wrong text only fails its own case.
        ASSERT_FALSE(read) << c.text;
        EXPECT_EQ(read.error(), c.error) << c.text;
    }
}

TEST(CatalogFile, DatePatterns) {
    // A pattern needs no conversion at all, so empty and plain text pass. "%%" is a literal
    // percent sign, and the E and O modifiers pass before conversions that take them.
    for (const char* valid : {"", "%d/%m/%Y", "%Y-%m-%d %H:%M:%S", "100%%", "%Ey %Od", "plain"})
        EXPECT_TRUE(valid_date_pattern(valid)) << valid;
    // Refused are a percent sign or modifier with nothing after it, an unknown letter, E before d,
    // which does not take it, and a field width.
    for (const char* invalid : {"%", "%d/%", "%Q", "%Ed", "%O", "%5d"}) EXPECT_FALSE(valid_date_pattern(invalid)) << invalid;
}

}  // namespace
}  // namespace nuv::catalog::memory
