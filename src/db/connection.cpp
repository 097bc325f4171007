#include "db/connection.hpp"

#include "db/breaker.hpp"
#include "db/row_values.hpp"
#include "domain/text.hpp"

#include <errmsg.h>
#include <fmt/format.h>
#include <mysql.h>

#include <algorithm>
#include <cassert>
#include <cstring>
#include <limits>
#include <list>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace nuv::db {

namespace {

// The authentication plugins a connection may answer: none of them sends the password in
// clear (mysql_clear_password and dialog do). A server, or someone posing as one, that asks
// for another is refused before the password leaves; clear text would be acceptable only
// inside TLS, which these connections do not use.
constexpr const char* kAllowedAuthPlugins = "mysql_native_password,caching_sha2_password,client_ed25519";
// The client library's own error numbers (no server answer; the connection may be unusable).
// The server's numbers lie outside both ranges: the classic ones below 2000, newer ones from
// 3000 and 4000 on (a failed CHECK constraint is 4025).
bool is_client_error(unsigned code) {
    return (code >= CR_MIN_ERROR && code <= CR_MAX_ERROR) || (code >= CER_MIN_ERROR && code <= CER_MAX_ERROR);
}

// The client's errors for a server it could not reach or lost, a wait that ran out among them.
bool is_lost_server(unsigned code) {
    return code == CR_CONNECTION_ERROR || code == CR_CONN_HOST_ERROR || code == CR_SERVER_GONE_ERROR ||
           code == CR_SERVER_LOST || code == CR_SERVER_LOST_EXTENDED;
}

// The client tells a wait that ran out from a connection the server closed only by a system
// error number in its text, and not on every path. A lost server after the whole limit went
// by is what a server that stopped answering looks like; the client polls for at least the
// limit, so the margin only absorbs the clock's grain.
constexpr std::chrono::milliseconds kClockGrain{50};

using Clock = std::chrono::steady_clock;

void initialise_client_library() {
    static std::once_flag once;
    std::call_once(once, [] { mysql_library_init(0, nullptr, nullptr); });
}

DbError make_error(unsigned code, const char* message, const char* sqlstate) {
    DbError error;
    error.code = code;
    error.text = message ? message : "";
    if (code != 0 && !is_client_error(code) && sqlstate) error.sqlstate = sqlstate;
    return error;
}

DbError connection_error(MYSQL* mysql) {
    return make_error(mysql_errno(mysql), mysql_error(mysql), mysql_sqlstate(mysql));
}

DbError statement_error(MYSQL_STMT* stmt) {
    return make_error(mysql_stmt_errno(stmt), mysql_stmt_error(stmt), mysql_stmt_sqlstate(stmt));
}

CellKind cell_kind(const MYSQL_FIELD& field) {
    const bool is_unsigned = (field.flags & UNSIGNED_FLAG) != 0;
    switch (field.type) {
    case MYSQL_TYPE_TINY:
    case MYSQL_TYPE_SHORT:
    case MYSQL_TYPE_INT24:
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_LONGLONG: return is_unsigned ? CellKind::Unsigned : CellKind::Signed;
    case MYSQL_TYPE_YEAR: return CellKind::Signed;
    case MYSQL_TYPE_FLOAT: return CellKind::Float;
    case MYSQL_TYPE_DOUBLE: return CellKind::Double;
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_NEWDATE: return CellKind::Date;
    case MYSQL_TYPE_DATETIME: return CellKind::DateTime;
    case MYSQL_TYPE_TIMESTAMP: return CellKind::Timestamp;
    case MYSQL_TYPE_BIT: return CellKind::Bit;
    default: return CellKind::Bytes;
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The connection and its statement cache.

struct Connection::State {
    MYSQL* mysql = nullptr;
    bool broken = false;
    std::shared_ptr<Breaker> breaker;   // told when a wait runs out
    std::chrono::seconds wait_limit{};  // the read and write time-out
    Clock::time_point call_start{};     // when the call now running began to wait
    std::uint64_t last_insert_id = 0;
    int open_results = 0;  // Rows still reading from this connection
    bool streaming = false;  // a streamed result holds the wire: no other statement may run

    struct Cached {
        std::string sql;
        MYSQL_STMT* stmt;
    };
    std::list<Cached> idle;  // most recently used first
    std::unordered_map<std::string, std::list<Cached>::iterator> idle_by_sql;

    ~State() {
        for (auto& cached : idle) mysql_stmt_close(cached.stmt);
        if (mysql) mysql_close(mysql);
    }

    // Starts the clock of a call that waits on the server.
    void begin_call() { call_start = Clock::now(); }

    // A failure of the client leaves the connection unusable. One met when a wait ran out
    // says that the server does not answer, and trips the pool's breaker.
    void note(DbError& error) { note(error, wait_limit); }
    void note(DbError& error, std::chrono::seconds limit) {
        if (!is_client_error(error.code)) return;
        broken = true;
        if (!is_lost_server(error.code) || Clock::now() - call_start < limit - kClockGrain) return;
        error = no_answer_error(limit, error.code);
        if (breaker) breaker->trip();
    }

    // Refuses a statement while the rows of a streamed query are still on the wire: the
    // client would read them as this statement's answer.
    DbResult<void> check_free() const {
        if (streaming)
            return fail(DbError{"the connection is still reading the rows of a streamed query", {}, 0});
        return {};
    }

    // A prepared statement for the text: the cached one, or a new one.
    DbResult<MYSQL_STMT*> take(std::string_view sql, bool* reused = nullptr) {
        if (auto found = idle_by_sql.find(std::string(sql)); found != idle_by_sql.end()) {
            MYSQL_STMT* stmt = found->second->stmt;
            idle.erase(found->second);
            idle_by_sql.erase(found);
            if (reused) *reused = true;
            return stmt;
        }
        if (reused) *reused = false;
        MYSQL_STMT* stmt = mysql_stmt_init(mysql);
        if (!stmt) return fail(connection_error(mysql));
        my_bool update_max_length = 1;
        mysql_stmt_attr_set(stmt, STMT_ATTR_UPDATE_MAX_LENGTH, &update_max_length);
        if (mysql_stmt_prepare(stmt, sql.data(), static_cast<unsigned long>(sql.size())) != 0) {
            DbError error = statement_error(stmt);
            mysql_stmt_close(stmt);
            note(error);
            return fail(std::move(error));
        }
        return stmt;
    }

    void give_back(std::string_view sql, MYSQL_STMT* stmt) {
        if (broken || idle_by_sql.contains(std::string(sql))) {
            mysql_stmt_close(stmt);
            return;
        }
        idle.push_front({std::string(sql), stmt});
        idle_by_sql.emplace(idle.front().sql, idle.begin());
        if (idle.size() > Connection::kStatementCacheSize) {
            idle_by_sql.erase(idle.back().sql);
            mysql_stmt_close(idle.back().stmt);
            idle.pop_back();
        }
    }

    // Prepares (or takes from the cache), binds and executes; on failure the statement is
    // closed rather than cached.
    DbResult<MYSQL_STMT*> run(std::string_view sql, std::span<const Param> params) {
        NUV_TRY(check_free());
        begin_call();
        bool reused = false;
        MYSQL_STMT* stmt = NUV_TRY(take(sql, &reused));
        const auto fail_with = [&](DbError error) -> DbResult<MYSQL_STMT*> {
            mysql_stmt_close(stmt);
            note(error);
            return fail(std::move(error));
        };
        if (mysql_stmt_param_count(stmt) != params.size())
            return fail_with({fmt::format("the statement takes {} parameters, {} were given",
                                          mysql_stmt_param_count(stmt), params.size()),
                              {}, 0});
        std::vector<MYSQL_BIND> binds(params.size());
        std::vector<MYSQL_TIME> times(params.size());
        static char empty_text[] = "";
        for (std::size_t i = 0; i < params.size(); ++i) {
            MYSQL_BIND& bind = binds[i];
            std::memset(&bind, 0, sizeof bind);
            std::visit(
                [&](const auto& value) {
                    using T = std::decay_t<decltype(value)>;
                    if constexpr (std::is_same_v<T, std::monostate>) {
                        bind.buffer_type = MYSQL_TYPE_NULL;
                    } else if constexpr (std::is_same_v<T, std::int64_t> || std::is_same_v<T, std::uint64_t>) {
                        bind.buffer_type = MYSQL_TYPE_LONGLONG;
                        bind.buffer = const_cast<T*>(&value);
                        bind.is_unsigned = std::is_same_v<T, std::uint64_t>;
                    } else if constexpr (std::is_same_v<T, double>) {
                        bind.buffer_type = MYSQL_TYPE_DOUBLE;
                        bind.buffer = const_cast<double*>(&value);
                    } else if constexpr (std::is_same_v<T, std::string_view>) {
                        bind.buffer_type = MYSQL_TYPE_STRING;
                        bind.buffer = value.empty() ? empty_text : const_cast<char*>(value.data());
                        bind.buffer_length = static_cast<unsigned long>(value.size());
                    } else {
                        MYSQL_TIME& time = times[i];
                        std::memset(&time, 0, sizeof time);
                        time.year = static_cast<unsigned>(value.year);
                        time.month = value.month;
                        time.day = value.day;
                        time.hour = value.hour;
                        time.minute = value.minute;
                        time.second = value.second;
                        time.second_part = value.nanosecond / 1000;
                        time.time_type = MYSQL_TIMESTAMP_DATETIME;
                        bind.buffer_type = MYSQL_TYPE_DATETIME;
                        bind.buffer = &time;
                    }
                },
                params[i].storage());
        }
        if (!binds.empty() && mysql_stmt_bind_param(stmt, binds.data()) != 0)
            return fail_with(statement_error(stmt));
        if (mysql_stmt_execute(stmt) == 0) return stmt;
        // A statement kept from before another program changed the table's columns (the
        // desktop program upgrading the database) answers with new metadata the client
        // refuses: prepared again, it reads the table as it is now.
        if (!reused || mysql_stmt_errno(stmt) != CR_NEW_STMT_METADATA) return fail_with(statement_error(stmt));
        mysql_stmt_close(stmt);
        stmt = NUV_TRY(take(sql));
        if (!binds.empty() && mysql_stmt_bind_param(stmt, binds.data()) != 0)
            return fail_with(statement_error(stmt));
        if (mysql_stmt_execute(stmt) != 0) return fail_with(statement_error(stmt));
        return stmt;
    }
};

// ---------------------------------------------------------------------------------------
// Result rows.

namespace detail {

struct ColumnBuffer {
    std::vector<char> bytes;
    unsigned long length = 0;
    my_bool is_null = 0;
    my_bool error = 0;
    std::uint64_t integer = 0;
    double real = 0;
    float single = 0;
    MYSQL_TIME time{};
};

struct RowsState {
    Connection::State* owner = nullptr;
    std::string sql;
    MYSQL_STMT* stmt = nullptr;
    std::vector<ResultColumn> columns;
    std::vector<MYSQL_BIND> binds;
    std::vector<ColumnBuffer> buffers;
    std::uint64_t count = 0;
    bool streamed = false;
    bool finished = false;  // the last row, or a failure, was met

    ~RowsState() {
        if (!stmt) return;
        // Rows of a streamed result that nobody read are read off the wire here, so that the
        // connection can run its next statement; a connection that fails at that is closed.
        if (streamed && !finished) owner->begin_call();
        if (mysql_stmt_free_result(stmt) != 0 && streamed) {
            DbError error = connection_error(owner->mysql);
            owner->note(error);
            owner->broken = true;
        }
        if (streamed) owner->streaming = false;
        --owner->open_results;
        owner->give_back(sql, stmt);
    }

    void finish() {
        finished = true;
        if (streamed) owner->streaming = false;
    }

    void bind_column(std::size_t i, const MYSQL_FIELD& field) {
        MYSQL_BIND& bind = binds[i];
        ColumnBuffer& buffer = buffers[i];
        std::memset(&bind, 0, sizeof bind);
        bind.is_null = &buffer.is_null;
        bind.error = &buffer.error;
        bind.length = &buffer.length;
        switch (columns[i].kind) {
        case CellKind::Signed:
        case CellKind::Unsigned:
            bind.buffer_type = MYSQL_TYPE_LONGLONG;
            bind.buffer = &buffer.integer;
            bind.is_unsigned = columns[i].kind == CellKind::Unsigned;
            break;
        case CellKind::Float:
            bind.buffer_type = MYSQL_TYPE_FLOAT;
            bind.buffer = &buffer.single;
            break;
        case CellKind::Double:
            bind.buffer_type = MYSQL_TYPE_DOUBLE;
            bind.buffer = &buffer.real;
            break;
        case CellKind::Date:
        case CellKind::DateTime:
        case CellKind::Timestamp:
            bind.buffer_type = field.type == MYSQL_TYPE_NEWDATE ? MYSQL_TYPE_DATE : field.type;
            bind.buffer = &buffer.time;
            break;
        case CellKind::Bit:
        case CellKind::Bytes:
            // The longest value of a stored result is known; a streamed one starts from the
            // declared length, up to 1 KiB (a longer value grows the buffer when it comes).
            // TIME and YEAR converted to text may need a little more than their binary length.
            buffer.bytes.resize(std::max<std::size_t>(
                                    {field.max_length, std::min<std::size_t>(field.length, 1024), 32}) +
                                1);
            bind.buffer_type = MYSQL_TYPE_STRING;
            bind.buffer = buffer.bytes.data();
            bind.buffer_length = static_cast<unsigned long>(buffer.bytes.size());
            break;
        }
    }

    DbResult<bool> fetch() {
        if (finished) return false;
        if (streamed) owner->begin_call();
        const int status = mysql_stmt_fetch(stmt);
        if (status == MYSQL_NO_DATA) {
            finish();
            return false;
        }
        if (status == 1) {
            // Only a streamed result meets the server here: a lost connection, a killed
            // query, an error the statement ran into after its first rows. The client keeps
            // a failure to read a row on the connection rather than on the statement.
            DbError error = statement_error(stmt);
            if (error.code == 0) error = connection_error(owner->mysql);
            owner->note(error);
            finish();
            return fail(std::move(error));
        }
        if (status == MYSQL_DATA_TRUNCATED) {
            bool rebind = false;
            for (std::size_t i = 0; i < buffers.size(); ++i) {
                ColumnBuffer& buffer = buffers[i];
                if (!buffer.error || binds[i].buffer_type != MYSQL_TYPE_STRING) continue;
                // Doubled at least, so that ever longer values of a streamed result make
                // few reallocations.
                buffer.bytes.resize(std::max<std::size_t>(buffer.length + 1, 2 * buffer.bytes.size()));
                binds[i].buffer = buffer.bytes.data();
                binds[i].buffer_length = static_cast<unsigned long>(buffer.bytes.size());
                mysql_stmt_fetch_column(stmt, &binds[i], static_cast<unsigned>(i), 0);
                rebind = true;
            }
            if (rebind) mysql_stmt_bind_result(stmt, binds.data());
        }
        return true;
    }
};

}  // namespace detail

namespace {

ColumnRef find_column(std::span<const ResultColumn> columns, std::string_view name) {
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (domain::equals_ascii_ci(columns[i].name, name)) return ColumnRef(i);
    return ColumnRef::none();
}

// The rows of an executed statement, stored in the client or still on the wire (streamed).
DbResult<Rows> result_rows(Connection::State& state, std::string_view sql, MYSQL_STMT* stmt, bool streamed) {
    auto rows = std::make_unique<detail::RowsState>();
    rows->owner = &state;
    rows->sql = std::string(sql);
    rows->stmt = stmt;
    rows->streamed = streamed;
    ++state.open_results;
    if (streamed) state.streaming = true;
    else rows->count = mysql_stmt_num_rows(stmt);
    if (MYSQL_RES* metadata = mysql_stmt_result_metadata(stmt)) {
        const unsigned count = mysql_num_fields(metadata);
        const MYSQL_FIELD* fields = mysql_fetch_fields(metadata);
        rows->columns.resize(count);
        rows->binds.resize(count);
        rows->buffers.resize(count);
        for (unsigned i = 0; i < count; ++i) {
            rows->columns[i].name.assign(fields[i].name, fields[i].name_length);
            rows->columns[i].kind = cell_kind(fields[i]);
            rows->bind_column(i, fields[i]);
        }
        mysql_free_result(metadata);
        if (count > 0 && mysql_stmt_bind_result(stmt, rows->binds.data()) != 0) {
            DbError error = statement_error(stmt);
            state.note(error);
            return fail(std::move(error));
        }
    } else {
        // No result set: nothing to read from the wire.
        rows->finish();
    }
    return Rows(std::move(rows));
}

}  // namespace

std::span<const ResultColumn> Row::columns() const { return rows_->columns; }

ColumnRef Row::find(std::string_view name) const { return find_column(rows_->columns, name); }

Cell Row::cell(std::size_t index) const {
    const detail::ColumnBuffer& buffer = rows_->buffers[index];
    Cell cell;
    cell.kind = rows_->columns[index].kind;
    cell.null = buffer.is_null != 0;
    if (cell.null) return cell;
    switch (cell.kind) {
    case CellKind::Signed: cell.signed_value = static_cast<std::int64_t>(buffer.integer); break;
    case CellKind::Unsigned: cell.unsigned_value = buffer.integer; break;
    case CellKind::Float: cell.real = static_cast<double>(buffer.single); break;
    case CellKind::Double: cell.real = buffer.real; break;
    case CellKind::Date:
    case CellKind::DateTime:
    case CellKind::Timestamp: {
        const MYSQL_TIME& t = buffer.time;
        cell.zero_date = t.year == 0 && t.month == 0 && t.day == 0 && t.hour == 0 && t.minute == 0 &&
                         t.second == 0 && t.second_part == 0;
        cell.date_time = domain::DateTime{static_cast<std::int32_t>(t.year),
                                          static_cast<std::uint8_t>(t.month),
                                          static_cast<std::uint8_t>(t.day),
                                          static_cast<std::uint8_t>(t.hour),
                                          static_cast<std::uint8_t>(t.minute),
                                          static_cast<std::uint8_t>(t.second),
                                          static_cast<std::uint32_t>(t.second_part * 1000)};
        break;
    }
    case CellKind::Bit:
    case CellKind::Bytes: cell.bytes = std::string_view(buffer.bytes.data(), buffer.length); break;
    }
    return cell;
}

Rows::Rows(std::unique_ptr<detail::RowsState> state) : state_(std::move(state)) {}
Rows::Rows(Rows&&) noexcept = default;
Rows& Rows::operator=(Rows&&) noexcept = default;
Rows::~Rows() = default;

std::span<const ResultColumn> Rows::columns() const { return state_->columns; }
ColumnRef Rows::column(std::string_view name) const { return find_column(state_->columns, name); }
std::uint64_t Rows::size() const { return state_->count; }
bool Rows::next() {
    if (state_->columns.empty()) return false;
    const DbResult<bool> fetched = state_->fetch();
    return fetched && *fetched;
}
DbResult<bool> Rows::fetch() {
    if (state_->columns.empty()) return false;
    return state_->fetch();
}

// ---------------------------------------------------------------------------------------

Connection::Connection(std::unique_ptr<State> state) : state_(std::move(state)) {}
Connection::Connection(Connection&&) noexcept = default;
Connection& Connection::operator=(Connection&&) noexcept = default;
Connection::~Connection() {
    // A Rows reads from this connection's statements: it must be gone first.
    assert(!state_ || state_->open_results == 0);
}

DbResult<Connection> Connection::open(const ConnectOptions& options) {
    initialise_client_library();
    auto state = std::make_unique<State>();
    state->mysql = mysql_init(nullptr);
    if (!state->mysql) return fail(DbError{"the MySQL client cannot allocate a connection", {}, 0});
    MYSQL* mysql = state->mysql;
    // TCP even for "localhost", which the client would otherwise reach through a socket.
    unsigned protocol = MYSQL_PROTOCOL_TCP;
    mysql_optionsv(mysql, MYSQL_OPT_PROTOCOL, &protocol);
    if (mysql_optionsv(mysql, MARIADB_OPT_RESTRICTED_AUTH, kAllowedAuthPlugins) != 0)
        return fail(DbError{"the MySQL client cannot restrict its authentication plugins", {}, 0});
    const auto seconds = [](std::chrono::seconds limit) {
        return static_cast<unsigned>(std::clamp<std::int64_t>(limit.count(), 1, std::numeric_limits<int>::max()));
    };
    unsigned connect_timeout = seconds(options.connect_timeout);
    unsigned io_timeout = seconds(options.io_timeout);
    state->breaker = options.breaker;
    state->wait_limit = std::chrono::seconds(io_timeout);
    mysql_optionsv(mysql, MYSQL_OPT_CONNECT_TIMEOUT, &connect_timeout);
    mysql_optionsv(mysql, MYSQL_OPT_READ_TIMEOUT, &io_timeout);
    mysql_optionsv(mysql, MYSQL_OPT_WRITE_TIMEOUT, &io_timeout);
    // The 4-byte form: with the 3-byte "utf8" the server would replace every character
    // outside the Basic Multilingual Plane (emoji, rarer CJK) with '?' on the way out.
    mysql_optionsv(mysql, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    my_bool off = 0;
    mysql_optionsv(mysql, MYSQL_OPT_RECONNECT, &off);
    my_bool report_truncation = 1;
    mysql_optionsv(mysql, MYSQL_REPORT_DATA_TRUNCATION, &report_truncation);
    unsigned no_local_files = 0;
    mysql_optionsv(mysql, MYSQL_OPT_LOCAL_INFILE, &no_local_files);
    state->begin_call();
    if (!mysql_real_connect(mysql, options.host.c_str(), options.user.c_str(), options.password.c_str(),
                            options.schema ? options.schema->c_str() : nullptr, options.port, nullptr, 0)) {
        // The client's own text names the plugin from a buffer it may already have reused.
        if (mysql_errno(mysql) == CR_PLUGIN_NOT_ALLOWED)
            return fail(DbError{fmt::format("il server chiede un metodo di autenticazione non ammesso (ammessi: {}): "
                                            "connessione rifiutata",
                                            kAllowedAuthPlugins),
                                {}, CR_PLUGIN_NOT_ALLOWED});
        // The greeting waits for the connect time-out, the login for the read time-out.
        DbError error = connection_error(mysql);
        state->note(error, std::chrono::seconds(std::min(connect_timeout, io_timeout)));
        return fail(std::move(error));
    }
    return Connection(std::move(state));
}

DbResult<std::uint64_t> Connection::execute(std::string_view sql, std::span<const Param> params) {
    MYSQL_STMT* stmt = NUV_TRY(state_->run(sql, params));
    if (mysql_stmt_field_count(stmt) > 0) {
        // A statement that returns rows run for its effect: read them off the wire.
        if (mysql_stmt_store_result(stmt) != 0) {
            DbError error = statement_error(stmt);
            mysql_stmt_close(stmt);
            state_->note(error);
            return fail(std::move(error));
        }
        mysql_stmt_free_result(stmt);
    }
    const auto affected = mysql_stmt_affected_rows(stmt);
    state_->last_insert_id = mysql_stmt_insert_id(stmt);
    state_->give_back(sql, stmt);
    return static_cast<std::uint64_t>(affected == static_cast<my_ulonglong>(-1) ? 0 : affected);
}

DbResult<Rows> Connection::query(std::string_view sql, std::span<const Param> params) {
    MYSQL_STMT* stmt = NUV_TRY(state_->run(sql, params));
    if (mysql_stmt_store_result(stmt) != 0) {
        DbError error = statement_error(stmt);
        mysql_stmt_close(stmt);
        state_->note(error);
        return fail(std::move(error));
    }
    return result_rows(*state_, sql, stmt, false);
}

DbResult<Rows> Connection::stream(std::string_view sql, std::span<const Param> params) {
    MYSQL_STMT* stmt = NUV_TRY(state_->run(sql, params));
    return result_rows(*state_, sql, stmt, true);
}

DbResult<std::optional<std::int64_t>> Connection::query_i64(std::string_view sql,
                                                            std::span<const Param> params) {
    Rows rows = NUV_TRY(query(sql, params));
    if (rows.columns().empty() || !rows.next()) return std::optional<std::int64_t>();
    const Row row = rows.row();
    if (row.cell(0).is_empty()) return std::optional<std::int64_t>();
    return std::optional<std::int64_t>(column_i64(row, ColumnRef(0)));
}

DbResult<void> Connection::execute_text(std::string_view sql) {
    NUV_TRY(state_->check_free());
    state_->begin_call();
    MYSQL* mysql = state_->mysql;
    const auto failed = [&]() -> DbResult<void> {
        DbError error = connection_error(mysql);
        state_->note(error);
        return fail(std::move(error));
    };
    if (mysql_real_query(mysql, sql.data(), static_cast<unsigned long>(sql.size())) != 0) return failed();
    if (mysql_field_count(mysql) > 0) {
        MYSQL_RES* result = mysql_store_result(mysql);
        if (!result) return failed();
        mysql_free_result(result);
    }
    return {};
}

std::size_t Connection::cached_statements() const { return state_->idle.size(); }

std::uint64_t Connection::last_insert_id() const { return state_->last_insert_id; }

DbResult<void> Connection::ping() {
    if (state_->broken) return fail(DbError{"the connection to the server is broken", {}, 0});
    state_->begin_call();
    if (mysql_ping(state_->mysql) != 0) {
        DbError error = connection_error(state_->mysql);
        state_->note(error);
        state_->broken = true;
        return fail(std::move(error));
    }
    return {};
}

bool Connection::broken() const { return state_->broken; }

void Connection::mark_broken() { state_->broken = true; }

}  // namespace nuv::db
