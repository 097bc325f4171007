#pragma once
// Result rows handed out whole, as RowMaps: every column under its lower-cased name with
// the text the row readers give it, except the validity and modification dates, which the
// schedule compares in the desktop program's compact forms.

#include "catalog/catalog_error.hpp"
#include "catalog/tables/flat_element_rows.hpp"
#include "catalog/tables/row_map.hpp"
#include "db/result_rows.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::db {
class Connection;
}

namespace nuv::catalog::mysql {

class Backend;

// Columns in result order, a later column replacing an earlier one of the same lower-case
// name. "validityfrom" and "validityto" are written "%Y%m%d", "modifydate"
// "%Y%m%d%H%M%S" (the empty text for NULL, the zero date or an unreadable value); every
// other column as db::column_text gives it.
RowMap row_to_map(const db::Row& row);

// The keys of a result's maps, worked out once for all its rows: the lower-cased names in
// map order, each with the column that gives its cell (the last of that name) and its text
// form, so that a row's map is built in one pass without comparing keys. Columns the filter
// refuses (by their lower-cased name) are left out.
class RowMapKeys {
public:
    using Filter = bool (*)(std::string_view key);
    explicit RowMapKeys(std::span<const db::ResultColumn> columns, Filter keep = nullptr);
    // The row's map, as row_to_map gives it less the refused columns.
    RowMap map(const db::Row& row) const;

    // The keys in map order: those of a flat table of such rows.
    std::vector<std::string> names() const;
    // Adds the row to a table made with names(), its texts as map gives them; the row's
    // index in the table.
    std::size_t add_to(ElementTable& table, const db::Row& row) const;

private:
    struct Key {
        std::string name;
        std::size_t index = 0;
        std::optional<std::string_view> date_pattern;  // for the columns kept in compact date forms
    };
    static void append_text(std::string& out, const db::Row& row, const Key& key);
    std::vector<Key> keys_;
};

// Every remaining row of the result, in order.
std::vector<RowMap> rows_to_maps(db::Rows& rows);

// The rows of the table (its SQL name, prefix included, in any case) that have the ids, by
// ID, each once; none without ids or when the database lacks the table. The ids are written
// into the statement as numbers, one statement for all of them.
CatalogResult<std::vector<RowMap>> select_by_ids(const Backend& backend, db::Connection& conn, std::string_view table,
                                                 std::span<const std::int64_t> ids);

}  // namespace nuv::catalog::mysql
