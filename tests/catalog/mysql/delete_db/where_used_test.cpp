// The where-used check against the harness's MariaDB: each class's searches, their limits
// and texts, the stored lists with their first and last items and spaces, and failures.

#include "catalog/mysql/core/mysql_catalog.hpp"
#include "catalog/mysql/delete_db/delete_rules.hpp"
#include "catalog/mysql/delete_db/where_used.hpp"
#include "db/db_test_support.hpp"
#include "db/test_database.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

namespace {

using namespace nuv::catalog;
using namespace nuv::catalog::mysql;
using nuv::domain::DateTime;
using nuv::testing::ScratchSchema;

// The time of day matters for the playlist limit. Counting back 24 hours from 15:30 would start at
// 15:30 on 9 March and lose the rows dated 2025-03-09, which the first test expects.
const DateTime kReference{2025, 3, 10, 15, 30, 0, 0};

// One schema and one catalog serve the whole suite, so rows inserted by a test stay for the later
// ones. The tests keep apart by ID ranges of their own, such as 101 to 105 and 301 to 303.
class WhereUsedTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        schema_ = new ScratchSchema("cat_where_used");
        auto catalog = mysql::connect(schema_->settings(), ChannelScope::all(), {});
        ASSERT_TRUE(catalog.has_value()) << catalog.error();
        // The suite takes ownership here, and TearDownTestSuite deletes the catalog. If connecting
        // fails, the pointer stays null and deleting it does nothing.
        catalog_ = catalog->catalog.release();
    }
    static void TearDownTestSuite() {
        delete catalog_;
        delete schema_;
    }

    // The usages of the records of a table; the scan tables of its class unless given.
    static nuv::db::DbResult<Usages> usages(std::vector<std::int64_t> ids, TableRef table,
                                            std::optional<std::vector<UsageScanTable>> scans = std::nullopt) {
        const auto plan = delete_plan(table);
        EXPECT_TRUE(plan) << table;
        const auto all = usage_scan_tables(plan->usage_class);
        const std::vector<UsageScanTable> scan_tables = scans ? *scans : std::vector(all.begin(), all.end());
        // The search gets the name with its prefix, since that is how clock elements and playlist
        // rows store it.
        const std::string sql_table = fmt::format("zn_{}", table);
        auto conn = catalog_->backend().pool().acquire();
        EXPECT_TRUE(conn.has_value());
        return find_usages(**conn, catalog_->backend(),
                           UsageQuery{ids, sql_table, plan->usage_class, scan_tables, &labels_, kReference});
    }
    // Unwraps the result for tests that expect success. An error is recorded with its message and
    // gives an empty Usages, so the test does not read a value that is missing.
    static Usages found(std::vector<std::int64_t> ids, TableRef table,
                        std::optional<std::vector<UsageScanTable>> scans = std::nullopt) {
        auto result = usages(std::move(ids), table, std::move(scans));
        EXPECT_TRUE(result.has_value()) << (result ? "" : result.error().message());
        return result ? std::move(result).value() : Usages{};
    }

    static ScratchSchema* schema_;
    static MysqlCatalog* catalog_;
    static UsageLabels labels_;
};
ScratchSchema* WhereUsedTest::schema_ = nullptr;
MysqlCatalog* WhereUsedTest::catalog_ = nullptr;
// The search looks labels up by the names on the left and reports the texts on the right. Where
// the two differ, as with Playlist and Palinsesto, the expected texts also prove that the label
// was used.
UsageLabels WhereUsedTest::labels_ = {{"Clock", "Clock"},          {"Playlist", "Palinsesto"},
                                      {"Filter", "Filtro"},        {"Template", "Template"},
                                      {"Calendar events", "Calendario"}, {"Songs", "Canzoni"},
                                      {"Clips", "Clip"},           {"Programs", "Programmi"}};

TEST_F(WhereUsedTest, ElementsInClocksAndPlaylists) {
    // The seq tables are MariaDB sequences: seq_0_to_11 yields twelve rows, so song 101 is on the
    // playlist from 9 to 20 March. The limit of ten keeps the earliest days, and the text ends
    // with the 18th.
    schema_->run(R"(
INSERT INTO zn_clock_list (ID, Name) VALUES (1, 'Mattino'), (2, 'Sera');
INSERT INTO zn_clock_element (ID_Clock, Table_Element, ID_Element) VALUES
  (1, 'zn_songs', 101), (1, 'zn_songs', 101), (2, 'zn_songs', 101), (1, 'zn_clips', 102),
  (99, 'zn_songs', 103), (1, 'zn_songs', 104);
INSERT INTO zn_playlist (DT_Element, Table_Element, ID_Element)
  SELECT '2025-03-09' + INTERVAL seq DAY, 'zn_songs', 101 FROM seq_0_to_11;
INSERT INTO zn_playlist (DT_Element, Table_Element, ID_Element) VALUES
  ('2025-03-08', 'zn_songs', 102), ('2025-03-09', 'zn_songs', 102), ('2025-03-08', 'zn_songs', 101);
)");
    const Usages usages = found({101, 102, 103, 104, 105, 101}, "songs");
    // Two elements of one clock name it once; ten playlist days of twelve; the day before
    // the reference date counts, the day before that does not.
    EXPECT_EQ(usages.at(101),
              "Clock : Mattino,Sera\nPalinsesto : 2025-03-09,2025-03-10,2025-03-11,2025-03-12,2025-03-13,"
              "2025-03-14,2025-03-15,2025-03-16,2025-03-17,2025-03-18");
    EXPECT_EQ(usages.at(102), "Palinsesto : 2025-03-09");  // its clock element is a clip's
    EXPECT_FALSE(usages.contains(103));  // its clock is missing: no name
    EXPECT_EQ(usages.at(104), "Clock : Mattino");
    EXPECT_FALSE(usages.contains(105));
}

TEST_F(WhereUsedTest, FiltersInClocksAndOtherFilters) {
    // A filter detail refers to another filter by the ID in ValueFrom when its Element is FILTER.
    // The trailing space in '301 ' must not hide the reference.
    schema_->run(R"(
INSERT INTO zn_clock_list (ID, Name) SELECT 200 + seq, CONCAT('Clock ', seq) FROM seq_1_to_15;
INSERT INTO zn_clock_element (ID_Clock, Table_Element, ID_Element) SELECT 200 + seq, 'zn_filters', 301 FROM seq_1_to_15;
INSERT INTO zn_filters (ID, Description) VALUES (301, 'Lenti'), (302, 'Misti'), (303, 'Tutti');
INSERT INTO zn_filters_detail (IDFilter, Element, ValueFrom) VALUES
  (303, 'FILTER', '302'), (303, 'FILTER', '301 '), (303, 'CATEGORY', '301');
)");
    const Usages usages = found({301, 302, 303}, "filters");
    std::string clocks;
    // The clocks are expected in the order of their IDs. Sorted by name, Clock 10 would come
    // straight after Clock 1.
    for (int i = 1; i <= 15; ++i) clocks += fmt::format("{}Clock {}", i == 1 ? "" : ",", i);
    EXPECT_EQ(usages.at(301), "Clock : " + clocks + "\nFiltro : Tutti");  // no limit of ten for filters
    EXPECT_EQ(usages.at(302), "Filtro : Tutti");
    // 303 refers to the other two, but nothing refers to 303, and its own details are not a use of
    // it.
    EXPECT_FALSE(usages.contains(303));
}

TEST_F(WhereUsedTest, RulesInRuleLists) {
    schema_->run(R"(
INSERT INTO zn_filters (ID, Description, RulesList) VALUES (401, 'A', '15,25'), (402, 'B', '3, 5'), (403, 'C', '');
INSERT INTO zn_clock_list (ID, Name, RulesList) VALUES (401, 'X', '7,3'), (402, 'Y', '3'), (403, 'Z', NULL);
INSERT INTO zn_template (ID, Name, RulesList) VALUES (401, 'T', '25');
)");
    // Rules are reported by label alone, once for each kind of place: rule 3 is in two clocks and
    // Clock appears once. Items are compared whole. Were 5 also found inside 25, the template
    // would add its label to the text of 5.
    const Usages usages = found({5, 3, 25, 15, 9}, "rules");
    EXPECT_EQ(usages.at(5), "Filtro");  // "3, 5": spaces do not hide the rule
    EXPECT_EQ(usages.at(3), "Filtro,Clock");
    EXPECT_EQ(usages.at(25), "Filtro,Template");
    EXPECT_EQ(usages.at(15), "Filtro");
    EXPECT_FALSE(usages.contains(9));
}

TEST_F(WhereUsedTest, ClocksInWeekGridsAndTemplatesOnTheCalendar) {
    schema_->run(R"(
INSERT INTO zn_template (ID, Name) VALUES (501, 'Estate'), (502, 'Inverno');
INSERT INTO zn_template_week (ID_Template, ID_Clock, DayOfWeek, BeginHour) VALUES
  (501, 601, 1, 8), (501, 601, 2, 8), (501, 601, 3, 9), (502, 601, 1, 10), (503, 602, 1, 1);
INSERT INTO zn_calendar_events (EventType, ID_Element, StartAt, EndAt) VALUES
  (0, 501, '2025-03-02 08:00:00', NULL), (0, 501, '2025-03-01 08:00:00', '2025-03-01 10:00:00'),
  (1, 502, '2025-03-01 08:00:00', '2025-03-01 09:00:00');
)");
    // Clock 601 has three slots in the week of template 501 and one in that of 502, and each
    // template is named once.
    const Usages clocks = found({601, 602}, "clock_list");
    EXPECT_EQ(clocks.at(601), "Template : Estate,Inverno");
    EXPECT_FALSE(clocks.contains(602));  // its template is missing

    const Usages templates = found({501, 502}, "template");
    // Events are sorted by their start and not as inserted, and one without an end leaves the part
    // after the dash blank. Both start before the reference date, which does not limit calendar
    // events.
    EXPECT_EQ(templates.at(501), "Calendario : 01/03/2025 08:00 - 01/03/2025 10:00,02/03/2025 08:00 - ");
    EXPECT_FALSE(templates.contains(502));  // only events of type 0 count
}

TEST_F(WhereUsedTest, PropertiesByGroupTypeAndContentTypesInTheirLists) {
    schema_->run(R"(
INSERT INTO zn_properties (ID, Description, GroupType) VALUES (701, 'Lenta', 0), (702, 'Corta', 1), (703, 'Nuova', 0);
INSERT INTO zn_songs (ID, Title, Props, Content) VALUES (711, 's', '1, 701', '5;3'), (712, 't', NULL, ';3;6;');
INSERT INTO zn_clips (ID, Title, Props, Content) VALUES (721, 'c', '701,702', ' 7 ');
)");
    const std::vector<UsageScanTable> songs_and_clips = {{"songs", "Songs", "Title"}, {"clips", "Clips", "Title"}};
    // The GroupType of the property decides where a use counts. 701 is in the Props of song 711
    // and of clip 721, but with group 0 the clip is left out; 702 has group 1 and is reported for
    // the clip.
    const Usages properties = found({701, 702, 703}, "properties", songs_and_clips);
    EXPECT_EQ(properties.at(701), "Canzoni");  // group 0: found in a clip, not reported there
    EXPECT_EQ(properties.at(702), "Clip");
    EXPECT_FALSE(properties.contains(703));

    // Content is a list with semicolons, while Props uses commas. Type 3 is in both songs, yet the
    // label appears once and without titles.
    const Usages contents = found({5, 3, 6, 7, 8}, "content_type", songs_and_clips);
    EXPECT_EQ(contents.at(5), "Canzoni");  // "5;3": the first item counts
    EXPECT_EQ(contents.at(3), "Canzoni");
    EXPECT_EQ(contents.at(6), "Canzoni");
    EXPECT_EQ(contents.at(7), "Clip");
    EXPECT_FALSE(contents.contains(8));
}

TEST_F(WhereUsedTest, LookupAndSourceColumns) {
    schema_->run(R"(
INSERT INTO zn_songs (ID, Title, CopyR3, Source) VALUES (801, 'Uno', ' 9 ', '31'), (802, 'Uno', '9', '31'),
  (803, NULL, '9', NULL);
INSERT INTO zn_clips (ID, Title, CopyR3) VALUES (811, 'Clip nove', '9');
INSERT INTO zn_songs (ID, Title, CopyR3) SELECT 820 + seq, CONCAT('Otto ', seq), '8' FROM seq_1_to_12;
)");
    const std::vector<UsageScanTable> scans = {{"songs", "Songs", "Title"}, {"clips", "Clips", "Title"}};
    // An origin is searched in CopyR3, as its plan says. Songs 801 and 802 share the title Uno,
    // which is listed once; song 803 has no title and leaves the blank after the comma.
    const Usages origins = found({9, 8, 10}, "origin", scans);
    EXPECT_EQ(origins.at(9), "Canzoni : Uno,\nClip : Clip nove");  // a missing title counts as empty
    EXPECT_EQ(std::count(origins.at(8).begin(), origins.at(8).end(), ','), 9);  // at most ten names
    EXPECT_FALSE(origins.contains(10));

    const Usages sources = found({31}, "source", std::vector<UsageScanTable>{{"songs", "Songs", "Title"}});
    EXPECT_EQ(sources.at(31), "Canzoni : Uno");
}

TEST_F(WhereUsedTest, NothingIsSentForNoIdsOrClassNone) {
    // One connection is kept for the whole test because the counter belongs to the session;
    // another connection would have its own.
    auto conn = catalog_->backend().pool().acquire();
    ASSERT_TRUE(conn.has_value());
    const auto questions = [&] {
        return (*conn)->query_i64(
            "SELECT VARIABLE_VALUE FROM information_schema.SESSION_STATUS WHERE VARIABLE_NAME='QUESTIONS'");
    };
    const auto sent_during = [&](const std::function<void()>& work) {
        const std::int64_t before = questions()->value_or(0);
        work();
        return questions()->value_or(0) - before;
    };
    // Reading the counter is itself a statement, so even empty work can show a difference. A case
    // that sends nothing must match this baseline.
    const std::int64_t baseline = sent_during([] {});
    const std::vector<std::int64_t> none;
    const std::vector<std::int64_t> some = {1, 2};
    struct Case {
        const std::vector<std::int64_t>& ids;
        TableRef table;
    };
    // The cases cover both reasons to stop early: no IDs for a class that would be searched, and
    // IDs of a class that has no search.
    for (const auto& [ids, table] : {Case{none, "songs"}, Case{some, "users"}, Case{none, "origin"}}) {
        const auto plan = delete_plan(table);
        EXPECT_EQ(sent_during([&] {
                      const auto result =
                          find_usages(**conn, catalog_->backend(), UsageQuery{ids, "zn_x", plan->usage_class,
                                                                    usage_scan_tables(plan->usage_class), &labels_,
                                                                    kReference});
                      ASSERT_TRUE(result.has_value());
                      EXPECT_TRUE(result->empty());
                  }),
                  baseline)
            << table;
    }
}

TEST_F(WhereUsedTest, AFailedStatementFailsTheWholeCheck) {
    schema_->run("INSERT INTO zn_songs (ID, Title, CopyR3) VALUES (901, 'x', '77')");
    // The songs come first and hold a match for 77, but the failure on zn_blocks discards it: the
    // caller gets an error and not a partial list that would look complete. This calls usages
    // directly, since found would record the expected error as a failure.
    const auto result = usages({77}, "origin", std::vector<UsageScanTable>{{"songs", "Songs", "Title"},
                                                                            {"blocks", "Songs", "Title"}});
    ASSERT_FALSE(result.has_value());
    EXPECT_NE(result.error().message().find("zn_blocks"), std::string::npos) << result.error().message();
}

}  // namespace
