/*
 * Checks the table and its columns, then lets one aggregate query return the summed length and the
 * clip count, which average_length turns into the result. A failed column listing gives 0, while a
 * failed acquire or query is returned as an error.
 */
#include "catalog/mysql/clock_db/time_signals.hpp"

#include "catalog/clocks/average_length.hpp"
#include "catalog/mysql/core/backend.hpp"
#include "catalog/mysql/core/table_names.hpp"
#include "db/connection.hpp"
#include "db/pool.hpp"
#include "db/row_values.hpp"
#include "db/schema.hpp"

namespace nuv::catalog::mysql::clock_db {

CatalogResult<std::int64_t> time_signal_length(Backend& backend, std::string_view category) {
    if (category.empty() || !backend.has_table("clips")) return 0;
    db::PooledConnection conn = NUV_TRY(backend.pool().acquire());
    const auto columns = db::schema::show_columns(*conn, plain_sql_name(backend.prefix(), "clips"));
    if (!columns || !db::schema::find_column(*columns, "Category") || !db::schema::find_column(*columns, "GroupName"))
        return 0;
    // With MarkIn 500 and Duration 4500, a clip whose MarkOut is 0 counts 4000; with MarkOut 3500
    // it counts 3000.
    db::Rows rows = NUV_TRY(conn->query("SELECT CAST(SUM(IF(MarkOut=0,Duration,MarkOut)-MarkIn) AS SIGNED), COUNT(*) "
                                        "FROM " +
                                            table_sql_name(backend.prefix(), "clips") +
                                            " WHERE Category=? AND UPPER(GroupName)='TIME SIGNAL'",
                                        {category}));
    // An aggregate without matching rows still returns one row, with a NULL sum, so the cell must
    // be tested too.
    if (!rows.next() || rows.row().cell(0).is_empty()) return 0;
    const db::Row row = rows.row();
    return clocks::average_length(db::column_i64(row, db::ColumnRef(0)), db::column_i64(row, db::ColumnRef(1)));
}

}  // namespace nuv::catalog::mysql::clock_db
