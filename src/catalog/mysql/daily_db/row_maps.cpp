#include "catalog/mysql/daily_db/row_maps.hpp"

#include "catalog/mysql/core/backend.hpp"
#include "db/connection.hpp"
#include "db/row_values.hpp"
#include "db/sql_text.hpp"
#include "domain/date_time.hpp"
#include "domain/text.hpp"

#include <algorithm>
#include <optional>
#include <string_view>

namespace nuv::catalog::mysql {

namespace {

// The pattern of the columns kept in compact date forms; none for the others.
std::optional<std::string_view> compact_date_pattern(std::string_view key) {
    if (key == "validityfrom" || key == "validityto") return "%Y%m%d";
    if (key == "modifydate") return "%Y%m%d%H%M%S";
    return std::nullopt;
}

std::string cell_value(const db::Row& row, std::size_t index, std::string_view key) {
    const db::ColumnRef column(index);
    if (const auto pattern = compact_date_pattern(key)) {
        const auto date = db::column_datetime(row, column);
        return date ? domain::format_date_time_pattern(*date, *pattern) : std::string();
    }
    return db::column_text(row, column).value_or("");
}

}  // namespace

RowMapKeys::RowMapKeys(std::span<const db::ResultColumn> columns, Filter keep) {
    for (std::size_t i = 0; i < columns.size(); ++i) {
        std::string name = domain::ascii_lower(columns[i].name);
        if (!keep || keep(name)) keys_.push_back({std::move(name), i});
    }
    // Stable, so that among columns of one name the last stays last, and is kept.
    std::stable_sort(keys_.begin(), keys_.end(), [](const Key& a, const Key& b) { return a.name < b.name; });
    std::vector<Key> kept;
    kept.reserve(keys_.size());
    for (std::size_t i = 0; i < keys_.size(); ++i)
        if (i + 1 == keys_.size() || keys_[i + 1].name != keys_[i].name) kept.push_back(std::move(keys_[i]));
    keys_ = std::move(kept);
}

RowMap RowMapKeys::map(const db::Row& row) const {
    RowMap map;
    // The keys come in map order: each goes in at the end without a search.
    for (const Key& key : keys_) map.emplace_hint(map.end(), key.name, cell_value(row, key.index, key.name));
    return map;
}

RowMap row_to_map(const db::Row& row) { return RowMapKeys(row.columns()).map(row); }

std::vector<RowMap> rows_to_maps(db::Rows& rows) {
    const RowMapKeys keys(rows.columns());
    std::vector<RowMap> maps;
    maps.reserve(rows.size());
    for (db::Row row : rows) maps.push_back(keys.map(row));
    return maps;
}

CatalogResult<std::vector<RowMap>> select_by_ids(const Backend& backend, db::Connection& conn, std::string_view table,
                                                 std::span<const std::int64_t> ids) {
    const std::string name = domain::ascii_lower(table);
    const auto& present = backend.present_tables();
    if (ids.empty() || std::find(present.begin(), present.end(), name) == present.end()) return std::vector<RowMap>();
    std::vector<std::int64_t> distinct(ids.begin(), ids.end());
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    db::Rows rows = NUV_TRY(conn.query("SELECT * FROM " + db::quote_ident(name) + " WHERE " +
                                       db::ids_in_condition("ID", distinct) + " ORDER BY ID"));
    return rows_to_maps(rows);
}

}  // namespace nuv::catalog::mysql
