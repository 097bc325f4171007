#include "db/pool.hpp"

#include "db/breaker.hpp"
#include "db/result_rows.hpp"
#include "db/row_values.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

namespace nuv::db {

using Clock = std::chrono::steady_clock;

struct Pool::State {
    ConnectOptions connect;  // with the breaker, which every connection opened here tells
    PoolOptions options;
    std::shared_ptr<Breaker> breaker;

    std::mutex mutex;
    std::condition_variable changed;
    struct Idle {
        Connection conn;
        Clock::time_point created;
        Clock::time_point returned;
    };
    std::vector<Idle> idle;  // the most recently returned last
    std::size_t open = 0;
    std::deque<std::uint64_t> waiting;  // tickets in order of arrival
    std::uint64_t next_ticket = 0;

    bool expired(const Idle& entry, Clock::time_point now) const {
        return now - entry.created >= options.lifetime || now - entry.returned >= options.idle_timeout;
    }
};

namespace {

std::chrono::seconds configured_timeout(const DbSettings& settings) {
    return std::chrono::seconds(settings.timeout == 0 ? 30 : std::min(settings.timeout, kLongestTimeout));
}

}  // namespace

PoolOptions pool_options(const DbSettings& settings) {
    PoolOptions options;
    options.max_connections = std::max<std::uint32_t>(settings.max_connections, 1);
    options.acquire_timeout = configured_timeout(settings);
    options.io_timeout = configured_timeout(settings);
    return options;
}

ConnectOptions connect_options(const DbSettings& settings) {
    ConnectOptions options;
    options.connect_timeout = configured_timeout(settings);
    options.io_timeout = configured_timeout(settings);
    options.host = settings.host;
    options.port = settings.port;
    options.user = settings.user;
    options.password = settings.password;
    options.schema = settings.schema;
    return options;
}

std::string lock_wait_statement(std::chrono::seconds io_timeout) {
    const auto seconds = std::max<std::int64_t>(io_timeout.count() / 2, 1);
    return fmt::format("SET innodb_lock_wait_timeout={0},lock_wait_timeout={0};", seconds);
}

namespace {

DbResult<Connection> open_session(const ConnectOptions& base, const PoolOptions& options,
                                  Clock::time_point deadline) {
    ConnectOptions connect = base;
    // The client counts whole seconds; round the time left up so that it never gives up early.
    const auto left = std::chrono::ceil<std::chrono::seconds>(deadline - Clock::now());
    connect.connect_timeout = std::max(left, std::chrono::seconds(1));
    connect.io_timeout = options.io_timeout;
    Connection conn = NUV_TRY(Connection::open(connect));
    NUV_TRY(conn.execute_text(kSessionStatement));
    NUV_TRY(conn.execute_text(lock_wait_statement(options.io_timeout)));
    return conn;
}

}  // namespace

DbResult<LiteralEscapes> read_literal_escapes(Connection& conn) {
    Rows rows = NUV_TRY(conn.query("SELECT @@SESSION.sql_mode"));
    if (!rows.next()) return LiteralEscapes::Backslash;
    return literal_escapes_for_sql_mode(column_text(rows.row(), ColumnRef(0)).value_or(std::string()));
}

DbResult<PooledConnection> Pool::acquire() {
    State& s = *state_;
    if (auto refused = s.breaker->refusal()) return fail(std::move(*refused));
    const Clock::time_point deadline = Clock::now() + s.options.acquire_timeout;
    std::unique_lock lock(s.mutex);
    const std::uint64_t ticket = s.next_ticket++;
    s.waiting.push_back(ticket);
    // Leaves the queue, so that the next caller gets its turn.
    const auto leave = [&] {
        s.waiting.erase(std::find(s.waiting.begin(), s.waiting.end(), ticket));
        s.changed.notify_all();
    };
    while (true) {
        const bool my_turn = s.changed.wait_until(lock, deadline, [&] {
            return s.waiting.front() == ticket && (!s.idle.empty() || s.open < s.options.max_connections);
        });
        if (!my_turn) {
            leave();
            return fail(DbError{fmt::format("nessuna connessione al database libera entro {} secondi",
                                            s.options.acquire_timeout.count()),
                                {}, 0});
        }
        // A wait of another caller ran out while this one queued.
        if (auto refused = s.breaker->refusal()) {
            leave();
            return fail(std::move(*refused));
        }
        const Clock::time_point now = Clock::now();
        std::vector<Connection> to_close;
        for (auto it = s.idle.begin(); it != s.idle.end();) {
            if (s.expired(*it, now)) {
                to_close.push_back(std::move(it->conn));
                it = s.idle.erase(it);
                --s.open;
            } else {
                ++it;
            }
        }
        if (!s.idle.empty()) {
            State::Idle entry = std::move(s.idle.back());
            s.idle.pop_back();
            lock.unlock();
            to_close.clear();
            // A connection the server dropped while it sat idle is replaced, not handed out;
            // a server that does not answer the ping fails the call (the breaker is open).
            auto alive = entry.conn.ping();
            if (alive) {
                lock.lock();
                leave();
                return PooledConnection(state_, std::move(entry.conn), entry.created);
            }
            { Connection dead = std::move(entry.conn); }
            lock.lock();
            --s.open;
            if (alive.error().no_answer) {
                leave();
                return fail(std::move(alive).error());
            }
            continue;
        }
        // The slot is ours while we connect; the next caller need not wait for the connect
        // to take a connection given back meanwhile.
        ++s.open;
        leave();
        lock.unlock();
        to_close.clear();
        auto opened = open_session(s.connect, s.options, deadline);
        if (!opened) {
            lock.lock();
            --s.open;
            s.changed.notify_all();
            return fail(std::move(opened).error());
        }
        return PooledConnection(state_, std::move(opened).value(), Clock::now());
    }
}

DbResult<Pool> Pool::open(ConnectOptions connect, PoolOptions options) {
    auto state = std::make_shared<State>();
    // The try after a pause: one connection of its own with the pool's time-outs, closed at
    // once. It tells no breaker: what it meets is its answer.
    connect.breaker.reset();
    Breaker::Probe probe = [connect, limit = options.io_timeout]() mutable {
        connect.connect_timeout = limit;
        connect.io_timeout = limit;
        auto conn = Connection::open(connect);
        return conn.has_value() || !conn.error().no_answer;
    };
    state->breaker = std::make_shared<Breaker>(options.retry_pause, std::move(probe));
    state->connect = std::move(connect);
    state->connect.breaker = state->breaker;
    state->options = options;
    state->options.max_connections = std::max<std::uint32_t>(options.max_connections, 1);
    Pool pool(state);
    NUV_TRY(pool.acquire());
    return pool;
}

std::size_t Pool::open_connections() const {
    std::lock_guard lock(state_->mutex);
    return state_->open;
}

PooledConnection::PooledConnection(std::shared_ptr<Pool::State> pool, Connection conn,
                                   Clock::time_point created)
    : pool_(std::move(pool)), conn_(std::move(conn)), created_(created) {}

PooledConnection::~PooledConnection() {
    if (!pool_ || !conn_) return;
    Pool::State& s = *pool_;
    if (conn_->broken()) {
        conn_.reset();
        std::lock_guard lock(s.mutex);
        --s.open;
        s.changed.notify_all();
        return;
    }
    std::lock_guard lock(s.mutex);
    s.idle.push_back({std::move(*conn_), created_, Clock::now()});
    conn_.reset();
    s.changed.notify_all();
}

namespace config {

DbResult<Pool> connect(const DbSettings& settings) {
    return Pool::open(connect_options(settings), pool_options(settings));
}

}  // namespace config

}  // namespace nuv::db
