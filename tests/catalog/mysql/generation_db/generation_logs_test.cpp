// The logs of generated days, against the harness's MariaDB: the table made by the first
// save and found right after it, the entries of days before the cutoff deleted, an entry
// stored again replaced, and the days kept bounded before the date arithmetic.

#include "catalog/mysql/core/mysql_catalog.hpp"
#include "catalog/server_catalog.hpp"
#include "db/db_test_support.hpp"
#include "db/test_database.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace generation_logs_test {

using namespace nuv::catalog;
using nuv::domain::Date;

class GenerationLogsTest : public nuv::testing::CatalogSuite<GenerationLogsTest> {
protected:
    static void SetUpTestSuite() { open_suite("cat_gen_logs", "DROP TABLE IF EXISTS zn_playlist_logs"); }
    void SetUp() override { ASSERT_TRUE(catalog_); }
};

// One test: the table does not exist before the first save, whatever order tests run in.
TEST_F(GenerationLogsTest, StoredReplacedAndDeleted) {
    NUV_ASSERT_OK(const auto before, catalog_->generation().generation_log("L1"));
    EXPECT_EQ(before, std::nullopt);

    const std::vector<GenerationLogEntry> first = {{"L1", "uno"}, {"L2", "d'u\\e"}};
    NUV_EXPECT_OK(catalog_->generation().save_generation_log({2024, 3, 10}, first, 30, {2024, 3, 20}));
    // The catalog connected without the table and finds it at once.
    NUV_ASSERT_OK(const auto stored, catalog_->generation().generation_log("L2"));
    EXPECT_EQ(stored, "d'u\\e");
    NUV_ASSERT_OK(const auto missing, catalog_->generation().generation_log("L3"));
    EXPECT_EQ(missing, std::nullopt);

    // Kept 30 days on 20 March: the cutoff is 19 February, every channel's entries before it go.
    schema_->run("INSERT INTO zn_playlist_logs VALUES ('2024-02-18', 'OLD', 'x'), ('2024-02-19', 'EDGE', 'y'), "
                 "('2023-12-31', 'OLDER', 'z')");
    const std::vector<GenerationLogEntry> again = {{"L1", "uno bis"}};
    NUV_EXPECT_OK(catalog_->generation().save_generation_log({2024, 3, 10}, again, 30, {2024, 3, 20}));
    EXPECT_EQ(rows_of("zn_playlist_logs", "IDfile, IDLog, ValueLog", "IDLog"),
              "2024-02-19|EDGE|y|\n2024-03-10|L1|uno bis|\n2024-03-10|L2|d'u\\e|\n");

    const struct {
        const char* what;
        std::int64_t kept_days;
        const char* remaining;  // of the entries of 19 and 20 March 2023 and 19 and 20 March 2024
    } cases[] = {
        {"a huge number keeps a year", std::numeric_limits<std::int64_t>::max(), "B|C|D|"},
        {"366 keeps a year", 366, "B|C|D|"},
        {"a negative number keeps today's", -5, "D|"},
        {"none kept", 0, "D|"},
        {"one day kept", 1, "C|D|"},
    };
    for (const auto& c : cases) {
        schema_->run("DELETE FROM zn_playlist_logs; INSERT INTO zn_playlist_logs VALUES ('2023-03-20', 'A', ''), "
                     "('2023-03-21', 'B', ''), ('2024-03-19', 'C', ''), ('2024-03-20', 'D', '')");
        NUV_EXPECT_OK(catalog_->generation().save_generation_log({2024, 3, 20}, {}, c.kept_days, {2024, 3, 20}));
        std::string remaining;
        for (char cell : rows_of("zn_playlist_logs", "IDLog", "IDLog"))
            if (cell != '\n') remaining += cell;
        EXPECT_EQ(remaining, c.remaining) << c.what;
    }
}

// A day's logs larger than one statement takes (by count and by bytes): every entry stored,
// an id given twice keeping its later text.
TEST_F(GenerationLogsTest, ManyEntriesStoredInOrder) {
    std::vector<GenerationLogEntry> entries;
    for (int i = 0; i < 600; ++i) entries.push_back({"M" + std::to_string(i), "t" + std::to_string(i)});
    for (int i = 0; i < 40; ++i) entries.push_back({"B" + std::to_string(i), std::string(60'000, char('a' + i % 26))});
    entries.push_back({"M5", "again"});
    entries.push_back({"B39", "short"});
    NUV_EXPECT_OK(catalog_->generation().save_generation_log({2024, 4, 1}, entries, 30, {2024, 4, 1}));
    // 640 ids; 600 small texts of 2 to 4 bytes (M5's now 5), 39 of 60,000 and B39's 5.
    EXPECT_EQ(rows_of("zn_playlist_logs WHERE IDfile='2024-04-01'", "COUNT(*), SUM(LENGTH(ValueLog))"),
              "640|2342298|\n");
    for (const auto& [id, text] : {std::pair{"M5", std::string("again")}, std::pair{"M599", std::string("t599")},
                                   std::pair{"B0", std::string(60'000, 'a')}, std::pair{"B39", std::string("short")}}) {
        NUV_ASSERT_OK(const auto stored, catalog_->generation().generation_log(id));
        EXPECT_EQ(stored, text) << id;
    }
}

}  // namespace generation_logs_test
