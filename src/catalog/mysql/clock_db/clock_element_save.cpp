/*
 * Saves the elements of a clock or of a show in one transaction. save_clock_elements picks the
 * pair of tables by kind, locks the owner's row, reads the IDs of the element rows it already has
 * and hands them with the new elements to write_element_rows, then stamps the tables and commits.
 * The lock must come before the IDs are read, or two saves could work from the same list. Every
 * row is written with the one column list of set_list, whose order element_params must follow
 * value by value.
 */
#include "catalog/mysql/clock_db/clock_element_save.hpp"

#include "catalog/mysql/core/backend.hpp"
#include "catalog/mysql/core/table_names.hpp"
#include "catalog/mysql/core/write_trail.hpp"
#include "catalog/tables/table_kinds.hpp"
#include "db/connection.hpp"
#include "db/pool.hpp"
#include "db/position_rows.hpp"
#include "db/row_values.hpp"
#include "db/sql_text.hpp"
#include "db/transaction.hpp"

#include <array>
#include <optional>
#include <string>

namespace nuv::catalog::mysql::clock_db {

namespace {

// The columns written besides the 22 marks, in the order of their values below.
constexpr std::array<std::string_view, 22> kElementColumns = {
    "ID_Clock",      "Channel",   "Title",         "Category",  "Filename",           "Fileaudio",
    "RadioFileaudio", "Duration", "Note",          "RunTime",   "ID_Element",         "Position",
    "Adjustable",    "Suspended", "Chain",         "Table_Element", "ID_EpisodeSchedule", "Segment",
    "BlockDays",     "BlockType", "ModifiedByUser", "SkipIfWithoutAnnounce"};

// "`ID_Clock`=?,...,`RefrainMixOut`=?": every column, the marks last.
std::string set_list() {
    // The text has one placeholder per column and does not depend on the element, so a single list
    // serves all rows.
    std::string list;
    const auto add = [&](std::string_view column) {
        if (!list.empty()) list += ',';
        list += db::quote_ident(column) + "=?";
    };
    // This order is a contract with element_params: a column added to the array needs its value at
    // the same place there, or every later value lands in the wrong column.
    for (std::string_view column : kElementColumns) add(column);
    for (const MarkColumn& mark : mark_columns) add(mark.column);
    return list;
}

// The values of the set list, then `row` when given (the stored row an update writes).
std::vector<db::Param> element_params(const ClockElementRecord& element, std::int64_t owner) {
    // The owner comes first, matching ID_Clock, so an element belongs to the clock being saved and
    // not to one its record might have come from. The 22 values here stand in the order of
    // kElementColumns.
    std::vector<db::Param> params = {owner,
                                     element.channel,
                                     element.title,
                                     element.category,
                                     element.filename,
                                     element.fileaudio,
                                     element.radio_fileaudio,
                                     element.duration,
                                     element.note,
                                     element.run_time,
                                     element.id_element,
                                     element.position,
                                     element.adjustable,
                                     element.suspended,
                                     element.chain,
                                     element.table_element.text(),
                                     element.id_episode_schedule,
                                     element.segment,
                                     element.block_days,
                                     element.block_type,
                                     element.modified_by_user,
                                     element.skip_if_without_announce};
    // Walks the same mark_columns as set_list, reading each mark through its member pointer, so a
    // mark added to that table reaches both the columns and the values.
    for (const MarkColumn& mark : mark_columns) params.emplace_back(element.marks.*mark.member);
    return params;
}

// Kept unquoted because the write trail takes the names in this form, while the SQL quotes them
// where they are used.
struct ElementTables {
    std::string head;  // SQL names, unquoted
    std::string element;
};

CatalogResult<ElementTables> element_tables(const Backend& backend, ClockKind kind) {
    const TableRef head = kind == ClockKind::Show ? TableRef("shows") : TableRef("clock_list");
    const TableRef element = kind == ClockKind::Show ? TableRef("shows_clock_element") : TableRef("clock_element");
    // Both tables are required, but the error names the element table even when the head is the
    // one missing.
    for (const TableRef table : {head, element})
        if (!backend.has_table(table)) return fail(CatalogError::unknown_table(element.name()));
    return ElementTables{plain_sql_name(backend.prefix(), head.name()), plain_sql_name(backend.prefix(), element.name())};
}

// The head's row locked until the commit: saves of the same clock by two programs follow one
// another, and the second reads the rows the first left.
CatalogResult<void> lock_owner(db::Connection& conn, const ElementTables& tables, ClockKind kind, std::int64_t owner,
                               const domain::DateTime& now) {
    const std::string head = db::quote_ident(tables.head);
    // An owner that no longer exists gives no value here, and the save stops before any element is
    // written, so no rows are left under a deleted clock.
    const auto found = NUV_TRY(conn.query_i64("SELECT ID FROM " + head + " WHERE ID=? FOR UPDATE", {owner}));
    // A show needs the lock and the check alone and returns before the update below.
    if (kind == ClockKind::Show) {
        if (!found) return fail(CatalogError::composed("spettacolo non trovato (forse cancellato)"));
        return {};
    }
    if (!found) return fail(CatalogError::composed("Clock non trovato (forse cancellato)"));
    // Runs at every save of a clock, even when no element differs, and belongs to the same
    // transaction as the elements.
    NUV_TRY(conn.execute("UPDATE " + head + " SET ModifyDate=? WHERE ID=?", {now, owner}));
    return {};
}

}  // namespace

// Also used by the clock copy, which passes no stored IDs. It neither begins nor commits: the
// caller's transaction has to cover it, and `stored` must hold row IDs of this same owner.
db::DbResult<std::vector<std::int64_t>> write_element_rows(db::Connection& conn, std::string_view element_table,
                                                           std::span<const ClockElementRecord> elements,
                                                           std::span<const std::int64_t> stored,
                                                           std::int64_t owner) {
    return db::write_rows_by_position(conn, db::quote_ident(element_table), set_list(), stored, elements.size(),
                                      [&](std::size_t i) { return element_params(elements[i], owner); });
}

CatalogResult<std::vector<std::int64_t>> save_clock_elements(Backend& backend, std::string_view channel,
                                                             std::span<const ClockElementRecord> elements,
                                                             std::string_view update_name, std::int64_t owner,
                                                             const domain::DateTime& now, ClockKind kind) {
    // Checked before a connection is taken, so an absent table costs no transaction.
    const ElementTables tables = NUV_TRY(element_tables(backend, kind));
    db::PooledConnection pooled = NUV_TRY(backend.pool().acquire());
    db::Transaction transaction = NUV_TRY(db::Transaction::begin(*pooled));
    db::Connection& conn = transaction.connection();
    NUV_TRY(lock_owner(conn, tables, kind, owner, now));

    // The result set lives in a block of its own and is gone before the connection is used for
    // writing.
    std::vector<std::int64_t> stored;
    {
        // Ordering by ID makes the pairing of rows and elements by position repeatable; without it
        // the server could return the rows in any order.
        db::Rows rows = NUV_TRY(conn.query(
            "SELECT CAST(ID AS SIGNED) FROM " + db::quote_ident(tables.element) + " WHERE ID_Clock=? ORDER BY ID",
            {owner}));
        stored.reserve(rows.size());
        // The selected expression has no alias, so the column is addressed by its index.
        for (db::Row row : rows) stored.push_back(db::column_i64(row, db::ColumnRef(0)));
    }
    std::vector<std::int64_t> ids = NUV_TRY(write_element_rows(conn, tables.element, elements, stored, owner));

    // A show's own row is neither changed nor stamped.
    WriteTrail trail;
    // Each table is stamped twice, for the channel and as a whole.
    trail.stamp_channel(tables.element, channel);
    trail.stamp(tables.element);
    // For a clock the head counts as changed too, as lock_owner has set its ModifyDate.
    if (kind == ClockKind::Clock) {
        trail.stamp_channel(tables.head, channel);
        trail.stamp(tables.head);
    }
    NUV_TRY(trail.touch_stamps(conn, update_name));
    // The IDs are handed back only after the commit succeeds; until then they may belong to rows
    // that do not last.
    NUV_TRY(transaction.commit());
    return ids;
}

}  // namespace nuv::catalog::mysql::clock_db
