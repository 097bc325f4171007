// The pool and the connection wrapper against the harness's MariaDB.

#include "db/db_test_support.hpp"
#include "db/pool.hpp"
#include "db/test_database.hpp"
#include "db/transaction.hpp"

#include <gtest/gtest.h>
#include <mysql.h>

#include <fmt/format.h>

#include <chrono>
#include <thread>

namespace pool_test {

using namespace nuv::db;
using nuv::testing::ScratchSchema;
using nuv::testing::single_text;
using Clock = std::chrono::steady_clock;

// Exercises the pool and its connections on a real server, from the settings and time-outs to
// statements, streams and transactions. DbSettings become connect and pool options, a pool is
// opened from them, and acquire lends a connection that goes back when its PooledConnection is
// destroyed; tests that need no pool open a Connection directly. The suite shares one scratch
// schema that starts without tables. Tests create what they need there and do not drop it, so
// table names must differ from test to test.
class PoolTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { schema_ = new ScratchSchema("db_pool", ScratchSchema::Tables::None); }
    static void TearDownTestSuite() { delete schema_; }

    // The one-second limit keeps tests that run a pool dry short, and the message expected for a
    // refused acquire names it. The other options keep their defaults.
    static PoolOptions quick(std::uint32_t max_connections) {
        PoolOptions options;
        options.max_connections = max_connections;
        options.acquire_timeout = std::chrono::seconds(1);
        return options;
    }

    static ScratchSchema* schema_;
};
ScratchSchema* PoolTest::schema_ = nullptr;

// What the SQL of the program may count on in a session, whatever the server's own defaults are.
TEST_F(PoolTest, EveryConnectionSetsTheSession) {
    NUV_ASSERT_OK(Pool pool, config::connect(schema_->settings()));
    NUV_ASSERT_OK(PooledConnection conn, pool.acquire());
    EXPECT_EQ(single_text(*conn, "SELECT @@time_zone"), "+00:00");
    // Without PIPES_AS_CONCAT the two bars are a logical OR, and the answer would be 0 instead of
    // ab.
    EXPECT_EQ(single_text(*conn, "SELECT 'a' || 'b'"), "ab");
    const std::string mode = single_text(*conn, "SELECT @@sql_mode");
    // The mode is searched for single names instead of being compared whole, so other modes in the
    // list do no harm.
    EXPECT_NE(mode.find("PIPES_AS_CONCAT"), std::string::npos) << mode;
    EXPECT_NE(mode.find("NO_ENGINE_SUBSTITUTION"), std::string::npos) << mode;
    EXPECT_EQ(single_text(*conn, "SELECT @@collation_connection"), "utf8mb4_unicode_ci");
    EXPECT_EQ(single_text(*conn, "SELECT CONCAT(@@character_set_client, ' ', @@character_set_results)"),
              "utf8mb4 utf8mb4");
    EXPECT_EQ(single_text(*conn, "SELECT DATABASE()"), schema_->name());
    // Backslash follows from the mode above, as NO_BACKSLASH_ESCAPES is not in it.
    NUV_ASSERT_OK(LiteralEscapes escapes, read_literal_escapes(*conn));
    EXPECT_EQ(escapes, LiteralEscapes::Backslash);
    // TCP to host and port, never the local socket.
    EXPECT_TRUE(single_text(*conn, "SELECT HOST FROM information_schema.PROCESSLIST WHERE ID=CONNECTION_ID()")
                    .starts_with("127.0.0.1:"));
}

// Pure conversion, with no call to the server. Untouched settings give one connection and 30
// seconds.
TEST_F(PoolTest, SettingsBecomePoolOptions) {
    DbSettings settings;
    EXPECT_EQ(pool_options(settings).max_connections, 1u);
    EXPECT_EQ(pool_options(settings).acquire_timeout, std::chrono::seconds(30));
    settings.max_connections = 2;
    settings.timeout = 5;
    EXPECT_EQ(pool_options(settings).max_connections, 2u);
    EXPECT_EQ(pool_options(settings).acquire_timeout, std::chrono::seconds(5));
    // Lifetime and idle time-out do not follow the configured time-out, which is 5 here.
    EXPECT_EQ(pool_options(settings).lifetime, std::chrono::seconds(1800));
    EXPECT_EQ(pool_options(settings).idle_timeout, std::chrono::seconds(600));
    // Empty password and schema are sent as empty texts, not left out.
    EXPECT_EQ(connect_options(settings).schema, std::optional<std::string>(""));
    // The one time-out bounds every wait: 30 s for 0, at most 100 s.
    for (const auto& [configured, seconds] : {std::pair{0u, 30}, {5u, 5}, {1000u, 100}}) {
        // One number reaches four limits in two structs: the wait for a free connection, the
        // connect, and the reads and writes of both. For example 5 stays 5, while 1000 is cut to
        // 100.
        settings.timeout = configured;
        const PoolOptions pool = pool_options(settings);
        const ConnectOptions connect = connect_options(settings);
        EXPECT_EQ(pool.acquire_timeout, std::chrono::seconds(seconds)) << configured;
        EXPECT_EQ(pool.io_timeout, std::chrono::seconds(seconds)) << configured;
        EXPECT_EQ(connect.connect_timeout, std::chrono::seconds(seconds)) << configured;
        EXPECT_EQ(connect.io_timeout, std::chrono::seconds(seconds)) << configured;
    }
}

TEST_F(PoolTest, HandsOutAtMostItsMaximum) {
    for (std::uint32_t max : {0u, 2u}) {
        // A maximum of 0 counts as 1; otherwise such a pool could not lend anything.
        const std::uint32_t expected = std::max(max, 1u);
        NUV_ASSERT_OK(Pool pool, Pool::open(connect_options(schema_->settings()), quick(max)));
        std::vector<PooledConnection> held;
        for (std::uint32_t i = 0; i < expected; ++i) {
            NUV_ASSERT_OK(PooledConnection conn, pool.acquire());
            held.push_back(std::move(conn));
        }
        const auto start = Clock::now();
        auto refused = pool.acquire();
        // The lower bound shows that the caller really waited its second instead of being refused
        // at once; the missing 100 ms are slack for the clock.
        const auto waited = Clock::now() - start;
        ASSERT_FALSE(refused.has_value());
        EXPECT_EQ(refused.error().message(), "nessuna connessione al database libera entro 1 secondi");
        EXPECT_GE(waited, std::chrono::milliseconds(900));
        EXPECT_EQ(pool.open_connections(), expected);
        // Giving one back makes room for the next acquire, and the count of open connections stays
        // the same.
        held.pop_back();
        NUV_ASSERT_OK(PooledConnection again, pool.acquire());
        EXPECT_EQ(pool.open_connections(), expected);
    }
}

TEST_F(PoolTest, AWaitingCallerGetsTheConnectionGivenBack) {
    NUV_ASSERT_OK(Pool pool, Pool::open(connect_options(schema_->settings()), quick(1)));
    // Held through a pointer so that the other thread can destroy it, and so give it back, at a
    // moment of its choosing.
    auto first = std::make_unique<PooledConnection>(std::move(pool.acquire()).value());
    std::thread giver([&] {
        // Long enough for the main thread to be waiting in acquire, and well within the one second
        // it may wait.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        first.reset();
    });
    NUV_ASSERT_OK(PooledConnection second, pool.acquire());
    giver.join();
    EXPECT_EQ(single_text(*second, "SELECT 1"), "1");
}

TEST_F(PoolTest, AClosedPortFailsWithinTheTimeOut) {
    DbSettings settings = schema_->settings();
    settings.port = nuv::testing::closed_port();
    settings.timeout = 3;
    const auto start = Clock::now();
    // Opening the pool already connects, so a wrong port shows here and not at the first acquire.
    auto pool = config::connect(settings);
    ASSERT_FALSE(pool.has_value());
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(4));
    EXPECT_NE(pool.error().message().find("Can't connect"), std::string::npos) << pool.error().message();
    // No server answered, so there is no SQLSTATE; compare the wrong login below, which has one.
    EXPECT_TRUE(pool.error().sqlstate.empty());
}

TEST_F(PoolTest, AServerThatNeverAnswersFailsWithinTheTimeOut) {
    const nuv::testing::SilentServer silent;
    DbSettings settings = schema_->settings();
    settings.port = silent.port();
    settings.timeout = 1;
    const auto start = Clock::now();
    auto pool = config::connect(settings);
    const auto waited = Clock::now() - start;
    ASSERT_FALSE(pool.has_value());
    // Failing earlier would mean the connection was refused, not that the time-out ran its course.
    // The upper bound leaves room for a slow machine.
    EXPECT_GE(waited, std::chrono::milliseconds(900));
    EXPECT_LT(waited, std::chrono::seconds(5));
}

// A server may ask for the password in clear in its greeting or by switching the method during the
// login. The wrapper must refuse both before the password leaves the client.
TEST_F(PoolTest, AServerAskingForTheClearPasswordNeverGetsIt) {
    using nuv::testing::ClearTextServer;
    const std::string password = "clear-secret-7";
    for (const auto ask : {ClearTextServer::Ask::InGreeting, ClearTextServer::Ask::BySwitch}) {
        SCOPED_TRACE(ask == ClearTextServer::Ask::InGreeting ? "asked in the greeting" : "asked by a switch");
        {
            // The client library left to itself hands the password over: the stand-in
            // really asks for it.
            ClearTextServer server(ask);
            nuv::testing::MysqlHandle raw(mysql_init(nullptr));
            unsigned limit = 1;
            mysql_optionsv(raw.get(), MYSQL_OPT_CONNECT_TIMEOUT, &limit);
            mysql_optionsv(raw.get(), MYSQL_OPT_READ_TIMEOUT, &limit);
            // The login itself fails too, but by then the password has been sent, as the check
            // below shows.
            EXPECT_EQ(mysql_real_connect(raw.get(), "127.0.0.1", "nuv", password.c_str(), nullptr, server.port(),
                                         nullptr, 0),
                      nullptr);
            raw.reset();
            EXPECT_NE(server.received().find(password), std::string::npos);
        }
        ClearTextServer server(ask);
        ConnectOptions options = connect_options(schema_->settings());
        options.port = server.port();
        options.user = "nuv";
        options.password = password;
        options.connect_timeout = std::chrono::seconds(5);
        options.io_timeout = std::chrono::seconds(5);
        auto refused = Connection::open(options);
        ASSERT_FALSE(refused.has_value());
        // The refusal comes from the client's side and lists the methods it accepts, so it has no
        // SQLSTATE either.
        EXPECT_EQ(refused.error().message(),
                  "il server chiede un metodo di autenticazione non ammesso (ammessi: mysql_native_password,"
                  "caching_sha2_password,client_ed25519): connessione rifiutata");
        EXPECT_TRUE(refused.error().sqlstate.empty());
        const std::string& received = server.received();
        EXPECT_EQ(received.find(password), std::string::npos);
        // Refused by a switch, the client had logged in first (with the password scrambled).
        if (ask == ClearTextServer::Ask::BySwitch) {
            EXPECT_NE(received.find("nuv"), std::string::npos);
        }
    }
}

TEST_F(PoolTest, AWrongLoginIsTheServersError) {
    DbSettings settings = schema_->settings();
    settings.password = "wrong";
    auto pool = config::connect(settings);
    ASSERT_FALSE(pool.has_value());
    EXPECT_NE(pool.error().message().find("Access denied"), std::string::npos) << pool.error().message();
    // 28000 is the standard SQLSTATE for a refused login: the server did answer.
    EXPECT_EQ(pool.error().sqlstate, "28000");
}

TEST_F(PoolTest, AConnectionTheServerDroppedIsReplaced) {
    NUV_ASSERT_OK(Pool pool, Pool::open(connect_options(schema_->settings()), quick(1)));
    std::string id;
    {
        // The inner block gives the connection back, so it lies idle in the pool when it is
        // killed.
        NUV_ASSERT_OK(PooledConnection conn, pool.acquire());
        id = single_text(*conn, "SELECT CONNECTION_ID()");
    }
    {
        // Opened outside the pool, whose single place would hand out the very connection to be
        // killed.
        NUV_ASSERT_OK(Connection killer, Connection::open(connect_options(schema_->settings())));
        NUV_EXPECT_OK(killer.execute("KILL CONNECTION " + id));
    }
    // The acquire has to notice that the idle connection is dead and open another. A dead one
    // still counted would fill the pool's only place.
    NUV_ASSERT_OK(PooledConnection conn, pool.acquire());
    EXPECT_NE(single_text(*conn, "SELECT CONNECTION_ID()"), id);
    EXPECT_EQ(pool.open_connections(), 1u);
}

TEST_F(PoolTest, ReadsTheBackslashRuleOfTheSession) {
    NUV_ASSERT_OK(Connection conn, Connection::open(connect_options(schema_->settings())));
    NUV_ASSERT_OK(LiteralEscapes normal, read_literal_escapes(conn));
    EXPECT_EQ(normal, LiteralEscapes::Backslash);
    // The text is a, backslash, quote, b. Under this rule the backslash needs escaping as well as
    // the quote; left alone it would be read as the start of an escape.
    EXPECT_EQ(single_text(conn, "SELECT " + quote_literal("a\\'b", normal)), "a\\'b");
    // Appended to the current mode so that the session keeps the others. The rule must then be
    // read again, since the value read before describes the old mode.
    ASSERT_TRUE(conn.execute_text("SET SESSION sql_mode=CONCAT(@@sql_mode, ',NO_BACKSLASH_ESCAPES')"));
    NUV_ASSERT_OK(LiteralEscapes plain, read_literal_escapes(conn));
    EXPECT_EQ(plain, LiteralEscapes::QuotesOnly);
    // The same text survives the trip under the rule the server applies.
    EXPECT_EQ(single_text(conn, "SELECT " + quote_literal("a\\'b", plain)), "a\\'b");
}

TEST_F(PoolTest, StatementsBindTheirParameters) {
    schema_->run("CREATE TABLE params (ID int AUTO_INCREMENT PRIMARY KEY, T varchar(50), N bigint, "
                 "U bigint unsigned, D double, W datetime)");
    NUV_ASSERT_OK(Connection conn, Connection::open(connect_options(schema_->settings())));
    const nuv::domain::DateTime when{2024, 3, 5, 14, 30, 0, 0};
    const std::optional<std::string> none;
    for (int i = 0; i < 2; ++i) {  // the second round runs the cached statement
        // The values are picked for what binding can lose: a quote, a backslash and a two-byte
        // UTF-8 letter in the text, a negative number, and the largest unsigned 64-bit number,
        // which no signed one can hold.
        NUV_ASSERT_OK(std::uint64_t inserted,
                      conn.execute("INSERT INTO params (T,N,U,D,W) VALUES (?,?,?,?,?)",
                                   {"it's \\ \xc3\xa8", std::int64_t{-5}, std::uint64_t{18446744073709551615u}, 2.5, when}));
        EXPECT_EQ(inserted, 1u);
        // The table is new, so the two rounds get the ids 1 and 2.
        EXPECT_EQ(conn.last_insert_id(), static_cast<std::uint64_t>(i + 1));
    }
    // An empty optional and nullptr both bind as NULL.
    NUV_ASSERT_OK(std::uint64_t nulls, conn.execute("INSERT INTO params (T,N) VALUES (?,?)", {none, nullptr}));
    EXPECT_EQ(nulls, 1u);
    // Both rows match when compared with the same values bound again, so nothing changed on the
    // way in. The row of NULLs does not match.
    NUV_ASSERT_OK(auto count, conn.query_i64("SELECT COUNT(*) FROM params WHERE T=? AND N=? AND U=? AND W=?",
                                              {"it's \\ \xc3\xa8", -5, std::uint64_t{18446744073709551615u}, when}));
    EXPECT_EQ(count, 2);
    // A NULL in the row found and no row at all, in the next query, both give nullopt: a caller
    // that must tell them apart needs another query.
    NUV_ASSERT_OK(auto nothing, conn.query_i64("SELECT N FROM params WHERE T IS NULL"));
    EXPECT_EQ(nothing, std::nullopt);
    NUV_ASSERT_OK(auto no_row, conn.query_i64("SELECT N FROM params WHERE ID=?", {999}));
    EXPECT_EQ(no_row, std::nullopt);

    // A wrong number of parameters is reported with both counts, and the connection stays usable,
    // as the last check shows.
    auto wrong = conn.execute("SELECT ?", {1, 2});
    ASSERT_FALSE(wrong.has_value());
    EXPECT_EQ(wrong.error().message(), "the statement takes 1 parameters, 2 were given");
    auto missing = conn.query("SELECT * FROM no_such_table");
    ASSERT_FALSE(missing.has_value());
    EXPECT_TRUE(missing.error().has_sqlstate(kNoSuchTable));
    EXPECT_FALSE(conn.broken());
}

TEST_F(PoolTest, TheStatementCacheKeepsItsBound) {
    NUV_ASSERT_OK(Connection conn, Connection::open(connect_options(schema_->settings())));
    // Statements this session prepared on the server and has not closed.
    const auto open_on_server = [&] {
        // Each prepare counts 1 and each close -1, so the sum is what is still open.
        // SESSION_STATUS covers this connection alone.
        return single_text(conn, "SELECT SUM(IF(VARIABLE_NAME='COM_STMT_PREPARE',1,-1)*VARIABLE_VALUE) FROM "
                                 "information_schema.SESSION_STATUS WHERE VARIABLE_NAME IN "
                                 "('COM_STMT_PREPARE','COM_STMT_CLOSE')");
    };
    for (int i = 0; i < 10'000; ++i) {
        // Each number makes a different text and so a new statement. With i = 5 the server
        // computes 1 + 5, and 6 is expected.
        NUV_ASSERT_OK(const auto sum, conn.query_i64(fmt::format("SELECT ? + {}", i), {1}));
        ASSERT_EQ(sum, i + 1);
    }
    // Full, not merely within its bound: the cache holds on to statements up to its size and lets
    // the rest go.
    EXPECT_EQ(conn.cached_statements(), Connection::kStatementCacheSize);
    // The cached ones and the statement reading the count: the others were closed there too.
    EXPECT_EQ(open_on_server(), std::to_string(Connection::kStatementCacheSize + 1));
    // The first statement went out of the cache long ago: prepared again, it runs as before.
    NUV_ASSERT_OK(const auto again, conn.query_i64("SELECT ? + 0", {7}));
    EXPECT_EQ(again, 7);
    EXPECT_EQ(conn.cached_statements(), Connection::kStatementCacheSize);
}

TEST_F(PoolTest, ACachedStatementFollowsATableAnotherProgramChanged) {
    // The desktop program may add or drop columns while the server runs: a statement the
    // cache prepared before answers with the table's new columns, not an error.
    schema_->run("CREATE TABLE widened (ID int, Name varchar(20))");
    schema_->run("INSERT INTO widened VALUES (1, 'uno')");
    NUV_ASSERT_OK(Connection conn, Connection::open(connect_options(schema_->settings())));
    const std::string sql = "SELECT * FROM widened WHERE ID=?";
    {
        // Prepares the statement and puts it in the cache while the table has two columns, ID and
        // Name.
        NUV_ASSERT_OK(Rows rows, conn.query(sql, {1}));
        EXPECT_EQ(rows.columns().size(), 2u);
    }
    // One change to the table and the number of columns the same SELECT must show afterwards.
    struct Change {
        std::string alter;
        std::size_t columns;
    };
    // From two columns to three with Note, then back to two without Name. The last count equals
    // the first, but the columns are ID and Note.
    const std::vector<Change> changes = {{"ALTER TABLE widened ADD COLUMN Note varchar(20) DEFAULT 'n'", 3},
                                         {"ALTER TABLE widened DROP COLUMN Name", 2}};
    for (const Change& change : changes) {
        schema_->run(change.alter);
        // Buffered and streamed reads both run the cached statement, so both are tried after each
        // change.
        for (const bool streamed : {false, true}) {
            auto rows = streamed ? conn.stream(sql, {1}) : conn.query(sql, {1});
            ASSERT_TRUE(rows.has_value()) << change.alter << ": " << rows.error().message();
            EXPECT_EQ(rows->columns().size(), change.columns) << change.alter;
            ASSERT_TRUE(rows->next());
            EXPECT_EQ(column_text(rows->row(), ColumnRef(0)), "1");
            // Also reads the stream to its end, which frees the connection for the next round.
            EXPECT_FALSE(rows->next());
        }
    }
    EXPECT_FALSE(conn.broken());
}

TEST_F(PoolTest, ServerErrorsAboveTheClientsNumbersKeepTheConnection) {
    // MariaDB numbers its newer errors from 4000 on: still the server's answer, with its
    // SQLSTATE, on a connection that goes on working.
    schema_->run("CREATE TABLE checked (X int CHECK (X > 0))");
    NUV_ASSERT_OK(Connection conn, Connection::open(connect_options(schema_->settings())));
    auto refused = conn.execute("INSERT INTO checked VALUES (?)", {0});
    ASSERT_FALSE(refused.has_value());
    // The client library's own numbers start at 2000. Taking everything above that as its errors
    // would turn this failed CHECK into a lost connection.
    EXPECT_EQ(refused.error().code, 4025u) << refused.error().message();
    EXPECT_EQ(refused.error().sqlstate, "23000");
    EXPECT_FALSE(conn.broken());
    EXPECT_EQ(single_text(conn, "SELECT 1"), "1");
}

TEST_F(PoolTest, TwoResultsOfOneStatementCanBeReadAtOnce) {
    NUV_ASSERT_OK(Connection conn, Connection::open(connect_options(schema_->settings())));
    NUV_ASSERT_OK(Rows outer, conn.query("SELECT ? UNION ALL SELECT ?", {1, 2}));
    std::vector<std::string> seen;
    for (Row row : outer) {
        // Same text as the outer query, whose rows are still being read. Running the one cached
        // statement again must not disturb them, or the outer loop would lose its second row.
        NUV_ASSERT_OK(Rows inner, conn.query("SELECT ? UNION ALL SELECT ?", {10, 20}));
        for (Row inner_row : inner)
            seen.push_back(column_text(row, ColumnRef(0)).value_or("") + "/" +
                           column_text(inner_row, ColumnRef(0)).value_or(""));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"1/10", "1/20", "2/10", "2/20"}));
}

TEST_F(PoolTest, AStreamHoldsItsConnectionUntilReadOrDropped) {
    NUV_ASSERT_OK(Connection conn, Connection::open(connect_options(schema_->settings())));
    {
        // seq_1_to_20000 is a table of MariaDB's sequence engine. The rows come to about 20 MB, so
        // the server is still sending when the calls below are made.
        NUV_ASSERT_OK(Rows rows, conn.stream("SELECT seq, REPEAT('x', 1000) FROM seq_1_to_20000"));
        NUV_ASSERT_OK(const bool first, rows.fetch());
        EXPECT_TRUE(first);
        EXPECT_EQ(rows.size(), 0u);  // unknown while streaming
        const std::string busy = "the connection is still reading the rows of a streamed query";
        // Prepared and plain text calls are both turned away while rows are on the way, because
        // their answers would arrive behind those rows.
        auto query = conn.query("SELECT 1");
        ASSERT_FALSE(query.has_value());
        EXPECT_EQ(query.error().message(), busy);
        auto text = conn.execute_text("SET @x=1");
        ASSERT_FALSE(text.has_value());
        EXPECT_EQ(text.error().message(), busy);
    }  // dropped after its first row: the rest is read off the wire
    EXPECT_FALSE(conn.broken());
    EXPECT_EQ(single_text(conn, "SELECT 1"), "1");

    // Read to its end, the stream frees the connection while its rows are still in hand.
    NUV_ASSERT_OK(Rows rows, conn.stream("SELECT ? UNION ALL SELECT ?", {1, 2}));
    std::vector<std::string> seen;
    while (true) {
        // fetch gives true with a row, false at the end and an error on failure, so a loop has to
        // tell three cases apart.
        NUV_ASSERT_OK(const bool more, rows.fetch());
        if (!more) break;
        seen.push_back(column_text(rows.row(), ColumnRef(0)).value_or(""));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"1", "2"}));
    // Asking again past the end gives false once more, not an error.
    NUV_ASSERT_OK(const bool again, rows.fetch());
    EXPECT_FALSE(again);
    EXPECT_EQ(single_text(conn, "SELECT 2"), "2");
}

// Two ways to fail midway: an error the server reports, after which the connection is kept, and a
// killed connection, which the pool has to replace.
TEST_F(PoolTest, AFailureInTheMiddleOfAStreamIsAnErrorAndThePoolGoesOn) {
    // 20 MB of rows, more than the sockets hold: the server is still sending when the
    // failure comes. Row 5000 names two referenced rows, which its subquery cannot take.
    schema_->run("CREATE TABLE streamed (ID int PRIMARY KEY, Ref int, Pad varchar(1000)); "
                 "CREATE TABLE refs (ID int, Name varchar(10)); "
                 "INSERT INTO refs VALUES (1, 'uno'), (2, 'due'), (2, 'bis'); "
                 "INSERT INTO streamed SELECT seq, IF(seq = 5000, 2, 1), REPEAT('x', 1000) FROM seq_1_to_20000");
    struct Case {
        const char* name;
        const char* sql;
        bool kill;  // the connection is killed from another one after the first row
    };
    const Case cases[] = {
        {"server error", "SELECT ID, (SELECT Name FROM refs WHERE refs.ID=streamed.Ref) FROM streamed ORDER BY ID",
         false},
        {"killed", "SELECT ID, Pad FROM streamed ORDER BY ID", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With room for one connection, the acquire at the end gets either the same one back or
        // its replacement.
        NUV_ASSERT_OK(Pool pool, Pool::open(connect_options(schema_->settings()), quick(1)));
        std::string id;
        {
            NUV_ASSERT_OK(PooledConnection conn, pool.acquire());
            id = single_text(*conn, "SELECT CONNECTION_ID()");
            NUV_ASSERT_OK(Rows rows, conn->stream(c.sql));
            std::size_t read = 0;
            DbResult<bool> fetched = rows.fetch();
            // Stops at the end of the rows or at an error alike; which of the two it was is
            // checked after the loop.
            for (; fetched && *fetched; fetched = rows.fetch()) {
                // Killed after the first row, so the stream is known to be under way.
                if (read++ == 0 && c.kill) {
                    NUV_ASSERT_OK(Connection killer, Connection::open(connect_options(schema_->settings())));
                    NUV_EXPECT_OK(killer.execute("KILL CONNECTION " + id));
                }
            }
            ASSERT_FALSE(fetched.has_value()) << read << " rows and no error";
            EXPECT_FALSE(fetched.error().message().empty());
            // No exact number for the killed case, as rows already in the sockets may still be
            // read.
            EXPECT_LT(read, 20000u);
            if (!c.kill) {
                // Rows come in the order of ID, so 1 to 4999 arrive before row 5000 makes the
                // subquery find both due and bis.
                EXPECT_EQ(read, 4999u);
                EXPECT_EQ(fetched.error().message(), "Subquery returns more than 1 row");
                EXPECT_EQ(fetched.error().sqlstate, "21000");
                EXPECT_FALSE(conn->broken());
            }
            // The error is given once and the stream then reads as ended, so a caller that ignores
            // it would take the rows for complete.
            NUV_ASSERT_OK(const bool after, rows.fetch());
            EXPECT_FALSE(after);
        }
        // The same connection after a server error, a new one in place of the killed one.
        NUV_ASSERT_OK(PooledConnection conn, pool.acquire());
        // After a server error the ids are equal and true is expected; after a kill they differ
        // and false is expected.
        EXPECT_EQ(single_text(*conn, "SELECT CONNECTION_ID()") == id, !c.kill);
        EXPECT_EQ(single_text(*conn, "SELECT COUNT(*) FROM streamed"), "20000");
        EXPECT_EQ(pool.open_connections(), 1u);
    }
}

// A row another connection holds locked is an error of the server's within the time-out,
// not a server that stopped answering: the pool goes on at once.
TEST_F(PoolTest, ALockedRowIsTheServersErrorBeforeTheTimeOut) {
    schema_->run("CREATE TABLE locked (ID int PRIMARY KEY, N int) ENGINE=InnoDB; INSERT INTO locked VALUES (1, 0)");
    NUV_ASSERT_OK(Connection holder, Connection::open(connect_options(schema_->settings())));
    NUV_ASSERT_OK(Transaction held, Transaction::begin(holder));
    // Takes the row lock, which lasts until the transaction held ends with the test.
    NUV_ASSERT_OK(auto locked, held.connection().query("SELECT N FROM locked WHERE ID = 1 FOR UPDATE"));
    (void)locked;
    DbSettings settings = schema_->settings();
    settings.timeout = 4;
    NUV_ASSERT_OK(Pool pool, config::connect(settings));
    NUV_ASSERT_OK(PooledConnection conn, pool.acquire());
    // With a time-out of 4 seconds the server gives up on a row lock after 2. InnoDB's usual 50
    // seconds would let the client's time-out come first and look like a server that does not
    // answer.
    EXPECT_EQ(single_text(*conn, "SELECT @@innodb_lock_wait_timeout"), "2");
    const auto start = Clock::now();
    auto updated = conn->execute("UPDATE locked SET N = 1 WHERE ID = 1");
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(4));
    ASSERT_FALSE(updated);
    EXPECT_EQ(updated.error().code, 1205u) << updated.error().message();
    // The flag stays off for a server that answered with an error, unlike after a time-out.
    EXPECT_FALSE(updated.error().no_answer);
    EXPECT_FALSE(conn->broken());
    EXPECT_EQ(single_text(*conn, "SELECT 1"), "1");
}

TEST_F(PoolTest, TransactionsRollBackUnlessCommitted) {
    // InnoDB is named because an engine without transactions would keep the first row despite the
    // rollback.
    schema_->run("CREATE TABLE tx (ID int PRIMARY KEY) ENGINE=InnoDB");
    NUV_ASSERT_OK(Connection conn, Connection::open(connect_options(schema_->settings())));
    {
        NUV_ASSERT_OK(Transaction tx, Transaction::begin(conn));
        // No commit before the block ends, so this insert is undone.
        NUV_EXPECT_OK(tx.connection().execute("INSERT INTO tx VALUES (?)", {1}));
    }
    {
        NUV_ASSERT_OK(Transaction tx, Transaction::begin(conn));
        NUV_EXPECT_OK(tx.connection().execute("INSERT INTO tx VALUES (?)", {2}));
        EXPECT_TRUE(tx.commit().has_value());
    }
    // Row 1 is gone and row 2 is there; the rollback also left the connection fit for a second
    // transaction.
    EXPECT_EQ(single_text(conn, "SELECT GROUP_CONCAT(ID) FROM tx"), "2");
}

}  // namespace pool_test
