#pragma once
// The stored days brought up to date after elements change, on the MySQL backend: whether a
// channel wants it, which days hold given elements, the copies of a segment refreshed from
// its row, the copies of removed segments deleted, and the stamp of a day's status row.
// Each rewrite finds its days and changes their rows in one transaction, so the days it
// reports are the days it changed, and a failure leaves every row as it was. Tables come
// from the catalog's table list; a table the database lacks means nothing to find or change.

#include "catalog/catalog_error.hpp"
#include "catalog/daily/lookup_records.hpp"
#include "domain/date.hpp"
#include "domain/date_time.hpp"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace nuv::db {
class Connection;
}

namespace nuv::catalog::mysql {
class Backend;
}

namespace nuv::catalog::mysql::plupdate_db {

// The channel row's UpdatePlaylistsOnMediaModified; false without the row, the column or a
// readable value, and when reading fails.
bool update_playlists_on_media_modified(Backend& backend, std::string_view channel);

// `table` is the element table's catalog name ("songs").
CatalogResult<std::vector<ChannelDay>> playlists_with_elements(Backend& backend, TableRef table,
                                                               std::span<const std::int64_t> ids,
                                                               const domain::Date& first_day);

CatalogResult<ChangedDays> refresh_playlist_segment(Backend& backend, const SegmentRef& segment);
// The refresh on a connection whose transaction the caller owns: no UPDATE runs when no
// stored day holds the segment.
CatalogResult<ChangedDays> refresh_playlist_segment_on(db::Connection& conn, const Backend& backend,
                                                       const SegmentRef& segment);

// `table` is the segment table's catalog name ("programs_segment").
CatalogResult<ChangedDays> drop_removed_segments(Backend& backend, TableRef table, std::int64_t parent_id,
                                                 const domain::Date& first_day);

// The stamp as LastUpdate of the day's status row; whether the day has one (an unchanged
// stamp counts too). No row is made.
CatalogResult<bool> touch_playlist_status(Backend& backend, const ChannelDay& day, const domain::DateTime& stamp);

}  // namespace nuv::catalog::mysql::plupdate_db
