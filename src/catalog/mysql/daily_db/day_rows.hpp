#pragma once
// The rows of a channel's day on the MySQL backend, each with the stored row of the element
// it plays: one query for the day's rows and one per element table they name (one more for
// the parents of segments), never one per row.

#include "catalog/catalog_error.hpp"
#include "catalog/daily/daily_row.hpp"
#include "catalog/tables/row_map.hpp"
#include "db/result_rows.hpp"
#include "domain/date.hpp"

#include <cstdint>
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

namespace nuv::catalog::mysql::daily_db {

// The rows of the channel's day by Position, then ID, each with a copy of its element's
// row (none for notes, whatever their ID_Element, and for elements that are gone). The day
// is empty when the database has no playlist table. Columns the table lacks read as the
// empty text, 0, false or no date; the marks are read as the desktop program's CLng()
// reads them.
CatalogResult<std::vector<DailyRow>> read_playlist(Backend& backend, std::string_view channel,
                                                   const domain::Date& day);

// The stored rows of the table (its SQL name, prefix included, in any case) that have the
// ids, in the order of the ids, each once; ids without a row are skipped. The segments of a
// programme or of a show's episode carry their parent's "groupname" and "category" (when
// the parent has them) and its title as "parent_title".
CatalogResult<std::vector<RowMap>> playlist_element_refs(Backend& backend, std::string_view table,
                                                         std::span<const std::int64_t> ids);
CatalogResult<std::vector<RowMap>> playlist_element_refs(const Backend& backend, db::Connection& conn,
                                                         std::string_view table, std::span<const std::int64_t> ids);

}  // namespace nuv::catalog::mysql::daily_db
