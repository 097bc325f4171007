// The channel copy on the MySQL catalog of the harness's MariaDB: what a channel is offered and
// who is refused, tables copied in the copy's own order with their property groups, a failing
// table that stops the rest, and a table copy held up by another program's locks while the
// engine goes on answering, shows the job's percent and takes a cancel.

#include "db/connection.hpp"
#include "db/db_test_support.hpp"
#include "db/pool.hpp"
#include "db/transaction.hpp"
#include "engine/core/sessions.hpp"
#include "engine_on_database.hpp"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace channel_copy_server_test {

using namespace nuv;
using nlohmann::json;
using nuv::testing::invalid;
using nuv::testing::parsed;
using ::testing::HasSubstr;
namespace fs = std::filesystem;

// R2 takes tables from R1 (both radio); R4 is radio too, R3 television. ivo's type is the
// restricted I (in lower case), ugo's merely begins with it.
constexpr const char* kData = R"(
INSERT INTO zn_channel (ID, Acronym, Name, Type, LengthFormat) VALUES
  (1, 'R1', 'Radio 1', 0, 0), (2, 'R2', 'Radio 2', 0, 0), (3, 'T3', 'Tele 3', 1, 0), (4, 'R4', 'Radio 4', 0, 0);
INSERT INTO zn_users (User, Pwd, UserType) VALUES ('anna', 'a', 'M'), ('ivo', 'i', 'i'), ('ugo', 'u', 'IX');
INSERT INTO zn_properties (ID, Channel, Description, GroupType) VALUES
  (1, 'R1', 'Lenta', 0), (2, 'R1', 'Corta', 1), (3, 'R2', 'Vecchia', 0);
INSERT INTO zn_songs (ID, Channel, Code, Title, Props) VALUES
  (1, 'R1', 'S1', 'Uno', '1'), (2, 'R1', 'S2', 'Due', NULL), (90, 'R2', 'S9', 'Vecchia', '3');
INSERT INTO zn_songs_artist (ID, IdSong, Artist) VALUES (1, 1, 'A'), (2, 1, 'B'), (3, 90, 'Vecchio');
INSERT INTO zn_events (ID, Table_Element, ID_Element, Item, Param, Enable, TimeStart) VALUES
  (1, 'zn_songs', 1, 'JINGLE', '', 1, 100), (2, 'zn_songs', 90, 'OLD', '', 1, 0);
INSERT INTO zn_clips (ID, Channel, Code, Title) VALUES (1, 'R1', 'C1', 'Clip uno'), (50, 'R2', 'C9', 'Clip vecchia');
INSERT INTO zn_rules (ID, Channel, Description) VALUES (1, 'R1', 'Regola uno');
)";

// Starts an engine on a database filled with kData before each test and drives it with JSON
// commands sent in a logged-in session. The usual order is login, then copy, which only starts the
// job, then finished, which polls until the job is over. The helpers lines and import_log flatten
// the outcome into strings, so that a test can compare content and order in one go.
class ChannelCopyOnDatabase : public nuv::testing::EngineOnDatabase {
protected:
    void SetUp() override { start("engine_channel_copy", kData); }

    // Unwraps a successful reply. A reply without "Ok" is recorded as a failure but does not end
    // the test: the indexing adds the missing key, and the caller gets null.
    json ok(const std::string& reply) {
        json value = parsed(reply);
        EXPECT_TRUE(value.contains("Ok")) << reply;
        return value["Ok"];
    }
    // Returns the reply as it is, refusals included, since many tests expect one. The source goes
    // into the JSON text unescaped, so it must hold no quotes or backslashes; the table names are
    // escaped by dump().
    json copy(const std::string& session, std::string_view source, const std::vector<std::string>& tables) {
        return parsed(run(fmt::format(R"({{"cmd": "channel_copy", "source": "{}", "tables": {}}})", source,
                                      json(tables).dump()),
                          session));
    }
    json finished(const std::string& session) {
        json reply;
        // Up to 1000 polls with 10 ms between them give a job at least 10 seconds. A reply without
        // "Ok" ends the loop at once and returns null, while a status that lacks "running" counts
        // as still running.
        for (int i = 0; i < 1000; ++i) {
            reply = parsed(run(R"({"cmd": "import_status"})", session));
            if (!reply.contains("Ok") || !reply["Ok"].value("running", true)) return reply["Ok"];
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ADD_FAILURE() << "the copy did not end: " << reply.dump();
        return reply;
    }
    // Gives one "file|outcome|text" string for each line of the status, in the job's order. All
    // three fields must be strings, though file may be empty, as in the note about properties.
    static std::vector<std::string> lines(const json& status) {
        std::vector<std::string> found;
        for (const json& line : status["lines"])
            found.push_back(fmt::format("{}|{}|{}", line["file"].get<std::string>(), line["outcome"].get<std::string>(),
                                        line["text"].get<std::string>()));
        return found;
    }
    // The engine log's texts of the lines that name an import, with their kind.
    std::vector<std::string> import_log() {
        std::vector<std::string> found;
        std::istringstream log(todays_log());
        for (std::string line; std::getline(log, line);) {
            if (line.find("Import") == std::string::npos) continue;
            const std::size_t type = line.find("(Type:");
            // When "(User=" is missing, the inner find gives npos, the outer search from there
            // finds nothing either, and the line is skipped below.
            const std::size_t text = line.find(") ", line.find("(User="));
            if (type == std::string::npos || text == std::string::npos) continue;
            // The 6 is the length of "(Type:". A line with "(Type:3)" and, further on,
            // "(User=anna) Start Import" becomes "3 Start Import".
            std::string entry = line.substr(type + 6, line.find(')', type) - type - 6) + " " + line.substr(text + 2);
            // getline splits at the line feed only, so a log with Windows line ends leaves a
            // carriage return that would spoil the comparisons.
            if (!entry.empty() && entry.back() == '\r') entry.pop_back();
            found.push_back(std::move(entry));
        }
        return found;
    }
    // Meant for queries that find exactly one row. With none or several it gives "?", which no
    // real ID equals, so the comparison that uses it fails visibly.
    std::string id_of(const std::string& sql) {
        const std::vector<std::string> found = first_column(sql);
        return found.size() == 1 ? found[0] : "?";
    }
};

TEST_F(ChannelCopyOnDatabase, OptionsOfAChannelAndWhoIsRefused) {
    const std::string anna = login("anna", "R2");
    const json options = ok(run(R"({"cmd": "channel_copy_options"})", anna));
    EXPECT_TRUE(options["available"].get<bool>()) << options.dump();
    EXPECT_EQ(options["channel"], "R2");
    // R2 is itself a radio but is not its own source, and T3 is left out for its type.
    EXPECT_EQ(options["sources"], json::parse(R"([{"acronym": "R1", "name": "Radio 1"}, {"acronym": "R4", "name": "Radio 4"}])"));
    // The first element is read next, so an empty list has to end the test here.
    ASSERT_FALSE(options["tables"].empty());
    EXPECT_EQ(options["tables"][0], json::parse(R"({"name": "properties", "caption": "Proprietà"})"));

    struct Case {
        std::string user;
        std::string channel;
        std::string reason;  // empty: available
    };
    const Case cases[] = {
        {"anna", "CMN", "scegli un canale singolo"},
        {"anna", "ALL", "scegli un canale singolo"},
        {"ivo", "R2", "un utente di tipo I non importa da un altro canale"},
        {"ugo", "R2", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user + " on " + c.channel);
        const std::string session = login(c.user, c.channel);
        const json answer = ok(run(R"({"cmd": "channel_copy_options"})", session));
        EXPECT_EQ(answer["available"].get<bool>(), c.reason.empty());
        EXPECT_EQ(answer["reason"], c.reason);
        EXPECT_EQ(answer["channel"], c.channel);
        if (!c.reason.empty()) {
            EXPECT_TRUE(answer["sources"].empty());
            // The start must refuse with the same reason as the options, so a client that skips
            // the options gets no further. Both sides are parsed and dumped again, which leaves
            // spacing and key order out of the comparison.
            EXPECT_EQ(copy(session, "R1", {"songs"}).dump(), parsed(invalid(c.reason)).dump());
        }
    }
}

TEST_F(ChannelCopyOnDatabase, StartRefusalsLeaveTheSlotEmpty) {
    const std::string anna = login("anna", "R2");
    struct Case {
        std::string source;
        std::vector<std::string> tables;
        std::string reason;
    };
    // The first three sources fail in different ways: R9 does not exist, r2 is the session's own
    // channel in lower case, T3 has another type. The reason quotes the source as it was typed. In
    // the last case songs alone would be fine, but one table that cannot be copied refuses the
    // whole request.
    const Case cases[] = {
        {"R9", {"songs"}, "non si importa dal canale R9 (dev'essere un altro canale dello stesso tipo)"},
        {"r2", {"songs"}, "non si importa dal canale r2 (dev'essere un altro canale dello stesso tipo)"},
        {"T3", {"songs"}, "non si importa dal canale T3 (dev'essere un altro canale dello stesso tipo)"},
        {"R1", {}, "scegli almeno una tabella"},
        {"R1", {"songs", "recyclebin"}, "la tabella recyclebin non si importa in questo canale"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        EXPECT_EQ(copy(anna, c.source, c.tables).dump(), parsed(invalid(c.reason)).dump());
    }
    // No status to report means that none of the refusals started a job, not even one that ended
    // at once. The single song of R2 is the one from kData.
    EXPECT_EQ(run(R"({"cmd": "import_status"})", anna), invalid("nessuna importazione"));
    EXPECT_EQ(first_column("SELECT COUNT(*) FROM zn_songs WHERE Channel='R2'"), std::vector<std::string>{"1"});
}

// A copy replaces the channel's rows of a table: only the tables the user may change are
// offered and copied. ospite may only read every table, lia may only read the clocks.
TEST_F(ChannelCopyOnDatabase, OnlyTheTablesTheUserMayChangeAreReplaced) {
    schema_->run(R"(
INSERT INTO zn_users (User, Pwd, UserType) VALUES ('ospite', 'o', 'M'), ('lia', 'l', 'M');
INSERT INTO zn_userrights (User, Channel, Operation, Rights) VALUES
  ('ospite', NULL, 'MENU-DB', 2), ('ospite', NULL, 'MENU-SCHEDULE', 2), ('ospite', NULL, 'MENU-SETUP', 2),
  ('lia', 'R2', 'MENU-SCHEDULE-CLOCKS', 2);
INSERT INTO zn_clock_list (ID, Channel, Name) VALUES (1, 'R1', 'Mattina'), (2, 'R2', 'Sera');
)");
    // The engine is already running when these rows go in, so it has to read the rights again
    // before the logins below rely on them.
    ASSERT_TRUE(engine::reload_rights(*engine_));
    const auto offered = [](const json& options) {
        std::vector<std::string> names;
        for (const json& table : options["tables"]) names.push_back(table["name"]);
        return names;
    };
    const std::string anna = login("anna", "R2");
    const std::vector<std::string> every = offered(ok(run(R"({"cmd": "channel_copy_options"})", anna)));
    // Guards the comparison for lia: if the full list lacked the clocks, erasing them would change
    // nothing and her list would match without proving anything.
    ASSERT_NE(std::ranges::find(every, "clock_list"), every.end());

    // The reader is shown the copy and its sources, with nothing to replace.
    const std::string ospite = login("ospite", "R2");
    const json reader = ok(run(R"({"cmd": "channel_copy_options"})", ospite));
    EXPECT_FALSE(reader["available"].get<bool>());
    EXPECT_EQ(reader["reason"], "le tabelle del canale sono in sola lettura");
    EXPECT_EQ(reader["sources"].size(), 2U) << reader.dump();
    EXPECT_TRUE(reader["tables"].empty()) << reader.dump();
    EXPECT_EQ(copy(ospite, "R1", {"clock_list"}).dump(), parsed(invalid("clock_list: sola lettura")).dump());
    // The refusal names rules, the first table asked, although songs comes before rules in the
    // order of copying.
    EXPECT_EQ(copy(ospite, "R1", {"rules", "Songs"}).dump(), parsed(invalid("rules: sola lettura")).dump());

    // lia is offered every table but the clocks, whose elements go with them.
    const std::string lia = login("lia", "R2");
    std::vector<std::string> without_clocks = every;
    std::erase(without_clocks, "clock_list");
    EXPECT_EQ(offered(ok(run(R"({"cmd": "channel_copy_options"})", lia))), without_clocks);
    // lia may change the songs, yet they are not copied either: the check covers the whole request
    // before anything starts. The table is named in lower case however it was asked.
    EXPECT_EQ(copy(lia, "R1", {"songs", "CLOCK_LIST"}).dump(), parsed(invalid("clock_list: sola lettura")).dump());

    EXPECT_EQ(run(R"({"cmd": "import_status"})", lia), invalid("nessuna importazione"));
    EXPECT_EQ(first_column("SELECT Name FROM zn_clock_list WHERE Channel='R2'"), std::vector<std::string>{"Sera"});
    EXPECT_EQ(first_column("SELECT Title FROM zn_songs WHERE Channel='R2'"), std::vector<std::string>{"Vecchia"});
}

// Songs, clips and properties, asked in any order, letter case and with repeats, copy as the
// properties of songs, the properties of clips, clips, songs; the copied song names the copy
// of its property, the old song's events file goes and the new one's is written.
TEST_F(ChannelCopyOnDatabase, TablesCopyInTheCopysOrderWithTheirPropertyGroups) {
    const std::string anna = login("anna", "R2");
    // Song 90 is the one song R2 has before the copy. Its events file is made by hand, so that its
    // removal can be seen.
    const fs::path old_events = shared() / "Data" / "R2" / "Events" / "zn_songs" / "90.xml";
    fs::create_directories(old_events.parent_path());
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // copy starts.
    std::ofstream(old_events) << "<Settings/>";

    const json started = copy(anna, "r1", {"songs", "Properties", "CLIPS", "songs"});
    ASSERT_TRUE(started.contains("Ok")) << started.dump();
    EXPECT_EQ(started["Ok"]["table"], "channel");
    // Four steps, but not the four names asked: the repeated songs count once, while properties
    // becomes two steps, one for songs and one for clips.
    EXPECT_EQ(started["Ok"]["total"], 4);
    const json status = finished(anna);

    // The numbers follow from kData. R2 has one property of group 0 and none of group 1, hence 1
    // and 0 removed. For the songs, the 2 details are the two artists of song 1 and the 1 event is
    // its JINGLE; song 2 has neither.
    EXPECT_EQ(lines(status), (std::vector<std::string>{
                                 "zn_properties|inserted|Proprietà per le canzoni: tolte 1, copiate 1",
                                 "zn_properties|inserted|Proprietà per clip, pubblicità e cinema: tolte 0, copiate 1",
                                 "zn_clips|inserted|Clip: tolte 1, copiate 1",
                                 "zn_songs|inserted|Canzoni: tolte 1, copiate 2, dettagli 2, eventi 1",
                             }));
    EXPECT_EQ(status["done"], 4);
    EXPECT_EQ(status["imported"], 4);
    EXPECT_FALSE(status["cancelled"].get<bool>());
    // The percent belongs to a running table and is gone once the job has ended.
    EXPECT_FALSE(status.contains("percent"));

    // The copy gets an ID of its own, so it is looked up rather than assumed. Song Uno has Props
    // '1' in R1, and its copy must hold this new ID instead.
    const std::string lenta = id_of("SELECT ID FROM zn_properties WHERE Channel='R2' AND Description='Lenta'");
    // CONCAT gives NULL if any part is NULL, so IFNULL keeps the row of Due, which has no
    // property.
    EXPECT_EQ(first_column("SELECT CONCAT(Title, ':', IFNULL(Props, '')) FROM zn_songs WHERE Channel='R2' ORDER BY ID"),
              (std::vector<std::string>{"Uno:" + lenta, "Due:"}));
    // Vecchia is gone, and the order by ID shows that the songs' group was inserted before the
    // clips' group.
    EXPECT_EQ(first_column("SELECT Description FROM zn_properties WHERE Channel='R2' ORDER BY ID"),
              (std::vector<std::string>{"Lenta", "Corta"}));
    // The artist of the removed song must go with it, or the row would point to a song that no
    // longer exists.
    EXPECT_EQ(first_column("SELECT COUNT(*) FROM zn_songs_artist WHERE IdSong=90"), std::vector<std::string>{"0"});

    const std::string uno = id_of("SELECT ID FROM zn_songs WHERE Channel='R2' AND Title='Uno'");
    EXPECT_FALSE(fs::exists(old_events));
    // The new file lies in the same folder and is named after the copied song's new ID, which its
    // text must also carry in place of the source's.
    const std::string events = text_of(old_events.parent_path() / (uno + ".xml"));
    EXPECT_THAT(events, HasSubstr("IDElement " + uno));
    EXPECT_THAT(events, HasSubstr("JINGLE"));

    // The whole list is compared, so a missing, extra or misplaced entry fails. Each table has its
    // own start and end inside the pair for the whole job, and the two property steps differ only
    // in the words after the table name.
    EXPECT_EQ(import_log(), (std::vector<std::string>{
                                "3 Start Import from channel R1 to channel R2",
                                "3 Start Import Table : zn_properties for (songs)",
                                "3 End Import Table : zn_properties for (songs)",
                                "3 Start Import Table : zn_properties (for clips, commercials or dcp)",
                                "3 End Import Table : zn_properties (for clips, commercials or dcp)",
                                "3 Start Import Table : zn_clips",
                                "3 End Import Table : zn_clips",
                                "3 Start Import Table : zn_songs",
                                "3 End Import Table : zn_songs",
                                "3 End Import from channel R1 to channel R2",
                            }));
}

// Asking for properties with no table that uses them is not refused: the job starts, reports them
// as skipped on a line with an empty file name, and still copies the rules.
TEST_F(ChannelCopyOnDatabase, PropertiesWithoutAMediaTableAreANote) {
    const std::string anna = login("anna", "R2");
    ASSERT_TRUE(copy(anna, "R1", {"properties", "rules"}).contains("Ok"));
    const json status = finished(anna);
    EXPECT_EQ(lines(status), (std::vector<std::string>{
                                 "|skipped|Proprietà: si copiano solo con canzoni, clip, pubblicità o cinema",
                                 "zn_rules|inserted|Regole: tolte 0, copiate 1",
                             }));
}

// A table that fails leaves the target's rows of it as they were, stops the job and skips
// the tables after it; the tables copied before stay copied.
TEST_F(ChannelCopyOnDatabase, AFailingTableStopsTheRest) {
    // The trigger refuses inserts but lets deletes through. If the old clips were removed before
    // the failure and not restored, Clip vecchia would be missing at the end.
    schema_->run("CREATE TRIGGER clips_refused BEFORE INSERT ON zn_clips FOR EACH ROW "
                 "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'clip rifiutata'");
    const std::string anna = login("anna", "R2");
    ASSERT_TRUE(copy(anna, "R1", {"clips", "songs", "properties"}).contains("Ok"));
    const json status = finished(anna);

    const std::vector<std::string> found = lines(status);
    // The lines are indexed below, so a wrong count must stop the test. The order is properties
    // for songs, properties for clips, clips, songs, whatever order was asked.
    ASSERT_EQ(found.size(), 4u);
    EXPECT_EQ(found[1], "zn_properties|inserted|Proprietà per clip, pubblicità e cinema: tolte 0, copiate 1");
    EXPECT_THAT(found[2], HasSubstr("zn_clips|failed|Clip: non copiata (nessuna riga cambiata): "));
    EXPECT_THAT(found[2], HasSubstr("clip rifiutata"));
    EXPECT_EQ(found[3], "zn_songs|skipped|Canzoni: non copiata, fermata per l'errore");
    // A failed or skipped table counts as done too: 2 imported, 1 failed and 1 skipped make 4.
    EXPECT_EQ(status["done"], 4);
    EXPECT_EQ(status["imported"], 2);
    EXPECT_EQ(status["failed"], 1);
    EXPECT_EQ(status["skipped"], 1);
    EXPECT_EQ(first_column("SELECT Title FROM zn_clips WHERE Channel='R2'"), std::vector<std::string>{"Clip vecchia"});
    EXPECT_EQ(first_column("SELECT Title FROM zn_songs WHERE Channel='R2'"), std::vector<std::string>{"Vecchia"});
    const std::vector<std::string> log = import_log();
    // The text after the prefix comes from the database, so only the start of the entry is
    // compared. The failure is logged with type 8, where the ordinary start and end lines have 3.
    EXPECT_NE(std::ranges::find_if(log, [](const std::string& l) { return l.starts_with("8 Import Table : zn_clips : "); }),
              log.end());
}

// Another program holds the songs while the copy wants them: the engine goes on answering,
// the status shows the table and its percent, a cancel waits for the table to end; the table
// then completes and the tables after it are skipped as cancelled.
TEST_F(ChannelCopyOnDatabase, TheEngineAnswersWhileATableWaitsAndACancelLetsItEnd) {
    const std::string anna = login("anna", "R2");
    // The locks need a connection of their own, since a transaction does not wait for locks it
    // holds itself.
    NUV_ASSERT_OK(db::Connection other, db::Connection::open(db::connect_options(schema_->settings())));
    NUV_ASSERT_OK(db::Transaction begun, db::Transaction::begin(other));
    // The optional lets the test end the transaction at a chosen moment by destroying it, instead
    // of at the end of the scope.
    std::optional<db::Transaction> held(std::move(begun));
    // Without a WHERE clause the query locks the songs of every channel, so the copy is held up
    // until this transaction ends.
    NUV_EXPECT_OK(held->connection().query("SELECT ID FROM zn_songs FOR UPDATE"));

    // Rules is asked first but songs is copied first, which leaves rules as the table the cancel
    // can still stop.
    ASSERT_TRUE(copy(anna, "R1", {"rules", "songs"}).contains("Ok"));
    // Waits until the copy is really blocked. Without this the status could be read before the job
    // has reached the songs, and the checks below would depend on timing.
    ASSERT_TRUE(nuv::testing::until_a_statement_waits(held->connection()));
    const json waiting = ok(run(R"({"cmd": "import_status"})", anna));
    EXPECT_TRUE(waiting["running"].get<bool>());
    EXPECT_EQ(waiting["current"], "Canzoni");
    EXPECT_EQ(waiting["percent"], 0);
    // The options stay available during a job; it is the second start, next, that is refused.
    EXPECT_TRUE(ok(run(R"({"cmd": "channel_copy_options"})", anna))["available"].get<bool>());
    EXPECT_EQ(run(R"({"cmd": "channel_copy", "source": "R1", "tables": ["rules"]})", anna),
              invalid("c'è già un'importazione in corso: aspetta che finisca"));
    // The job is still running in the answer to the cancel: the request is only noted, and the
    // table in progress is not interrupted.
    EXPECT_TRUE(ok(run(R"({"cmd": "import_cancel"})", anna))["running"].get<bool>());
    // The locks must go after the cancel, or the songs could end and the rules be copied before it
    // arrives. They must also go before finished, which would otherwise poll in vain for a job
    // that cannot move.
    held.reset();  // rolled back

    const json status = finished(anna);
    EXPECT_TRUE(status["cancelled"].get<bool>());
    // The songs show the same full counts as in a copy without a cancel, so the table was neither
    // cut short nor undone.
    EXPECT_EQ(lines(status), (std::vector<std::string>{
                                 "zn_songs|inserted|Canzoni: tolte 1, copiate 2, dettagli 2, eventi 1",
                                 "zn_rules|skipped|Regole: non copiata, annullata",
                             }));
    EXPECT_EQ(first_column("SELECT Title FROM zn_songs WHERE Channel='R2' ORDER BY ID"),
              (std::vector<std::string>{"Uno", "Due"}));
}

}  // namespace channel_copy_server_test
