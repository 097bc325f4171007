/*
 * Reads the user accounts and the rights per user, channel and operation, reducing each stored
 * right to level 0, 1 or 2. After that step a 0 may be a stored 0 or the fallback for another
 * number, so read_rights keeps the stored text beside the level. The snapshot drops the text,
 * while rights_read_as_full needs it to find the odd rows.
 */
#include "catalog/mysql/core/users.hpp"

#include "catalog/mysql/core/backend.hpp"
#include "catalog/mysql/core/table_names.hpp"
#include "db/pool.hpp"
#include "db/row_values.hpp"
#include "db/sql_text.hpp"
#include "db/vbcompat.hpp"

#include <fmt/format.h>

namespace nuv::catalog::mysql {

namespace {

// 1 and 2 are kept; every other stored value means full use.
std::uint8_t rights_level(std::int64_t stored) { return stored == 1 || stored == 2 ? static_cast<std::uint8_t>(stored) : 0; }

// USER without brackets is the column, not MySQL's USER() function. The columns are looked up once
// for the whole result, and a NULL field becomes an empty string.
db::DbResult<std::vector<UserAccount>> read_users(db::Connection& conn, std::string_view sql_table) {
    db::Rows rows = NUV_TRY(conn.query(fmt::format("SELECT * FROM {} ORDER BY USER", db::quote_ident(sql_table))));
    const db::ColumnRef user = rows.column("User");
    const db::ColumnRef password = rows.column("Pwd");
    const db::ColumnRef type = rows.column("UserType");
    std::vector<UserAccount> users;
    users.reserve(rows.size());
    for (db::Row row : rows)
        users.push_back({db::column_text(row, user).value_or(""), db::column_text(row, password).value_or(""),
                         db::column_text(row, type).value_or("")});
    return users;
}

// Pairs the level with the text it came from, for the check in rights_read_as_full.
struct StoredRight {
    UserRight right;
    std::string stored;  // the Rights column as stored
};

// The Rights column is read twice, as a number for the level and as text for the report; a NULL
// gives empty text.
db::DbResult<std::vector<StoredRight>> read_rights(db::Connection& conn, std::string_view sql_table) {
    db::Rows rows = NUV_TRY(
        conn.query(fmt::format("SELECT * FROM {} ORDER BY USER,CHANNEL,OPERATION", db::quote_ident(sql_table))));
    const db::ColumnRef user = rows.column("User");
    const db::ColumnRef channel = rows.column("Channel");
    const db::ColumnRef operation = rows.column("Operation");
    const db::ColumnRef level = rows.column("Rights");
    std::vector<StoredRight> rights;
    rights.reserve(rows.size());
    for (db::Row row : rows)
        rights.push_back({{db::column_text(row, user).value_or(""), db::column_text(row, channel).value_or(""),
                           db::column_text(row, operation).value_or(""), rights_level(db::column_i64(row, level))},
                          db::column_text(row, level).value_or("")});
    return rights;
}

}  // namespace

CatalogResult<RightsSnapshot> read_users_and_rights(db::Connection& conn, const FoundTables& found) {
    RightsSnapshot snapshot;
    // Each table is tested on its own: without userrights the users are still returned, with no
    // rights.
    if (found.has("users")) snapshot.users = NUV_TRY(read_users(conn, fmt::format("{}_users", found.prefix())));
    if (found.has("userrights")) {
        for (auto& stored : NUV_TRY(read_rights(conn, fmt::format("{}_userrights", found.prefix()))))
            snapshot.rights.push_back(std::move(stored.right));
    }
    return snapshot;
}

db::DbResult<std::vector<std::string>> rights_read_as_full(db::Connection& conn, std::string_view sql_table) {
    std::vector<std::string> odd;
    for (const auto& [right, stored] : NUV_TRY(read_rights(conn, sql_table))) {
        // A stored "3" has level 0 but the value 3, so it is listed. A "1" is passed over for its
        // level, and a "0" or an empty text for its value 0.
        if (right.level != 0 || db::vbcompat::val(stored) == 0) continue;
        odd.push_back(fmt::format("{} / {} / {} = {}", right.user, right.channel, right.operation, stored));
    }
    return odd;
}

CatalogResult<RightsSnapshot> read_users_and_rights(Backend& backend) {
    // The connection stays borrowed until both tables are read.
    db::PooledConnection conn = NUV_TRY(backend.pool().acquire());
    return read_users_and_rights(*conn, backend.found_tables());
}

}  // namespace nuv::catalog::mysql
