#include "catalog/mysql/restore_db/schema_swap_db.hpp"

#include "catalog/mysql/core/areas.hpp"

#include "db/connection.hpp"
#include "db/db_settings.hpp"
#include "db/pool.hpp"
#include "db/row_values.hpp"
#include "db/sql_text.hpp"
#include "domain/text.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace nuv::catalog::mysql::restore_db {

namespace {

// The waits of the restore's own connections: the server gives up a lock it cannot take
// (another program's open transaction on a table the swap renames) well before the client
// gives up the server, so that a RENAME TABLE is either done or refused by the server, never
// left running behind a client that stopped waiting.
constexpr std::chrono::seconds kRestoreLockWait{60};
constexpr std::chrono::seconds kRestoreIoTimeout{300};
// The lock wait of the connection that holds the empty tables: a program's open transaction
// on one of them makes the swap move it rather than wait.
constexpr std::chrono::seconds kKeepLockWait{5};
// How long the start's drop of a left scratch schema waits for a lock on its tables.
constexpr std::chrono::seconds kLeftScratchLockWait{5};

// The restore's messages show the server's or the client's text as it is, after words of
// their own.
template <class T>
CatalogResult<T> text_as_is(db::DbResult<T>&& result) {
    if (!result) return fail(CatalogError::composed(result.error().message()));
    if constexpr (std::is_void_v<T>) return {};
    else return std::move(result).release_value();
}

db::DbResult<db::Connection> open_connection(const db::DbSettings& settings) {
    db::ConnectOptions options = db::connect_options(settings);
    options.io_timeout = kRestoreIoTimeout;
    db::Connection conn = NUV_TRY(db::Connection::open(options));
    NUV_TRY(conn.execute_text(fmt::format("SET SESSION lock_wait_timeout={}", kRestoreLockWait.count())));
    return conn;
}

// The first column of every row of a query, as text.
db::DbResult<std::vector<std::string>> first_column(db::Connection& conn, std::string_view sql,
                                                    std::initializer_list<db::Param> params) {
    db::Rows rows = NUV_TRY(conn.query(sql, params));
    std::vector<std::string> values;
    for (db::Row row : rows) values.push_back(db::column_text(row, db::ColumnRef(0)).value_or(""));
    return values;
}

// The first column of a query on a connection of its own.
db::DbResult<std::vector<std::string>> first_column(const db::DbSettings& settings, std::string_view sql,
                                                    std::initializer_list<db::Param> params) {
    db::Connection conn = NUV_TRY(open_connection(settings));
    return first_column(conn, sql, params);
}

// A character set or collation name as the server reports it, safe to write into a statement.
bool is_plain_name(std::string_view name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    });
}

using domain::ascii_lower;

db::DbResult<void> create_scratch(const db::DbSettings& settings, std::string_view live, std::string_view scratch) {
    db::Connection conn = NUV_TRY(open_connection(settings));
    db::Rows rows = NUV_TRY(conn.query(
        "SELECT DEFAULT_CHARACTER_SET_NAME, DEFAULT_COLLATION_NAME FROM information_schema.SCHEMATA WHERE SCHEMA_NAME=?",
        {std::string(live)}));
    std::string options;
    for (db::Row row : rows) {
        const std::string charset = db::column_text(row, db::ColumnRef(0)).value_or("");
        const std::string collation = db::column_text(row, db::ColumnRef(1)).value_or("");
        if (is_plain_name(charset) && is_plain_name(collation))
            options = fmt::format(" CHARACTER SET {} COLLATE {}", charset, collation);
    }
    return conn.execute_text("CREATE DATABASE " + db::quote_ident(scratch) + options);
}

db::DbResult<std::vector<UnmovableObject>> objects_not_movable(const db::DbSettings& settings, std::string_view schema) {
    db::Connection conn = NUV_TRY(open_connection(settings));
    using Kind = UnmovableObject::Kind;
    std::vector<UnmovableObject> found;
    const std::string name(schema);
    const auto add = [&](Kind kind, std::vector<std::string> names) {
        for (std::string& each : names) found.push_back(UnmovableObject{kind, std::move(each)});
    };
    add(Kind::View, NUV_TRY(first_column(
                        conn, "SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA=? AND TABLE_TYPE<>'BASE TABLE'",
                        {name})));
    add(Kind::Trigger,
        NUV_TRY(first_column(conn, "SELECT TRIGGER_NAME FROM information_schema.TRIGGERS WHERE TRIGGER_SCHEMA=?", {name})));
    add(Kind::Routine,
        NUV_TRY(first_column(conn, "SELECT ROUTINE_NAME FROM information_schema.ROUTINES WHERE ROUTINE_SCHEMA=?", {name})));
    add(Kind::Event,
        NUV_TRY(first_column(conn, "SELECT EVENT_NAME FROM information_schema.EVENTS WHERE EVENT_SCHEMA=?", {name})));
    return found;
}

db::DbResult<std::vector<UnmovableObject>> objects_in_the_way(const db::DbSettings& settings, std::string_view live,
                                                              const std::set<std::string>& loaded) {
    db::Connection conn = NUV_TRY(open_connection(settings));
    std::vector<UnmovableObject> found;
    const std::string name(live);
    for (std::string& view : NUV_TRY(first_column(
             conn, "SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA=? AND TABLE_TYPE<>'BASE TABLE'",
             {name})))
        if (loaded.contains(ascii_lower(view))) found.push_back(UnmovableObject{UnmovableObject::Kind::View, view});
    for (std::string& table : NUV_TRY(first_column(
             conn, "SELECT DISTINCT EVENT_OBJECT_TABLE FROM information_schema.TRIGGERS WHERE TRIGGER_SCHEMA=?", {name})))
        if (loaded.contains(ascii_lower(table)))
            found.push_back(UnmovableObject{UnmovableObject::Kind::TableWithTrigger, table});
    return found;
}

// Whether the table has no row; none when it cannot be read.
std::optional<bool> is_empty(db::Connection& conn, std::string_view schema, std::string_view table) {
    auto rows = conn.query("SELECT 1 FROM " + db::quote_ident(schema) + "." + db::quote_ident(table) + " LIMIT 1");
    if (!rows) return std::nullopt;
    return !rows->next();
}

// The table's CREATE TABLE statement as the server gives it (without the schema's name); none
// when it cannot be read.
std::optional<std::string> create_statement(db::Connection& conn, std::string_view schema, std::string_view table) {
    auto rows = conn.query("SHOW CREATE TABLE " + db::quote_ident(schema) + "." + db::quote_ident(table));
    if (!rows || !rows->next()) return std::nullopt;
    return db::column_text(rows->row(), db::ColumnRef(1));
}

// The loaded tables that the swap need not move: empty in the backup, and empty in the live
// schema with the same CREATE TABLE statement. `holder` keeps them so (read locks: other
// programs read them, their writes wait) until it unlocks them after the swap. The swap's
// RENAME TABLE holds every table it moves, and the other programs' statements on them wait,
// for the whole statement: each table it moves costs it two renames of a file, each with a
// write of the server's log to disk (about 2.5 ms), so on a catalog of 57 tables, most of
// them empty, it held the songs for a quarter of a second. Any doubt moves the table: a
// table written between the first look and the lock moves them all (a locked table that the
// swap moved would wait for the lock).
std::set<std::string> hold_empty_alike_tables(db::Connection& conn, db::Connection& holder, std::string_view live,
                                              std::string_view scratch, const std::vector<std::string>& loaded,
                                              const std::set<std::string>& live_tables) {
    // (table, its CREATE TABLE in the backup)
    std::vector<std::pair<std::string, std::string>> alike;
    const auto empty_alike = [&](db::Connection& on, const std::string& table, const std::string& create) {
        return is_empty(on, live, table) == true && create_statement(on, live, table) == create;
    };
    for (const std::string& table : loaded) {
        if (!live_tables.contains(ascii_lower(table)) || is_empty(conn, scratch, table) != true) continue;
        std::optional<std::string> create = create_statement(conn, scratch, table);
        if (create && empty_alike(conn, table, *create)) alike.emplace_back(table, std::move(*create));
    }
    std::set<std::string> kept;
    if (alike.empty()) return kept;
    std::vector<std::string> locks;
    for (const auto& [table, create] : alike) locks.push_back(db::quote_ident(live) + "." + db::quote_ident(table) + " READ");
    if (!holder.execute_text(fmt::format("SET SESSION lock_wait_timeout={}", kKeepLockWait.count())) ||
        !holder.execute_text("LOCK TABLES " + domain::join_all(locks, ", ")))
        return kept;
    for (const auto& [table, create] : alike) {
        if (!empty_alike(holder, table, create)) {
            (void)holder.execute_text("UNLOCK TABLES");
            return {};
        }
        kept.insert(ascii_lower(table));
    }
    return kept;
}

// Writes the loaded tables' pages to disk before the swap. A RENAME TABLE waits for the
// writes still pending on the tables it moves while it holds every live table, so that after a
// load of a hundred megabytes the other programs' statements stood still for most of a second;
// flushed here, they wait only for the renames. A server that refuses (a missing privilege)
// leaves the writes to the swap.
void flush_loaded_tables(db::Connection& conn, std::string_view scratch, const std::vector<std::string>& tables) {
    if (tables.empty()) return;
    std::vector<std::string> names;
    for (const std::string& table : tables) names.push_back(db::quote_ident(scratch) + "." + db::quote_ident(table));
    if (conn.execute_text("FLUSH TABLES " + domain::join_all(names, ", ") + " FOR EXPORT")) (void)conn.execute_text("UNLOCK TABLES");
}

// The one RENAME TABLE of the swap; the tables `kept` stay where they are. Nothing to move, no
// statement.
db::DbResult<void> rename_tables(db::Connection& conn, std::string_view live, std::string_view scratch,
                                 const std::vector<std::string>& loaded, const std::set<std::string>& live_tables,
                                 const std::set<std::string>& kept) {
    std::set<std::string> taken;
    for (const std::string& table : loaded) taken.insert(ascii_lower(table));
    std::vector<std::string> moves;
    std::size_t next = 1;
    for (const std::string& table : loaded) {
        if (!live_tables.contains(ascii_lower(table)) || kept.contains(ascii_lower(table))) continue;
        std::string aside;
        do aside = fmt::format("nuv_vecchia_{}", next++);
        while (taken.contains(aside));
        moves.push_back(fmt::format("{}.{} TO {}.{}", db::quote_ident(live), db::quote_ident(table), db::quote_ident(scratch),
                                    db::quote_ident(aside)));
    }
    for (const std::string& table : loaded) {
        if (kept.contains(ascii_lower(table))) continue;
        moves.push_back(fmt::format("{}.{} TO {}.{}", db::quote_ident(scratch), db::quote_ident(table),
                                    db::quote_ident(live), db::quote_ident(table)));
    }
    if (moves.empty()) return {};
    return conn.execute_text("RENAME TABLE " + domain::join_all(moves, ", "));
}

db::DbResult<TableSwap> swap(const db::DbSettings& settings, std::string_view live, std::string_view scratch,
                             const std::vector<std::string>& loaded, const std::set<std::string>& live_tables) {
    db::Connection conn = NUV_TRY(open_connection(settings));
    db::Connection holder = NUV_TRY(open_connection(settings));
    const std::set<std::string> kept = hold_empty_alike_tables(conn, holder, live, scratch, loaded, live_tables);
    TableSwap done;
    for (const std::string& table : loaded)
        if (!kept.contains(ascii_lower(table))) done.moved.push_back(table);
    flush_loaded_tables(conn, scratch, done.moved);
    if (auto renamed = rename_tables(conn, live, scratch, loaded, live_tables, kept); !renamed)
        done.failure = renamed.error().message();
    else
        (void)holder.execute_text("UNLOCK TABLES");
    return done;
}

// The server's error numbers the restore's login acts on.
constexpr unsigned kSpecificAccessDenied = 1227;    // "you need (at least one of) the ... privilege(s)"
constexpr unsigned kDatabaseAccessDenied = 1044;    // "Access denied for user ... to database ..."
constexpr unsigned kTableAccessDenied = 1142;       // "... command denied to user ..."
constexpr unsigned kAccountOperationFailed = 1396;  // DROP USER of an account that is not there

bool refused_for_a_privilege(const db::DbError& error) {
    return error.code == kSpecificAccessDenied || error.code == kDatabaseAccessDenied || error.code == kTableAccessDenied;
}

// What an account's name is written with on a connection: where the connection comes from (the
// host of USER()), and how its string literals are read.
struct ConnectionSide {
    std::string host;
    db::LiteralEscapes escapes = db::LiteralEscapes::Backslash;
};

db::DbResult<ConnectionSide> side_of(db::Connection& conn) {
    db::Rows rows = NUV_TRY(conn.query("SELECT USER(), @@SESSION.sql_mode"));
    ConnectionSide side;
    for (db::Row row : rows) {
        const std::string user = db::column_text(row, db::ColumnRef(0)).value_or("");
        const std::size_t at = user.rfind('@');
        side.host = at == std::string::npos ? std::string() : user.substr(at + 1);
        side.escapes = db::literal_escapes_for_sql_mode(db::column_text(row, db::ColumnRef(1)).value_or(""));
    }
    return side;
}

std::string account(const RestoreLogin& login, db::LiteralEscapes escapes) {
    return db::quote_literal(login.user, escapes) + "@" + db::quote_literal(login.host, escapes);
}

db::DbResult<RestoreLoginMade> create_login(const db::DbSettings& settings, std::string_view scratch,
                                            std::string_view password) {
    db::Connection conn = NUV_TRY(open_connection(settings));
    const ConnectionSide side = NUV_TRY(side_of(conn));
    const RestoreLogin login{std::string(scratch), side.host};
    const std::string who = account(login, side.escapes);
    // One connection is all the client opens.
    if (auto made = conn.execute_text(fmt::format("CREATE USER {} IDENTIFIED BY {} WITH MAX_USER_CONNECTIONS 1", who,
                                                  db::quote_literal(password, side.escapes)));
        !made) {
        if (made.error().code == kSpecificAccessDenied) return RestoreLoginMade(LackedPrivilege::CreateUser);
        return fail(std::move(made).error());
    }
    // The schema's name as a grant reads it, a pattern: its '_' and '%' taken as themselves, so
    // that the login reaches this one schema and no other.
    auto granted = conn.execute_text(fmt::format("GRANT {} ON {}.* TO {}", kRestoreLoginPrivileges,
                                                 db::quote_ident(db::like_escape(scratch)), who));
    if (granted) return RestoreLoginMade(login);
    NUV_TRY(conn.execute_text("DROP USER " + who));
    if (refused_for_a_privilege(granted.error())) return RestoreLoginMade(LackedPrivilege::GrantOption);
    return fail(std::move(granted).error());
}

db::DbResult<void> drop_login(const db::DbSettings& settings, const RestoreLogin& login) {
    db::Connection conn = NUV_TRY(open_connection(settings));
    const ConnectionSide side = NUV_TRY(side_of(conn));
    auto dropped = conn.execute_text("DROP USER " + account(login, side.escapes));
    if (!dropped && dropped.error().code != kAccountOperationFailed) return fail(std::move(dropped).error());
    return {};
}

db::DbResult<std::vector<SchemaDrop>> drop_left(const db::DbSettings& settings) {
    db::Connection conn = NUV_TRY(open_connection(settings));
    (void)conn.execute_text(fmt::format("SET SESSION lock_wait_timeout={}", kLeftScratchLockWait.count()));
    auto schemas = first_column(conn, "SELECT SCHEMA_NAME FROM information_schema.SCHEMATA", {});
    auto used = first_column(conn, "SELECT DISTINCT DB FROM information_schema.PROCESSLIST WHERE DB IS NOT NULL", {});
    if (!schemas) return fail(std::move(schemas).error());
    if (!used) return fail(std::move(used).error());
    std::set<std::string> in_use;
    for (const std::string& name : *used) in_use.insert(ascii_lower(name));
    const ConnectionSide side = NUV_TRY(side_of(conn));
    // A user that cannot drop users could not make any.
    bool may_drop_users = true;
    std::vector<SchemaDrop> drops;
    for (const std::string& name : *schemas) {
        if (!is_scratch_schema_of(name, settings.schema) || in_use.contains(ascii_lower(name))) continue;
        SchemaDrop drop{name, std::nullopt, false};
        if (may_drop_users) {
            auto login = conn.execute_text("DROP USER " + account(RestoreLogin{name, side.host}, side.escapes));
            drop.login_dropped = login.has_value();
            if (!login && login.error().code == kSpecificAccessDenied) {
                may_drop_users = false;
            } else if (!login && login.error().code != kAccountOperationFailed) {
                // The scratch schema stays with it, so that the next start finds the login again.
                drop.failure = login.error().message();
                drops.push_back(std::move(drop));
                continue;
            }
        }
        if (auto dropped = conn.execute_text("DROP DATABASE IF EXISTS " + db::quote_ident(name)); !dropped)
            drop.failure = dropped.error().message();
        drops.push_back(std::move(drop));
    }
    return drops;
}

}  // namespace

CatalogResult<std::string> server_version(const db::DbSettings& settings) {
    const std::vector<std::string> version = NUV_TRY(text_as_is(first_column(settings, "SELECT VERSION()", {})));
    return version.empty() ? std::string() : version.front();
}

CatalogResult<void> create_scratch_schema(const db::DbSettings& settings, std::string_view live,
                                                        std::string_view scratch) {
    return text_as_is(create_scratch(settings, live, scratch));
}

CatalogResult<void> drop_schema(const db::DbSettings& settings, std::string_view schema) {
    db::Connection conn = NUV_TRY(text_as_is(open_connection(settings)));
    return text_as_is(conn.execute_text("DROP DATABASE IF EXISTS " + db::quote_ident(schema)));
}

CatalogResult<std::vector<std::string>> base_tables(const db::DbSettings& settings,
                                                                  std::string_view schema) {
    return text_as_is(first_column(
        settings, "SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA=? AND TABLE_TYPE='BASE TABLE'",
        {std::string(schema)}));
}

CatalogResult<std::vector<std::string>> all_tables(const db::DbSettings& settings,
                                                                 std::string_view schema) {
    return text_as_is(first_column(settings, "SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA=?",
                                   {std::string(schema)}));
}

CatalogResult<std::vector<UnmovableObject>> unmovable_objects(const db::DbSettings& settings,
                                                                            std::string_view schema) {
    return text_as_is(objects_not_movable(settings, schema));
}

CatalogResult<std::vector<UnmovableObject>> live_objects_in_the_way(const db::DbSettings& settings,
                                                                                  std::string_view live,
                                                                                  const std::set<std::string>& loaded) {
    return text_as_is(objects_in_the_way(settings, live, loaded));
}

CatalogResult<TableSwap> swap_tables(const db::DbSettings& settings, std::string_view live,
                                                   std::string_view scratch, const std::vector<std::string>& loaded,
                                                   const std::set<std::string>& live_tables) {
    return text_as_is(swap(settings, live, scratch, loaded, live_tables));
}

CatalogResult<RestoreLoginMade> create_restore_login(const db::DbSettings& settings, std::string_view scratch,
                                                                   std::string_view password) {
    return text_as_is(create_login(settings, scratch, password));
}

CatalogResult<void> drop_restore_login(const db::DbSettings& settings, const RestoreLogin& login) {
    return text_as_is(drop_login(settings, login));
}

CatalogResult<std::vector<SchemaDrop>> drop_left_scratch_schemas(const db::DbSettings& settings) {
    return text_as_is(drop_left(settings));
}

}  // namespace nuv::catalog::mysql::restore_db

namespace nuv::catalog::mysql {

namespace {

// The area: each operation of schema_swap.def calls its function of restore_db.
class SchemaSwapDb final : public SchemaSwap {
public:
#define NUV_OPERATION NUV_MYSQL_OPERATION
#include "catalog/schema_swap.def"
#undef NUV_OPERATION
};

}  // namespace

std::shared_ptr<SchemaSwap> make_schema_swap_db() { return std::make_shared<SchemaSwapDb>(); }

}  // namespace nuv::catalog::mysql
