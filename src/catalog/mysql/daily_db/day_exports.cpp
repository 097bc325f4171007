/*
 * Reads and marks what surrounds the export of a day: two queries list notes and mirror blocks
 * from the playlist table, and two writers set the export mark and the MediaExist flags. Each
 * function checks that its table exists before it borrows a connection, and NUV_TRY passes the
 * first failure on to the caller. The functions do not call each other and can run in any order.
 * set_playlist_exported tries an update before it inserts; set_media_exist sends its ids in chunks
 * inside one transaction.
 */
#include "catalog/mysql/daily_db/day_exports.hpp"

#include "catalog/mysql/core/backend.hpp"
#include "catalog/mysql/core/table_names.hpp"
#include "db/connection.hpp"
#include "db/pool.hpp"
#include "db/row_values.hpp"
#include "db/sql_text.hpp"
#include "db/transaction.hpp"
#include "domain/text.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <unordered_set>
#include <vector>

namespace nuv::catalog::mysql::daily_db {

namespace day_exports {
namespace {

// The block type of a mirror block: the rows of another day's block, played again.
constexpr std::int64_t kMirrorBlock = 2;

// The ids of one statement that writes MediaExist.
constexpr std::size_t kFlagChunk = 2000;

domain::Date date_of(const domain::DateTime& value) { return {value.year, value.month, value.day}; }

}  // namespace

}  // namespace day_exports

CatalogResult<std::vector<BlockBeginNote>> block_begin_notes(Backend& backend, std::string_view channel) {
    std::vector<BlockBeginNote> notes;
    if (!backend.has_table("playlist")) return notes;
    db::PooledConnection conn = NUV_TRY(backend.pool().acquire());
    // The pattern matches titles that begin with BLOCKBEGIN, and the whole title is returned, with
    // whatever follows that word. Only the day is sorted, so notes of the same day come in no
    // fixed order.
    db::Rows rows = NUV_TRY(conn->query(
        fmt::format("SELECT Title, DT_Element FROM {} WHERE Table_Element='NOTE' AND Title LIKE 'BLOCKBEGIN%' "
                    "AND Channel=? ORDER BY DT_Element DESC",
                    table_sql_name(backend.prefix(), "playlist")),
        {channel}));
    const db::ColumnRef title = rows.column("Title");
    const db::ColumnRef day = rows.column("DT_Element");
    for (db::Row row : rows) {
        std::string text = db::column_text(row, title).value_or("");
        if (const auto date = db::column_datetime(row, day))
            notes.push_back({std::move(text), day_exports::date_of(*date)});
    }
    return notes;
}

CatalogResult<std::vector<MirrorBlock>> playlist_blocks(Backend& backend, std::string_view channel,
                                                        const domain::Date& first_day) {
    std::vector<MirrorBlock> blocks;
    if (!backend.has_table("playlist")) return blocks;
    db::PooledConnection conn = NUV_TRY(backend.pool().acquire());
    // Table_Element holds a table's name as data, so the blocks table is bound as a value, while
    // the playlist table is part of the statement text. DISTINCT folds the rows of a day that
    // carry the same title into one entry.
    db::Rows rows = NUV_TRY(conn->query(
        fmt::format("SELECT DISTINCT DT_Element, Title FROM {} WHERE Table_Element=? AND BlockType=? AND "
                    "DT_Element>=? AND Channel=? ORDER BY DT_Element",
                    table_sql_name(backend.prefix(), "playlist")),
        {plain_sql_name(backend.prefix(), "blocks"), day_exports::kMirrorBlock, db::format_date(first_day),
         channel}));
    const db::ColumnRef day = rows.column("DT_Element");
    const db::ColumnRef title = rows.column("Title");
    for (db::Row row : rows) {
        // A row without a readable day is dropped; a null title is kept as the empty text.
        if (const auto date = db::column_datetime(row, day))
            blocks.push_back({day_exports::date_of(*date), db::column_text(row, title).value_or("")});
    }
    return blocks;
}

CatalogResult<void> set_playlist_exported(Backend& backend, std::string_view channel, const domain::Date& day,
                                          const domain::DateTime& exported) {
    if (!backend.has_table("playlist_status")) return {};
    const std::string table = table_sql_name(backend.prefix(), "playlist_status");
    // One text of the day serves all three statements, so that they look for and write the same
    // row.
    const std::string date = db::format_date(day);
    db::PooledConnection conn = NUV_TRY(backend.pool().acquire());
    // Update, count and insert must run in this order. Marking a day twice with the same time
    // shows why: the second update changes 0 rows, the count finds 1, and the function returns
    // without an insert. Only a count of 0 leads to the new row.
    const std::uint64_t changed =
        NUV_TRY(conn->execute("UPDATE " + table + " SET Exported=? WHERE DT_Element=? AND Channel=?",
                              {exported, date, channel}));
    if (changed > 0) return {};
    // The client counts changed rows, not matched ones: a mark of the same second changes
    // nothing, and the day's row must not be added a second time.
    const auto present = NUV_TRY(
        conn->query_i64("SELECT COUNT(*) FROM " + table + " WHERE DT_Element=? AND Channel=?", {date, channel}));
    if (present.value_or(0) > 0) return {};
    NUV_TRY(conn->execute("INSERT INTO " + table + " (Channel, DT_Element, Exported) VALUES (?, ?, ?)",
                          {channel, date, exported}));
    return {};
}

CatalogResult<void> set_media_exist(Backend& backend, std::string_view table, std::span<const std::int64_t> ids,
                                    std::span<const std::int64_t> missing) {
    const std::string sql_table = domain::ascii_lower(table);
    if (ids.empty()) return {};
    // The name becomes part of the statement text and cannot be bound, so it must first match a
    // table the database has, in whatever letter case.
    const auto& present = backend.present_tables();
    if (std::none_of(present.begin(), present.end(),
                     [&](const std::string& name) { return domain::equals_ascii_ci(name, sql_table); }))
        return {};
    if (!table_has_column(backend, sql_table, "MediaExist")) return {};
    // One transaction, so that a failure leaves the table's flags as they were; the ids go
    // bound, a chunk at a time, each chunk padded with its first id to the one statement
    // text that every chunk shares.
    const std::unordered_set<std::int64_t> absent(missing.begin(), missing.end());
    // Builds "?,?,...,?" with exactly kFlagChunk marks; flush has to bind that many ids after the
    // flag.
    std::string marks;
    for (std::size_t i = 0; i < day_exports::kFlagChunk; ++i) marks += i == 0 ? "?" : ",?";
    const std::string sql =
        fmt::format("UPDATE {} SET MediaExist=? WHERE ID IN ({})", db::quote_ident(sql_table), marks);
    db::PooledConnection conn = NUV_TRY(backend.pool().acquire());
    db::Transaction transaction = NUV_TRY(db::Transaction::begin(*conn));
    // The index is the flag value itself, which lets flush use one number both to pick the list
    // and to bind MediaExist.
    std::array<std::vector<std::int64_t>, 2> by_flag;  // 0 missing, 1 present
    const auto flush = [&](std::int64_t flag) -> CatalogResult<void> {
        std::vector<std::int64_t>& chunk = by_flag[static_cast<std::size_t>(flag)];
        // An empty list has no first id to pad with, so it must not reach the loop below.
        if (chunk.empty()) return {};
        std::vector<db::Param> params = {db::Param(flag)};
        // With the ids 7, 8 and 9 the list is 7, 8, 9 and then 7 up to the full length; a repeated
        // id inside IN selects no further row.
        for (std::size_t i = 0; i < day_exports::kFlagChunk; ++i) params.emplace_back(chunk[i < chunk.size() ? i : 0]);
        NUV_TRY(transaction.connection().execute(sql, params));
        chunk.clear();
        return {};
    };
    // Of 4500 ids with 500 of them missing, the 4000 present ones go out here as two full chunks
    // and the 500 wait for the flush after the loop. An id that is only in `missing` is never
    // written.
    for (const std::int64_t id : ids) {
        const std::int64_t flag = absent.contains(id) ? 0 : 1;
        by_flag[static_cast<std::size_t>(flag)].push_back(id);
        if (by_flag[static_cast<std::size_t>(flag)].size() == day_exports::kFlagChunk) NUV_TRY(flush(flag));
    }
    // The partly filled lists must go out before the commit; a flag with no ids left sends no
    // statement.
    NUV_TRY(flush(0));
    NUV_TRY(flush(1));
    NUV_TRY(transaction.commit());
    return {};
}

}  // namespace nuv::catalog::mysql::daily_db
