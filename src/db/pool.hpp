#pragma once
// The pool of connections through which every catalog statement runs. It opens connections
// on demand up to its maximum, hands out idle ones after a ping, closes connections that are
// too old or idle too long, and makes callers wait in the order they asked, at most the
// acquire time-out. Every connection it opens first sets the session (kSessionStatement).
// It may be used from several threads.

#include "db/connection.hpp"
#include "db/db_error.hpp"
#include "db/db_settings.hpp"
#include "db/sql_text.hpp"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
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

// The longest wait the settings may ask for, in seconds (a day): a larger configured value
// is taken as this one.
inline constexpr std::uint64_t kLongestTimeout = 86400;

struct PoolOptions {
    std::uint32_t max_connections = 1;
    std::chrono::seconds acquire_timeout{30};
    std::chrono::seconds lifetime{1800};
    std::chrono::seconds idle_timeout{600};
    // Bound of every read and write on the server once connected: a server that stops
    // answering cannot hold a caller longer than this.
    std::chrono::seconds io_timeout{300};
};

// The pool and connection options of the installation's settings: at least one connection,
// 30 s to wait when the settings say 0, the settings' schema (also when empty).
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
