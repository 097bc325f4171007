// Saving clock heads with their rights, the element rows of clocks and show clocks, and
// copies of clocks, against the harness's MariaDB: what each write leaves, its refusals with
// their texts, and that a failure anywhere inside the transaction leaves every row as it was.

#include "catalog/mysql/clock_db/clock_element_save.hpp"
#include "catalog/mysql/core/mysql_catalog.hpp"
#include "catalog/server_catalog.hpp"
#include "db/db_test_support.hpp"
#include "db/test_database.hpp"
#include "db/transaction.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace clock_writes_test {

using namespace nuv::catalog;
using nuv::domain::DateTime;
using nuv::testing::ScratchSchema;

constexpr const char* kRows = R"(
INSERT INTO zn_channel (ID, Acronym, Name, UseCommonChannel) VALUES (1, 'RAD', 'Radio Uno', 1), (2, 'TV1', 'Tele', 0);
INSERT INTO zn_clock_list (ID, Channel, Name, Duration, CreationDate, ModifyDate)
VALUES (1, 'RAD', 'Mattina', 0, '2020-01-01 00:00:00', NULL), (2, '', 'Comune', 0, NULL, NULL);
INSERT INTO zn_shows (ID, Channel, Title, Duration, ModifyDate) VALUES (60, 'RAD', 'Spettacolo', 5, '2021-02-03 04:05:06');
)";

constexpr DateTime kNow{2024, 5, 10, 10, 0, 0, 0};

class ClockWritesTest : public nuv::testing::CatalogSuite<ClockWritesTest> {
protected:
    static void SetUpTestSuite() { open_suite("cat_clock_writes", kRows); }
    void SetUp() override {
        ASSERT_TRUE(catalog_);
        schema_->run("DELETE FROM table_last_update");
    }
    // Every table a clock write touches, to compare before and after a refused one.
    static std::string snapshot() {
        return rows_of("zn_clock_list") + rows_of("zn_clock_element") + rows_of("zn_shows_clock_element") +
               rows_of("zn_user_clock_rights") + rows_of("zn_shows") + stamps();
    }
};

using nuv::testing::StatementCounts;
using nuv::testing::statement_counts;

ClockRecord head(std::string channel, std::string name, std::int64_t id = 0) {
    ClockRecord record;
    record.id = id;
    record.channel = std::move(channel);
    record.name = std::move(name);
    return record;
}

ClockElementRecord element(std::string title, std::int64_t seed) {
    ClockElementRecord e;
    e.marks.markin = seed;
    e.marks.refrainmixout = seed + 21;
    e.marks.executionmode = 2;
    e.id = 999;        // never chooses the row
    e.position = 77;   // written as it is
    e.channel = "RAD";
    e.table_element = "zn_songs";
    e.id_element = seed;
    e.title = std::move(title);
    e.filename = e.title + ".mp3";
    e.duration = seed * 1000;
    e.note = "nota";
    e.chain = seed % 2 == 1;
    e.skip_if_without_announce = true;
    e.block_type = 3;
    return e;
}

TEST_F(ClockWritesTest, ANewClockWithItsRightsAndStamps) {
    ClockRecord clock = head("RAD", "Sera");
    clock.replace_name = "Notte";
    clock.duration = 3'600'000;
    clock.id_automation = 4;
    clock.note = "nota";
    clock.rules = {3, 7, 12};
    const std::vector<UserClockRight> rights = {{"anna", 1, true}, {"bruno", 2, false}};
    NUV_ASSERT_OK(const std::int64_t id, catalog_->clocks().save_clock(clock, "regia", rights, kNow));
    EXPECT_EQ(rows_of("zn_clock_list WHERE ID=" + std::to_string(id),
                      "Channel, Name, ReplaceName, Duration, IDAutomation, Note, RulesList, CreationDate, ModifyDate"),
              "RAD|Sera|Notte|3600000|4|nota|3,7,12|2024-05-10 10:00:00|2024-05-10 10:00:00|\n");
    EXPECT_EQ(rows_of("zn_user_clock_rights WHERE ClockID=" + std::to_string(id), "UserID, EditScheduler"),
              "1|1|\n2|0|\n");
    EXPECT_EQ(stamps(), "zn_clock_list|REGIA|\nzn_clock_list:rad|REGIA|\n");

    // A common clock with its own creation date and no rules.
    ClockRecord common = head("", "Notturno");
    common.creation_date = DateTime{2023, 1, 2, 3, 4, 5, 0};
    NUV_ASSERT_OK(const std::int64_t common_id, catalog_->clocks().save_clock(common, "regia", {}, kNow));
    EXPECT_EQ(rows_of("zn_clock_list WHERE ID=" + std::to_string(common_id), "RulesList, CreationDate, ModifyDate"),
              "|2023-01-02 03:04:05|2024-05-10 10:00:00|\n");
    EXPECT_EQ(stamps(), "zn_clock_list|REGIA|\nzn_clock_list:cmn|REGIA|\nzn_clock_list:rad|REGIA|\n");
}

// Names are unique within a channel, letter case ignored; the common clocks among themselves.
TEST_F(ClockWritesTest, NameTakenInTheChannel) {
    const struct {
        ClockRecord head;
        bool taken;
    } cases[] = {
        {head("RAD", "MATTINA"), true},
        {head("RAD", "mattina", 1), false},  // its own name
        {head("TV1", "Mattina"), false},
        {head("RAD", "Comune"), false},
        {head("", "COMUNE"), true},
    };
    for (const auto& c : cases) {
        const std::string before = snapshot();
        const auto saved = catalog_->clocks().save_clock(c.head, "regia", {}, kNow);
        if (c.taken) {
            ASSERT_FALSE(saved.has_value()) << c.head.name;
            EXPECT_EQ(saved.error().message(), "Nome già inserito");
            EXPECT_EQ(snapshot(), before) << c.head.name;
        } else {
            EXPECT_TRUE(saved.has_value()) << c.head.name << ": " << saved.error();
        }
    }
}

// An existing clock keeps its channel and creation date; each right is updated where its row
// is (also with the same flag), added where it is not; other users' rows stay. Saving the
// same values again within the same second is no "not found".
TEST_F(ClockWritesTest, AnExistingClockAndItsRights) {
    NUV_ASSERT_OK(const std::int64_t id, catalog_->clocks().save_clock(head("RAD", "Pomeriggio"), "regia", {}, kNow));
    const std::string clock = std::to_string(id);
    schema_->run("INSERT INTO zn_user_clock_rights (UserID, ClockID, EditScheduler) VALUES (1, " + clock + ", 1), (2, " +
                 clock + ", 1), (3, " + clock + ", 0)");
    ClockRecord changed = head("TV1", "Pomeriggio tardi", id);
    changed.creation_date = DateTime{1999, 1, 1, 0, 0, 0, 0};
    const std::vector<UserClockRight> rights = {{"anna", 1, true}, {"bruno", 2, false}, {"dino", 4, true}};
    const DateTime later{2024, 5, 11, 9, 0, 0, 0};
    for (int time = 0; time < 2; ++time) {
        NUV_ASSERT_OK(const std::int64_t saved, catalog_->clocks().save_clock(changed, "regia", rights, later));
        EXPECT_EQ(saved, id);
    }
    EXPECT_EQ(rows_of("zn_clock_list WHERE ID=" + clock, "Channel, Name, CreationDate, ModifyDate"),
              "RAD|Pomeriggio tardi|2024-05-10 10:00:00|2024-05-11 09:00:00|\n");
    EXPECT_EQ(rows_of("zn_user_clock_rights WHERE ClockID=" + clock, "UserID, EditScheduler", "UserID"),
              "1|1|\n2|0|\n3|0|\n4|1|\n");
}

// What the columns cannot hold is told in words (the table is the desktop program's, in the
// 3-byte "utf8", with names of at most 255 characters), and nothing is written.
TEST_F(ClockWritesTest, ANameTheTableCannotHoldChangesNothing) {
    const struct {
        std::string name;
        std::string text;
    } cases[] = {
        {std::string(256, 'x'), "Name: testo troppo lungo"},
        // The name is checked against the channel's other names first.
        {"Notte \xF0\x9F\x8C\x99", "Il testo contiene caratteri che il database non può confrontare né salvare"},
    };
    for (const auto& c : cases) {
        const std::string before = snapshot();
        const auto saved = catalog_->clocks().save_clock(head("RAD", c.name), "regia", {}, kNow);
        ASSERT_FALSE(saved.has_value()) << c.text;
        EXPECT_EQ(saved.error().message(), c.text);
        EXPECT_EQ(snapshot(), before) << c.text;
    }
}

TEST_F(ClockWritesTest, AClockDeletedMeanwhileChangesNothing) {
    NUV_ASSERT_OK(const std::int64_t id, catalog_->clocks().save_clock(head("RAD", "Effimero"), "regia", {}, kNow));
    schema_->run("DELETE FROM zn_clock_list WHERE ID=" + std::to_string(id) + "; DELETE FROM table_last_update");
    const std::string before = snapshot();
    const std::vector<UserClockRight> rights = {{"anna", 1, true}};
    const auto saved = catalog_->clocks().save_clock(head("RAD", "Effimero", id), "regia", rights, kNow);
    ASSERT_FALSE(saved.has_value());
    EXPECT_EQ(saved.error().message(), "elemento non trovato (forse cancellato)");
    EXPECT_EQ(snapshot(), before);
}

TEST_F(ClockWritesTest, AFailureInsideTheSaveOfAHeadChangesNothing) {
    const std::vector<UserClockRight> rights = {{"anna", 1, true}, {"bruno", 2, true}};
    const char* triggers[] = {
        "CREATE TRIGGER refused BEFORE INSERT ON zn_user_clock_rights FOR EACH ROW IF NEW.UserID = 2 THEN "
        "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'rifiutato'; END IF",
        "CREATE TRIGGER refused BEFORE INSERT ON table_last_update FOR EACH ROW IF NEW.TABLE_NAME = 'zn_clock_list' "
        "THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'rifiutato'; END IF",
    };
    for (const char* trigger : triggers) {
        SCOPED_TRACE(trigger);
        schema_->run(trigger);
        const std::string before = snapshot();
        const auto saved = catalog_->clocks().save_clock(head("RAD", "Rifiutato"), "regia", rights, kNow);
        schema_->run("DROP TRIGGER refused");
        ASSERT_FALSE(saved.has_value());
        EXPECT_EQ(saved.error().message(), "database: rifiutato");
        EXPECT_EQ(snapshot(), before);
    }
}

// The stored rows are reused by ascending id in list order, the surplus deleted in one
// statement; the elements' own ids and positions never choose a row.
TEST_F(ClockWritesTest, ElementRowsOverTheStoredOnes) {
    schema_->run("INSERT INTO zn_clock_list (ID, Channel, Name) VALUES (50, 'RAD', 'Righe'), (51, 'RAD', 'Altre');"
                 "INSERT INTO zn_clock_element (ID, ID_Clock, Title) VALUES (30, 50, 'e'), (12, 50, 'b'), (21, 50, 'd'),"
                 "(11, 50, 'a'), (20, 50, 'c'), (40, 51, 'altro')");
    const std::vector<ClockElementRecord> three = {element("Uno", 1), element("Due", 2), element("Tre", 3)};
    {
        // The writer alone, on a transaction of the test's own (rolled back): three updates
        // and one delete.
        NUV_ASSERT_OK(auto pooled, catalog_->backend().pool().acquire());
        NUV_ASSERT_OK(auto transaction, nuv::db::Transaction::begin(*pooled));
        const StatementCounts before = statement_counts(transaction.connection());
        const std::vector<std::int64_t> stored = {11, 12, 20, 21, 30};
        NUV_ASSERT_OK(const auto ids, mysql::clock_db::write_element_rows(transaction.connection(), "zn_clock_element",
                                                                          three, stored, 50));
        EXPECT_EQ(ids, (std::vector<std::int64_t>{11, 12, 20}));
        const StatementCounts after = statement_counts(transaction.connection());
        EXPECT_EQ(after.updates - before.updates, 3);
        EXPECT_EQ(after.inserts - before.inserts, 0);
        EXPECT_EQ(after.deletes - before.deletes, 1);
    }

    NUV_ASSERT_OK(const auto ids, catalog_->clocks().save_clock_elements("RAD", three, "regia", 50, kNow, ClockKind::Clock));
    EXPECT_EQ(ids, (std::vector<std::int64_t>{11, 12, 20}));
    EXPECT_EQ(rows_of("zn_clock_element WHERE ID_Clock IN (50, 51)",
                      "ID, ID_Clock, Position, Title, Filename, Duration, Chain, SkipIfWithoutAnnounce, BlockType, "
                      "MarkIn, ExecutionMode, RefrainMixOut, Channel, Table_Element, ID_Element, Note"),
              "11|50|77|Uno|Uno.mp3|1000|1|1|3|1|2|22|RAD|zn_songs|1|nota|\n"
              "12|50|77|Due|Due.mp3|2000|0|1|3|2|2|23|RAD|zn_songs|2|nota|\n"
              "20|50|77|Tre|Tre.mp3|3000|1|1|3|3|2|24|RAD|zn_songs|3|nota|\n"
              "40|51|0|altro||0|0|0|0|0|0|0|||0||\n");
    EXPECT_EQ(rows_of("zn_clock_list WHERE ID=50", "ModifyDate"), "2024-05-10 10:00:00|\n");
    EXPECT_EQ(stamps(), "zn_clock_element|REGIA|\nzn_clock_element:rad|REGIA|\nzn_clock_list|REGIA|\n"
                        "zn_clock_list:rad|REGIA|\n");

    // Four over three: the three rows and one more. Then in another order: the same ids
    // ascending along the list. Then none: every row goes.
    std::vector<ClockElementRecord> four = three;
    four.push_back(element("Quattro", 4));
    NUV_ASSERT_OK(const auto grown, catalog_->clocks().save_clock_elements("RAD", four, "regia", 50, kNow, ClockKind::Clock));
    ASSERT_EQ(grown.size(), 4u);
    EXPECT_EQ(std::vector<std::int64_t>(grown.begin(), grown.begin() + 3), (std::vector<std::int64_t>{11, 12, 20}));
    EXPECT_GT(grown[3], 40);
    std::swap(four[0], four[3]);
    NUV_ASSERT_OK(const auto reordered, catalog_->clocks().save_clock_elements("RAD", four, "regia", 50, kNow, ClockKind::Clock));
    EXPECT_EQ(reordered, grown);
    EXPECT_EQ(rows_of("zn_clock_element WHERE ID_Clock=50", "Title", "ID"), "Quattro|\nDue|\nTre|\nUno|\n");
    NUV_ASSERT_OK(const auto emptied, catalog_->clocks().save_clock_elements("RAD", {}, "regia", 50, kNow, ClockKind::Clock));
    EXPECT_TRUE(emptied.empty());
    EXPECT_EQ(rows_of("zn_clock_element WHERE ID_Clock IN (50, 51)", "ID"), "40|\n");
}

TEST_F(ClockWritesTest, AShowClockLeavesTheShowAsItIs) {
    const std::string show = rows_of("zn_shows");
    const std::vector<ClockElementRecord> two = {element("Uno", 1), element("Due", 2)};
    NUV_ASSERT_OK(const auto ids, catalog_->clocks().save_clock_elements("RAD", two, "regia", 60, kNow, ClockKind::Show));
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(rows_of("zn_shows_clock_element WHERE ID_Clock=60", "ID, Title", "ID"),
              std::to_string(ids[0]) + "|Uno|\n" + std::to_string(ids[1]) + "|Due|\n");
    EXPECT_EQ(rows_of("zn_shows"), show);
    EXPECT_EQ(stamps(), "zn_shows_clock_element|REGIA|\nzn_shows_clock_element:rad|REGIA|\n");
}

TEST_F(ClockWritesTest, ElementRowsOfAnOwnerThatIsGoneChangeNothing) {
    schema_->run("INSERT INTO zn_clock_element (ID_Clock, Title) VALUES (70, 'orfano'), (61, 'orfano dello show')");
    const std::vector<ClockElementRecord> one = {element("Uno", 1)};
    const struct {
        std::int64_t owner;
        ClockKind kind;
        const char* text;
    } cases[] = {
        {70, ClockKind::Clock, "Clock non trovato (forse cancellato)"},
        {61, ClockKind::Show, "spettacolo non trovato (forse cancellato)"},
    };
    for (const auto& c : cases) {
        const std::string before = snapshot();
        const auto saved = catalog_->clocks().save_clock_elements("RAD", one, "regia", c.owner, kNow, c.kind);
        ASSERT_FALSE(saved.has_value()) << c.text;
        EXPECT_EQ(saved.error().message(), c.text);
        EXPECT_EQ(snapshot(), before) << c.text;
    }
}

// A failure of any statement inside the transaction (an update of a stored row, an insert of
// a new one, the stamp at the end) leaves the rows, the head's date and the stamps as they were.
TEST_F(ClockWritesTest, AFailureInsideTheSaveOfElementRowsChangesNothing) {
    schema_->run("INSERT INTO zn_clock_list (ID, Channel, Name, ModifyDate) VALUES (80, 'RAD', 'Fallita', "
                 "'2020-02-02 02:02:02'); INSERT INTO zn_clock_element (ID, ID_Clock, Title) VALUES (81, 80, 'a'), "
                 "(82, 80, 'b')");
    const std::vector<ClockElementRecord> three = {element("Uno", 1), element("Due", 2), element("Tre", 3)};
    const char* triggers[] = {
        "CREATE TRIGGER refused BEFORE UPDATE ON zn_clock_element FOR EACH ROW IF NEW.Title = 'Due' THEN "
        "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'rifiutato'; END IF",
        "CREATE TRIGGER refused BEFORE INSERT ON zn_clock_element FOR EACH ROW "
        "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'rifiutato'",
        "CREATE TRIGGER refused BEFORE INSERT ON table_last_update FOR EACH ROW IF NEW.TABLE_NAME = 'zn_clock_list:rad' "
        "THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'rifiutato'; END IF",
    };
    for (const char* trigger : triggers) {
        SCOPED_TRACE(trigger);
        schema_->run(trigger);
        const std::string before = snapshot();
        const auto saved = catalog_->clocks().save_clock_elements("RAD", three, "regia", 80, kNow, ClockKind::Clock);
        schema_->run("DROP TRIGGER refused");
        ASSERT_FALSE(saved.has_value());
        EXPECT_EQ(saved.error().message(), "database: rifiutato");
        EXPECT_EQ(snapshot(), before);
    }
}

// A common clock copied into RAD: the next free copy name among the clocks RAD sees, RAD's
// channel on the head and every element, the rest kept, new rows in the source's order,
// no rights.
TEST_F(ClockWritesTest, ACopyOfAClock) {
    schema_->run(R"(
INSERT INTO zn_clock_list (ID, Channel, Name, ReplaceName, Duration, IDAutomation, Note, RulesList, CreationDate)
VALUES (90, '', 'Jingles', 'Sigle', 1800000, 5, 'nota', '4,2', '2019-01-01 00:00:00'),
       (91, 'RAD', 'Jingles - Copy 2', NULL, 0, 0, NULL, NULL, NULL), (92, 'RAD', 'Jingles - Copy 7', NULL, 0, 0, NULL, NULL, NULL),
       (93, 'TV1', 'Jingles - Copy 9', NULL, 0, 0, NULL, NULL, NULL);
INSERT INTO zn_clock_element (ID, ID_Clock, Channel, Position, Title, Duration) VALUES (902, 90, '', 2, 'Seconda', 2000),
  (901, 90, '', 1, 'Prima', 1000);
INSERT INTO zn_user_clock_rights (UserID, ClockID, EditScheduler) VALUES (1, 90, 1);)");
    NUV_ASSERT_OK(const std::int64_t copy, catalog_->clocks().copy_clock(90, "RAD", "regia", kNow));
    const std::string id = std::to_string(copy);
    EXPECT_EQ(rows_of("zn_clock_list WHERE ID=" + id,
                      "Channel, Name, ReplaceName, Duration, IDAutomation, Note, RulesList, CreationDate, ModifyDate"),
              "RAD|Jingles - Copy 8|Sigle|1800000|5|nota|4,2|2024-05-10 10:00:00|2024-05-10 10:00:00|\n");
    EXPECT_EQ(rows_of("zn_clock_element WHERE ID_Clock=" + id, "Channel, Position, Title, Duration", "ID"),
              "RAD|1|Prima|1000|\nRAD|2|Seconda|2000|\n");
    EXPECT_EQ(rows_of("zn_user_clock_rights WHERE ClockID=" + id), "");
    EXPECT_EQ(stamps(), "zn_clock_element|REGIA|\nzn_clock_element:rad|REGIA|\nzn_clock_list|REGIA|\n"
                        "zn_clock_list:rad|REGIA|\n");

    const std::string before = snapshot();
    const auto missing = catalog_->clocks().copy_clock(404, "RAD", "regia", kNow);
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().message(), "Clock non trovato (forse cancellato)");
    EXPECT_EQ(snapshot(), before);
}

// Without the rights table the head is saved and the rights skipped; a show clock needs both
// its tables, and either missing names the element table.
TEST(ClockWritesBare, MissingTables) {
    ScratchSchema schema("cat_clock_writes_bare");
    schema.run("DROP TABLE zn_user_clock_rights; DROP TABLE zn_shows");
    auto catalog = nuv::testing::open_catalog(schema);
    ASSERT_TRUE(catalog);
    const std::vector<UserClockRight> rights = {{"anna", 1, true}};
    NUV_ASSERT_OK(const std::int64_t id, catalog->clocks().save_clock(head("RAD", "Sola"), "", rights, kNow));
    EXPECT_GT(id, 0);
    const auto show = catalog->clocks().save_clock_elements("RAD", {}, "", 1, kNow, ClockKind::Show);
    ASSERT_FALSE(show.has_value());
    EXPECT_EQ(show.error().message(), "tabella shows_clock_element sconosciuta");
}

}  // namespace clock_writes_test
