/*
 * Builds the head of a clock from the show's row, then fills its elements with the reader of
 * ordinary clocks, both on one pooled connection. A show without a row ends the read before its
 * elements are looked for.
 */
#include "catalog/mysql/clock_db/show_clocks.hpp"

#include "catalog/mysql/clock_db/clock_reading.hpp"
#include "catalog/mysql/core/backend.hpp"
#include "catalog/mysql/core/table_names.hpp"
#include "db/connection.hpp"
#include "db/pool.hpp"
#include "db/row_values.hpp"

namespace nuv::catalog::mysql::clock_db {

CatalogResult<std::optional<ClockFull>> read_show_clock(Backend& backend, std::int64_t id) {
    const std::string& prefix = backend.prefix();
    if (!backend.has_table("shows") ||
        !backend.has_table("shows_clock_element"))
        return std::optional<ClockFull>();
    db::PooledConnection conn = NUV_TRY(backend.pool().acquire());
    ClockFull clock;
    {
        // The block destroys this result before the same connection runs the element query.
        db::Rows rows = NUV_TRY(
            conn->query("SELECT ID,Channel,Title FROM " + table_sql_name(prefix, "shows") + " WHERE ID=?", {id}));
        if (!rows.next()) return std::optional<ClockFull>();
        clock.head.id = id;
        clock.head.channel = db::column_text(rows.row(), "Channel").value_or("");
        clock.head.name = db::column_text(rows.row(), "Title").value_or("");
    }
    // The show's id takes the place of a clock id, and the table name is passed unquoted.
    clock.elements =
        NUV_TRY(read_elements_with_refs(backend, *conn, plain_sql_name(prefix, "shows_clock_element"), id));
    return std::optional<ClockFull>(std::move(clock));
}

}  // namespace nuv::catalog::mysql::clock_db
