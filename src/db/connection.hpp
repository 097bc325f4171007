#pragma once
// Connection: one MariaDB client connection over TCP. Statements with parameters run as
// prepared statements (kept in a small per-connection cache, so a statement that runs again
// is not prepared again); their values are bound, never spliced into the text.
//
//     auto rows = NUV_TRY(conn.query("SELECT * FROM `zn_songs` WHERE ID=?", {id}));
//     const ColumnRef title = rows.column("Title");
//     for (Row row : rows) titles.push_back(column_text(row, title).value_or(""));
//
// A Rows refers to its connection: read it before the connection goes back to its pool.
// A large result that is converted row by row is streamed instead (Connection::stream).
// Every wait on the server is bounded by the connection's time-outs; a call whose wait ran
// out fails with "il server non risponde (nessuna risposta in {} secondi)" (DbError::no_answer)
// and leaves the connection broken, so that its pool closes it instead of handing it out.

#include "db/db_error.hpp"
#include "db/param.hpp"
#include "db/result_rows.hpp"

#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace nuv::db {

class Breaker;

struct ConnectOptions {
    std::string host;
    std::uint16_t port = 3306;
    std::string user;
    std::string password;
    std::optional<std::string> schema;  // none: no default schema is selected
    // Limit of the TCP connect and the server's greeting, and of every later read or write on
    // the socket (the login among them). The client waits each of them once: a server that
    // stops answering fails a call after that limit, not a multiple of it.
    std::chrono::seconds connect_timeout{30};
    std::chrono::seconds io_timeout{30};
    // Told of every wait that runs out, so that the pool refuses calls at once for a while
    // (db/breaker.hpp); none for a connection of its own.
    std::shared_ptr<Breaker> breaker;
};

class Connection {
public:
    // Prepared statements kept for reuse, the least recently used closed first: statements
    // with IN lists of any length make ever new texts, and each one kept holds memory here
    // and on the server.
    static constexpr std::size_t kStatementCacheSize = 100;

    // Connects over TCP (also for "localhost") with the character set utf8mb4, answering only
    // authentication plugins that keep the password off the wire: a server that asks for
    // another gets a refusal, and the caller "il server chiede un metodo di autenticazione
    // non ammesso (ammessi: ...): connessione rifiutata". It never reconnects by itself (a
    // new session would silently lose the transaction and the session statement) and never
    // sends local files to the server (LOAD DATA LOCAL is off).
    static DbResult<Connection> open(const ConnectOptions& options);

    Connection(Connection&&) noexcept;
    Connection& operator=(Connection&&) noexcept;
    ~Connection();

    // Runs a statement; gives the number of rows it changed.
    DbResult<std::uint64_t> execute(std::string_view sql, std::initializer_list<Param> params = {}) {
        return execute(sql, std::span<const Param>(params.begin(), params.size()));
    }
    DbResult<std::uint64_t> execute(std::string_view sql, std::span<const Param> params);

    // Runs a query and keeps its rows in the client for reading. The statement stays out of
    // the cache while its rows are read, so two results of one text can be read at once.
    DbResult<Rows> query(std::string_view sql, std::initializer_list<Param> params = {}) {
        return query(sql, std::span<const Param>(params.begin(), params.size()));
    }
    DbResult<Rows> query(std::string_view sql, std::span<const Param> params);

    // Runs a query and hands its rows over as the server sends them, without keeping the
    // whole result in the client: each row can be used while the next ones are still on
    // their way. Read them with Rows::fetch, which reports a failure met on the way (a lost
    // or killed connection, an error the statement ran into after its first rows). Until
    // the rows are read to the end or dropped, the connection refuses every other statement;
    // dropping them early reads the rest off the wire.
    DbResult<Rows> stream(std::string_view sql, std::initializer_list<Param> params = {}) {
        return stream(sql, std::span<const Param>(params.begin(), params.size()));
    }
    DbResult<Rows> stream(std::string_view sql, std::span<const Param> params);

    // The first column of the first row read as an integer (COUNT(*) and the like); none
    // without a row or for NULL.
    DbResult<std::optional<std::int64_t>> query_i64(std::string_view sql,
                                                    std::initializer_list<Param> params = {}) {
        return query_i64(sql, std::span<const Param>(params.begin(), params.size()));
    }
    DbResult<std::optional<std::int64_t>> query_i64(std::string_view sql, std::span<const Param> params);

    // A statement in the text protocol, without parameters and without a result (session
    // settings, transaction control).
    DbResult<void> execute_text(std::string_view sql);

    // The prepared statements kept now for reuse (at most kStatementCacheSize).
    std::size_t cached_statements() const;

    // The id that the last INSERT of execute generated.
    std::uint64_t last_insert_id() const;

    // Whether the server still answers: its error otherwise, and the connection is broken.
    DbResult<void> ping();
    // Set when the client lost the server: the pool closes such a connection.
    bool broken() const;
    // Makes the pool close the connection instead of handing it out again (its session is
    // in a state nobody else may inherit, such as a transaction that would not roll back).
    void mark_broken();

    struct State;

private:
    explicit Connection(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace nuv::db
