#include "db/db_error.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace db_error_test {

using namespace nuv::db;

TEST(DbError, ReadsTheTextValueAColumnRefused) {
    constexpr auto unstorable = RefusedText::Reason::Unstorable;
    constexpr auto too_long = RefusedText::Reason::TooLong;
    struct Case {
        unsigned code;
        std::string text;
        std::optional<RefusedText> expected;
    };
    const std::vector<Case> cases = {
        // MariaDB names the column with its schema and table, and quotes the first bytes.
        {1366, R"(Incorrect string value: '\xF0\x9F\x98\x80 a...' for column `st`.`zn_songs`.`Title` at row 1)",
         RefusedText{unstorable, "Title", "\xF0\x9F\x98\x80"}},
        {1366, R"(Incorrect string value: '\xF0\x9D\x84\x9E' for column `st`.`zn_songs`.`Artist` at row 12)",
         RefusedText{unstorable, "Artist", "\xF0\x9D\x84\x9E"}},
        // MySQL names the column alone.
        {1366, R"(Incorrect string value: '\xF0\x9F\x8E\xB5' for column 'Note' at row 1)",
         RefusedText{unstorable, "Note", "\xF0\x9F\x8E\xB5"}},
        // Bytes that start no whole character: the column only.
        {1366, R"(Incorrect string value: '\xFF' for column `st`.`zn_songs`.`Title` at row 1)",
         RefusedText{unstorable, "Title", ""}},
        {1366, R"(Incorrect string value: '\xF0\x9F...' for column `st`.`t`.`Title` at row 1)",
         RefusedText{unstorable, "Title", ""}},
        {1406, "Data too long for column 'Code' at row 1", RefusedText{too_long, "Code", ""}},
        {1267,
         "Illegal mix of collations (utf8mb3_general_ci,IMPLICIT) and (utf8mb4_unicode_ci,COERCIBLE) for operation 'like'",
         RefusedText{RefusedText::Reason::Uncomparable, "", ""}},
        // Two columns of different collations: no value of the user's.
        {1267, "Illegal mix of collations (utf8mb3_general_ci,IMPLICIT) and (latin1_swedish_ci,IMPLICIT) for operation '='",
         std::nullopt},
        // Other errors are not about a text value.
        {1366, "Incorrect integer value: 'abc' for column `st`.`zn_songs`.`Duration` at row 1", std::nullopt},
        {1062, "Duplicate entry 'x' for key 'PRIMARY'", std::nullopt},
        {0, R"(Incorrect string value: '\xF0\x9F\x98\x80' for column 'Title' at row 1)", std::nullopt},
        {1366, "Incorrect string value: '\\xF0", std::nullopt},
    };
    for (const Case& c : cases) {
        DbError error;
        error.code = c.code;
        error.text = c.text;
        EXPECT_EQ(refused_text(error), c.expected) << c.text;
    }
}

}  // namespace db_error_test
