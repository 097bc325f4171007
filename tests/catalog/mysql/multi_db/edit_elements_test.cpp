// Changing many elements at once against the harness's MariaDB: values, bits of mask
// columns, properties merged, artists replaced, a show's group and category carried to its
// episodes, notices and stamps; the refusals that write nothing; and failures inside the
// transaction that leave every table as it was.

#include "catalog/mysql/multi_db/edit_elements.hpp"
#include "catalog/server_catalog.hpp"
#include "db/db_test_support.hpp"

#include <gtest/gtest.h>

namespace edit_elements_test {

using namespace nuv::catalog;
using mysql::MysqlCatalog;
using nuv::domain::DateTime;
using nuv::domain::Value;
using nuv::testing::ScratchSchema;

// A fixed clock makes the expected stamps exact: it shows up as 2024-03-05 14:07:09 in ModifyDate
// and, after the user's name, in String20.
const DateTime kNow{2024, 3, 5, 14, 7, 9, 0};

// RAD and WEB are radio channels; TV takes its songs from RAD.
constexpr const char* kChannels = R"(
INSERT INTO zn_channel (ID, Acronym, Name, Type, UseCommonChannel, RefChannel_Songs) VALUES
  (1, 'RAD', 'Radio', 0, 0, NULL), (2, 'TV', 'Televisione', 1, 1, 'RAD'), (3, 'WEB', 'Web', 0, 0, NULL);
)";

// The schema and its channels are set up once for the suite, since gtest runs SetUpTestSuite a
// single time, and the tests share them. SetUp empties the other tables before each test, so no
// test may rely on rows left by another.
class EditElementsTest : public nuv::testing::CatalogSuite<EditElementsTest> {
protected:
    static void SetUpTestSuite() { open_suite("cat_edit_elements", kChannels); }
    void SetUp() override {
        // zn_channel is missing from this list on purpose: its rows are loaded once and would not
        // come back. A test that writes to a further table has to add that table here, or its rows
        // reach the tests that follow.
        schema_->run("DELETE FROM table_last_update; DELETE FROM table_commands; DELETE FROM zn_songs; "
                     "DELETE FROM zn_songs_artist; DELETE FROM zn_shows; DELETE FROM zn_shows_episodes; "
                     "DELETE FROM zn_dcp; DELETE FROM zn_dcp_protagonist");
    }

    // Bits, properties, artists and the marker command stay unset here, and a test fills in those
    // it needs. The updater reaches table_last_update in capitals, as PC-1, while the user and the
    // time make up String20.
    static ElementsEdit request(TableRef table, std::vector<std::int64_t> ids, std::vector<FieldValue> values = {}) {
        ElementsEdit edit(table);
        edit.ids = std::move(ids);
        edit.values = std::move(values);
        edit.updater = "pc-1";
        edit.user = "Rossi";
        edit.now = kNow;
        return edit;
    }
    // A function that returns a value cannot use ASSERT, so a failed edit is recorded with EXPECT
    // and an empty outcome is returned. The test then goes on, and its later comparisons fail as
    // well.
    static EditOutcome edited(const ElementsEdit& edit) {
        auto outcome = catalog_->elements().edit_elements(edit);
        EXPECT_TRUE(outcome.has_value()) << (outcome ? "" : outcome.error().message());
        return outcome ? std::move(outcome).value() : EditOutcome{};
    }
    static std::string rows_of(std::string_view from, std::string_view columns = "*", std::string_view order = "1") {
        return nuv::testing::rows_text(*catalog_, from, columns, order);
    }
    static std::string stamps() { return rows_of("table_last_update", "TABLE_NAME, UPDATE_NAME", "TABLE_NAME"); }
};

FieldValue text_field(std::string name, std::string text) { return {std::move(name), Value::text(std::move(text))}; }

TEST_F(EditElementsTest, ValuesBitsPropertiesAndArtistsOfSongs) {
    // Song 1 has NULL months and a property list with a blank, a word and a repeated number; song
    // 2 is common, with a full 32-bit mask; song 3 holds plain values. The artist of song 9, which
    // the request does not name, must survive.
    schema_->run(R"(
INSERT INTO zn_songs (ID, Channel, Title, Validmonths, validhoursweekly1, Props) VALUES
  (1, 'RAD', 'Uno', NULL, NULL, '3, 5,abc,5'), (2, '', 'Due', '4294967295', '', '1,2'), (3, 'RAD', 'Tre', '16', '2', '3,7');
INSERT INTO zn_songs_artist (IdSong, Artist) VALUES (1, 'Vecchio'), (2, 'Vecchio'), (9, 'Altro');
)");
    // The ids are out of order so that the test can tell the request's order, kept in the IN
    // lists, from the order by ID of the property lines. The name album finds the column Album
    // despite its letter case, while Nessuna matches no column and is dropped. In the bit changes
    // the first number is the bits to set and the second the bits to clear.
    ElementsEdit edit = request("songs", {3, 1, 2}, {text_field("album", "Blu"), text_field("Nessuna", "scartato")});
    // The hours of the first day change; those of the second are left alone in every box.
    edit.bit_changes = {{"ValidMonths", 4, 8}, {"NoSuchColumn", 1, 0}, {"validhoursweekly1", 1, 0},
                        {"validhoursweekly2", 0, 0}};
    // Song 1 loses both its fives and the word and gains 7, song 2 gains 7 and 3 at its end, and
    // song 3 comes out unchanged.
    edit.props_add = {7, 3};
    edit.props_remove = {5};
    // Names are trimmed and blank ones dropped, which leaves Nuovo and Secondo for each of the
    // three songs.
    edit.artists = std::vector<std::string>{" Nuovo ", "", "Secondo"};
    edit.marker_command = "BNS-CFW-7";
    const EditOutcome outcome = edited(edit);

    EXPECT_EQ(outcome.table, "zn_songs");
    EXPECT_EQ(outcome.id, 3);
    // The bits to clear are taken out of 2147483647, so clearing 8 gives the mask 2147483639, and
    // the bits to set are then joined with OR. A blank column is first read as 8190, bits 1 to 12,
    // or as 16777215, the lowest 24 bits. For song 3 the months go from 16 to 16 | 4 = 20.
    const std::string masked = "((IF(TRIM(IFNULL(`Validmonths`,''))='',8190,`Validmonths`) & 2147483639) | 4),"
                               "`validhoursweekly1`=((IF(TRIM(IFNULL(`validhoursweekly1`,''))='',16777215,"
                               "`validhoursweekly1`) & 2147483647) | 1)";
    // The values and bits of all three songs go in one statement, logged under RAD. Properties
    // need a statement for each song whose list changes, because each merged list depends on what
    // that song held, and those lines carry the song's own channel, blank for song 2.
    EXPECT_EQ(outcome.log,
              (std::vector<LogEntry>{
                  {"RAD",
                   "Record modified : UPDATE `zn_songs` SET `Album`='Blu',`ModifyDate`='2024-03-05 14:07:09',"
                   "`String20`='Rossi 2024-03-05 14:07:09',`Validmonths`=" +
                       masked + " WHERE ID IN (3,1,2)",
                   4},
                  {"RAD", "Record modified : UPDATE `zn_songs` SET Props='3,7' WHERE ID=1", 4},
                  {"", "Record modified : UPDATE `zn_songs` SET Props='1,2,7,3' WHERE ID=2", 4},
                  {"RAD", "Record modified : Artist of ID IN (3,1,2): Nuovo, Secondo", 4},
              }));
    // Blank months are every month, as generation reads them, and lose only month 3; a full
    // mask loses bit 3 and bit 31. Song 3 already holds its merged list: no statement, no line.
    EXPECT_EQ(rows_of("zn_songs", "ID, Album, Validmonths, Props, String20", "ID"),
              "1|Blu|8182|3,7|Rossi 2024-03-05 14:07:09|\n"
              "2|Blu|2147483639|1,2,7,3|Rossi 2024-03-05 14:07:09|\n"
              "3|Blu|20|3,7|Rossi 2024-03-05 14:07:09|\n");
    // Blank hours are every hour; the day left alone keeps its NULL hours.
    EXPECT_EQ(rows_of("zn_songs", "ID, validhoursweekly1, IFNULL(validhoursweekly2, 'NULL')", "ID"),
              "1|16777215|NULL|\n2|16777215|NULL|\n3|3|NULL|\n");
    // Ordering by IdSong and then ID shows that the new names are stored in the order in which
    // they were sent.
    EXPECT_EQ(rows_of("zn_songs_artist", "IdSong, Artist", "IdSong, ID"),
              "1|Nuovo|\n1|Secondo|\n2|Nuovo|\n2|Secondo|\n3|Nuovo|\n3|Secondo|\n9|Altro|\n");
    // Only the months are a marker column here: each song tells the channels that see it.
    EXPECT_EQ(outcome.notices, 7u);
    // A RAD song concerns RAD and also TV, which takes its songs from there, but not WEB. The
    // common song concerns all three channels, so the count is 2 + 3 + 2 = 7.
    EXPECT_EQ(rows_of("table_commands", "Command, Argument", "ID"),
              "BNS-CFW-7|\"/TBL:zn_songs\" /ID:1 /CH:RAD|\n"
              "BNS-CFW-7|\"/TBL:zn_songs\" /ID:1 /CH:TV|\n"
              "BNS-CFW-7|\"/TBL:zn_songs\" /ID:2 /CH:RAD|\n"
              "BNS-CFW-7|\"/TBL:zn_songs\" /ID:2 /CH:TV|\n"
              "BNS-CFW-7|\"/TBL:zn_songs\" /ID:2 /CH:WEB|\n"
              "BNS-CFW-7|\"/TBL:zn_songs\" /ID:3 /CH:RAD|\n"
              "BNS-CFW-7|\"/TBL:zn_songs\" /ID:3 /CH:TV|\n");
    // Besides the stamp of the whole table there is one for each channel among the edited songs,
    // with cmn standing for the blank channel of song 2. The artist table gets a single stamp with
    // no channel.
    EXPECT_EQ(stamps(), "zn_songs|PC-1|\nzn_songs:cmn|PC-1|\nzn_songs:rad|PC-1|\nzn_songs_artist|PC-1|\n");
}

TEST_F(EditElementsTest, ArtistsOfBlanksRemoveThemAndProtagonistsKeepTheirChannel) {
    schema_->run(R"(
INSERT INTO zn_songs (ID, Channel, Title) VALUES (1, 'RAD', 'Uno');
INSERT INTO zn_songs_artist (IdSong, Artist) VALUES (1, 'Vecchio');
INSERT INTO zn_dcp (ID, Channel, Title) VALUES (4, 'TV', 'Film'), (5, NULL, 'Comune');
)");
    // A list that holds nothing but blanks is still a list: the old artists are deleted and none
    // are inserted. Leaving the list unset, as request does, keeps the artists as they are.
    ElementsEdit songs = request("songs", {1});
    songs.artists = std::vector<std::string>{" ", ""};
    EXPECT_EQ(edited(songs).log.back().text, "Record modified : Artist of ID IN (1): ");
    EXPECT_EQ(rows_of("zn_songs_artist"), "");

    // Rows of zn_dcp_protagonist have a channel column, filled from the element they belong to: TV
    // for 4, and blank for 5, whose channel is NULL.
    ElementsEdit dcp = request("dcp", {4, 5});
    dcp.artists = std::vector<std::string>{"Attore"};
    edited(dcp);
    EXPECT_EQ(rows_of("zn_dcp_protagonist", "IDDcp, Protagonist, Channel", "IDDcp"), "4|Attore|TV|\n5|Attore||\n");
}

TEST_F(EditElementsTest, AShowCarriesItsNewCategoryToItsEpisodes) {
    // Episode 61 has the show's old category, 62 a blank one and 63 a NULL one, and all three
    // follow the show. Episode 64 has a category of its own, and 65 belongs to another show.
    schema_->run(R"(
INSERT INTO zn_shows (ID, Channel, Title, Category, GroupName) VALUES (6, 'TV', 'Show', 'Pop', 'G');
INSERT INTO zn_shows_episodes (ID, ID_Shows, Title, Category) VALUES
  (61, 6, 'Pop', 'Pop'), (62, 6, 'Vuoto', ''), (63, 6, 'Nullo', NULL), (64, 6, 'Jazz', 'Jazz'), (65, 7, 'Altro', 'Pop');
)");
    const EditOutcome outcome = edited(request("shows", {6}, {text_field("Category", "Rock")}));
    EXPECT_EQ(rows_of("zn_shows_episodes", "ID, Category", "ID"), "61|Rock|\n62|Rock|\n63|Rock|\n64|Jazz|\n65|Pop|\n");
    ASSERT_EQ(outcome.log.size(), 2u);
    // The condition names Pop, the category before the edit, so the old value has to be read
    // before the show's row is overwritten with Rock.
    EXPECT_EQ(outcome.log[1], (LogEntry{"TV",
                                        "Record modified : UPDATE `zn_shows_episodes` SET `Category`='Rock' WHERE "
                                        "(ID_SHOWS=6) AND (`Category`='Pop' OR `Category`='')",
                                        4}));
    EXPECT_NE(stamps().find("zn_shows_episodes:tv|"), std::string::npos) << stamps();

    // Nothing left to carry: no line and no episodes stamp.
    schema_->run("DELETE FROM table_last_update");
    // The show already holds Rock, and so do the three episodes that followed it. The show's own
    // update is still logged, which accounts for the one line.
    const EditOutcome again = edited(request("shows", {6}, {text_field("Category", "Rock")}));
    EXPECT_EQ(again.log.size(), 1u);
    EXPECT_EQ(stamps().find("zn_shows_episodes"), std::string::npos) << stamps();
}

TEST_F(EditElementsTest, RefusalsAndNothingToWrite) {
    schema_->run("INSERT INTO zn_songs (ID, Channel, Title) VALUES (1, 'RAD', 'Uno')");
    // One request has no ids at all, and the other sends 11 characters for a column that takes 10.
    const std::vector<std::pair<ElementsEdit, std::string>> refused = {
        {request("songs", {}), "nessun elemento"},
        {request("songs", {1}, {text_field("Channel", std::string(11, 'x'))}), "Channel: al massimo 10 caratteri"},
    };
    // The check is an ASSERT because reading the error of an edit that succeeded would be
    // undefined or throw.
    for (const auto& [edit, message] : refused) {
        const auto outcome = catalog_->elements().edit_elements(edit);
        ASSERT_FALSE(outcome.has_value()) << message;
        EXPECT_EQ(outcome.error().message(), message);
    }
    // Only columns the table lacks: nothing written, not even the modification time.
    const EditOutcome nothing = edited(request("songs", {1}, {text_field("Nessuna", "x")}));
    // An edit with nothing to write is a success, not an error: the outcome still names the table
    // and the id, with an empty log and no notices.
    EXPECT_EQ(nothing, (EditOutcome{"zn_songs", {}, {}, {}, 1, 0}));
    EXPECT_EQ(rows_of("zn_songs", "ModifyDate IS NULL"), "1|\n");
    EXPECT_EQ(stamps(), "");

    // Properties alone still stamp the modification.
    ElementsEdit props = request("songs", {1});
    // The properties are written by a statement of their own, so the modification time has to be
    // set even when no column value was sent.
    props.props_add = {4};
    edited(props);
    EXPECT_EQ(rows_of("zn_songs", "Props, ModifyDate"), "4|2024-03-05 14:07:09|\n");
}

TEST_F(EditElementsTest, AFailureInsideTheTransactionLeavesEveryTableAsItWas) {
    schema_->run(R"(
INSERT INTO zn_songs (ID, Channel, Title, Props) VALUES (1, 'RAD', 'Uno', '1'), (2, 'RAD', 'Due', '2');
INSERT INTO zn_songs_artist (IdSong, Artist) VALUES (1, 'Vecchio');
)");
    // These are the four tables the edit below writes to. All their columns are read, so a changed
    // time or name shows up as well as an added or missing row.
    const auto snapshot = [] {
        return rows_of("zn_songs", "*", "ID") + rows_of("zn_songs_artist", "*", "ID") +
               rows_of("table_commands", "*", "ID") + rows_of("table_last_update", "*", "TABLE_NAME");
    };
    // This one request goes through each step: column values, properties, artists, notices and
    // stamps. The first trigger lets the change of Title pass and refuses the later change of
    // Props, so the new title must be rolled back too.
    ElementsEdit edit = request("songs", {1, 2}, {text_field("Title", "Cambiata")});
    edit.props_add = {9};
    edit.artists = std::vector<std::string>{"Nuovo"};
    edit.marker_command = "BNS-CFW-7";
    // Each trigger refuses a step further on: the properties, the artists, the notices, the
    // last stamp.
    const std::vector<std::pair<std::string, std::string>> triggers = {
        {"CREATE TRIGGER refused BEFORE UPDATE ON zn_songs FOR EACH ROW "
         "IF NEW.Props <> OLD.Props THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'proprietà rifiutate'; END IF",
         "database: proprietà rifiutate"},
        {"CREATE TRIGGER refused BEFORE INSERT ON zn_songs_artist FOR EACH ROW "
         "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'artista rifiutato'",
         "database: artista rifiutato"},
        {"CREATE TRIGGER refused BEFORE INSERT ON table_commands FOR EACH ROW "
         "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'avviso rifiutato'",
         "database: avviso rifiutato"},
        {"CREATE TRIGGER refused BEFORE INSERT ON table_last_update FOR EACH ROW "
         "IF NEW.TABLE_NAME = 'zn_songs_artist' THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'timbro rifiutato'; "
         "END IF",
         "database: timbro rifiutato"},
    };
    for (const auto& [trigger, text] : triggers) {
        SCOPED_TRACE(text);
        // The snapshot is taken again on each turn, so a turn is compared with the state it
        // started from.
        const std::string before = snapshot();
        schema_->run(trigger);
        const auto failed = catalog_->elements().edit_elements(edit);
        // The trigger is dropped before any check, because a failed ASSERT leaves the test at once
        // and the trigger would stay in the schema that the suite shares. The common name refused
        // lets one statement drop each of them.
        schema_->run("DROP TRIGGER refused");
        ASSERT_FALSE(failed.has_value());
        EXPECT_EQ(failed.error().message(), text);
        EXPECT_EQ(snapshot(), before);
    }
    // The same request succeeds once the triggers are gone, which shows that they alone caused the
    // failures and that the catalog still works after the rollbacks. Two RAD songs, each told to
    // RAD and TV, give 4 notices.
    const EditOutcome outcome = edited(edit);
    EXPECT_EQ(outcome.notices, 4u);
    EXPECT_EQ(rows_of("zn_songs", "Title, Props", "ID"), "Cambiata|1,9|\nCambiata|2,9|\n");
}

// The merge keeps the stored numbers in their order, without the removed ones, and puts at the end
// the added ones that are not there yet.
TEST(MergeProps, KeepsNumbersInOrderAndAddsWhatIsMissing) {
    using mysql::multi_db::merge_props;
    const std::vector<std::int64_t> add = {7, 3}, remove = {5};
    // The word is not a number and goes, both fives are removed, 3 is already there and 7 is
    // appended.
    EXPECT_EQ(merge_props("3, 5,abc,5", add, remove), "3,7");
    // A number that is both added and removed ends up in the list.
    EXPECT_EQ(merge_props("1,2", std::vector<std::int64_t>{2}, std::vector<std::int64_t>{2}), "1,2");
    // With nothing to add or remove the text is still tidied: blanks and the plus sign go, but a
    // stored duplicate stays.
    EXPECT_EQ(merge_props("4,4, +6", {}, {}), "4,4,6");
    EXPECT_EQ(merge_props("", add, {}), "7,3");
}

}  // namespace edit_elements_test
