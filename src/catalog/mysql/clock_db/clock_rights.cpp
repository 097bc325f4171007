/*
 * Answers the two questions about editing rights: which users may edit a clock, and which clocks a
 * user may edit. Both join the users with user_clock_rights and give an empty list when either
 * table is missing. The first also takes a snapshot of the users' general rights, for users who
 * have no row for the clock.
 */
#include "catalog/mysql/clock_db/clock_rights.hpp"

#include "catalog/mysql/clock_db/clock_editors.hpp"
#include "catalog/mysql/core/backend.hpp"
#include "catalog/mysql/core/table_names.hpp"
#include "catalog/mysql/core/users.hpp"
#include "db/connection.hpp"
#include "db/pool.hpp"
#include "db/row_values.hpp"

namespace nuv::catalog::mysql::clock_db {

namespace {

// Both statements join the two tables, so one alone is not enough.
bool has_rights_tables(const Backend& backend) {
    return backend.has_table("users") &&
           backend.has_table("user_clock_rights");
}

}  // namespace

CatalogResult<std::vector<UserClockRight>> clock_users(Backend& backend, std::optional<std::int64_t> clock,
                                                       std::string_view channel) {
    if (!has_rights_tables(backend)) return std::vector<UserClockRight>();
    db::PooledConnection conn = NUV_TRY(backend.pool().acquire());
    // Read anew: a right given a moment ago on the setup sheet counts at once.
    const RightsSnapshot rights = NUV_TRY(read_users_and_rights(*conn, backend.found_tables()));
    // The clock is compared in the join condition and not in a WHERE, so a user without a row for
    // it stays in the result with a NULL EditScheduler. Without a clock 0 is bound, the id
    // save_clock takes for a clock not yet stored.
    db::Rows rows = NUV_TRY(conn->query(
        "SELECT CAST(u.ID AS SIGNED) AS UID, u.UserType, u.User, r.EditScheduler FROM " +
            table_sql_name(backend.prefix(), "users") + " u LEFT JOIN " +
            table_sql_name(backend.prefix(), "user_clock_rights") +
            " r ON u.ID=r.UserID AND r.ClockID=? ORDER BY u.User",
        {clock.value_or(0)}));
    return read_clock_editors(rows, rights, channel);
}

CatalogResult<std::vector<std::int64_t>> user_editable_clocks(Backend& backend, std::string_view user) {
    std::vector<std::int64_t> clocks;
    if (!has_rights_tables(backend)) return clocks;
    db::PooledConnection conn = NUV_TRY(backend.pool().acquire());
    // A right of 0 or NULL fails the bare EditScheduler condition, so such rows are left out.
    db::Rows rows = NUV_TRY(conn->query("SELECT CAST(r.ClockID AS SIGNED) AS ClockID FROM " +
                                            table_sql_name(backend.prefix(), "user_clock_rights") + " r JOIN " +
                                            table_sql_name(backend.prefix(), "users") +
                                            " u ON u.ID=r.UserID WHERE u.User=? AND r.EditScheduler",
                                        {user}));
    const db::ColumnRef clock = rows.column("ClockID");
    clocks.reserve(rows.size());
    for (db::Row row : rows) clocks.push_back(db::column_i64(row, clock));
    return clocks;
}

}  // namespace nuv::catalog::mysql::clock_db
