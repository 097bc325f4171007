#include "db/db_error.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace db_error_test {

using namespace nuv::db;

TEST(DbError, ReadsTheColumnAndCharacterOfATextTheColumnCannotHold) {
    struct Case {
        unsigned code;
        std::string text;
        std::optional<UnstorableText> expected;
    };
    const std::vector<Case> cases = {
        // MariaDB names the column with its schema and table, and quotes the first bytes.
        {1366, R"(Incorrect string value: '\xF0\x9F\x98\x80 a...' for column `st`.`zn_songs`.`Title` at row 1)",
         UnstorableText{"Title", "\xF0\x9F\x98\x80"}},
        {1366, R"(Incorrect string value: '\xF0\x9D\x84\x9E' for column `st`.`zn_songs`.`Artist` at row 12)",
         UnstorableText{"Artist", "\xF0\x9D\x84\x9E"}},
        // MySQL names the column alone.
        {1366, R"(Incorrect string value: '\xF0\x9F\x8E\xB5' for column 'Note' at row 1)",
         UnstorableText{"Note", "\xF0\x9F\x8E\xB5"}},
        // A byte that starts no character: the column only.
        {1366, R"(Incorrect string value: '\xFF' for column `st`.`zn_songs`.`Title` at row 1)",
         UnstorableText{"Title", ""}},
        {1366, R"(Incorrect string value: '\xF0\x9F...' for column `st`.`t`.`Title` at row 1)", UnstorableText{"Title", ""}},
        // Other errors are not about text.
        {1366, "Incorrect integer value: 'abc' for column `st`.`zn_songs`.`Duration` at row 1", std::nullopt},
        {1406, "Data too long for column 'Title' at row 1", std::nullopt},
        {0, R"(Incorrect string value: '\xF0\x9F\x98\x80' for column 'Title' at row 1)", std::nullopt},
        {1366, "Incorrect string value: '\\xF0", std::nullopt},
    };
    for (const Case& c : cases) {
        DbError error;
        error.code = c.code;
        error.text = c.text;
        EXPECT_EQ(unstorable_text(error), c.expected) << c.text;
    }
}

}  // namespace db_error_test
