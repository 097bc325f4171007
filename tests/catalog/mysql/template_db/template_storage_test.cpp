// Weekly templates against the harness's MariaDB: the head with its week as the editor and
// the generator read it, the summaries of the clocks a day is given, and the two saves (the
// head, the whole week) with their refusals, their stamps, and that a failure anywhere inside
// the transaction leaves every row as it was.

#include "catalog/mysql/template_db/template_storage.hpp"

#include "catalog/mysql/core/mysql_catalog.hpp"
#include "catalog/server_catalog.hpp"
#include "db/db_test_support.hpp"
#include "db/test_database.hpp"
#include "db/transaction.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace template_storage_test {

using namespace nuv::catalog;
using nuv::domain::DateTime;

// Template 1 of R1 has its week stored out of order: (Tue 10:00), (Mon 12:00), (Mon 08:00),
// a second row at Mon 12:00 with a higher ID, and a row whose clock (99) is gone. Template 2
// is common with NULLs; template 3 has no week; rows of template 404 have no head.
constexpr const char* kRows = R"(
INSERT INTO zn_clock_list (ID, Channel, Name, Note, Duration) VALUES
  (3, 'R1', 'Notizie', 'nota 3', 300000), (5, 'R1', 'Mattina', NULL, 3600000), (6, 'R1', 'Pomeriggio', '', 7200000),
  (7, 'R1', 'Sera', 'nota 7', NULL);
INSERT INTO zn_template (ID, Channel, Name, Note, RulesList, Type, CreationDate, ModifyDate) VALUES
  (1, 'R1', 'Settimana', 'nota', '3,5,3,-1,x', 1, '2024-01-02 03:04:05', NULL),
  (2, '', 'Comune', NULL, NULL, NULL, NULL, '2024-02-03 04:05:06'),
  (3, 'R1', 'Vuota', '', '', 0, NULL, NULL);
INSERT INTO zn_template_week (ID, Channel, ID_Template, ID_Clock, DayOfWeek, BeginHour) VALUES
  (10, 'R1', 1, 5, 2, 36000000), (12, 'R1', 1, 6, 1, 43200000), (11, 'R1', 1, 3, 1, 28800000),
  (13, 'R1', 1, 7, 1, 43200000), (14, 'R1', 1, 99, 1, 0), (15, '', 2, 3, 7, 0), (16, 'R1', 404, 5, 1, 0);
)";

constexpr DateTime kNow{2024, 5, 10, 10, 0, 0, 0};

class TemplateStorageTest : public nuv::testing::CatalogSuite<TemplateStorageTest> {
protected:
    static void SetUpTestSuite() { open_suite("cat_template_storage", kRows); }
    void SetUp() override {
        ASSERT_TRUE(catalog_);
        schema_->run("DELETE FROM table_last_update");
    }
    // Every table a template save touches, to compare before and after a refused one.
    static std::string snapshot() { return rows_of("zn_template") + rows_of("zn_template_week") + stamps(); }
    // A template of its own for one test, with week rows at the given ids.
    static void add_template(std::int64_t id, std::string_view channel, std::string_view name,
                             std::vector<std::int64_t> week_ids = {}) {
        std::string sql = "INSERT INTO zn_template (ID, Channel, Name, Type) VALUES (" + std::to_string(id) + ", '" +
                          std::string(channel) + "', '" + std::string(name) + "', 0)";
        for (std::int64_t row : week_ids)
            sql += "; INSERT INTO zn_template_week (ID, Channel, ID_Template, ID_Clock, DayOfWeek, BeginHour) "
                   "VALUES (" +
                   std::to_string(row) + ", '" + std::string(channel) + "', " + std::to_string(id) + ", 3, 1, 0)";
        schema_->run(sql);
    }
};

TemplateRow week_row(std::int64_t id, std::int64_t day, std::int64_t begin, std::int64_t clock, std::string name = {},
                     std::string note = {}, std::int64_t duration = 0) {
    TemplateRow row;
    row.id = id;
    row.day_of_week = day;
    row.begin_hour = begin;
    row.id_clock = clock;
    row.clock_name = std::move(name);
    row.clock_note = std::move(note);
    row.clock_duration = duration;
    return row;
}

TemplateRecord head(std::string channel, std::string name, std::int64_t id = 0) {
    TemplateRecord record;
    record.id = id;
    record.channel = std::move(channel);
    record.name = std::move(name);
    return record;
}

constexpr std::int64_t kHour = 3'600'000;

TEST_F(TemplateStorageTest, ReadsTheHeadAndItsWeekInDayAndHourOrder) {
    TemplateRecord week = head("R1", "Settimana", 1);
    week.note = "nota";
    week.rules = {3, 5};
    week.type = 1;
    week.creation_date = DateTime{2024, 1, 2, 3, 4, 5, 0};
    // The row of the deleted clock 99 is left out; two rows at Mon 12:00 by ID.
    week.week = {week_row(11, 1, 8 * kHour, 3, "Notizie", "nota 3", 300000),
                 week_row(12, 1, 12 * kHour, 6, "Pomeriggio", "", 7200000),
                 week_row(13, 1, 12 * kHour, 7, "Sera", "nota 7", 0),
                 week_row(10, 2, 10 * kHour, 5, "Mattina", "", 3600000)};
    TemplateRecord common = head("", "Comune", 2);
    common.modify_date = DateTime{2024, 2, 3, 4, 5, 6, 0};
    common.week = {week_row(15, 7, 0, 3, "Notizie", "nota 3", 300000)};

    const struct {
        std::int64_t id;
        std::optional<TemplateRecord> expected;
    } cases[] = {
        {1, week},
        {2, common},  // NULL type reads 0, NULL rules none
        {3, head("R1", "Vuota", 3)},
        {404, std::nullopt},  // week rows without a head
    };
    for (const auto& c : cases) {
        NUV_ASSERT_OK(const auto read, catalog_->clocks().read_template(c.id));
        EXPECT_EQ(read, c.expected) << c.id;
    }
}

TEST_F(TemplateStorageTest, ClockSummariesInTheOrderAsked) {
    const struct {
        std::vector<std::int64_t> ids;
        std::vector<ClockSummary> expected;
    } cases[] = {
        {{7, 3, 7, 99}, {{7, "Sera", "nota 7", 0}, {3, "Notizie", "nota 3", 300000}, {7, "Sera", "nota 7", 0}}},
        {{99}, {}},
        {{}, {}},
    };
    for (const auto& c : cases) {
        NUV_ASSERT_OK(const auto summaries, catalog_->clocks().clock_summaries(c.ids));
        EXPECT_EQ(summaries, c.expected) << c.ids.size();
    }

    // No statement for no ids: with a fresh catalog's one connection held, any statement
    // would open a second one.
    auto fresh = mysql::connect(schema_->settings(), ChannelScope::all(), {});
    ASSERT_TRUE(fresh.has_value());
    auto held = fresh->catalog->backend().pool().acquire();
    ASSERT_TRUE(held.has_value());
    ASSERT_EQ(fresh->catalog->backend().pool().open_connections(), 1u);
    NUV_ASSERT_OK(const auto none, fresh->catalog->clocks().clock_summaries({}));
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(fresh->catalog->backend().pool().open_connections(), 1u);
}

// Names are unique within a channel, letter case ignored; the common templates among
// themselves; a head keeps its own name.
TEST_F(TemplateStorageTest, NameTakenInTheChannel) {
    add_template(30, "R1", "Estate");
    add_template(31, "", "Inverno");
    const struct {
        TemplateRecord head;
        bool taken;
    } cases[] = {
        {head("R1", "ESTATE"), true},
        {head("R1", "estate", 30), false},  // its own name
        {head("TV1", "Estate"), false},
        {head("R1", "Inverno"), false},
        {head("", "INVERNO"), true},
        {head("", "Inverno", 31), false},
    };
    for (const auto& c : cases) {
        const std::string before = snapshot();
        const auto saved = catalog_->clocks().save_template(c.head, "regia", kNow);
        if (c.taken) {
            ASSERT_FALSE(saved.has_value()) << c.head.name;
            EXPECT_EQ(saved.error().message(), "Nome già inserito");
            EXPECT_EQ(snapshot(), before) << c.head.name;
        } else {
            EXPECT_TRUE(saved.has_value()) << c.head.name << ": " << saved.error();
        }
    }
}

TEST_F(TemplateStorageTest, NewHeadsWithTheirDatesRulesAndStamps) {
    TemplateRecord fresh = head("R1", "Primavera");
    fresh.note = "nota";
    fresh.rules = {3, 7, 12};
    fresh.type = 1;
    NUV_ASSERT_OK(const std::int64_t id, catalog_->clocks().save_template(fresh, "regia", kNow));
    EXPECT_EQ(rows_of("zn_template WHERE ID=" + std::to_string(id),
                      "Channel, Name, Note, RulesList, Type, CreationDate, ModifyDate"),
              "R1|Primavera|nota|3,7,12|1|2024-05-10 10:00:00|2024-05-10 10:00:00|\n");
    EXPECT_EQ(stamps(), "zn_template|REGIA|\nzn_template:r1|REGIA|\n");

    // A common template with its own creation date and no rules.
    TemplateRecord common = head("", "Autunno");
    common.creation_date = DateTime{2023, 1, 2, 3, 4, 5, 0};
    NUV_ASSERT_OK(const std::int64_t common_id, catalog_->clocks().save_template(common, "regia", kNow));
    EXPECT_GT(common_id, id);
    EXPECT_EQ(rows_of("zn_template WHERE ID=" + std::to_string(common_id),
                      "Channel, RulesList, CreationDate, ModifyDate"),
              "||2023-01-02 03:04:05|2024-05-10 10:00:00|\n");
    EXPECT_EQ(stamps(), "zn_template|REGIA|\nzn_template:cmn|REGIA|\nzn_template:r1|REGIA|\n");
}

// An existing head keeps its channel and creation date; saving the same values again within
// the same second is no "not found".
TEST_F(TemplateStorageTest, AnExistingHead) {
    schema_->run("INSERT INTO zn_template (ID, Channel, Name, RulesList, Type, CreationDate) VALUES "
                 "(40, 'R1', 'Feriale', '4', 0, '2020-01-01 00:00:00')");
    TemplateRecord changed = head("TV1", "Feriale estivo", 40);
    changed.note = "estate";
    changed.type = 1;
    changed.creation_date = DateTime{1999, 1, 1, 0, 0, 0, 0};
    for (int time = 0; time < 2; ++time) {
        NUV_ASSERT_OK(const std::int64_t saved, catalog_->clocks().save_template(changed, "regia", kNow));
        EXPECT_EQ(saved, 40);
    }
    EXPECT_EQ(rows_of("zn_template WHERE ID=40", "Channel, Name, Note, RulesList, Type, CreationDate, ModifyDate"),
              "R1|Feriale estivo|estate||1|2020-01-01 00:00:00|2024-05-10 10:00:00|\n");
    // Stamped for the head's channel as given.
    EXPECT_EQ(stamps(), "zn_template|REGIA|\nzn_template:tv1|REGIA|\n");
}

// A head or a week of a template deleted meanwhile writes nothing, stamps included.
TEST_F(TemplateStorageTest, ATemplateDeletedMeanwhileChangesNothing) {
    const std::string before = snapshot();
    const auto saved = catalog_->clocks().save_template(head("R1", "Sparito", 404), "regia", kNow);
    ASSERT_FALSE(saved.has_value());
    EXPECT_EQ(saved.error().message(), "elemento non trovato (forse cancellato)");
    const std::vector<TemplateRow> rows = {week_row(0, 1, 0, 5), week_row(16, 1, kHour, 5)};
    const std::vector<std::int64_t> stored = {16};
    const auto week = catalog_->clocks().save_template_week("R1", rows, stored, "regia", 404, kNow);
    ASSERT_FALSE(week.has_value());
    EXPECT_EQ(week.error().message(), "elemento non trovato (forse cancellato)");
    EXPECT_EQ(snapshot(), before);
}

// Rows of the template are updated by id, the others added (an id of another template too,
// which stays as it was), the stored ids no row keeps deleted; the head takes the modify date;
// only template_week is stamped.
TEST_F(TemplateStorageTest, AWeekOverTheStoredRows) {
    add_template(20, "R1", "Luglio", {41, 42});
    add_template(21, "R1", "Altra", {43});
    const std::string other_before = rows_of("zn_template_week WHERE ID_Template=21");
    const std::vector<TemplateRow> rows = {week_row(0, 1, 8 * kHour, 5, "Mattina"), week_row(41, 1, 9 * kHour, 6)};
    const std::vector<std::int64_t> stored = {41, 42};
    NUV_ASSERT_OK(const auto ids, catalog_->clocks().save_template_week("R1", rows, stored, "regia", 20, kNow));
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_GT(ids[0], 43);
    EXPECT_EQ(ids[1], 41);
    EXPECT_EQ(rows_of("zn_template_week WHERE ID_Template=20", "ID=" + std::to_string(ids[0]) +
                                                                   ", Channel, ID_Clock, DayOfWeek, BeginHour", "ID"),
              "0|R1|6|1|32400000|\n1|R1|5|1|28800000|\n");
    EXPECT_EQ(rows_of("zn_template WHERE ID=20", "ModifyDate"), "2024-05-10 10:00:00|\n");
    EXPECT_EQ(stamps(), "zn_template_week|REGIA|\nzn_template_week:r1|REGIA|\n");

    // The id of template 21's row: a new row here, that one untouched.
    const std::vector<TemplateRow> borrowed = {week_row(43, 3, 0, 7)};
    NUV_ASSERT_OK(const auto added, catalog_->clocks().save_template_week("R1", borrowed, ids, "regia", 20, kNow));
    ASSERT_EQ(added.size(), 1u);
    EXPECT_NE(added[0], 43);
    EXPECT_EQ(rows_of("zn_template_week WHERE ID_Template=20", "ID=" + std::to_string(added[0]) + ", ID_Clock"),
              "1|7|\n");
    EXPECT_EQ(rows_of("zn_template_week WHERE ID_Template=21"), other_before);
}

// Rows whose values did not change are kept without a statement; changed ones are updated;
// no rows delete every stored id in one statement, and with no stored ids nothing is deleted.
TEST_F(TemplateStorageTest, StatementsOfAWeekSave) {
    add_template(50, "", "Conta", {51, 52, 53});
    const mysql::template_db::TemplateTables tables{"zn_template", "zn_template_week"};
    const std::vector<std::int64_t> stored = {51, 52, 53};
    const struct {
        const char* what;
        std::vector<TemplateRow> rows;
        std::vector<std::int64_t> stored;
        std::vector<std::int64_t> ids;
        nuv::testing::StatementCounts counts;  // template_week's statements, the stamps' left out
    } cases[] = {
        {"unchanged", {week_row(51, 1, 0, 3), week_row(52, 1, 0, 3), week_row(53, 1, 0, 3)}, stored, {51, 52, 53},
         {0, 0, 0}},
        {"one changed, one twice", {week_row(51, 1, 0, 3), week_row(53, 2, 0, 3), week_row(53, 2, 0, 3)}, stored,
         {51, 53, 53}, {0, 1, 1}},
        {"none", {}, stored, {}, {0, 0, 1}},
        {"none stored", {}, {}, {}, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // On a transaction of the test's own, rolled back.
        NUV_ASSERT_OK(auto pooled, catalog_->backend().pool().acquire());
        NUV_ASSERT_OK(auto transaction, nuv::db::Transaction::begin(*pooled));
        nuv::db::Connection& conn = transaction.connection();
        const auto before = nuv::testing::statement_counts(conn);
        NUV_ASSERT_OK(const auto ids, mysql::template_db::save_week_body(conn, tables, "", c.rows, c.stored, "regia",
                                                                         50, kNow));
        const auto after = nuv::testing::statement_counts(conn);
        EXPECT_EQ(ids, c.ids);
        // Besides: the head's ModifyDate (one update) and two stamps (an insert each).
        EXPECT_EQ(after.inserts - before.inserts - 2, c.counts.inserts);
        EXPECT_EQ(after.updates - before.updates - 1, c.counts.updates);
        EXPECT_EQ(after.deletes - before.deletes, c.counts.deletes);
    }

    NUV_ASSERT_OK(const auto none, catalog_->clocks().save_template_week("", {}, stored, "regia", 50, kNow));
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(rows_of("zn_template_week WHERE ID_Template=50"), "");
    EXPECT_EQ(stamps(), "zn_template_week|REGIA|\nzn_template_week:cmn|REGIA|\n");
}

TEST_F(TemplateStorageTest, AFailureInsideASaveChangesNothing) {
    add_template(60, "R1", "Rifiutata", {61, 62});
    const std::vector<TemplateRow> rows = {week_row(61, 1, kHour, 6), week_row(0, 2, 0, 5)};
    const std::vector<std::int64_t> stored = {61, 62};
    const auto signal = [](const char* when, const char* condition) {
        return std::string("CREATE TRIGGER refused ") + when + " FOR EACH ROW IF " + condition +
               " THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'rifiutato'; END IF";
    };
    const struct {
        std::string trigger;
        bool head;  // the head's save, else the week's
    } cases[] = {
        {signal("BEFORE INSERT ON zn_template_week", "NEW.DayOfWeek = 2"), false},
        {signal("BEFORE DELETE ON zn_template_week", "OLD.ID = 62"), false},
        {signal("BEFORE INSERT ON table_last_update", "NEW.TABLE_NAME = 'zn_template_week'"), false},
        {signal("BEFORE INSERT ON table_last_update", "NEW.TABLE_NAME = 'zn_template'"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trigger);
        schema_->run(c.trigger);
        const std::string before = snapshot();
        std::string refusal;
        if (c.head) {
            const auto saved = catalog_->clocks().save_template(head("R1", "Nuova rifiutata"), "regia", kNow);
            if (!saved) refusal = saved.error().message();
        } else {
            const auto saved = catalog_->clocks().save_template_week("R1", rows, stored, "regia", 60, kNow);
            if (!saved) refusal = saved.error().message();
        }
        schema_->run("DROP TRIGGER refused");
        EXPECT_EQ(refusal, "database: rifiutato");
        EXPECT_EQ(snapshot(), before);
    }
}

// Tables the database lacks when a catalog connects: reads give none or nothing, saves name
// their table; without clock_list a template reads with an empty week.
TEST_F(TemplateStorageTest, MissingTables) {
    schema_->run("RENAME TABLE zn_template TO zn_template_gone, zn_clock_list TO zn_clock_list_gone");
    {
        auto bare = nuv::testing::open_catalog(*schema_);
        ASSERT_TRUE(bare);
        NUV_ASSERT_OK(const auto none, bare->clocks().read_template(1));
        EXPECT_FALSE(none.has_value());
        const std::vector<std::int64_t> ids = {3};
        NUV_ASSERT_OK(const auto summaries, bare->clocks().clock_summaries(ids));
        EXPECT_TRUE(summaries.empty());
        const auto saved = bare->clocks().save_template(head("R1", "Senza"), "", kNow);
        ASSERT_FALSE(saved.has_value());
        EXPECT_EQ(saved.error().message(), "tabella template sconosciuta");
        const auto week = bare->clocks().save_template_week("R1", {}, {}, "", 1, kNow);
        ASSERT_FALSE(week.has_value());
        EXPECT_EQ(week.error().message(), "tabella template_week sconosciuta");
    }
    schema_->run("RENAME TABLE zn_template_gone TO zn_template");
    {
        auto bare = nuv::testing::open_catalog(*schema_);
        ASSERT_TRUE(bare);
        NUV_ASSERT_OK(const auto week_gone, bare->clocks().read_template(1));
        ASSERT_TRUE(week_gone.has_value());
        EXPECT_EQ(week_gone->name, "Settimana");
        EXPECT_TRUE(week_gone->week.empty());
    }
    schema_->run("RENAME TABLE zn_clock_list_gone TO zn_clock_list");
}

}  // namespace template_storage_test
