/*
 * Keeps advisory locks on single elements as rows of a shared table, each naming the table, the
 * element's id and the holder. Taking a lock is an INSERT that the server refuses as a duplicate
 * while another row stands; releasing it is a DELETE. Table names are lower-cased and holder names
 * upper-cased both when written and when compared, so the two sides must change together. The Pool
 * overloads borrow a connection and run the Connection overload on it.
 */
#include "db/locks.hpp"

#include "db/connection.hpp"
#include "db/pool.hpp"
#include "db/row_values.hpp"
#include "db/sql_text.hpp"
#include "domain/text.hpp"

#include <fmt/format.h>

namespace nuv::db::locks {

namespace {

// An installation without the lock table works as if nothing were ever locked: each function here
// takes this error for success or for "not locked".
bool no_lock_table(const DbError& error) { return error.has_sqlstate(kNoSuchTable); }

}  // namespace

// The INSERT comes first and is itself the test, so no other client can slip in between a check
// and the write. This relies on the table's unique key refusing a second row for the element.
DbResult<LockOutcome> lock(Connection& conn, std::string_view table, std::int64_t id, std::string_view lock_name) {
    const std::string table_key = domain::to_lower_unicode(table);
    const std::string holder = domain::to_upper_unicode(lock_name);
    const std::string insert = fmt::format("INSERT INTO {} (TABLE_NAME,ID_ELEMENT,LOCK_NAME) VALUES (?,?,?)", kTable);
    const std::string read_holder = fmt::format("SELECT LOCK_NAME FROM {} WHERE TABLE_NAME=? AND ID_ELEMENT=?", kTable);
    // The second round serves a lock released between the refused INSERT and the SELECT: round 1
    // is refused and finds no row, round 2 inserts and gets the lock. If round 2 also meets a
    // refusal and then no row, the answer is LockHeldBy without a name.
    for (int attempt = 1;; ++attempt) {
        auto inserted = conn.execute(insert, {table_key, id, holder});
        // Without the lock table the caller is told it has the lock, though no row was stored.
        if (inserted || no_lock_table(inserted.error())) return LockOutcome(LockAcquired{});
        if (!inserted.error().has_sqlstate(kDuplicateKey)) return fail(std::move(inserted).error());
        Rows rows = NUV_TRY(conn.query(read_holder, {table_key, id}));
        // The name found is not compared with the caller's, so a caller that already holds the
        // lock gets LockHeldBy with its own name.
        if (rows.next()) return LockOutcome(LockHeldBy{column_text(rows.row(), ColumnRef(0)).value_or(std::string())});
        // The holder let go between the two statements.
        if (attempt == 2) return LockOutcome(LockHeldBy{});
    }
}

DbResult<LockOutcome> lock(Pool& pool, std::string_view table, std::int64_t id, std::string_view lock_name) {
    return with_connection(pool, [&](Connection& conn) { return lock(conn, table, id, lock_name); });
}

// The holder is part of the condition, so a lock of someone else stays. Deleting no row counts as
// success, which makes a repeated unlock harmless.
DbResult<void> unlock(Connection& conn, std::string_view table, std::int64_t id, std::string_view lock_name) {
    auto deleted =
        conn.execute(fmt::format("DELETE FROM {} WHERE TABLE_NAME=? AND ID_ELEMENT=? AND LOCK_NAME=?", kTable),
                     {domain::to_lower_unicode(table), id, domain::to_upper_unicode(lock_name)});
    if (!deleted && !no_lock_table(deleted.error())) return fail(std::move(deleted).error());
    return {};
}

DbResult<void> unlock(Pool& pool, std::string_view table, std::int64_t id, std::string_view lock_name) {
    return with_connection(pool, [&](Connection& conn) { return unlock(conn, table, id, lock_name); });
}

DbResult<void> unlock_many(Connection& conn, std::string_view table, std::span<const std::int64_t> ids,
                           std::string_view lock_name) {
    // Without ids there is nothing to release, and no statement is sent.
    if (ids.empty()) return {};
    // The id condition is written into the text by ids_in_condition, so only the table and the
    // holder are bound, in the order of their question marks.
    auto deleted = conn.execute(fmt::format("DELETE FROM {} WHERE TABLE_NAME=? AND LOCK_NAME=? AND {}", kTable,
                                            ids_in_condition("ID_ELEMENT", ids)),
                                {domain::to_lower_unicode(table), domain::to_upper_unicode(lock_name)});
    if (!deleted && !no_lock_table(deleted.error())) return fail(std::move(deleted).error());
    return {};
}

DbResult<void> unlock_many(Pool& pool, std::string_view table, std::span<const std::int64_t> ids,
                           std::string_view lock_name) {
    return with_connection(pool, [&](Connection& conn) { return unlock_many(conn, table, ids, lock_name); });
}

// Releases the holder's locks on all tables at once, since the condition names no table.
DbResult<void> unlock_all(Connection& conn, std::string_view lock_name) {
    auto deleted = conn.execute(fmt::format("DELETE FROM {} WHERE LOCK_NAME=?", kTable),
                                {domain::to_upper_unicode(lock_name)});
    if (!deleted && !no_lock_table(deleted.error())) return fail(std::move(deleted).error());
    return {};
}

DbResult<void> unlock_all(Pool& pool, std::string_view lock_name) {
    return with_connection(pool, [&](Connection& conn) { return unlock_all(conn, lock_name); });
}

DbResult<bool> locked_by_other(Connection& conn, std::string_view table, std::int64_t id,
                               std::string_view lock_name) {
    // The caller's own lock does not count. Neither does a row whose LOCK_NAME is NULL, because in
    // SQL <> with NULL is not true.
    auto count = conn.query_i64(
        fmt::format("SELECT COUNT(*) FROM {} WHERE TABLE_NAME=? AND ID_ELEMENT=? AND LOCK_NAME<>?", kTable),
        {domain::to_lower_unicode(table), id, domain::to_upper_unicode(lock_name)});
    if (!count) {
        if (no_lock_table(count.error())) return false;
        return fail(std::move(count).error());
    }
    return count.value().value_or(0) > 0;
}

// Gives the subset of ids that others hold, each once and in the server's order, which need not be
// that of ids.
DbResult<std::vector<std::int64_t>> locked_by_others(Connection& conn, std::string_view table,
                                                     std::span<const std::int64_t> ids, std::string_view lock_name) {
    std::vector<std::int64_t> locked;
    if (ids.empty()) return locked;
    // On InnoDB the shared lock makes this read the latest committed rows instead of the
    // transaction's snapshot, and the rows found cannot be changed or deleted by others until the
    // caller's transaction ends.
    auto rows = conn.query(fmt::format("SELECT DISTINCT ID_ELEMENT FROM {} WHERE TABLE_NAME=? AND {} AND LOCK_NAME<>? "
                                       "LOCK IN SHARE MODE",
                                       kTable, ids_in_condition("ID_ELEMENT", ids)),
                           {domain::to_lower_unicode(table), domain::to_upper_unicode(lock_name)});
    if (!rows) {
        if (no_lock_table(rows.error())) return locked;
        return fail(std::move(rows).error());
    }
    locked.reserve(rows->size());
    for (Row row : *rows) locked.push_back(column_i64(row, ColumnRef(0)));
    return locked;
}

// The answer holds for the moment of the query only; a caller that needs the element must still
// take it with lock.
DbResult<bool> locked_by_other(Pool& pool, std::string_view table, std::int64_t id, std::string_view lock_name) {
    return with_connection(pool, [&](Connection& conn) { return locked_by_other(conn, table, id, lock_name); });
}

}  // namespace nuv::db::locks
