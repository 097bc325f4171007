#pragma once
// The distinct values of a column over several element tables: one
// "SELECT DISTINCT `col` AS V FROM `table` WHERE `col`<>''..." per table that has the
// column, for callers that join them with " UNION " and order by V. The one place that
// builds these statements (the sheets' value lists and the filter sheets' value choices).

#include "catalog/catalog_error.hpp"
#include "catalog/mysql/core/channel_rules.hpp"
#include "db/sql_text.hpp"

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
}

namespace nuv::catalog::mysql::filter_db {

struct DistinctOptions {
    // CAST(`col` AS CHAR): numbers and texts of several tables sort as texts in one list.
    bool as_text = false;
    // Only values that contain this text, literally (its '%', '_' and '\' are not wildcards).
    std::optional<std::string> containing;
    // Only the rows of the channel, each table by its own channel rule (tables without a
    // Channel column have no channel's rows: all of them count).
    std::optional<ChannelSelection> channel;
};

// One statement per table (names as the catalog names them, in their order) that the
// database has and whose columns include `column` (ASCII case folded; named as the database
// spells it); empty values and NULL left out. Tables missing, or whose columns cannot be
// read, are passed over. Columns are read on the caller's connection.
std::vector<db::BoundSql> distinct_values(const Backend& backend, db::Connection& conn,
                                          std::span<const TableRef> tables, std::string_view column,
                                          const DistinctOptions& options = {});

// The distinct non-empty values of the field over the tables, for the channel, containing
// the search text (trimmed) literally, sorted, at most `limit`.
CatalogResult<std::vector<std::string>> field_values(Backend& backend, std::string_view channel,
                                                     std::span<const std::string> tables, std::string_view field,
                                                     std::string_view search, std::uint64_t limit);

}  // namespace nuv::catalog::mysql::filter_db
