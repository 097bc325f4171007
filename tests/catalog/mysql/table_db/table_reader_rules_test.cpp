// The pure rules of the table reader: the names of a rules list and the column-list rules.

#include "catalog/mysql/table_db/table_reader.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace nuv::catalog;
using columns::ResultColumn;

// Checks text and column rules that need no database, comparing each result with a fixed
// expectation.
TEST(TableReaderRules, RuleNamesOfARulesList) {
    const std::vector<mysql::RuleDescription> rules = {{1, "Zeta"}, {3, "Alfa"}, {12, "Beta"}, {5, ""}};
    // Names come out sorted, not in list order. Ids are compared as text after trimming, so 03
    // does not find rule 3. Unknown id 7 drops out, but rule 5's empty description stays and
    // leaves a leading comma.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"3, 1,7", "Alfa, Zeta"},
        {" 12 ,3", "Alfa, Beta"},
        {"03", ""},
        {"", ""},
        {"7", ""},
        {"5,1", ", Zeta"},
    };
    for (const auto& [list, text] : cases) EXPECT_EQ(mysql::rule_list_text(list, rules), text) << list;
}

TEST(TableReaderRules, ColumnListRules) {
    std::vector<ResultColumn> columns = {{"ID", "int(11)"}, {"PWD", "varchar(5)"}, {"User", "varchar(5)"},
                                         {"pwd", "text"},   {"Pwd2", "text"}};
    // Edits the list in place: PWD and pwd go whatever their case, Pwd2 stays because the whole
    // name must match.
    mysql::drop_password_columns(columns);
    EXPECT_EQ(columns, (std::vector<ResultColumn>{{"ID", "int(11)"}, {"User", "varchar(5)"}, {"Pwd2", "text"}}));
    EXPECT_EQ(mysql::utc_column_position(std::vector<ResultColumn>{{"ID", "int"}, {"datetimeutc", "datetime"}}), 1u);
    EXPECT_EQ(mysql::utc_column_position(columns), std::nullopt);
    EXPECT_EQ(mysql::mark_length_column("TotLength"),
              (mysql::ComputedColumn{"TotLength", "bigint(20)", "(IF(MARKOUT=0,DURATION,MARKOUT)-MARKIN)"}));
}

}  // namespace
