#pragma once
// Copying one table from another channel: the target channel's rows of the table, their
// detail rows and their elements' events are deleted and replaced by copies of the source
// channel's, all in one transaction. Copies get new IDs; references between copied rows go
// through the job's IdMap, which a table copy hands back grown only when it succeeds.
//
// A copy of a large table runs for tens of seconds: the engine runs it on a worker thread,
// with a connection of its own and a CopyContext copied from the catalog beforehand, never
// the catalog object that the engine thread goes on using. The Catalog operation is the same
// copy on a connection of the backend's pool.

#include "catalog/catalog_error.hpp"
#include "catalog/chcopy/remap.hpp"
#include "catalog/chcopy/table_copy.hpp"
#include "catalog/mysql/chcopy_db/row_insert.hpp"

#include <span>
#include <string_view>
#include <vector>

namespace nuv::db {
class Connection;
}

namespace nuv::catalog::mysql {
class Backend;
}

namespace nuv::catalog::mysql::chcopy_db {

// Told after each INSERT (table_copy.hpp).
using CopyProgress = TableCopyProgress;

// The copy on `conn`, which must be outside any transaction: the copy is one transaction of
// its own, rolled back on any failure (then `map` is left as it was). Refuses, before any
// statement, a table the copy does not offer or the database lacks (UnknownTable with the
// request's text), and a source equal to the target (ASCII case folded): copying a channel
// onto itself would delete its detail rows and events and copy none back.
CatalogResult<TableCopyOutcome> copy_channel_table(db::Connection& conn, const CopyContext& context,
                                                   const TableCopyRequest& request, chcopy::IdMap& map,
                                                   const CopyProgress& progress = {});

// The same on a connection of the backend's pool.
CatalogResult<TableCopyOutcome> copy_channel_table(Backend& backend, const TableCopyRequest& request,
                                                   chcopy::IdMap& map);

// The copy as a TableCopier: each call opens a connection of its own with the backend's
// settings (no pool: the engine's connections stay the engine thread's) and copies on it.
TableCopier table_copier(const Backend& backend);

// The rows translated for the target channel, column by column (main rows and events rows).
std::vector<Row> map_main_rows(std::vector<Row> rows, const TableShape& shape, std::string_view prefix,
                               std::string_view target_channel, const chcopy::IdMap& map);
std::vector<Row> map_event_rows(std::vector<Row> rows, const TableShape& shape, std::string_view prefix,
                                const chcopy::IdMap& map);

// One removal per element ID, in order.
std::vector<EventsFileRemoval> events_file_removals(std::span<const std::int64_t> ids, std::string_view sql_table,
                                                    std::string_view channel);

}  // namespace nuv::catalog::mysql::chcopy_db
