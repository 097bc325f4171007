#pragma once
// Element lookups of the daily schedule on the MySQL backend: the records of a table whose
// column holds one of a list of numbers (elements by id, segments by parent), the media
// file fields of chosen elements, and the records that match lists of codes, code-and-track
// keys or titles, or one category, within a channel (the import of automation playlist
// files finds the element of each imported line through these).
//
// Table arguments are SQL names ("zn_songs"), lower-cased before use; a table that the
// database does not have gives no rows without a query. Keys, categories and channel codes
// are bound as parameters, never spliced: a code or title holding quotes or backslashes
// matches exactly itself.

#include "catalog/catalog_error.hpp"
#include "catalog/playlists_and_generation.hpp"
#include "catalog/tables_and_channels.hpp"
#include "db/sql_text.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::catalog::mysql {
class MysqlCatalog;
}

namespace nuv::catalog::mysql::daily_db {

// The part of the lower-cased SQL name after its first "_" ("zn_songs" gives "songs"); the
// whole lower-cased name when it has none.
std::string short_name(std::string_view sql_table);

// The channel condition of a lookup: "(Channel=?)", or "(Channel='' OR Channel=?)" with
// the common channel, the code bound being the channel whose rows of the table the given
// channel uses (TablesAndChannels::ref_channel of the table's short name), or the channel
// as written when it names no channel.
db::BoundSql channel_clause(const TablesAndChannels& channels, std::string_view channel, std::string_view sql_table,
                            bool include_common);

// ", SegmentNumber" for "shows_segment", ", Segment" for another short name ending in
// "_segment", nothing otherwise: the order of a parent's segments after the parent's.
std::string_view segment_order(std::string_view short_table_name);

CatalogResult<std::vector<RowMap>> rows_by_column(MysqlCatalog& catalog, std::string_view table,
                                                  std::string_view column, std::span<const std::int64_t> values);

CatalogResult<std::vector<ElementFile>> element_files(MysqlCatalog& catalog, std::span<const TableIds> requests);

CatalogResult<std::vector<RowMap>> find_by_keys(MysqlCatalog& catalog, std::string_view channel,
                                                std::string_view table, const ElementKeys& keys, bool include_common);

CatalogResult<std::vector<RowMap>> rows_in_category(MysqlCatalog& catalog, std::string_view channel,
                                                    std::string_view table, std::string_view category);

}  // namespace nuv::catalog::mysql::daily_db
