// The session gate and the session commands on the MySQL catalog of the harness's MariaDB:
// logins against the station's users, rights in the menu, users deleted while the server
// runs, and a users table that cannot be read.

#include "catalog/mysql/core/mysql_catalog.hpp"
#include "db/test_database.hpp"
#include "engine_commands.hpp"
#include "engine/host/gate.hpp"
#include "engine/session/menu.hpp"
#include "engine/host/tick.hpp"

#include <gtest/gtest.h>

namespace {

using namespace nuv;
using nuv::testing::ScratchSchema;

constexpr std::string_view kLoginRequired = R"({"Err":{"type":"login_required"}})";

class EngineOnDatabase {
public:
    explicit EngineOnDatabase(const ScratchSchema& schema) : engine_(start(schema), engine::Clock::now()) {}

    engine::Engine& engine() { return engine_; }

    std::string run(std::string_view command, std::optional<std::string> session = std::nullopt) {
        return nuv::testing::run_command(engine_, command, std::move(session), events_);
    }

    std::string login(std::string_view user, std::string_view password) {
        return nuv::testing::session_of(run(nuv::testing::login_command(user, password)));
    }

    std::vector<engine::SeqEvent> tick_after(std::chrono::milliseconds elapsed) {
        engine_.now += elapsed;
        return engine::tick(engine_);
    }

private:
    static engine::StartConfig start(const ScratchSchema& schema) {
        engine::StartConfig config;
        auto catalog = catalog::mysql::connect(schema.settings(), catalog::ChannelScope::all(), {});
        EXPECT_TRUE(catalog) << (catalog ? "" : catalog.error().message());
        if (catalog) config.catalog = std::move(catalog->catalog);
        return config;
    }

    engine::Engine engine_;
    std::vector<engine::SeqEvent> events_;
};

TEST(EngineOnDatabase, LoginAgainstTheStationsUsers) {
    ScratchSchema schema("engine_login");
    schema.run("INSERT INTO zn_channel (ID, Acronym, Name, Type, LengthFormat) VALUES (1, 'RDX', 'Radio X', 0, 0);"
               "INSERT INTO zn_users (User, Pwd, UserType) VALUES ('anna', 'Segreta', 'M'), ('ivo', 'x', 'I');"
               "INSERT INTO zn_userrights (User, Channel, Operation, Rights) VALUES "
               "('anna', 'RDX', 'MENU-DB-SONGS', 2), ('anna', 'RDX', 'MENU-DB-CLIPS', 1)");
    EngineOnDatabase engine(schema);
    EXPECT_EQ(engine.run(R"({"cmd": "tools_options"})"), kLoginRequired);
    EXPECT_EQ(engine.run(R"({"cmd": "login", "user": "anna", "password": "sbagliata", "channel": "RDX"})"),
              R"({"Err":{"type":"invalid","reason":"utente o password errati"}})");
    const std::string result =
        engine.run(R"({"cmd": "login", "user": "anna", "password": "Segreta", "channel": "RDX"})");
    EXPECT_NE(result.find(R"("user":"anna","user_type":"M","channel":"RDX")"), std::string::npos) << result;
    // The rights of the database decide the menu: songs read only, clips hidden.
    EXPECT_NE(result.find(R"("read_only":["songs"])"), std::string::npos) << result;
    EXPECT_NE(result.find(R"({"name":"songs")"), std::string::npos) << result;
    EXPECT_EQ(result.find(R"({"name":"clips")"), std::string::npos) << result;
}

TEST(EngineOnDatabase, ADatabaseWithoutUsersNeedsNoLogin) {
    ScratchSchema schema("engine_no_users");
    EngineOnDatabase engine(schema);
    EXPECT_NE(engine.run(R"({"cmd": "tools_options"})"), kLoginRequired);
    const std::string result = engine.run(R"({"cmd": "login", "user": "chiunque", "password": ""})");
    EXPECT_NE(result.find(R"("user":null,"user_type":"M")"), std::string::npos) << result;
}

TEST(EngineOnDatabase, ADeletedUserLosesTheSessionsAtTheNextReload) {
    ScratchSchema schema("engine_deleted_user");
    schema.run("INSERT INTO zn_users (User, Pwd, UserType) VALUES ('anna', 'a', 'M'), ('ivo', 'i', 'M')");
    EngineOnDatabase engine(schema);
    const std::string anna = engine.login("anna", "a");
    const std::string ivo = engine.login("ivo", "i");
    ASSERT_FALSE(anna.empty());
    ASSERT_FALSE(ivo.empty());

    schema.run("DELETE FROM zn_users WHERE User = 'ivo'");
    EXPECT_TRUE(engine.tick_after(std::chrono::seconds(1)).empty());  // not yet due
    EXPECT_TRUE(engine.engine().sessions.contains(ivo));
    engine.tick_after(std::chrono::seconds(10));
    EXPECT_FALSE(engine.engine().sessions.contains(ivo));
    EXPECT_TRUE(engine.engine().sessions.contains(anna));
    // The notice queued by the reload goes out with the next request (or tick).
    const auto events = engine.tick_after(std::chrono::milliseconds(250));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(std::get<engine::TableChanged>(events[0].event).table.name(), "userrights");
    EXPECT_EQ(engine.run(R"({"cmd": "tools_options"})", ivo), kLoginRequired);

    // A changed password ends the sessions opened with the old one.
    schema.run("UPDATE zn_users SET Pwd = 'nuova' WHERE User = 'anna'");
    engine.tick_after(std::chrono::seconds(10));
    EXPECT_FALSE(engine.engine().sessions.contains(anna));
}

TEST(EngineOnDatabase, AnUnreadableUsersTableAdmitsOnlyLogin) {
    ScratchSchema schema("engine_unreadable");
    // The users "table" is a view over a table that is gone: it exists, and every read of it
    // fails (a missing table would mean an installation without users).
    schema.run("INSERT INTO zn_users (User, Pwd, UserType) VALUES ('anna', 'a', 'M');"
               "RENAME TABLE zn_users TO zn_users_away;"
               "CREATE TABLE zn_gone (User varchar(50), Pwd varchar(50), UserType varchar(5));"
               "CREATE VIEW zn_users AS SELECT * FROM zn_gone; DROP TABLE zn_gone");
    EngineOnDatabase engine(schema);
    EXPECT_EQ(engine.run(R"({"cmd": "tools_options"})"), kLoginRequired);
    const std::string refused = engine.run(R"({"cmd": "login", "user": "anna", "password": "a"})");
    EXPECT_EQ(refused.rfind(R"({"Err":{"type":"invalid","reason":"database: )", 0), 0u) << refused;
    schema.run("DROP VIEW zn_users; RENAME TABLE zn_users_away TO zn_users");
    EXPECT_FALSE(engine.login("anna", "a").empty());
}

}  // namespace
