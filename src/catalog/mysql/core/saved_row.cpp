/*
 * Checks that a row exists and locks it in one statement, so that no deletion can slip in between
 * the check and the update that follows.
 */
#include "catalog/mysql/core/saved_row.hpp"

#include "db/connection.hpp"

#include <string>

namespace nuv::catalog::mysql {

CatalogResult<void> lock_saved_row(db::Connection& conn, std::string_view quoted_table, std::int64_t id) {
    const auto found =
        NUV_TRY(conn.query_i64("SELECT ID FROM " + std::string(quoted_table) + " WHERE ID=? FOR UPDATE", {id}));
    if (!found) return fail(CatalogError::composed(std::string(kSavedRowGone)));
    return {};
}

}  // namespace nuv::catalog::mysql
