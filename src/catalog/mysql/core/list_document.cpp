/*
 * Writes a document as one head row and its detail rows, on the caller's connection. A save writes
 * the head first, because the ID it answers is what the detail rows are stored under; the stamping
 * of both tables is a separate step. An error leaves the function at once through NUV_TRY, and the
 * caller's transaction has to undo what was already written.
 */
#include "catalog/mysql/core/list_document.hpp"

#include "catalog/mysql/core/saved_row.hpp"
#include "db/connection.hpp"
#include "db/position_rows.hpp"
#include "db/row_values.hpp"
#include "db/sql_text.hpp"

namespace nuv::catalog::mysql {

namespace {

constexpr std::uint8_t kHeadInsertedLogKind = 2;
constexpr std::uint8_t kHeadModifiedLogKind = 4;

}  // namespace

// No columns give an empty string, which does not make a valid UPDATE.
std::string set_list(std::span<const std::string_view> columns) {
    std::string list;
    for (std::string_view column : columns) {
        if (!list.empty()) list += ',';
        list += db::quote_ident(column) + "=?";
    }
    return list;
}

CatalogResult<std::int64_t> write_list_head(db::Connection& conn, WriteTrail& trail, const ListTables& tables,
                                            std::string_view channel, std::optional<std::int64_t> id,
                                            const HeadWrite& head) {
    const std::string quoted = db::quote_ident(tables.head);
    if (id) {
        // The lock comes before the update so that a row already gone is refused, rather than the
        // UPDATE matching nothing and passing as a save.
        NUV_TRY(lock_saved_row(conn, quoted, *id));
        const std::string update =
            "UPDATE " + quoted + " SET " + std::string(head.update_set) + " WHERE ID=" + std::to_string(*id);
        NUV_TRY(conn.execute(update, head.update_params));
        trail.log(std::string(channel), "Record modified : " + update, kHeadModifiedLogKind);
        return *id;
    }
    std::string marks;
    // Three values give "?,?,?", so insert_columns must name as many columns as insert_params has
    // values, in the same order.
    for (std::size_t i = 0; i < head.insert_params.size(); ++i) marks += i == 0 ? "?" : ",?";
    const std::string insert =
        "INSERT INTO " + quoted + " (" + std::string(head.insert_columns) + ") VALUES (" + marks + ")";
    NUV_TRY(conn.execute(insert, head.insert_params));
    // Read straight after the INSERT, since the connection keeps the ID of its latest one.
    const auto inserted = static_cast<std::int64_t>(conn.last_insert_id());
    trail.log(std::string(channel), "Record inserted : " + insert + " (ID " + std::to_string(inserted) + ")",
              kHeadInsertedLogKind);
    return inserted;
}

CatalogResult<void> write_list_rows(db::Connection& conn, const ListTables& tables, std::int64_t id,
                                    std::string_view row_set, std::size_t count,
                                    const std::function<std::vector<db::Param>(std::size_t)>& params_of) {
    const std::string quoted = db::quote_ident(tables.detail);
    std::vector<std::int64_t> stored;
    {
        // The ID settles equal positions, so the pairing of old and new rows is repeatable. With
        // 11, 12 and 13 stored and a count of 2, rows 11 and 12 are overwritten and 13 is deleted;
        // a count of 4 overwrites three and adds one.
        db::Rows rows = NUV_TRY(conn.query("SELECT CAST(ID AS SIGNED) FROM " + quoted + " WHERE " +
                                               db::quote_ident(tables.parent_column) + "=? ORDER BY Position, ID",
                                           {id}));
        stored.reserve(rows.size());
        for (db::Row row : rows) stored.push_back(db::column_i64(row, db::ColumnRef(0)));
    }
    NUV_TRY(db::write_rows_by_position(conn, quoted, row_set, stored, count, params_of));
    return {};
}

CatalogResult<void> stamp_list_tables(db::Connection& conn, WriteTrail& trail, const ListTables& tables,
                                      std::string_view channel, std::string_view updater) {
    // The four stamps are put on the trail before touch_stamps runs, so that it finds them there.
    trail.stamp_channel(tables.detail, channel);
    trail.stamp(tables.detail);
    trail.stamp_channel(tables.head, channel);
    trail.stamp(tables.head);
    NUV_TRY(trail.touch_stamps(conn, updater));
    return {};
}

}  // namespace nuv::catalog::mysql
