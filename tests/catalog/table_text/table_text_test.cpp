// The tables the desktop program reads as text: Schema.ini sections, their merge into the
// folder's file, and the table file's lines.

#include "catalog/table_text/table_text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// File-local helpers, named after the file: the suite's files are compiled as one unit.
namespace table_text_test {

using namespace nuv::catalog;
using namespace nuv::catalog::table_text;

TableRows source_table() {
    TableRows table;
    table.table = "zn_source";
    table.columns = {{"ID", "int(11)"}, {"Name", "varchar(50)"}, {"Active", "tinyint(1)"}, {"Modified", "datetime"}};
    return table;
}

TEST(TableText, ColumnKinds) {
    struct Case {
        std::string_view sql_type;
        std::string schema;
    };
    const Case cases[] = {
        {"int(11)", "Long"},         {"varchar(50)", "Text Width 50"}, {"tinyint(1)", "Bit"},
        {"TINYINT(1) UNSIGNED", "Bit"}, {"tinyint(4)", "Byte"},     {"tinyint(10)", "Byte"},
        {"smallint(6)", "Short"},    {"bigint(20) unsigned", "Long"}, {"float", "Single"},
        {"decimal(10,2)", "Double"}, {"datetime", "DateTime"},      {"timestamp", "DateTime"},
        {"char(4000)", "Text Width 4000"}, {"varchar(4001)", "Memo"}, {"time", "Memo"},
        {"longtext", "Memo"},        {"bit(1)", "Bit"},             {"enum('a','b')", "Memo"},
    };
    for (const Case& c : cases) EXPECT_EQ(schema_type(column_kind(c.sql_type)), c.schema) << c.sql_type;
}

TEST(TableText, SchemaSectionOfATable) {
    std::string text;
    write_ini_section(text, "zn_source.txt", write_schema_ini(source_table().columns));
    EXPECT_EQ(text,
              "[zn_source.txt]\r\nFormat=TabDelimited\r\nColNameHeader=False\r\nMaxScanRows=0\r\nCol1=ID Long\r\n"
              "Col2=Name Text Width 50\r\nCol3=Active Bit\r\nCol4=Modified DateTime\r\n");
}

TEST(TableText, MergeIntoTheFolderSchema) {
    const IniEntries entries = write_schema_ini(source_table().columns);
    std::string current;
    write_ini_section(current, "zn_source.txt", entries);

    // The same section again, even in other letter case and with blanks around values: untouched.
    EXPECT_EQ(merge_schema_ini(current, "zn_source.txt", entries), std::nullopt);
    const std::string other_case =
        "[ZN_SOURCE.TXT]\nformat= tabdelimited \ncolnameheader=FALSE\nMaxScanRows=0\nCol1=id long\n"
        "Col2=Name Text Width 50\nCol3=Active Bit\nCol4=Modified DateTime\n";
    EXPECT_EQ(merge_schema_ini(other_case, "zn_source.txt", entries), std::nullopt);

    // A changed section is replaced in place, a second one of its name dropped, comments lost.
    const std::string old_text =
        "; made by hand\r\n[a.txt]\r\nCol1=A Long\r\n[zn_source.txt]\r\nCol1=ID Long\r\n[b.txt]\r\nCol1=B Memo\r\n"
        "[ZN_SOURCE.TXT]\r\nCol1=X Memo\r\n";
    std::string expected = "[a.txt]\r\nCol1=A Long\r\n";
    write_ini_section(expected, "zn_source.txt", entries);
    expected += "[b.txt]\r\nCol1=B Memo\r\n";
    EXPECT_EQ(merge_schema_ini(old_text, "zn_source.txt", entries), expected);

    // A new table's section follows the others; an empty file holds it alone.
    EXPECT_EQ(merge_schema_ini("[a.txt]\r\nCol1=A Long\r\n", "zn_source.txt", entries),
              "[a.txt]\r\nCol1=A Long\r\n" + current);
    EXPECT_EQ(merge_schema_ini("", "zn_source.txt", entries), current);
    // One entry more or less is a change.
    IniEntries fewer = entries;
    fewer.pop_back();
    EXPECT_NE(merge_schema_ini(current, "zn_source.txt", fewer), std::nullopt);
}

TEST(TableText, Cells) {
    struct Case {
        std::string_view sql_type;
        TableCell cell;
        std::string text;
    };
    const nuv::domain::DateTime when{2026, 3, 4, 5, 6, 7, 0};
    const Case cases[] = {
        {"double", {"3.5", {}}, "3,5"},
        {"float", {" 1.25 ", {}}, "1,25"},
        {"tinyint(1)", {" FALSE ", {}}, "0"},
        {"tinyint(1)", {"", {}}, "0"},
        {"tinyint(1)", {"yes", {}}, "1"},
        {"tinyint(4)", {" 7 ", {}}, "7"},
        {"varchar(50)", {"a\tb\r\nc", {}}, "a b"},
        {"text", {" x \ny", {}}, " x "},
        {"datetime", {"", when}, "04/03/2026 05:06:07"},
        {"datetime", {"", {}}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(format_cell(column_kind(c.sql_type), c.cell), c.text) << c.sql_type;
}

TEST(TableText, TableLines) {
    TableRows table;
    table.table = "zn_t";
    table.columns = {{"Modified", "datetime"}, {"Name", "varchar(20)"}, {"N", "int(11)"}};
    const nuv::domain::DateTime when{2026, 3, 4, 5, 6, 7, 0};
    table.rows = {
        {{"", when}, {"a\tb\r\nc", {}}, {"1", {}}},
        {{"", when}, {"", {}}},                       // only a date-time: left out
        {},                                            // no cells: left out
        {{"", {}}, {"", {}}, {"", {}}, {"extra", {}}},  // a number column: written, cut to the columns
        {{"", {}}, {"x", {}}},                         // fewer cells: fewer fields
    };
    EXPECT_EQ(format_table(table), "04/03/2026 05:06:07\ta b\t1\r\n\t\t\r\n\tx\r\n");
}

TEST(TableText, FilesAreWindows1252) {
    TableRows table = source_table();
    table.rows = {{{"1", {}}, {"Caff\xc3\xa8 \xe2\x82\xac \xc5\x82", {}}, {"1", {}}, {"", {}}}};
    const TableTextFiles files = table_text_files("", table);
    EXPECT_EQ(files.table_file_name, "zn_source.txt");
    // è as 0xE8, € as 0x80, ł (not in the code page) as "?".
    EXPECT_EQ(files.table_file, "1\tCaff\xe8 \x80 ?\t1\t\r\n");
    ASSERT_TRUE(files.schema_ini);
    EXPECT_TRUE(files.schema_ini->starts_with("[zn_source.txt]\r\nFormat=TabDelimited\r\n"));

    // The folder's Schema.ini already describing the table stays as it is.
    EXPECT_EQ(table_text_files(*files.schema_ini, table).schema_ini, std::nullopt);
}

}  // namespace table_text_test
