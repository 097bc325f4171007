#pragma once
// The external-data import's and export's operations on the MySQL catalog (module
// extdata_db): a channel's data import folder, the kinds of a table's columns, the codes (and
// tracks) a table already holds, the write of one incoming element with its artists, and the
// rows changed since a channel's last export. Table names are the configured prefix, "_" and
// the lower-case table; every value from a file, a client or another row is bound.

#include "catalog/catalog_error.hpp"
#include "catalog/elements/element_records.hpp"
#include "catalog/extdata/external_records.hpp"
#include "catalog/tables/table_ref.hpp"
#include "domain/date_time.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::catalog::mysql {

class Backend;

namespace extdata_db {

// How many distinct codes one query of existing_code_tracks asks about.
inline constexpr std::size_t kCodesPerQuery = 500;

// The kind of a column by its declared type (lower case, as SHOW COLUMNS gives it).
extdata::ColumnKind column_kind(std::string_view type);

// The IN lists of existing_code_tracks: the keys taken 500 at a time, in order, each batch's
// distinct codes (first occurrence first).
std::vector<std::vector<std::string>> code_batches(std::span<const extdata::CodeTrack> keys);

// "Code=? AND Track=? AND Channel=?" (Track only for a key with a track), or with the values
// written in as literals for the log: "Code='A1' AND Track=2 AND Channel='R1'".
std::string key_condition(std::string_view code, std::optional<std::int64_t> track, std::string_view channel,
                          bool literal);

// The channel's PathImportData, trimmed; "" for the common channel, all channels, a channel
// that does not resolve and a row that cannot be read.
std::string data_import_path(Backend& backend, std::string_view channel);

CatalogResult<std::vector<extdata::TableColumn>> date_columns(Backend& backend, TableRef table);

// The distinct (code, track) pairs of the table's rows in the channel's view whose code is
// among the keys' codes, in the rows' order batch after batch; the tracks are read only when
// some key has one.
CatalogResult<std::vector<extdata::CodeTrack>> existing_code_tracks(Backend& backend, TableRef table,
                                                                    std::span<const extdata::CodeTrack> keys,
                                                                    std::string_view channel);

// The reader of a job's worker (Catalog::key_reader): the table and the channel checked and
// resolved now, the rows read on a connection of its own for each call, in batches of
// kCodesPerQuery keys (code_batches), each batch one pass over the table.
CatalogResult<extdata::KeyReader> key_reader(const Backend& backend, TableRef table,
                                             std::string_view channel);

// One element written in one transaction with its artists and change stamps: inserted, or
// every row with its key updated. A failure anywhere leaves nothing of it written.
CatalogResult<extdata::ExternalRowWritten> write_external_rows(Backend& backend,
                                                               const extdata::ExternalRowWrite& request);

// The channel's rows created or modified at or after `since` and after their import, that
// every filter lets through (the column equal to one of its values), in ID order, by
// lower-case column.
CatalogResult<std::vector<ColumnValues>> rows_changed_since(Backend& backend, TableRef table,
                                                            std::string_view channel, const domain::DateTime& since,
                                                            std::span<const extdata::ExportFilter> filters);
// The same rows a page at a time: at most `limit` of those whose ID is above `after_id`.
CatalogResult<std::vector<ColumnValues>> rows_changed_since_page(Backend& backend, TableRef table,
                                                                 std::string_view channel,
                                                                 const domain::DateTime& since,
                                                                 std::span<const extdata::ExportFilter> filters,
                                                                 std::int64_t after_id, std::size_t limit);

}  // namespace extdata_db
}  // namespace nuv::catalog::mysql
