// An engine on the MySQL catalog of a MariaDB server that stops answering (its process
// stopped, a server of the suite's own): the first command that needs the database fails
// within the time-out with "database: il server non risponde (...)", commands that need no
// database go on answering at once, and database commands work again once the server answers
// and the pause after the time-out is over.

#include "catalog/mysql/core/mysql_catalog.hpp"
#include "db/pool.hpp"
#include "db/test_database.hpp"
#include "engine_commands.hpp"
#include "engine/host/gate.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace {

using namespace nuv;
using nuv::testing::PrivateServer;
using nuv::testing::ScratchSchema;
using Clock = std::chrono::steady_clock;

constexpr std::chrono::seconds kTimeout{2};
// What a slow two-core machine may add to a wait.
constexpr std::chrono::seconds kMargin{2};
// An answer that waits on nothing, with room for a loaded machine.
constexpr std::chrono::seconds kAtOnce{1};
constexpr std::string_view kTimedOut =
    R"x({"Err":{"type":"invalid","reason":"database: il server non risponde (nessuna risposta in 2 secondi)"}})x";
constexpr std::string_view kRefused =
    R"x({"Err":{"type":"invalid","reason":"database: il server non risponde (riprova tra qualche secondo)"}})x";

class EngineOnAHungDatabase : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server_.database());
        schema_ = std::make_unique<ScratchSchema>("engine_outage", ScratchSchema::Tables::Shared, *server_.database());
        schema_->run(
            "INSERT INTO zn_channel (ID, Acronym, Name, Type, LengthFormat) VALUES (1, 'RDX', 'Radio X', 0, 0);"
            "INSERT INTO zn_users (User, Pwd, UserType) VALUES ('anna', 'a', 'M');"
            "INSERT INTO zn_songs (ID, Channel, Code, Title) VALUES (1, 'RDX', 'S1', 'Uno'), (2, 'RDX', 'S2', 'Due');"
            "INSERT INTO zn_clips (ID, Channel, Code, Title) VALUES (1, 'RDX', 'C1', 'Sigla');");
        db::DbSettings settings = schema_->settings();
        settings.timeout = kTimeout.count();
        auto catalog = catalog::mysql::connect(settings, catalog::ChannelScope::all(), {});
        ASSERT_TRUE(catalog) << catalog.error().message();
        engine::StartConfig config;
        config.catalog = std::move(catalog->catalog);
        engine_ = std::make_unique<engine::Engine>(std::move(config), engine::Clock::now());
    }

    // The result of a command and how long the engine took for it.
    std::pair<std::string, Clock::duration> timed(std::string_view command) {
        const auto start = Clock::now();
        std::string result = nuv::testing::run_command(*engine_, command, session_, events_);
        return {std::move(result), Clock::now() - start};
    }

    PrivateServer server_;  // first: it outlives the schema and the engine's catalog on it
    std::unique_ptr<ScratchSchema> schema_;
    std::unique_ptr<engine::Engine> engine_;
    std::optional<std::string> session_;
    std::vector<engine::SeqEvent> events_;
};

TEST_F(EngineOnAHungDatabase, CommandsWithoutTheDatabaseGoOnWhileItDoesNotAnswer) {
    session_ = nuv::testing::session_of(timed(nuv::testing::login_command("anna", "a", "RDX")).first);
    ASSERT_FALSE(session_->empty());
    const std::string songs = timed(R"({"cmd": "open_grid", "table": "songs"})").first;
    ASSERT_NE(songs.find(R"("grid":1,"table":"songs")"), std::string::npos) << songs;

    auto frozen = server_.freeze();
    const Clock::time_point stopped = Clock::now();
    const auto [first, first_took] = timed(R"({"cmd": "open_grid", "table": "clips"})");
    EXPECT_EQ(first, kTimedOut);
    EXPECT_LT(first_took, kTimeout + kMargin);

    struct Case {
        const char* command;
        std::string_view answer;  // the result, or its start
    };
    const Case without_database[] = {
        {R"({"cmd": "tools_options"})", R"({"Ok":{"type":"tools_options",)"},
        {R"(["rows", 1, 0, 10])", R"({"Ok":{"type":"rows","offset":0,"rows":[{)"},
        // A command that needs the database is refused at once as well.
        {R"({"cmd": "open_grid", "table": "clips"})", kRefused},
    };
    for (const Case& c : without_database) {
        SCOPED_TRACE(c.command);
        const auto [result, took] = timed(c.command);
        EXPECT_EQ(result.rfind(c.answer, 0), 0u) << result;
        EXPECT_LT(took, kAtOnce);
    }

    frozen.thaw();
    const auto limit = stopped + kTimeout + db::PoolOptions{}.retry_pause + kTimeout + kMargin;
    while (true) {
        const auto [result, took] = timed(R"({"cmd": "open_grid", "table": "clips"})");
        if (result.find(R"("table":"clips")") != std::string::npos) break;
        EXPECT_EQ(result, kRefused);
        EXPECT_LT(took, kAtOnce);
        ASSERT_LT(Clock::now(), limit) << "the server answers again, the engine still gets " << result;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

}  // namespace
