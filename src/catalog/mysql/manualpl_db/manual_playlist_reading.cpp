/*
 * Loads manual playlists from their head and detail tables and joins to each row the catalog row
 * it plays. The full read goes head first, then detail rows, then the played rows, fetched per
 * table and matched back in memory by table spelling and ID. The two public reads that come in
 * pairs do their work in the overload that takes a connection; the other one borrows a connection
 * and passes it on. An absent table or record comes back as an empty success, while a failed
 * statement or acquire comes back as an error.
 */
#include "catalog/mysql/manualpl_db/manual_playlist_reading.hpp"

#include "catalog/mysql/core/backend.hpp"
#include "catalog/mysql/core/table_names.hpp"
#include "catalog/mysql/daily_db/row_maps.hpp"
#include "catalog/tables/row_readers.hpp"
#include "db/connection.hpp"
#include "db/pool.hpp"
#include "db/row_values.hpp"
#include "db/sql_text.hpp"

#include <array>
#include <map>
#include <utility>

namespace nuv::catalog::mysql::manualpl_db {

namespace {

// The detail columns a row is read from, in the order PlaylistRowReader keeps them.
enum PlaylistRowField : std::uint8_t {
    // These values index both kPlaylistRowColumns and the reader's columns_, so a new field goes
    // before kPlaylistRowFieldCount, with its column name at the same position in the array.
    kRowTableElement, kRowIdElement, kRowTitle, kRowNote, kRowCategory, kRowDuration, kRowIntermissionStartAt,
    kRowAdjustable, kRowChain, kRowModifiedByUser, kRowIntermissionType, kPlaylistRowFieldCount
};
// Fewer names than fields would still compile and leave empty names at the end, so the compiler
// does not catch a forgotten one.
constexpr std::array<std::string_view, kPlaylistRowFieldCount> kPlaylistRowColumns = {
    "Table_Element", "ID_Element", "Title",          "Note",           "Category",        "Duration",
    "IntermissionStartAt", "Adjustable", "Chain", "ModifiedByUser", "IntermissionType"};

// The columns of the detail rows, found once per result; a column the table lacks reads as
// empty, 0 or false.
class PlaylistRowReader {
public:
    // Both vectors are filled in the order of their source arrays, so read() reaches a column by
    // field number or mark index without a search by name for each row.
    explicit PlaylistRowReader(const db::Rows& rows) {
        columns_.reserve(kPlaylistRowFieldCount);
        for (std::string_view column : kPlaylistRowColumns) columns_.push_back(rows.column(column));
        marks_.reserve(mark_columns.size());
        for (const MarkColumn& mark : mark_columns) marks_.push_back(rows.column(mark.column));
    }

    ManualPlaylistRow read(const db::Row& row) const {
        const auto text = [&](PlaylistRowField field) { return db::column_text(row, columns_[field]).value_or(""); };
        const auto number = [&](PlaylistRowField field) { return db::column_i64(row, columns_[field]); };
        const auto flag = [&](PlaylistRowField field) {
            return db::column_bool(row, columns_[field]).value_or(false);
        };
        ManualPlaylistRow item;
        item.table_element = text(kRowTableElement);
        item.id_element = number(kRowIdElement);
        item.title = text(kRowTitle);
        item.note = text(kRowNote);
        item.category = text(kRowCategory);
        item.duration = number(kRowDuration);
        item.intermission_start_at = number(kRowIntermissionStartAt);
        item.adjustable = flag(kRowAdjustable);
        item.chain = flag(kRowChain);
        item.modified_by_user = flag(kRowModifiedByUser);
        item.intermission_type = stored_integer(row, columns_[kRowIntermissionType]);
        // marks_ and mark_columns run in step: column i is written to the member that
        // mark_columns[i] points to.
        for (std::size_t i = 0; i < mark_columns.size(); ++i)
            item.marks.*mark_columns[i].member = db::column_i64(row, marks_[i]);
        return item;
    }

private:
    // The integer as stored, none for NULL (a table without the column reads as NULL).
    static std::optional<std::int64_t> stored_integer(const db::Row& row, db::ColumnRef column) {
        // column_i64 returns a plain integer that cannot say "none", so a missing column and an
        // empty cell are caught before it; otherwise they could not be told from a stored 0.
        if (!column.found() || row.cell(column.index()).is_empty()) return std::nullopt;
        return db::column_i64(row, column);
    }

    std::vector<db::ColumnRef> columns_;
    std::vector<db::ColumnRef> marks_;
};

// The id is the one the caller selected the row by, so the ID column is not read again.
ManualPlaylistRecord read_playlist_head(const db::Row& row, std::int64_t id) {
    ManualPlaylistRecord head;
    head.id = id;
    head.channel = db::column_text(row, "Channel").value_or("");
    head.description = db::column_text(row, "Description").value_or("");
    head.duration = db::column_i64(row, "Duration");
    head.creation_date = db::column_datetime(row, "CreationDate");
    head.modify_date = db::column_datetime(row, "ModifyDate");
    return head;
}

// The element IDs the rows play, by their table as spelled (letter case kept), repeats kept.
std::map<std::string, std::vector<std::int64_t>> played_elements(std::span<const ManualPlaylistItem> items) {
    std::map<std::string, std::vector<std::int64_t>> ids;
    // An ID of 0 means the row plays no catalog row and is left out. Rows programs/5, Programs/5,
    // programs/5 and programs/0 give programs: 5, 5 and Programs: 5.
    for (const ManualPlaylistItem& item : items)
        if (item.row.id_element != 0) ids[item.row.table_element.text()].push_back(item.row.id_element);
    return ids;
}

}  // namespace

std::optional<ManualPlaylistTables> manual_playlist_tables(const Backend& backend) {
    const std::string& prefix = backend.prefix();
    if (!backend.has_table("manual_playlist") ||
        !backend.has_table("manual_playlist_detail"))
        return std::nullopt;
    // Statements must pass these names through quote_ident; the save also puts the head's name
    // into its log text as it is.
    return ManualPlaylistTables{plain_sql_name(prefix, "manual_playlist"),
                                plain_sql_name(prefix, "manual_playlist_detail")};
}

CatalogResult<std::optional<ManualPlaylistRecord>> read_manual_playlist(Backend& backend, db::Connection& conn,
                                                                        std::int64_t id) {
    const auto tables = manual_playlist_tables(backend);
    if (!tables) return std::optional<ManualPlaylistRecord>();
    ManualPlaylistRecord playlist;
    {
        // The block ends the life of the head's result before the next statement goes out on the
        // same connection. The id is an integer, so it can be joined into the text without
        // binding.
        db::Rows rows = NUV_TRY(
            conn.query("SELECT * FROM " + db::quote_ident(tables->head) + " WHERE ID=" + std::to_string(id)));
        if (!rows.next()) return std::optional<ManualPlaylistRecord>();
        playlist = read_playlist_head(rows.row(), id);
    }
    {
        // ID settles ties between rows with the same Position, which keeps their order the same
        // from one read to the next.
        db::Rows rows = NUV_TRY(conn.query("SELECT * FROM " + db::quote_ident(tables->detail) +
                                           " WHERE ID_Parent=" + std::to_string(id) + " ORDER BY Position, ID"));
        const PlaylistRowReader reader(rows);
        playlist.items.reserve(rows.size());
        for (db::Row row : rows) playlist.items.push_back(ManualPlaylistItem{reader.read(row), std::nullopt});
    }
    // Each spelling of a table is fetched on its own and its rows go to the items that spell
    // the table that way, so an item never takes a row fetched for another spelling.
    std::map<std::pair<std::string, std::int64_t>, RowMap> found;
    for (const auto& [table, ids] : played_elements(playlist.items)) {
        std::vector<RowMap> rows = NUV_TRY(select_by_ids(backend, conn, table, ids));
        for (RowMap& row : rows) {
            const std::int64_t row_id = row_int(row, "id");
            // The IDs may hold repeats, but one entry per spelling and ID remains. Two rows
            // playing programs/12 ask for 12 twice and share the single entry.
            found.insert_or_assign(std::pair(table, row_id), std::move(row));
        }
    }
    for (ManualPlaylistItem& item : playlist.items) {
        if (item.row.id_element == 0) continue;
        const auto element = found.find(std::pair(item.row.table_element.text(), item.row.id_element));
        // Copied and not moved, because a later playlist row may play the same element and needs
        // the entry whole. A row without a match keeps its empty element.
        if (element != found.end()) item.element = element->second;
    }
    return std::optional<ManualPlaylistRecord>(std::move(playlist));
}

CatalogResult<std::optional<ManualPlaylistRecord>> read_manual_playlist(Backend& backend, std::int64_t id) {
    // Tested before acquire(), which can fail: a database without the tables gives none even when
    // no connection is to be had.
    if (!manual_playlist_tables(backend)) return std::optional<ManualPlaylistRecord>();
    db::PooledConnection conn = NUV_TRY(backend.pool().acquire());
    // The pooled connection is held until this call returns, so all the statements of the read run
    // on it.
    return read_manual_playlist(backend, *conn, id);
}

CatalogResult<std::optional<std::int64_t>> find_manual_playlist(Backend& backend, std::string_view channel,
                                                                std::string_view description) {
    const std::string& prefix = backend.prefix();
    if (!backend.has_table("manual_playlist")) return std::optional<std::int64_t>();
    db::PooledConnection conn = NUV_TRY(backend.pool().acquire());
    // The cast yields a signed value, as query_i64 returns, whatever the signedness of the ID
    // column. Channel and description are free text and are therefore bound.
    return NUV_TRY(conn->query_i64("SELECT CAST(ID AS SIGNED) FROM " +
                                       db::quote_ident(plain_sql_name(prefix, "manual_playlist")) +
                                       " WHERE Channel=? AND Description=? ORDER BY ID LIMIT 1",
                                   {channel, description}));
}

CatalogResult<std::vector<RowMap>> segments_of(const Backend& backend, db::Connection& conn,
                                               std::span<const std::int64_t> programs) {
    const std::string& prefix = backend.prefix();
    // An empty list must stop here, since MySQL rejects IN () as a syntax error.
    if (programs.empty() || !backend.has_table("programs_segment"))
        return std::vector<RowMap>();
    // The rows follow the program's ID and not the order of the list passed in: for programs 9 and
    // 7, all segments of 7 come first.
    db::Rows rows = NUV_TRY(conn.query("SELECT * FROM " + db::quote_ident(plain_sql_name(prefix, "programs_segment")) +
                                       " WHERE ID_Element IN (" + db::join_ids(programs) +
                                       ") ORDER BY ID_Element, Segment"));
    return rows_to_maps(rows);
}

CatalogResult<std::vector<RowMap>> segments_of(Backend& backend, std::span<const std::int64_t> programs) {
    // The same test as in the overload it calls, made early so that an empty list cannot end in an
    // error from acquire().
    if (programs.empty() || !backend.has_table("programs_segment"))
        return std::vector<RowMap>();
    db::PooledConnection conn = NUV_TRY(backend.pool().acquire());
    return segments_of(backend, *conn, programs);
}

}  // namespace nuv::catalog::mysql::manualpl_db
