/*
 * Turns result rows into maps or flat table rows of column name to text, working out names,
 * duplicates and date forms once per result rather than once per row. A RowMapKeys is built from
 * the column list; its map and add_to then walk the same sorted keys and share append_text, so
 * both give a cell the same text. select_by_ids ends the path: it queries a table by ID and passes
 * the result through rows_to_maps.
 */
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

}  // namespace

// Only appends: a date that cannot be read adds nothing, which leaves the field as the empty text.
void RowMapKeys::append_text(std::string& out, const db::Row& row, const Key& key) {
    if (key.date_pattern) {
        if (const auto date = db::column_datetime(row, db::ColumnRef(key.index)))
            out += domain::format_date_time_pattern(*date, *key.date_pattern);
        return;
    }
    // Bytes that are not UTF-8 read as the empty text, as db::column_text gives them.
    db::append_cell_text(out, row.cell(key.index));
}

RowMapKeys::RowMapKeys(std::span<const db::ResultColumn> columns, Filter keep) {
    for (std::size_t i = 0; i < columns.size(); ++i) {
        std::string name = domain::ascii_lower(columns[i].name);
        if (keep && !keep(name)) continue;
        // Worked out before the name is moved into the key on the next line. The pattern views a
        // string literal, so it does not depend on the name's lifetime.
        const auto pattern = compact_date_pattern(name);
        keys_.push_back({std::move(name), i, pattern});
    }
    // Stable, so that among columns of one name the last stays last, and is kept.
    std::stable_sort(keys_.begin(), keys_.end(), [](const Key& a, const Key& b) { return a.name < b.name; });
    std::vector<Key> kept;
    kept.reserve(keys_.size());
    // Columns ID, Title, TITLE sort to id(0), title(1), title(2); title(1) is dropped because its
    // successor has the same name. A key is moved out only after its comparison, and the loop
    // never looks back at it.
    for (std::size_t i = 0; i < keys_.size(); ++i)
        if (i + 1 == keys_.size() || keys_[i + 1].name != keys_[i].name) kept.push_back(std::move(keys_[i]));
    keys_ = std::move(kept);
}

RowMap RowMapKeys::map(const db::Row& row) const {
    RowMap map;
    // The keys come in map order: each goes in at the end without a search.
    for (const Key& key : keys_) {
        std::string text;
        append_text(text, row, key);
        map.emplace_hint(map.end(), key.name, std::move(text));
    }
    return map;
}

std::vector<std::string> RowMapKeys::names() const {
    std::vector<std::string> names;
    names.reserve(keys_.size());
    for (const Key& key : keys_) names.push_back(key.name);
    return names;
}

std::size_t RowMapKeys::add_to(ElementTable& table, const db::Row& row) const {
    // k counts the table's columns and indexes keys_ directly, so the table must have its columns
    // in the order of names().
    return table.add_row([&](std::size_t k, std::string& texts) { append_text(texts, row, keys_[k]); });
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
    // Without ids the IN list would have nothing to hold, and a missing table would make the query
    // fail; both cases answer with no rows instead.
    if (ids.empty() || std::find(present.begin(), present.end(), name) == present.end()) return std::vector<RowMap>();
    std::vector<std::int64_t> distinct(ids.begin(), ids.end());
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    db::Rows rows = NUV_TRY(conn.query("SELECT * FROM " + db::quote_ident(name) + " WHERE " +
                                       db::ids_in_condition("ID", distinct) + " ORDER BY ID"));
    return rows_to_maps(rows);
}

}  // namespace nuv::catalog::mysql
