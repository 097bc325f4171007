// Sending rights from the rights grid on the MySQL catalog of the harness's MariaDB: the
// choices offered, the rows written for other users and channels, the rights that belong to
// no channel, and the refusals before anything is written.

#include "db/connection.hpp"
#include "db/pool.hpp"
#include "engine_on_database.hpp"
#include "fixtures.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <thread>
#include <string>
#include <vector>

namespace rights_server_test {

using namespace nuv;
using nlohmann::json;
using nuv::testing::invalid;
using nuv::testing::parsed;

// anna manages; ivo may only read the users and their rights. Row 1 is a per-channel right,
// row 2 a device-manager right, row 3 a setup right kept on a channel by mistake, row 5 a
// level the form does not accept (only 1 and 2 are stored restrictions).
constexpr const char* kData = R"(
INSERT INTO zn_channel (ID, Acronym, Name, Type, LengthFormat) VALUES
  (1, 'RDX', 'Radio X', 0, 0), (2, 'TVP', 'Tele P', 2, 0);
INSERT INTO zn_users (ID, User, Pwd, UserType) VALUES (1, 'anna', 'a', 'M'), (2, 'bea', 'b', 'M'), (3, 'ivo', 'i', 'M');
INSERT INTO zn_userrights (ID, User, Channel, Operation, Rights) VALUES
  (1, 'anna', 'RDX', 'MENU-DB-SONGS', 2), (2, 'anna', 'RDX', 'MENU-DEVMGR-CMD', 1),
  (3, 'anna', 'TVP', 'MENU-SETUP-USERS', NULL), (4, 'ivo', NULL, 'MENU-SETUP-USERS-RIGHTS', 2),
  (5, 'bea', 'RDX', 'MENU-DB-CLIPS', 0);
)";

class RightsOnDatabase : public nuv::testing::EngineOnDatabase {
protected:
    void SetUp() override { start("engine_rights", kData); }

    json send(std::uint64_t grid, std::string_view members, const std::string& session) {
        return parsed(run(fmt::format(R"({{"cmd": "send_rights", "grid": {}, {}}})", grid, members), session));
    }
    std::vector<std::string> rows() {
        return first_column(
            "SELECT CONCAT(User, '|', COALESCE(Channel, ''), '|', Operation, '|', COALESCE(Rights, 'null')) "
            "FROM zn_userrights ORDER BY ID");
    }
};

json sent(std::uint64_t added, std::uint64_t changed, json notes = json::array()) {
    json result = {{"type", "rights_sent"}, {"added", added}, {"changed", changed}};
    if (!notes.empty()) result["notes"] = std::move(notes);
    return json{{"Ok", result}};
}

TEST_F(RightsOnDatabase, TheChoicesOfferEveryUserAfterNoSetAndNeverTheCommonChannel) {
    const std::string anna = login("anna");
    const json options = parsed(run(fmt::format(R"({{"cmd": "rights_send_options", "grid": {}}})", grid("userrights", anna)), anna));
    ASSERT_TRUE(options.contains("Ok")) << options.dump();
    std::vector<std::string> users;
    for (const json& item : options["Ok"]["users"]) users.push_back(item["code"]);
    EXPECT_EQ(users, (std::vector<std::string>{"<NOSET>", "anna", "bea", "ivo"}));
    EXPECT_EQ(options["Ok"]["users"][0]["text"], "<.. No Set ..>");
    EXPECT_EQ(options["Ok"]["channels"], json::parse(R"([{"code": "", "text": "<For all channels>"},
        {"code": "RDX", "text": "RDX    Radio X"}, {"code": "TVP", "text": "TVP    Tele P"}])"));
}

TEST_F(RightsOnDatabase, AChannelRightGoesToEachChannelAndADeviceRightOnceWithoutChannel) {
    const std::string anna = login("anna");
    const std::uint64_t rights = grid("userrights", anna);
    events_.clear();
    EXPECT_EQ(send(rights, R"("ids": [1, 2], "user": "BEA", "channels": ["rdx", " TVP ", "RDX"])", anna), sent(3, 0));
    const std::vector<std::string> expected{
        "anna|RDX|MENU-DB-SONGS|2", "anna|RDX|MENU-DEVMGR-CMD|1", "anna|TVP|MENU-SETUP-USERS|null", "ivo||MENU-SETUP-USERS-RIGHTS|2",
        "bea|RDX|MENU-DB-CLIPS|0",
        "BEA|RDX|MENU-DB-SONGS|2",  "BEA|TVP|MENU-DB-SONGS|2",    "BEA||MENU-DEVMGR-CMD|1"};
    EXPECT_EQ(rows(), expected);
    EXPECT_NE(todays_log(), "");  // the saves' lines are logged
    // Sent again, the rows exist whatever the letter case: they change in place, the user
    // written as sent.
    EXPECT_EQ(send(rights, R"("ids": [1, 2], "user": "bea", "channels": ["RDX", "TVP"])", anna), sent(0, 3));
    std::vector<std::string> again = expected;
    for (std::size_t row = 5; row < again.size(); ++row) again[row].replace(0, 3, "bea");
    EXPECT_EQ(rows(), again);
}

TEST_F(RightsOnDatabase, OnlyAUserKeepsEachRowsChannelExceptForRightsOfNoChannel) {
    const std::string anna = login("anna");
    const std::uint64_t rights = grid("userrights", anna);
    // Row 3 has no level: its copy gets 1, and as a setup right it belongs to no channel.
    EXPECT_EQ(send(rights, R"("ids": [3, 1], "user": "bea")", anna), sent(2, 0));
    const std::vector<std::string> expected{"anna|RDX|MENU-DB-SONGS|2",     "anna|RDX|MENU-DEVMGR-CMD|1",
                                            "anna|TVP|MENU-SETUP-USERS|null", "ivo||MENU-SETUP-USERS-RIGHTS|2",
        "bea|RDX|MENU-DB-CLIPS|0",
                                            "bea|RDX|MENU-DB-SONGS|2",      "bea||MENU-SETUP-USERS|1"};
    EXPECT_EQ(rows(), expected);
    // A row sent to its own user and channel finds itself: nothing is written or announced.
    events_.clear();
    EXPECT_EQ(send(rights, R"("ids": [1], "user": "anna")", anna), sent(0, 0));
    EXPECT_EQ(rows(), expected);
    EXPECT_TRUE(events_.empty());
    // A target the form refuses is a note; the others are written.
    EXPECT_EQ(send(rights, R"("ids": [5, 1], "channels": ["TVP"])", anna),
              sent(1, 0, {"bea Database : Clips (TVP): Insert Rights"}));
}

struct Refusal {
    const char* members;
    const char* reason;
};

TEST_F(RightsOnDatabase, RefusalsComeBeforeAnythingIsWritten) {
    const std::string anna = login("anna");
    const std::uint64_t rights = grid("userrights", anna);
    const std::uint64_t users = grid("users", anna);
    const std::vector<std::string> before = rows();
    const Refusal cases[] = {
        {R"("ids": [1, 1], "user": "bea")", "riga non trovata"},
        {R"("ids": ["1"], "user": "bea")", "riga non trovata"},
        {R"("ids": [99], "user": "bea")", "riga non trovata"},
        {R"("ids": [], "user": "bea")", "riga non trovata"},
        {R"("ids": [1], "user": " zz ")", "utente zz sconosciuto"},
        {R"("ids": [1], "user": "bea", "channels": ["CMN"])", "canale CMN non permesso"},
        {R"("ids": [1], "user": "<NOSET>")", "scegli un utente o almeno un canale"},
    };
    for (const Refusal& refusal : cases)
        EXPECT_EQ(send(rights, refusal.members, anna), parsed(invalid(refusal.reason))) << refusal.members;
    EXPECT_EQ(send(users, R"("ids": [1], "user": "bea")", anna), parsed(invalid("non è la griglia dei diritti")));
    EXPECT_EQ(rows(), before);

    const std::string ivo = login("ivo");
    const std::uint64_t read_only = grid("userrights", ivo);
    EXPECT_EQ(send(read_only, R"("ids": [1], "user": "bea")", ivo), parsed(invalid("diritti in sola lettura")));
    EXPECT_EQ(parsed(run(fmt::format(R"({{"cmd": "rights_send_options", "grid": {}}})", read_only), ivo)),
              parsed(invalid("diritti in sola lettura")));
}

// A change of many rows at once: the sheet starts with every field not set, the save sets
// only what the user set, refused rows are notes after the summary.
TEST_F(RightsOnDatabase, AMassChangeSetsOnlyWhatWasSetAndNamesTheRefusedRows) {
    {
        // Two rights that no level "read only" fits.
        auto conn = catalog_->backend().pool().acquire();
        ASSERT_TRUE(conn);
        ASSERT_TRUE((*conn)->execute_text(
            "INSERT INTO zn_userrights (ID, User, Channel, Operation, Rights) VALUES "
            "(6, 'bea', 'RDX', 'MENU-SCHEDULE-DATABASE', 1), (7, 'bea', 'RDX', 'MENU-SCHEDULE-DAILY-EXPORT', 1)"));
    }
    const std::string anna = login("anna");
    const std::uint64_t rights = grid("userrights", anna);
    const auto open_rows = [&](std::string_view ids) {
        return parsed(run(fmt::format(R"({{"cmd": "open_elements", "grid": {}, "ids": {}}})", rights, ids), anna));
    };
    const auto save = [&](const json& opened, std::string_view values) {
        return parsed(run(fmt::format(R"({{"cmd": "save_setup", "sheet": {}, "values": {}}})",
                                      opened["Ok"].value("sheet", std::uint64_t{0}), values),
                          anna));
    };
    const json three = open_rows("[1, 2, 3]");
    ASSERT_TRUE(three.contains("Ok")) << three.dump();
    // Every field starts not set, also where the rows agree (all three are anna's), and each
    // list offers not set first: a save untouched keeps every row as it is.
    EXPECT_EQ(three["Ok"]["title"], "Mass change (3)");
    EXPECT_EQ(three["Ok"]["values"], json::parse(R"({"User": "<NOSET>", "Channel": "<NOSET>", "Rights": -1})"));
    EXPECT_EQ(three["Ok"]["fields"], json::parse(R"([
        {"name": "User", "caption": "User", "kind": "pick", "options": [{"code": "<NOSET>", "text": "<.. No Set ..>"},
            {"code": "anna", "text": "anna"}, {"code": "bea", "text": "bea"}, {"code": "ivo", "text": "ivo"}]},
        {"name": "Channel", "caption": "Channel", "kind": "pick", "options": [{"code": "<NOSET>", "text": "<.. No Set ..>"},
            {"code": "", "text": "<For all channels>"}, {"code": "ALL", "text": "<All>"}, {"code": "CMN", "text": "<Common>"},
            {"code": "RDX", "text": "RDX    Radio X"}, {"code": "TVP", "text": "TVP    Tele P"}]},
        {"name": "Rights", "caption": "Rights", "kind": "choice", "options": [{"code": -1, "text": "<.. No Set ..>"},
            {"code": 1, "text": "Hide"}, {"code": 2, "text": "Read only"}]}])"));
    // Nothing set: the tab closes and nothing is read or written.
    EXPECT_EQ(save(three, R"({"User": "<NOSET>", "Channel": "<NOSET>", "Rights": -1})"),
              json::parse(R"({"Ok": {"type": "saved", "id": 0, "inserted": false, "unchanged": true}})"));
    EXPECT_EQ(open_rows("[1, 1]"), parsed(invalid("riga non trovata")));

    const std::vector<std::string> before = rows();
    const json five = open_rows("[1, 2, 6, 5, 7]");
    ASSERT_TRUE(five.contains("Ok")) << five.dump();
    events_.clear();
    EXPECT_EQ(save(five, R"({"User": "<NOSET>", "Channel": "<NOSET>", "Rights": 2})"),
              json::parse(R"({"Ok": {"type": "saved", "id": 1, "inserted": false, "notes": ["Cambiati 3 diritti su 5",
                  "bea Schedule : Export: Insert Rights", "bea Schedule : Scheduler - Export: Insert Rights"]}})"));
    // Each saved row keeps its user, channel and menu id; the catalog keeps rights of no
    // channel on the common channel.
    EXPECT_EQ(rows(), (std::vector<std::string>{"anna|RDX|MENU-DB-SONGS|2", "anna||MENU-DEVMGR-CMD|2",
                                                before[2], before[3], "bea|RDX|MENU-DB-CLIPS|2", before[5], before[6]}));
    EXPECT_NE(std::find_if(events_.begin(), events_.end(), [](const engine::SeqEvent& event) {
                  const auto* changed = std::get_if<engine::TableChanged>(&event.event);
                  return changed && changed->table == "userrights";
              }), events_.end());
    EXPECT_EQ(save(five, R"({"Rights": 1})"), parsed(invalid("scheda non aperta (chiusa o scaduta)")));
}

// The rights table gone between two rows: the first row's write waits in a trigger until a
// RENAME TABLE of the rights table is queued behind it, so that the read of the second row
// finds no table. What the first row wrote stays written, and is logged and announced before
// the failure is answered.
TEST_F(RightsOnDatabase, ALaterRowThatCannotBeReadLeavesTheEarlierOnesLoggedAndAnnounced) {
    struct Case {
        std::string name;
        std::string trigger_event;  // the write of the first row
        std::string written;        // the first row's write, as rows() shows it
    };
    const Case cases[] = {
        {"send_rights", "INSERT", "bea|RDX|MENU-DB-SONGS|2"},
        {"mass change", "UPDATE", "anna|RDX|MENU-DB-SONGS|1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A schema of its own for each case (the one of the last has lost its table).
        engine_.reset();
        schema_.reset();
        start("engine_rights", kData);
        const std::string anna = login("anna");
        const std::uint64_t rights = grid("userrights", anna);
        const json opened = parsed(run(fmt::format(R"({{"cmd": "open_elements", "grid": {}, "ids": [1, 2]}})", rights), anna));
        ASSERT_TRUE(opened.contains("Ok")) << opened.dump();
        schema_->run(fmt::format("CREATE TRIGGER zn_userrights_hold AFTER {} ON zn_userrights FOR EACH ROW "
                                 "SET @held = GET_LOCK('nuv_rights_hold', 20)",
                                 c.trigger_event));
        const auto connect = [&] {
            auto conn = db::Connection::open(db::connect_options(schema_->settings()));
            EXPECT_TRUE(conn) << conn.error().message();
            return conn;
        };
        auto holder = connect();
        auto renamer = connect();
        ASSERT_TRUE(holder && renamer);
        ASSERT_TRUE(holder->execute_text("DO GET_LOCK('nuv_rights_hold', 0)"));
        // Whether a statement of the schema is in that state, waited for up to 10 s.
        const auto until_state = [&](std::string_view state) {
            for (int attempt = 0; attempt < 500; ++attempt) {
                auto rows = holder->query("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE DB=? AND STATE=?",
                                          {schema_->name(), std::string(state)});
                if (rows && rows->next() && db::column_i64(rows->row(), db::ColumnRef(0)) > 0) return true;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            return false;
        };
        std::thread fault([&] {
            EXPECT_TRUE(until_state("User lock"));
            std::thread rename([&] { EXPECT_TRUE(renamer->execute_text("RENAME TABLE zn_userrights TO zn_userrights_gone")); });
            EXPECT_TRUE(until_state("Waiting for table metadata lock"));
            EXPECT_TRUE(holder->execute_text("DO RELEASE_LOCK('nuv_rights_hold')"));
            rename.join();
        });
        events_.clear();
        const std::size_t users = engine_->rights.users.size();
        const std::string answer =
            c.trigger_event == "INSERT"
                ? run(fmt::format(R"({{"cmd": "send_rights", "grid": {}, "ids": [1, 2], "user": "bea", "channels": ["RDX"]}})",
                                  rights),
                      anna)
                : run(fmt::format(R"({{"cmd": "save_setup", "sheet": {}, "values": {{"Rights": 1}}}})",
                                  opened["Ok"].value("sheet", std::uint64_t{0})),
                      anna);
        fault.join();
        // The server's refusal of the read (the table has no columns to name any more).
        const json failed = parsed(answer);
        EXPECT_EQ(failed["Err"].value("type", ""), "invalid") << answer;
        EXPECT_TRUE(failed["Err"].value("reason", "").starts_with("database: ")) << answer;
        const std::vector<std::string> now = first_column(
            "SELECT CONCAT(User, '|', COALESCE(Channel, ''), '|', Operation, '|', COALESCE(Rights, 'null')) "
            "FROM zn_userrights_gone ORDER BY ID");
        EXPECT_NE(std::find(now.begin(), now.end(), c.written), now.end()) << fmt::format("{}", fmt::join(now, ", "));
        EXPECT_NE(todays_log().find("zn_userrights"), std::string::npos) << todays_log();
        EXPECT_NE(std::find_if(events_.begin(), events_.end(), [](const engine::SeqEvent& event) {
                      const auto* changed = std::get_if<engine::TableChanged>(&event.event);
                      return changed && changed->table == "userrights";
                  }), events_.end());
        // The rights could not be read again: the engine keeps the ones it had.
        EXPECT_EQ(engine_->rights.users.size(), users);
        EXPECT_TRUE(engine_->rights_known);
        engine_.reset();
    }
}

}  // namespace rights_server_test
