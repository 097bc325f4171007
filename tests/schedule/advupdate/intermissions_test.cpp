// Jingles left side by side by two breaks.
#include "schedule/advupdate/intermissions.hpp"
#include "schedule/daily/daily_row.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nuv::schedule::intermissions_test {
namespace {

// Rows from letters: O opener, I intermezzo, C closure, s a spot or song, x a placeholder
// (errors flag) that takes no part.
std::vector<catalog::DailyRow> rows_of(std::string_view kinds) {
    std::vector<catalog::DailyRow> rows;
    for (const char k : kinds) {
        catalog::DailyRow row;
        row.title = std::string(1, k);
        row.spot_type = k == 'O' ? 1 : k == 'I' ? 2 : k == 'C' ? 3 : 0;
        row.errors = k == 'x';
        rows.push_back(row);
    }
    return rows;
}

std::string kinds_of(const std::vector<catalog::DailyRow>& rows) {
    std::string out;
    for (const catalog::DailyRow& row : rows) out += row.title;
    return out;
}

TEST(Intermissions, AJingleAfterAJingleGoes) {
    struct Case {
        std::string_view day;
        std::string_view kept;
    };
    const std::vector<Case> cases{
        {"sOCOs", "sOOs"},    // the closure goes; the row after it is not compared with the opener
        {"sOxCs", "sOxs"},    // placeholders in between do not separate jingles
        {"sOsCs", "sOsCs"},
        {"ssO", "ss"},        // an opener that ends the day introduces nothing
        {"ssI", "ss"},
        {"ssC", "ssC"},       // a closure may end it
        {"ssOx", "ssx"},
        {"Os", "Os"},         // the first row is never looked at
        {"OCs", "OCs"},
        {"O", "O"},
        {"", ""},
    };
    for (const Case& c : cases) {
        std::vector<catalog::DailyRow> rows = rows_of(c.day);
        EXPECT_EQ(advupdate::drop_duplicate_intermissions(rows), c.day != c.kept) << c.day;
        EXPECT_EQ(kinds_of(rows), c.kept) << c.day;
    }
}

}  // namespace
}  // namespace nuv::schedule::intermissions_test
