// A database server that stops answering (its process stopped, its sockets open) against the
// time-outs of connections and pool and the pause after a time-out: every wait ends within
// the configured time-out, the next calls fail at once, and calls go through again once the
// server answers.

#include "db/breaker.hpp"
#include "db/db_test_support.hpp"
#include "db/pool.hpp"
#include "db/test_database.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace nuv::db;
using nuv::testing::PrivateServer;
using nuv::testing::ScratchSchema;
using nuv::testing::single_text;
using Clock = std::chrono::steady_clock;

constexpr std::chrono::seconds kTimeout{2};
// What a slow two-core machine may add to a wait; a wait multiplied by retries overshoots it.
constexpr std::chrono::seconds kMargin{2};
// A call refused at once, with room for a loaded machine.
constexpr std::chrono::milliseconds kAtOnce{500};
const std::string kTimedOut = "il server non risponde (nessuna risposta in 2 secondi)";
const std::string kRefused = "il server non risponde (riprova tra qualche secondo)";

class HungServer : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server_ = new PrivateServer;
        if (server_->database()) schema_ = new ScratchSchema("db_hung", ScratchSchema::Tables::None, *server_->database());
    }
    static void TearDownTestSuite() {
        delete schema_;
        delete server_;
    }
    void SetUp() override {
        if (!schema_) GTEST_SKIP() << "no private server";
    }

    static DbSettings settings() {
        DbSettings settings = schema_->settings();
        settings.timeout = kTimeout.count();
        return settings;
    }

    // The error of a call that must fail, and how long it took.
    template <class T>
    static std::pair<DbError, Clock::duration> failure(const std::function<DbResult<T>()>& call) {
        const auto start = Clock::now();
        DbResult<T> result = call();
        const auto took = Clock::now() - start;
        if (result) return {DbError{"the call succeeded", {}, 0}, took};
        return {std::move(result).error(), took};
    }

    static PrivateServer* server_;
    static ScratchSchema* schema_;
};
PrivateServer* HungServer::server_ = nullptr;
ScratchSchema* HungServer::schema_ = nullptr;

TEST_F(HungServer, EveryWaitEndsWithinTheTimeOut) {
    // Everything opened while the server answers; each case then waits on it once.
    NUV_ASSERT_OK(Connection reader, Connection::open(connect_options(settings())));
    NUV_ASSERT_OK(Connection writer, Connection::open(connect_options(settings())));
    NUV_ASSERT_OK(Pool idle_pool, config::connect(settings()));
    // More than the sockets of both sides hold, so that the write itself has to wait.
    const std::string big = "SELECT '" + std::string(32 << 20, 'x') + "'";

    struct Case {
        const char* name;
        std::function<DbResult<void>()> call;
        Connection* left_broken;
    };
    const Case cases[] = {
        {"read",
         [&]() -> DbResult<void> {
             NUV_TRY(reader.query("SELECT 1"));
             return {};
         },
         &reader},
        {"write", [&] { return writer.execute_text(big); }, &writer},
        {"ping of an idle connection",
         [&]() -> DbResult<void> {
             NUV_TRY(idle_pool.acquire());
             return {};
         },
         nullptr},
        {"connect",
         [&]() -> DbResult<void> {
             NUV_TRY(config::connect(settings()));
             return {};
         },
         nullptr},
    };
    const auto frozen = server_->freeze();
    // All at once, each on its own connection or pool and thread.
    std::vector<std::future<std::pair<DbError, Clock::duration>>> waits;
    for (const Case& c : cases) waits.push_back(std::async(std::launch::async, [&c] { return failure<void>(c.call); }));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const auto [error, took] = waits[i].get();
        EXPECT_EQ(error.message(), kTimedOut);
        EXPECT_TRUE(error.no_answer);
        EXPECT_GE(took, kTimeout - std::chrono::milliseconds(100));
        EXPECT_LT(took, kTimeout + kMargin);
        if (c.left_broken) {
            EXPECT_TRUE(c.left_broken->broken());
        }
    }
}

TEST_F(HungServer, AfterATimeOutCallsFailAtOnceUntilTheServerAnswers) {
    NUV_ASSERT_OK(Pool pool, config::connect(settings()));
    std::string lost_id;
    Clock::time_point tripped;
    {
        NUV_ASSERT_OK(PooledConnection first, pool.acquire());
        auto held = std::make_unique<PooledConnection>(std::move(first));
        lost_id = single_text(**held, "SELECT CONNECTION_ID()");
        EXPECT_EQ(pool.open_connections(), 1u);
        auto frozen = server_->freeze();
        {
            const auto [error, took] = failure<Rows>([&] { return (*held)->query("SELECT 1"); });
            tripped = Clock::now();
            EXPECT_EQ(error.message(), kTimedOut);
            EXPECT_LT(took, kTimeout + kMargin);
            held.reset();
        }
        // Timed out in the middle of a statement: closed, not given back.
        EXPECT_EQ(pool.open_connections(), 0u);

        const auto select = [&]() -> DbResult<std::string> {
            return with_connection(pool, [](Connection& conn) -> DbResult<std::string> {
                NUV_TRY(conn.query("SELECT 1"));
                return std::string("answered");
            });
        };
        for (int i = 0; i < 3; ++i) {
            const auto [error, took] = failure<std::string>(select);
            EXPECT_EQ(error.message(), kRefused);
            EXPECT_TRUE(error.no_answer);
            EXPECT_LT(took, kAtOnce);
        }
        // Another thread is refused as well.
        auto other = std::async(std::launch::async, [&] { return failure<std::string>(select); });
        const auto [error, took] = other.get();
        EXPECT_EQ(error.message(), kRefused);
        EXPECT_LT(took, kAtOnce);
        frozen.thaw();

        // Refused at once until the pause is over and a connection tried then is answered.
        const auto limit = tripped + PoolOptions{}.retry_pause + kTimeout + kMargin;
        while (true) {
            const auto start = Clock::now();
            DbResult<std::string> result = select();
            if (result) break;
            EXPECT_EQ(result.error().message(), kRefused);
            EXPECT_LT(Clock::now() - start, kAtOnce);
            ASSERT_LT(Clock::now(), limit) << "the server answers again, the pool still refuses";
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        EXPECT_GE(Clock::now() - tripped, PoolOptions{}.retry_pause - std::chrono::milliseconds(100));
    }
    NUV_ASSERT_OK(PooledConnection conn, pool.acquire());
    EXPECT_NE(single_text(*conn, "SELECT CONNECTION_ID()"), lost_id);
}

}  // namespace
