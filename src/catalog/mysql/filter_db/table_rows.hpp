#pragma once
// Rows of any catalog table as the database exports them: one record's columns by ID, and
// every row of a table or a channel's rows of it (child tables through their parents).

#include "catalog/catalog_error.hpp"
#include "catalog/filters/filter_queries.hpp"
#include "domain/value.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace nuv::catalog::mysql {
class Backend;
}

namespace nuv::catalog::mysql::filter_db {

// The record's columns by the database's names, each value by its column's type; none when
// no row has the id. UnknownTable with the name as given when the database lacks the table.
CatalogResult<std::optional<std::map<std::string, domain::Value>>> read_fields(Backend& backend, TableRef table,
                                                                               std::int64_t id);

// Every row of the table, or the rows of a channel: its own (mode 2) or also the common ones,
// the channel being the one whose rows of the table it uses (its RefChannel setting). None
// when the database lacks the table.
CatalogResult<std::optional<TableRows>> channel_table_rows(Backend& backend, TableRef table,
                                                           const std::optional<ChannelRows>& channel);

// The same reads as a `TableRowsReader` for a worker thread (catalog/filters/filter_queries.hpp).
TableRowsReader table_rows_reader(const Backend& backend);

}  // namespace nuv::catalog::mysql::filter_db
