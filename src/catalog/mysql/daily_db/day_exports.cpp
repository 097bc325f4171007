#include "catalog/mysql/daily_db/day_exports.hpp"

#include "catalog/mysql/core/backend.hpp"
#include "catalog/mysql/core/table_names.hpp"
#include "db/connection.hpp"
#include "db/pool.hpp"
#include "db/row_values.hpp"
#include "db/sql_text.hpp"
#include "domain/text.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace nuv::catalog::mysql::daily_db {

namespace day_exports {

// The block type of a mirror block: the rows of another day's block, played again.
constexpr std::int64_t kMirrorBlock = 2;

domain::Date date_of(const domain::DateTime& value) { return {value.year, value.month, value.day}; }

}  // namespace day_exports

CatalogResult<std::vector<BlockBeginNote>> block_begin_notes(Backend& backend, std::string_view channel) {
    std::vector<BlockBeginNote> notes;
    if (!table_exists(backend.prefix(), backend.present_tables(), "playlist")) return notes;
    db::PooledConnection conn = NUV_TRY(backend.pool().acquire());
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
    if (!table_exists(backend.prefix(), backend.present_tables(), "playlist")) return blocks;
    db::PooledConnection conn = NUV_TRY(backend.pool().acquire());
    db::Rows rows = NUV_TRY(conn->query(
        fmt::format("SELECT DISTINCT DT_Element, Title FROM {} WHERE Table_Element=? AND BlockType=? AND "
                    "DT_Element>=? AND Channel=? ORDER BY DT_Element",
                    table_sql_name(backend.prefix(), "playlist")),
        {plain_sql_name(backend.prefix(), "blocks"), day_exports::kMirrorBlock, db::format_date(first_day),
         channel}));
    const db::ColumnRef day = rows.column("DT_Element");
    const db::ColumnRef title = rows.column("Title");
    for (db::Row row : rows) {
        if (const auto date = db::column_datetime(row, day))
            blocks.push_back({day_exports::date_of(*date), db::column_text(row, title).value_or("")});
    }
    return blocks;
}

CatalogResult<void> set_playlist_exported(Backend& backend, std::string_view channel, const domain::Date& day,
                                          const domain::DateTime& exported) {
    if (!table_exists(backend.prefix(), backend.present_tables(), "playlist_status")) return {};
    const std::string table = table_sql_name(backend.prefix(), "playlist_status");
    const std::string date = db::format_date(day);
    db::PooledConnection conn = NUV_TRY(backend.pool().acquire());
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
    const auto& present = backend.present_tables();
    if (std::none_of(present.begin(), present.end(),
                     [&](const std::string& name) { return domain::equals_ascii_ci(name, sql_table); }))
        return {};
    if (!table_has_column(backend, sql_table, "MediaExist")) return {};
    // A row to flag whose file is missing gets 0, every other one 1.
    const std::string value = missing.empty() ? "TRUE" : "NOT (" + db::ids_in_condition("ID", missing) + ")";
    db::PooledConnection conn = NUV_TRY(backend.pool().acquire());
    NUV_TRY(conn->execute(fmt::format("UPDATE {} SET MediaExist={} WHERE {}", db::quote_ident(sql_table), value,
                                      db::ids_in_condition("ID", ids))));
    return {};
}

}  // namespace nuv::catalog::mysql::daily_db
