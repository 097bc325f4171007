/*
 * Two small lookups in the setup tables, run over a pooled connection and with the searched texts
 * bound as parameters. The rights lookup hands a failure to its caller, while the mode lookup has
 * no way to report one and answers 0.
 */
#include "catalog/mysql/setup_db/setup_reads.hpp"

#include "catalog/mysql/core/backend.hpp"
#include "catalog/mysql/core/table_names.hpp"
#include "db/row_values.hpp"

namespace nuv::catalog::mysql::setup_db {

CatalogResult<std::optional<std::int64_t>> user_right_id(Backend& backend, std::string_view user,
                                                         std::string_view operation, std::string_view channel) {
    if (!backend.has_table("userrights"))
        return fail(CatalogError::unknown_table("userrights"));
    db::PooledConnection conn = NUV_TRY(backend.pool().acquire());
    return NUV_TRY(conn->query_i64("SELECT CAST(ID AS SIGNED) FROM " + table_sql_name(backend.prefix(), "userrights") +
                                       " WHERE User=? AND Operation=? AND IFNULL(Channel,'')=? ORDER BY ID LIMIT 1",
                                   {user, operation, channel}));
}

int hosmer_mode(Backend& backend, std::string_view acronym) {
    if (!backend.has_table("channel")) return 0;
    auto conn = backend.pool().acquire();
    if (!conn) return 0;
    auto rows = (*conn)->query("SELECT * FROM " + table_sql_name(backend.prefix(), "channel") + " WHERE Acronym=?",
                               {acronym});
    if (!rows || !rows->next()) return 0;
    const std::int64_t mode = db::column_i64(rows->row(), "HosmerMode");
    // Only 1 and 2 pass through; a stored 3 or -1 comes back as 0, so callers meet no value
    // outside 0 to 2.
    return mode == 1 || mode == 2 ? static_cast<int>(mode) : 0;
}

}  // namespace nuv::catalog::mysql::setup_db
