#pragma once
// The generic table reader: one catalog table read whole for a web grid. The rows are
// restricted to the requested channel; computed columns are selected beside the stored
// ones (lengths between marks, segment counts, names from related tables, the artists of a
// song); the packet tables are read through grouping queries; display columns are derived
// after the query (days since the last play, rule names, local times). The reader neither
// sorts, filters nor pages: the engine queries the grid in memory.
//
// This is the main road of a station's catalog (100,000 songs and more): column positions
// and conversions are decided once per read, the rows are converted as the server sends
// them (never held whole in the client beside the grid), and every row is built directly
// in its place in the grid, in the schema's column order. An error met in the middle of the
// rows is the read's error.

#include "catalog/catalog_error.hpp"
#include "catalog/columns/column_model.hpp"
#include "catalog/tables/table_ref.hpp"
#include "db/result_rows.hpp"
#include "domain/date_time.hpp"
#include "domain/value.hpp"
#include "grid/grid_model.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nuv::catalog::mysql {

class Backend;

// The child rows of one parent: the key column of the child table and the parent's id (or
// group value).
struct DetailKey {
    std::string column;
    std::int64_t parent = 0;
};

// A column the statement computes: selected as "{expression} AS `name`" and read as a
// stored column of that name and type.
struct ComputedColumn {
    std::string name;
    std::string sql_type;
    std::string expression;

    friend bool operator==(const ComputedColumn&, const ComputedColumn&) = default;
};

// The statement of one read, the values of its '?' (channel codes) and the columns it
// returns, in order: the table's own columns, then the computed ones (the packet tables:
// their fixed columns).
struct TableQuery {
    std::string sql;
    std::vector<domain::Value> values;
    std::vector<columns::ResultColumn> columns;
    std::size_t own_columns = 0;
};

// The statement that reads the table for the channel: the channel argument is resolved
// ("canale {} non trovato"), the table's columns are listed.
CatalogResult<TableQuery> table_query(Backend& backend, TableRef table, std::string_view channel,
                                      const std::optional<DetailKey>& detail);

// The table (the SQL table is "{prefix}_{name}") as grid data. The
// days since the last play are counted to `now`, the current local time unless given.
CatalogResult<grid::GridData> read_table(Backend& backend, TableRef table, std::string_view channel,
                                         const std::optional<DetailKey>& detail);
CatalogResult<grid::GridData> read_table(Backend& backend, TableRef table, std::string_view channel,
                                         const std::optional<DetailKey>& detail, const domain::DateTime& now);

// The marked length, "(IF(MARKOUT=0,DURATION,MARKOUT)-MARKIN)", as a bigint column.
ComputedColumn mark_length_column(std::string_view name);

// The columns without any named "pwd" (ASCII case folded): passwords are never read.
void drop_password_columns(std::vector<columns::ResultColumn>& columns);

// The position of the first column named "DateTimeUTC" (ASCII case folded).
std::optional<std::size_t> utc_column_position(std::span<const columns::ResultColumn> columns);

// A rule's id and description.
using RuleDescription = std::pair<std::int64_t, std::string>;

// The (ID, Description) rows of the rules query, in the server's order.
std::vector<RuleDescription> read_rule_descriptions(db::Rows& rows);

// The descriptions of the rules whose ids a RulesList text names ("3, 1,7"), sorted by
// their bytes and joined by ", "; the empty text when it names none.
std::string rule_list_text(std::string_view rules_list, std::span<const RuleDescription> rules);

}  // namespace nuv::catalog::mysql
