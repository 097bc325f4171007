/*
 * Saves a list over its stored rows with UPDATEs, INSERTs and one closing DELETE. It opens no
 * transaction: a failing statement returns at once, and undoing the earlier ones is up to the
 * caller.
 */
#include "db/position_rows.hpp"

#include "db/sql_text.hpp"

#include <string>

namespace nuv::db {

DbResult<std::vector<std::int64_t>> write_rows_by_position(
    Connection& conn, std::string_view quoted_table, std::string_view set_list, std::span<const std::int64_t> stored,
    std::size_t count, const std::function<std::vector<Param>(std::size_t)>& params_of) {
    const std::string table(quoted_table);
    const std::string update = "UPDATE " + table + " SET " + std::string(set_list) + " WHERE ID=?";
    const std::string insert = "INSERT INTO " + table + " SET " + std::string(set_list);
    std::vector<std::int64_t> ids;
    ids.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        std::vector<Param> params = params_of(i);
        if (i < stored.size()) {
            // The id goes last because the '?' of WHERE follows those of the SET list.
            params.emplace_back(stored[i]);
            NUV_TRY(conn.execute(update, params));
            ids.push_back(stored[i]);
        } else {
            NUV_TRY(conn.execute(insert, params));
            ids.push_back(static_cast<std::int64_t>(conn.last_insert_id()));
        }
    }
    // With stored ids 7, 8, 9 and count 2, subspan(2) leaves 9 to delete.
    if (stored.size() > count)
        NUV_TRY(conn.execute("DELETE FROM " + table + " WHERE " + ids_in_condition("ID", stored.subspan(count))));
    return ids;
}

}  // namespace nuv::db
