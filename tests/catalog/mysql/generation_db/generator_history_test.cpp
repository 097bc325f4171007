// The plays the playlist generator keeps elements apart by, against the harness's MariaDB:
// the last aired row, the aired and the planned plays of an element table, each element's
// latest play, and the point after which planned rows count.

#include "catalog/mysql/core/mysql_catalog.hpp"
#include "catalog/mysql/generation_db/generator_history.hpp"
#include "catalog/server_catalog.hpp"
#include "db/db_test_support.hpp"
#include "db/test_database.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace generator_history_test {

using namespace nuv::catalog;
using nuv::domain::Date;
using nuv::domain::DateTime;
using nuv::domain::Value;

// Channel A aired last on 2 March at 02:00. Song 99 is gone; programme 10 is planned as its
// two segments 100 and 101. Playlist rows: 1 and 8 lie before the point (the last aired row
// less one hour), 3 is marked in error, 4 is on the day left out.
constexpr const char* kRows = R"(
INSERT INTO zn_songs (ID, Channel, Title, LastPlay)
VALUES (1, 'A', 'One', '2024-01-01 10:00:00'), (2, 'A', 'Two', NULL), (3, 'A', 'Three', '2023-05-05 05:05:05'),
       (4, 'A', 'Four', NULL);
INSERT INTO zn_programs (ID, Channel, Title) VALUES (10, 'A', 'Prog');
INSERT INTO zn_programs_segment (ID, ID_Element, Segment, Title) VALUES (100, 10, 1, 'Part 1'), (101, 10, 2, 'Part 2');
INSERT INTO zn_transmitted (Channel, DT_Element, RunTime, DT_StartAt, Segment, Duration, Table_Element, ID_Element)
VALUES ('A', '2024-03-01', 1000, '2024-03-01 00:00:01', 0, 180000, 'zn_songs', 1),
       ('A', '2024-03-02', 7200000, '2024-03-02 02:00:00', 0, 200000, 'ZN_SONGS', 2),
       ('A', '2024-03-02', 5000, '2024-03-02 00:00:05', 3, 90000, 'zn_songs', 99),
       ('B', '2024-03-05', 0, '2024-03-05 00:00:00', 0, 1, 'zn_songs', 3),
       ('A', '2024-02-20', 0, '2024-02-20 00:00:00', 0, 1, 'zn_songs', 3),
       ('A', '2024-03-01', 500, '2024-03-01 00:00:00', 0, 1, 'zn_clips', 1);
INSERT INTO zn_playlist (ID, Channel, DT_Element, RunTime, DT_StartAt, Table_Element, ID_Element, ID_Episode, Segment,
  Duration, Errors)
VALUES (1, 'A', '2024-03-02', 3500000, '2024-03-02 00:58:20', 'zn_songs', 1, 0, 0, 10, 0),
       (2, 'A', '2024-03-02', 3700000, '2024-03-02 01:01:40', 'zn_songs', 2, 0, 0, 20, 0),
       (3, 'A', '2024-03-03', 0, '2024-03-03 00:00:00', 'zn_songs', 3, 0, 0, 30, 1),
       (4, 'A', '2024-03-04', 0, '2024-03-04 00:00:00', 'zn_songs', 1, 0, 0, 40, 0),
       (5, 'A', '2024-03-03', 100, '2024-03-03 00:00:00', 'zn_songs', 1, 0, 0, 50, 0),
       (6, 'A', '2024-03-03', 200, '2024-03-03 00:00:00', 'zn_programs_segment', 101, 10, 2, 60, 0),
       (7, 'A', '2024-03-03', 300, '2024-03-03 00:00:00', 'zn_programs_segment', 100, 10, 1, 70, 0),
       (8, 'A', '2024-03-01', 0, '2024-03-01 00:00:00', 'zn_songs', 3, 0, 0, 80, 0),
       (9, 'A', '2024-03-01', 10, '2024-03-01 00:00:10', 'zn_songs', 4, 0, 0, 90, 0),
       (10, 'B', '2024-03-03', 0, '2024-03-03 00:00:00', 'zn_songs', 2, 0, 0, 100, 0);
)";

class GeneratorHistoryTest : public nuv::testing::CatalogSuite<GeneratorHistoryTest> {
protected:
    static void SetUpTestSuite() { open_suite("cat_gen_history", std::string(nuv::testing::kTransmittedTable) + kRows); }
    void SetUp() override { ASSERT_TRUE(catalog_); }
};

const AiredPoint kLastAired{Date{2024, 3, 2}, 7'200'000};

// The plays in a stable order (aired and planned rows come in the database's order): the
// duration tells the rows apart.
std::vector<HistoryRecord> by_duration(std::vector<HistoryRecord> records) {
    std::sort(records.begin(), records.end(),
              [](const HistoryRecord& a, const HistoryRecord& b) { return a.h_duration < b.h_duration; });
    return records;
}

std::vector<std::int64_t> durations(const std::vector<HistoryRecord>& records) {
    std::vector<std::int64_t> values;
    for (const auto& record : by_duration(records)) values.push_back(record.h_duration);
    return values;
}

TEST(AfterCondition, PlannedRowsCountFromAnHourBefore) {
    const struct {
        AiredPoint point;
        std::int64_t compared_with;
    } cases[] = {
        {{Date{2024, 3, 2}, 1'800'000}, 0},
        {{Date{2024, 3, 2}, 7'200'000}, 3'600'000},
        {{Date{2024, 3, 2}, 3'600'000}, 0},
        {{Date{2024, 3, 2}, std::numeric_limits<std::int64_t>::min()}, 0},
    };
    for (const auto& c : cases) {
        const nuv::db::BoundSql condition = mysql::generation_db::after_condition(c.point);
        EXPECT_EQ(condition.sql, " AND (a.DT_Element>? OR (a.DT_Element=? AND a.RunTime>?))");
        EXPECT_EQ(condition.values, (std::vector<Value>{Value::text("2024-03-02"), Value::text("2024-03-02"),
                                                        Value::integer(c.compared_with)}));
    }
    EXPECT_EQ(mysql::generation_db::after_condition({}), nuv::db::BoundSql{});
}

TEST_F(GeneratorHistoryTest, LastAiredRow) {
    const struct {
        const char* channel;
        AiredPoint expected;
    } cases[] = {
        {"A", kLastAired},
        {"B", {Date{2024, 3, 5}, 0}},
        {"C", {}},
    };
    for (const auto& c : cases) {
        NUV_ASSERT_OK(const auto point, catalog_->generation().last_transmitted(c.channel));
        EXPECT_EQ(point, c.expected) << c.channel;
    }
}

TEST_F(GeneratorHistoryTest, AiredPlaysWithTheirElements) {
    NUV_ASSERT_OK(const auto records, catalog_->generation().transmitted_history("songs", "A", {2024, 3, 1}, {2024, 3, 2},
                                                                    PlayElements::Joined));
    const auto plays = by_duration(records);
    ASSERT_EQ(plays.size(), 3u);
    // A play whose element is gone keeps its own values.
    EXPECT_FALSE(plays[0].element);
    EXPECT_EQ(std::tie(plays[0].h_id, plays[0].h_date, plays[0].h_runtime, plays[0].h_segment),
              std::make_tuple(std::int64_t{99}, Date{2024, 3, 2}, std::int64_t{5000}, std::int64_t{3}));
    EXPECT_EQ(plays[0].h_startat, (DateTime{2024, 3, 2, 0, 0, 5, 0}));
    EXPECT_EQ(plays[1].h_id, 1);
    ASSERT_TRUE(plays[1].element);
    EXPECT_EQ(plays[1].element.find("title"), "One");
    EXPECT_EQ(plays[1].element.find("h_id"), std::nullopt);
    EXPECT_EQ(plays[1].element.find("h_date"), std::nullopt);
    EXPECT_EQ(plays[2].h_id, 2);
    ASSERT_TRUE(plays[2].element);
    EXPECT_EQ(plays[2].element.find("title"), "Two");
    NUV_ASSERT_OK(const auto of_b,
                  catalog_->generation().transmitted_history("songs", "B", {2024, 3, 1}, {2024, 3, 2}, PlayElements::Joined));
    EXPECT_TRUE(of_b.empty());

    // Without the rows: the same plays, the gone element's among them.
    NUV_ASSERT_OK(const auto alone, catalog_->generation().transmitted_history("songs", "A", {2024, 3, 1}, {2024, 3, 2},
                                                                  PlayElements::Omitted));
    auto expected = plays;
    for (auto& play : expected) play.element = {};
    EXPECT_EQ(by_duration(alone), expected);
}

// The rows of the elements asked for, each once; an id the table lacks, or a table the
// database lacks, gives none.
TEST_F(GeneratorHistoryTest, ElementsById) {
    NUV_ASSERT_OK(const auto rows, catalog_->generation().elements_by_id("songs", std::vector<std::int64_t>{2, 1, 404}));
    std::map<std::string, std::string> titles;
    for (const ElementRow& row : rows) titles[std::string(row.find("id").value_or(""))] = row.find("title").value_or("");
    EXPECT_EQ(titles, (std::map<std::string, std::string>{{"1", "One"}, {"2", "Two"}}));
    NUV_ASSERT_OK(const auto no_table, catalog_->generation().elements_by_id("nothing", std::vector<std::int64_t>{1}));
    EXPECT_TRUE(no_table.empty());
}

// The element's map of a play: keys in lower case, the last of two columns of one name, the
// validity date in its compact form, no "h_" column whatever its case.
TEST_F(GeneratorHistoryTest, ElementColumnsOfAPlay) {
    auto conn = catalog_->backend().pool().acquire();
    ASSERT_TRUE(conn) << conn.error().message();
    auto rows = (*conn)->query(
        "SELECT 5 AS ID, 'x' AS Title, 'y' AS TITLE, DATE '2024-03-05' AS ValidityFrom, 'z' AS H_Extra, 7 AS h_id, "
        "DATE '2024-03-06' AS h_date, 100 AS h_runtime, 2 AS h_segment, NULL AS h_startat, 30 AS h_duration");
    ASSERT_TRUE(rows) << rows.error().message();
    NUV_ASSERT_OK(const auto records, mysql::generation_db::read_history_rows(*rows));
    ASSERT_EQ(records.size(), 1u);
    ASSERT_TRUE(records[0].element);
    EXPECT_EQ(records[0].element.to_map(), (RowMap{{"id", "5"}, {"title", "y"}, {"validityfrom", "20240305"}}));
    EXPECT_EQ(std::tie(records[0].h_id, records[0].h_date, records[0].h_runtime, records[0].h_segment,
                       records[0].h_duration),
              std::make_tuple(std::int64_t{7}, Date{2024, 3, 6}, std::int64_t{100}, std::int64_t{2}, std::int64_t{30}));
    EXPECT_EQ(records[0].h_startat, std::nullopt);
}

TEST_F(GeneratorHistoryTest, PlannedPlaysAfterThePoint) {
    const Date excluded{2024, 3, 4};
    const struct {
        const char* what;
        const char* table;
        AiredPoint after;
        std::vector<std::int64_t> durations;  // the rows' durations tell them apart
    } cases[] = {
        {"after the last aired row less an hour", "songs", kLastAired, {20, 50}},
        {"a point in the day's first hour counts the whole day", "songs", {Date{2024, 3, 2}, 1'800'000}, {10, 20, 50}},
        {"without a point", "songs", {}, {10, 20, 50, 80, 90}},
        {"programmes as their segments", "Programs", {}, {60, 70}},
    };
    for (const auto& c : cases) {
        for (const PlayElements elements : {PlayElements::Joined, PlayElements::Omitted}) {
            NUV_ASSERT_OK(const auto records, catalog_->generation().scheduled_history(c.table, "A", {2024, 3, 1}, {2024, 3, 4},
                                                                          excluded, c.after, elements));
            EXPECT_EQ(durations(records), c.durations) << c.what;
        }
    }
}

TEST_F(GeneratorHistoryTest, ProgrammesUnderTheirOwnIdAndRow) {
    NUV_ASSERT_OK(const auto records, catalog_->generation().scheduled_history("programs", "A", {2024, 3, 3}, {2024, 3, 3},
                                                                  {2024, 3, 9}, {}, PlayElements::Joined));
    const auto plays = by_duration(records);
    ASSERT_EQ(plays.size(), 2u);
    for (const auto& play : plays) {
        EXPECT_EQ(play.h_id, 10);
        ASSERT_TRUE(play.element);
        EXPECT_EQ(play.element.find("title"), "Prog");
    }
    // The plays of one element share its row.
    EXPECT_EQ(plays[0].element, plays[1].element);
    EXPECT_EQ(plays[0].h_segment, 2);
    EXPECT_EQ(plays[1].h_segment, 1);
    NUV_ASSERT_OK(const auto alone, catalog_->generation().scheduled_history("programs", "A", {2024, 3, 3}, {2024, 3, 3},
                                                                {2024, 3, 9}, {}, PlayElements::Omitted));
    for (const auto& play : alone) {
        EXPECT_EQ(play.h_id, 10);
        EXPECT_FALSE(play.element);
    }
}

TEST_F(GeneratorHistoryTest, LatestPlaysOfEachElement) {
    const std::vector<std::int64_t> ids = {1, 2, 3, 4, 404};
    NUV_ASSERT_OK(const auto plays, catalog_->generation().last_plays("songs", "A", ids, kLastAired));
    const std::map<std::int64_t, LastPlayInfo> expected = {
        // the day left out of the planned history counts here
        {1, {DateTime{2024, 3, 4, 0, 0, 0, 0}, DateTime{2024, 1, 1, 10, 0, 0, 0}}},
        // aired after its planned row
        {2, {DateTime{2024, 3, 2, 2, 0, 0, 0}, std::nullopt}},
        // a row in error counts
        {3, {DateTime{2024, 3, 3, 0, 0, 0, 0}, DateTime{2023, 5, 5, 5, 5, 5, 0}}},
        // planned only before the point and never aired
        {4, {std::nullopt, std::nullopt}},
    };
    EXPECT_EQ(plays, expected);
    const std::vector<std::int64_t> none;
    NUV_ASSERT_OK(const auto no_ids, catalog_->generation().last_plays("songs", "A", none, kLastAired));
    EXPECT_TRUE(no_ids.empty());
}

// The rows of a day being replaced are left out, all but the kept ones: song 1's latest
// start is its row 4 of 4 March, then its row 5 of the 3rd.
TEST_F(GeneratorHistoryTest, LatestPlaysWithoutTheReplacedRows) {
    const std::vector<std::int64_t> ids = {1};
    const DateTime fourth{2024, 3, 4, 0, 0, 0, 0};
    const DateTime third{2024, 3, 3, 0, 0, 0, 0};
    const struct {
        const char* what;
        ReplacedDay replaced;
        DateTime latest;
    } cases[] = {
        {"nothing replaced", {}, fourth},
        {"the 4th replaced", {nuv::domain::Date{2024, 3, 4}, {}}, third},
        {"the 4th replaced, row 4 kept", {nuv::domain::Date{2024, 3, 4}, {5, 4}}, fourth},
        {"another day replaced", {nuv::domain::Date{2024, 3, 5}, {}}, fourth},
    };
    for (const auto& c : cases) {
        NUV_ASSERT_OK(const auto plays, catalog_->generation().last_plays("songs", "A", ids, kLastAired, c.replaced));
        EXPECT_EQ(plays.at(1), (LastPlayInfo{c.latest, DateTime{2024, 1, 1, 10, 0, 0, 0}})) << c.what;
    }
}

// Without playlist and transmitted tables an element has only its LastPlay; without its own
// table, nothing.
TEST(GeneratorHistoryBare, LastPlaysWithoutPlayTables) {
    nuv::testing::ScratchSchema schema("cat_gen_history_bare");
    schema.run("DROP TABLE zn_playlist; "
               "INSERT INTO zn_songs (ID, LastPlay) VALUES (1, '2024-01-01 10:00:00'), (2, NULL);");
    auto catalog = nuv::testing::open_catalog(schema);
    ASSERT_NE(catalog, nullptr);
    const std::vector<std::int64_t> ids = {1, 2, 3};
    NUV_ASSERT_OK(const auto plays, catalog->generation().last_plays("songs", "A", ids, kLastAired));
    EXPECT_EQ(plays, (std::map<std::int64_t, LastPlayInfo>{{1, {std::nullopt, DateTime{2024, 1, 1, 10, 0, 0, 0}}},
                                                           {2, {std::nullopt, std::nullopt}}}));
    NUV_ASSERT_OK(const auto no_table, catalog->generation().last_plays("nothing", "A", ids, kLastAired));
    EXPECT_TRUE(no_table.empty());
    NUV_ASSERT_OK(const auto point, catalog->generation().last_transmitted("A"));
    EXPECT_EQ(point, AiredPoint{});
    NUV_ASSERT_OK(const auto planned, catalog->generation().scheduled_history("songs", "A", {2024, 3, 1}, {2024, 3, 4},
                                                                 {2024, 3, 9}, {}, PlayElements::Joined));
    EXPECT_TRUE(planned.empty());
}

}  // namespace generator_history_test
