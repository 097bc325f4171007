#pragma once
// Element lookups of the daily schedule on the MySQL backend: the records of a table whose
// column holds one of a list of numbers (elements by id, segments by parent), the media
// file fields of chosen elements, and the records that match lists of codes, code-and-track
// keys or titles, or one category, within a channel (the import of automation playlist
// files finds the element of each imported line through these).
//
// Table arguments are catalog table names ("songs"), in any letter case; a table that the
// database does not have gives no rows without a query. Keys, categories and channel codes
// are bound as parameters, never spliced: a code or title holding quotes or backslashes
// matches exactly itself.

#include "catalog/catalog_error.hpp"
#include "catalog/daily_playlists.hpp"
#include "db/sql_text.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::catalog::mysql {
class Backend;
}

namespace nuv::catalog::mysql::daily_db {

// The channel condition of a lookup: "(Channel=?)", or "(Channel='' OR Channel=?)" with
// the common channel, the code bound being the channel whose rows of the table the given
// channel uses (Backend::ref_channel), or the channel as written when it names no channel.
db::BoundSql channel_clause(const Backend& backend, std::string_view channel, TableRef table, bool include_common);

// ", SegmentNumber" for "shows_segment", ", Segment" for another table ending in
// "_segment", nothing otherwise: the order of a parent's segments after the parent's.
std::string_view segment_order(std::string_view table);

CatalogResult<std::vector<RowMap>> rows_by_column(Backend& backend, std::string_view table,
                                                  std::string_view column, std::span<const std::int64_t> values);

CatalogResult<std::vector<ElementFile>> element_files(Backend& backend, std::span<const TableIds> requests);

CatalogResult<std::vector<RowMap>> find_by_keys(Backend& backend, std::string_view channel, TableRef table,
                                                const ElementKeys& keys, bool include_common);

CatalogResult<std::vector<RowMap>> rows_in_category(Backend& backend, std::string_view channel, TableRef table,
                                                    std::string_view category);

}  // namespace nuv::catalog::mysql::daily_db
