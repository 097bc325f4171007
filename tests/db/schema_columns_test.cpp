// tests/db/schema.sql against the catalog's SQL: every column that a statement of the catalog
// or of the database library names is a column of the schema, of the statement's own table
// when the statement names one. The statements are read from the sources themselves
// (db/catalog_statements.hpp), so that a statement written later is checked as well.

#include "db/catalog_statements.hpp"
#include "db/connection.hpp"
#include "db/db_test_support.hpp"
#include "db/pool.hpp"
#include "db/row_values.hpp"
#include "db/test_database.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace schema_columns_test {

using namespace nuv::testing::catalog_statements;
namespace fs = std::filesystem;

// Gathers the C++ sources under catalog and db, reads the tables and columns of a scratch schema
// from the server, and fails when a statement names a column that the schema lacks. The map made
// by columns_of serves twice: read_statements binds statements to its tables, and missing_columns
// looks the names up in it. Its names are lower-cased here so that spelling in the SQL does not
// matter. The second test feeds short sources and a hand-written schema to the same two functions,
// and so fixes the binding rules that the first test relies on.
std::string lowered(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string lines(const std::vector<std::string>& texts) {
    std::string joined;
    for (const std::string& text : texts) joined += text + "\n";
    return joined;
}

// The C++ sources of the catalog and of the database library, in the order of their paths.
std::vector<Source> catalog_sources() {
    // The root is a macro set by the build, so the test reads the source tree itself and needs it
    // present at run time.
    const fs::path root = NUV_SOURCE_DIR;
    std::vector<Source> sources;
    for (const char* folder : {"catalog", "db"}) {
        // The iterator throws when the folder does not exist, so a renamed folder fails the test
        // instead of quietly shrinking what is checked.
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root / folder)) {
            const fs::path extension = entry.path().extension();
            if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".hpp")) continue;
            std::ifstream file(entry.path());
            std::stringstream text;
            text << file.rdbuf();
            // Paths are kept relative to the root, so the messages read the same wherever the tree
            // lies.
            sources.push_back({fs::relative(entry.path(), root).string(), text.str()});
        }
    }
    // Directory iteration has no defined order; sorting makes reports repeatable.
    std::sort(sources.begin(), sources.end(), [](const Source& a, const Source& b) { return a.path < b.path; });
    return sources;
}

// The columns of the schema's tables, and of information_schema's as "information_schema.name".
Schema columns_of(const nuv::testing::ScratchSchema& schema) {
    Schema columns;
    auto conn = nuv::db::Connection::open(nuv::db::connect_options(schema.settings()));
    if (!conn) {
        // ASSERT macros need a function returning void, so a failure is recorded and the empty map
        // returned. The caller then stops at its check for zn_clips.
        ADD_FAILURE() << conn.error().message();
        return columns;
    }
    // The tables of information_schema are included because statements may read those as well as
    // the schema's own.
    auto rows = conn->query("SELECT TABLE_SCHEMA, TABLE_NAME, COLUMN_NAME FROM information_schema.COLUMNS "
                            "WHERE TABLE_SCHEMA IN (?, 'information_schema')",
                            {schema.name()});
    if (!rows) {
        ADD_FAILURE() << rows.error().message();
        return columns;
    }
    for (nuv::db::Row row : *rows) {
        // Columns are taken by position here: 0 is the schema, 1 the table, 2 the column, as in
        // the select list.
        const std::string owner = nuv::db::column_text(row, nuv::db::ColumnRef(0)).value_or("");
        const std::string table = lowered(nuv::db::column_text(row, nuv::db::ColumnRef(1)).value_or(""));
        // The prefix keeps the server's tables apart from the schema's: COLUMNS becomes
        // "information_schema.columns" and cannot merge with a table called columns.
        const std::string name = owner == "information_schema" ? "information_schema." + table : table;
        // Indexing creates the table's set at its first column, and later rows add to it.
        columns[name].insert(lowered(nuv::db::column_text(row, nuv::db::ColumnRef(2)).value_or("")));
    }
    return columns;
}

TEST(SchemaColumns, EveryColumnThatTheCatalogsStatementsNameIsInTheSchema) {
    nuv::testing::ScratchSchema schema("schema_columns");
    // The table of the rows on air, which the catalog reads where a station has it.
    schema.run(nuv::testing::kTransmittedTable);
    // Read after the extra table is created, or its columns would be reported as missing.
    const Schema columns = columns_of(schema);
    ASSERT_TRUE(columns.contains("zn_clips"));
    // The last argument is the table prefix: plain_sql_name(prefix, "clips") in a source stands
    // for zn_clips.
    const Census census = read_statements(catalog_sources(), columns, "zn");
    // Without a bound statement there would be nothing to miss, and the test would pass without
    // having checked a table.
    ASSERT_GT(census.bound_statements, 0U) << "no statement of " << NUV_SOURCE_DIR << " was bound to its table";
    const std::vector<std::string> missing = missing_columns(census, columns);
    EXPECT_TRUE(missing.empty()) << "columns that the catalog names and tests/db/schema.sql lacks:\n" << lines(missing);
}

// How statements are read, on small sources against a small schema.
TEST(SchemaColumns, AStatementIsBoundToItsOneTableAndAliasesProbesAndCreatedTablesAreNoMissingColumns) {
    // Names are in lower case, as columns_of makes them. Channel exists only in zn_clips and
    // artist only in zn_songs, so a name used on the wrong table can be told from one that is in
    // no table.
    const Schema schema = {{"zn_clips", {"id", "title", "channel"}},
                           {"zn_songs", {"id", "title", "artist"}},
                           {"table_commands", {"id", "command"}}};
    const struct {
        const char* what;
        const char* source;
        std::vector<std::string> missing;
    } cases[] = {
        {"a column of another table than the statement's",
         R"(auto rows = conn->query("SELECT * FROM " + db::quote_ident(plain_sql_name(prefix, "clips")) +
                                   " WHERE Channel=? AND Artist LIKE '#SPLIT:%'", {channel});)",
         {"t.cpp:2: zn_clips.Artist"}},
        {"the table through a variable of the block",
         "void f() {\n  const std::string table = plain_sql_name(prefix, \"clips\");\n"
         "  auto rows = conn.query(\"SELECT ID, Artist FROM \" + db::quote_ident(table));\n}",
         {"t.cpp:3: zn_clips.Artist"}},
        {"a variable of another block does not bind",
         "void f() { const std::string table = plain_sql_name(prefix, \"clips\"); }\n"
         "void g(const std::string& table) { conn.query(\"SELECT Artist FROM \" + table); }",
         {}},
        {"a join is not bound, and its columns are some table's",
         R"(conn.query("SELECT a.Artist, b.Nothing FROM " + songs + " a JOIN " + sql_name("clips") +
                       " b ON b.ID=a.ID");)",
         {"t.cpp:1: Nothing (in no table)"}},
        {"a condition added later is not bound",
         "statement.sql += \" AND NOT ID IN (SELECT ID FROM \" + table_sql_name(p, \"clips\") + \") ORDER BY Artist\";",
         {}},
        {"a column probed on the statement's table",
         "if (table_has_column(backend, plain_sql_name(p, \"clips\"), \"Artist\"))\n"
         "  conn.query(\"SELECT Artist FROM \" + db::quote_ident(plain_sql_name(p, \"clips\")));",
         {}},
        {"a probe on no known table answers for no bound statement",
         "const bool artist = find_column(columns, \"Artist\") != nullptr;\n"
         "conn.query(\"SELECT Artist FROM \" + db::quote_ident(plain_sql_name(p, \"clips\")));",
         {"t.cpp:2: zn_clips.Artist"}},
        {"aliases, values and functions",
         "conn.query(\"SELECT COUNT(*) AS Total, 'x' AS Kind, UPPER(Title) FROM \" + sql_name(\"songs\") +\n"
         "           \" WHERE Title='Nothing' ORDER BY Total\");",
         {}},
        {"a table the code creates",
         "conn.execute_text(\"CREATE TABLE IF NOT EXISTS \" + t + \" (IDLog VARCHAR(40))\");\n"
         "conn.query(\"SELECT IDLog FROM \" + t + \" WHERE IDLog=?\");",
         {}},
        {"a table named in the text, comments left out and raw strings read",
         "// SELECT Nothing FROM table_commands\nconn.query(R\"(SELECT Command, Argument FROM table_commands)\");",
         {"t.cpp:2: table_commands.Argument"}},
        {"a format's placeholder stands for the table of its argument",
         R"(conn.query(fmt::format("SELECT Nothing FROM {} WHERE {}",
                                  db::quote_ident(plain_sql_name(p, "clips")), c));)",
         {"t.cpp:1: zn_clips.Nothing"}},
        {"a log line is no statement", R"(log.push_back("Record modified : UPDATE " + table + " SET " + set);)", {}},
    };
    for (const auto& c : cases) {
        const Source source{"t.cpp", c.source};
        // Each case is read by itself as a span of one source, so a probe or a created table in
        // one cannot excuse a column in another.
        const Census census = read_statements(std::span(&source, 1), schema, "zn");
        EXPECT_EQ(missing_columns(census, schema), c.missing) << c.what;
    }
}

}  // namespace schema_columns_test
