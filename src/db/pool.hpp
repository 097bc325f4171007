#pragma once
// The pool of connections through which every catalog statement runs. It opens connections
// on demand up to its maximum, hands out idle ones after a ping, closes connections that are
// too old or idle too long, and makes callers wait in the order they asked, at most the
// acquire time-out. Every connection it opens first sets the session (kSessionStatement).
// Every wait on the server (connect, read, write) is bounded by the settings' time-out; when
// one runs out, the pool refuses at once ("il server non risponde (riprova tra qualche
// secondo)") until the server answers a connection tried after a pause (db/breaker.hpp), so
// that a hung server holds one caller for one time-out, not every caller for every call.
// It may be used from several threads.

#include "db/connection.hpp"
#include "db/db_error.hpp"
#include "db/db_settings.hpp"
#include "db/sql_text.hpp"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace nuv::db {

// Sent on every new connection before anything else: "||" concatenates, a backslash in a
// literal escapes the next character whatever the server's global mode says (an
// administrator may switch NO_BACKSLASH_ESCAPES while the server runs; the session's own
// mode is what reads each statement), TIMESTAMP values are read and written in UTC, texts
// travel as utf8mb4 (every character, also those of four bytes) and literals compare
// without regard to case as before.
inline constexpr std::string_view kSessionStatement =
    "SET sql_mode=(SELECT CONCAT(REPLACE(CONCAT(',',@@sql_mode,','),',NO_BACKSLASH_ESCAPES,',','),"
    "'PIPES_AS_CONCAT,NO_ENGINE_SUBSTITUTION')),"
    "time_zone='+00:00',NAMES utf8mb4 COLLATE utf8mb4_unicode_ci;";

// Sent on every new connection after kSessionStatement: the server gives up waiting for a
// row or table lock after half the time-out. A record another program holds locked (the
// desktop program saving the same row) made the server wait up to 50 s without a word; the
// client, which waits the time-out, would take that for a server that stopped answering
// and refuse every call for a while. The server answers with its own error first instead.
std::string lock_wait_statement(std::chrono::seconds io_timeout);

// The longest wait the settings may ask for, in seconds: a larger configured value is taken
// as this one. Each wait of a catalog call (the engine's thread) may last that long.
inline constexpr std::uint64_t kLongestTimeout = 100;

struct PoolOptions {
    std::uint32_t max_connections = 1;
    std::chrono::seconds acquire_timeout{30};
    std::chrono::seconds lifetime{1800};
    std::chrono::seconds idle_timeout{600};
    // Bound of every read and write on the server once connected: a server that stops
    // answering cannot hold a caller longer than this.
    std::chrono::seconds io_timeout{30};
    // After a wait that ran out, how long calls are refused at once before one connection is
    // tried again (and again after each try that gets no answer). Five seconds: the burst of
    // calls that follows (the user's next clicks, other sessions, the engine's 10 s tick)
    // fails at once instead of each waiting out the time-out, a hung server gets at most one
    // new connection from us per pause, and a server that answers again is back for every
    // user within seconds.
    std::chrono::milliseconds retry_pause{5000};
};

// The pool and connection options of the installation's settings: at least one connection,
// the settings' time-out (30 s when they say 0, at most kLongestTimeout) for the acquire
// wait and for every connect, read and write, the settings' schema (also when empty).
PoolOptions pool_options(const DbSettings& settings);
ConnectOptions connect_options(const DbSettings& settings);

class PooledConnection;

// How the connection's session reads backslashes in literals now, from its SQL mode. A
// statement that splices a literal asks the connection that runs it: the rule is a
// session's, and sessions opened at different times may follow different global modes.
DbResult<LiteralEscapes> read_literal_escapes(Connection& conn);

class Pool {
public:
    // Opens the first connection within the acquire time-out, so that a wrong address,
    // login or schema is reported at once.
    static DbResult<Pool> open(ConnectOptions connect, PoolOptions options);

    // A connection for the caller, back in the pool when the handle is dropped. A connection
    // opened for it must connect and log in within what is left of the acquire time-out.
    DbResult<PooledConnection> acquire();

    // Connections open now, idle or handed out.
    std::size_t open_connections() const;

    struct State;

private:
    explicit Pool(std::shared_ptr<State> state) : state_(std::move(state)) {}
    std::shared_ptr<State> state_;
};

class PooledConnection {
public:
    PooledConnection(std::shared_ptr<Pool::State> pool, Connection conn,
                     std::chrono::steady_clock::time_point created);
    PooledConnection(PooledConnection&&) noexcept = default;
    PooledConnection& operator=(PooledConnection&&) = delete;
    ~PooledConnection();

    Connection& operator*() { return *conn_; }
    Connection* operator->() { return &*conn_; }

private:
    std::shared_ptr<Pool::State> pool_;
    std::optional<Connection> conn_;
    std::chrono::steady_clock::time_point created_;
};

// Runs the operation on a connection of the pool, which goes back when it returns:
//     with_connection(pool, [&](Connection& conn) { return locks::unlock(conn, table, id, holder); })
template <class F>
auto with_connection(Pool& pool, F&& operation) -> decltype(operation(std::declval<Connection&>())) {
    PooledConnection conn = NUV_TRY(pool.acquire());
    return operation(*conn);
}

namespace config {
// The pool of the installation's settings, proved by one connection.
DbResult<Pool> connect(const DbSettings& settings);
}  // namespace config

}  // namespace nuv::db
