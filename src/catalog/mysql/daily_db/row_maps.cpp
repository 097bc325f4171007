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

void add_cell(const db::Row& row, std::size_t index, std::string key, RowMap& map) {
    const db::ColumnRef column(index);
    std::string value;
    if (const auto pattern = compact_date_pattern(key)) {
        if (const auto date = db::column_datetime(row, column))
            value = domain::format_date_time_pattern(*date, *pattern);
    } else {
        value = db::column_text(row, column).value_or("");
    }
    map.insert_or_assign(std::move(key), std::move(value));
}

}  // namespace

RowMap row_to_map(const db::Row& row) {
    RowMap map;
    const auto columns = row.columns();
    for (std::size_t i = 0; i < columns.size(); ++i) add_cell(row, i, domain::ascii_lower(columns[i].name), map);
    return map;
}

std::vector<RowMap> rows_to_maps(db::Rows& rows) {
    std::vector<std::string> keys;
    for (const db::ResultColumn& column : rows.columns()) keys.push_back(domain::ascii_lower(column.name));
    std::vector<RowMap> maps;
    maps.reserve(rows.size());
    for (db::Row row : rows) {
        RowMap map;
        for (std::size_t i = 0; i < keys.size(); ++i) add_cell(row, i, keys[i], map);
        maps.push_back(std::move(map));
    }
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
