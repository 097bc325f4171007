// The save of setup records against the harness's MariaDB: inserts and updates with their
// log lines (a password never shown), required fields, duplicates in each table's terms,
// the acronym of a new channel, a row deleted meanwhile, and a failure inside the
// transaction that leaves every table as it was.

#include "catalog/mysql/setup_db/setup_save.hpp"
#include "catalog/server_catalog.hpp"
#include "db/db_test_support.hpp"

#include <gtest/gtest.h>

namespace setup_save_test {

using namespace nuv::catalog;
using nuv::domain::Value;
using nuv::testing::ScratchSchema;

// Sends setup records through save_setup_record and compares the returned log, the error message
// and the stored rows with what is expected. A record without an ID is inserted, one with an ID
// updates that row, and a successful save also stamps table_last_update with the updater's name.
// The tests share one schema and do not remove the rows they save, so a new test must use names
// that do not collide with those of the others.
constexpr const char* kData = R"(
INSERT INTO zn_channel (ID, Acronym, Name, Type) VALUES (1, 'CH1', 'Uno', 0), (2, 'CH7', 'Sette', 0), (3, 'TV', 'Tele', 1);
INSERT INTO zn_users (ID, User, Pwd, UserType) VALUES (1, 'Rossi', 'x', 'A');
INSERT INTO zn_properties (ID, Channel, Description, GroupType) VALUES
  (1, 'CH1', 'Lento', 0), (2, '', 'Comune', 0), (3, 'CH1', 'Clip', 1);
INSERT INTO zn_colors (ID, TableName, GroupName, Category, Channel) VALUES (1, 'NOTE_NOTE', '', 'A', 'CH1');
INSERT INTO zn_automation (ID, Channel, Name) VALUES (4, '', 'Comune'), (5, 'CH1', 'Propria');
INSERT INTO zn_userrights (ID, User, Channel, Operation, Rights) VALUES (1, 'Rossi', NULL, 'MENU-DB', 1);
)";

class SetupSaveTest : public nuv::testing::CatalogSuite<SetupSaveTest> {
protected:
    static void SetUpTestSuite() { open_suite("cat_setup_save", kData); }
    // The group is not a parameter: a test that needs one sets it on the returned record. The
    // updater "PC1" is the name the tests later look for in the UPDATE_NAME column of the stamps.
    static SetupRecord record(std::string table, std::vector<std::pair<std::string, Value>> fields,
                              std::optional<std::int64_t> id = std::nullopt, std::string channel = "") {
        SetupRecord saved;
        saved.table = std::move(table);
        saved.fields = std::move(fields);
        saved.id = id;
        saved.channel = std::move(channel);
        saved.updater = "PC1";
        return saved;
    }
    // The table argument may carry a WHERE clause, as callers here use it. In the text each value
    // is followed by a bar and each row by a newline, so one row of two columns reads
    // "Bianchi|s'greto|\n".
    static std::string rows(std::string_view table, std::string_view columns = "*") {
        return nuv::testing::rows_text(*catalog_, table, columns);
    }
    // Every table a save may write, as text.
    static std::string snapshot() {
        // Channels and stamps are compared by the named columns only, so a change to another of
        // their columns, such as a channel's Type, would not show up here.
        return rows("zn_users") + rows("zn_channel", "ID, Acronym, Name") + rows("zn_properties") + rows("zn_colors") +
               rows("zn_settings") + rows("zn_userrights") + rows("table_last_update", "TABLE_NAME, UPDATE_NAME");
    }
};

Value text(std::string value) { return Value::text(std::move(value)); }

TEST_F(SetupSaveTest, AUserIsInsertedWithItsPasswordKeptOutOfTheLog) {
    // The apostrophe in the password would end a quoted SQL text early if it were not escaped.
    // Reading the row back shows that the real value is stored whole while the log line carries
    // only asterisks.
    const auto saved = catalog_->setup().save_setup_record(
        record("Users", {{"User", text("Bianchi")}, {"Pwd", text("s'greto")}, {"UserType", text("U")}}));
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_EQ(saved->table, "zn_users");
    EXPECT_EQ(saved->log, (std::vector<LogEntry>{{"", "Record inserted : INSERT INTO `zn_users` SET `User`='Bianchi',"
                                                      "`Pwd`='***',`UserType`='U' (ID " +
                                                          std::to_string(saved->id) + ")",
                                                  2}}));
    EXPECT_EQ(rows("zn_users WHERE User='Bianchi'", "User, Pwd"), "Bianchi|s'greto|\n");
    EXPECT_EQ(rows("table_last_update WHERE TABLE_NAME='zn_users'", "UPDATE_NAME"), "PC1|\n");

    // Passing the ID of the saved row turns the save into an update. The table is now named
    // "users" instead of "Users", and both reach zn_users.
    const auto modified =
        catalog_->setup().save_setup_record(record("users", {{"User", text("Bianchi")}, {"Pwd", text("nuova")}}, saved->id));
    ASSERT_TRUE(modified) << modified.error();
    EXPECT_EQ(modified->log.front().text, "Record modified : UPDATE `zn_users` SET `User`='Bianchi',`Pwd`='***' "
                                          "WHERE ID=" + std::to_string(saved->id));
    // The kind tells the log entries apart: 2 for the insert above, 4 for an update.
    EXPECT_EQ(modified->log.front().kind, 4);
    EXPECT_EQ(rows("zn_users WHERE User='Bianchi'", "Pwd"), "nuova|\n");
}

TEST_F(SetupSaveTest, RefusalsWriteNothing) {
    struct Case {
        SetupRecord record;
        std::string message;
    };
    // Each case breaks one rule against the seeded rows. Blanks count as an empty user, and ROSSI
    // collides with Rossi because letter case is ignored. Automation 9 does not exist, as only 4
    // and 5 are seeded. The menu-db right collides with the seeded row whose channel is NULL,
    // since this record has no channel either. "comune" on CH7 meets the common property with the
    // empty channel, and "LENTO" meets the one of CH1.
    const Case cases[] = {
        {record("nope", {{"Description", text("x")}}), "tabella nope sconosciuta"},
        {record("users", {{"User", text("  ")}}), "Insert user"},
        {record("users", {{"User", text("ROSSI")}}), "User already inserted"},
        // A row another program deleted while its sheet was open.
        {record("users", {{"User", text("Verdi")}}, 99), "elemento non trovato (forse cancellato)"},
        {record("mediaconversion", {{"Name", text("mp3")}}), "Insert To Extension"},
        {record("settings_graphic", {{"TableName", text("songs")}, {"ID_Value", text("abc")}}), "Insert Automation"},
        {record("settings_graphic", {{"TableName", text("songs")}, {"ID_Value", Value::integer(9)}}),
         "Insert Automation"},
        {record("colors", {{"ForeColor", text("1")}}), "Insert at least one value"},
        // A note's colour is one whatever its category.
        {record("colors", {{"TableName", text("NOTE_NOTE")}, {"GroupName", text("")}, {"Category", text("B")},
                           {"Channel", text("CH1")}}),
         "Element already inserted"},
        {record("userrights", {{"User", text("Rossi")}, {"Operation", text("menu-db")}, {"Rights", text("1")}}),
         "Rights already inserted"},
        {record("userrights", {{"User", text("Rossi")}, {"Operation", text("MENU-NOPE")}, {"Rights", text("1")}}),
         "Insert Operation"},
        {record("epg_category", {{"Code", text("G1")}, {"Description", text("x")}}), "Code must be hexadecimal"},
        // Within its group, among its channel's rows and the common ones.
        {record("properties", {{"Description", text("comune")}}, std::nullopt, "CH7"), "Description already inserted"},
        {record("properties", {{"Description", text("LENTO")}}, std::nullopt, "CH1"), "Description already inserted"},
    };
    // Taken once before the loop, so every refusal is held against the same starting state and a
    // write by any case is noticed.
    const std::string before = snapshot();
    for (const Case& c : cases) {
        const auto saved = catalog_->setup().save_setup_record(c.record);
        // Stops at the first record that is accepted by mistake: there would be no error to read,
        // and its row would spoil the comparison for the cases after it.
        ASSERT_FALSE(saved) << c.message;
        EXPECT_EQ(saved.error().message(), c.message);
        EXPECT_EQ(snapshot(), before) << c.message;
    }
}

TEST_F(SetupSaveTest, ANewChannelTakesTheNextAcronym) {
    // The seed holds CH1, CH7 and TV. The new acronym follows the highest number, 7, giving CH8.
    // It does not fill the gap at CH2, and TV, which has no number, does not disturb the count.
    const auto saved = catalog_->setup().save_setup_record(record("channel", {{"Name", text("Otto")}, {"Type", Value::integer(0)}}));
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_EQ(rows("zn_channel WHERE Name='Otto'", "Acronym"), "CH8|\n");
    // The log shows what the form gave.
    EXPECT_EQ(saved->log.front().text, "Record inserted : INSERT INTO `zn_channel` SET `Name`='Otto',`Type`=0 (ID " +
                                           std::to_string(saved->id) + ")");
    // "otto" differs from the name just saved only in letter case, which is enough to be refused.
    // This check depends on the insert above.
    const auto same = catalog_->setup().save_setup_record(record("channel", {{"Name", text("otto")}}));
    ASSERT_FALSE(same);
    EXPECT_EQ(same.error().message(), "Name already inserted");
}

TEST_F(SetupSaveTest, ANewPropertyTakesItsGroupAndChannelAndStampsTheChannel) {
    SetupRecord property = record("properties", {{"Description", text("Lento")}}, std::nullopt, "CH7");
    // Set by hand because record() leaves the group alone; the stored GroupType is expected to
    // match it.
    property.group = 0;
    // "Lento" of CH1 is another channel's: allowed on CH7.
    const auto saved = catalog_->setup().save_setup_record(property);
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_EQ(rows("zn_properties WHERE ID=" + std::to_string(saved->id), "Channel, Description, GroupType"),
              "CH7|Lento|0|\n");
    // Two stamps are expected, one for the table and one for the table with the channel in lower
    // case. The pattern matches every channel's stamp, so a test run earlier that saved a property
    // of another channel would add a line here.
    EXPECT_EQ(rows("table_last_update WHERE TABLE_NAME LIKE 'zn_properties%'", "TABLE_NAME"),
              "zn_properties|\nzn_properties:ch7|\n");
    // An update keeps the row's group and channel.
    const auto modified = catalog_->setup().save_setup_record(record("properties", {{"Description", text("Adagio")}}, saved->id));
    ASSERT_TRUE(modified) << modified.error();
    EXPECT_EQ(rows("zn_properties WHERE ID=" + std::to_string(saved->id), "Channel, Description, GroupType"),
              "CH7|Adagio|0|\n");
}

TEST_F(SetupSaveTest, ADefaultGraphicIsCommonWhenItsAutomationIs) {
    SetupRecord setting =
        record("settings_graphic", {{"TableName", text("songs")}, {"GroupName", text("G")}, {"Category", text("C")},
                                    {"ID_Value", Value::integer(4)}},
               std::nullopt, "CH1");
    // Automation 4 is seeded with an empty channel, so the setting is marked Common although it is
    // saved for CH1, and the row still keeps CH1 as its channel.
    const auto saved = catalog_->setup().save_setup_record(setting);
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_EQ(rows("zn_settings WHERE ID=" + std::to_string(saved->id), "Channel, Type, ID_Value, Common"),
              "CH1|0|4|1|\n");
    // The same record again has no ID, so it is a second insert and meets the row just written.
    const auto again = catalog_->setup().save_setup_record(setting);
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().message(), "Element already inserted");
}

TEST_F(SetupSaveTest, AColourRuleOfAChannelStampsTheChannelAndTheTable) {
    // The check below reads the whole stamp table, so stamps left by earlier tests must go first.
    schema_->run("DELETE FROM table_last_update");
    // The channel comes from the record's Channel field here, while the record's own channel stays
    // empty. R1 is not among the seeded channels and the save still goes through; its stamp is in
    // lower case, "zn_colors:r1".
    const auto saved = catalog_->setup().save_setup_record(
        record("colors", {{"TableName", text("songs")}, {"GroupName", text("Pop")}, {"Channel", text("R1")}}));
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_EQ(rows("table_last_update", "TABLE_NAME, UPDATE_NAME"), "zn_colors|PC1|\nzn_colors:r1|PC1|\n");
}

TEST_F(SetupSaveTest, AFailureInsideTheTransactionLeavesEverythingAsItWas) {
    // The stamp comes last, after the row and its acronym are written.
    schema_->run("CREATE TRIGGER refused BEFORE INSERT ON table_last_update FOR EACH ROW "
                 "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'timbro rifiutato';"
                 "CREATE TRIGGER refused_again BEFORE UPDATE ON table_last_update FOR EACH ROW "
                 "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'timbro rifiutato'");
    const std::string before = snapshot();
    const auto saved = catalog_->setup().save_setup_record(record("channel", {{"Name", text("Nove")}}));
    // Dropped before the assertions, since a failed ASSERT would leave the triggers in the shared
    // schema and make every later stamp fail.
    schema_->run("DROP TRIGGER refused; DROP TRIGGER refused_again");
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().message(), "database: timbro rifiutato");
    // The channel row had been written before the stamp was refused, so an equal snapshot means
    // that the transaction was rolled back as a whole.
    EXPECT_EQ(snapshot(), before);
}

}  // namespace setup_save_test
