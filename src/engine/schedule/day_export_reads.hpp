#pragma once
// What the export of a day reads of the catalog, in two steps: the rows to export (the day's
// rows less those of REPLACE filters, each block row replaced by the mirrored rows of its
// block), then everything the playlist document and the listings look up for those rows.
//
// Each step reads every table once with all the ids it needs, so the statements of an export
// depend on the tables and the days a day refers to, never on its number of rows: the REPLACE
// filters once, the BLOCKBEGIN notes once, each other day that holds a block once, each
// element and segment table once, the shows and their segments once, the alternatives once
// and each table of their elements once, the day's status once and the filter names once.

#include "catalog/catalog_error.hpp"
#include "catalog/daily/lookup_records.hpp"
#include "domain/date.hpp"
#include "schedule/daily/daily_row.hpp"
#include "schedule/dayexport/day_playlist_xml.hpp"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace nuv::catalog {
class DailyPlaylists;
struct ChannelPlaylistSettings;
}  // namespace nuv::catalog

namespace nuv::engine {

// The day's rows to export, in order: with the channel's ExportPlaylist_SkipReplaceFilters,
// the rows placed by a REPLACE filter are left out (those mirrored from another day too);
// a block row whose block is found gives that block's rows, re-timed at the block row and
// their file names dated; one whose block is not found stays as it is.
catalog::CatalogResult<std::vector<catalog::DailyRow>> rows_to_export(catalog::DailyPlaylists& catalog,
                                                                       const catalog::ChannelPlaylistSettings& settings,
                                                                       const domain::Date& date,
                                                                       std::span<const catalog::DailyRow> rows);

// The lookups of the exported rows: the document's context (the rows' elements and
// segments, the shows and their segments' automations, the alternatives longest queries
// first with their elements), the day's begin time (RuntimeStartDay, 0 without a status row)
// and the names of the rows' filters. The songs of the listing are among the elements, under
// "{prefix}_songs".
struct DayExportReads {
    schedule::dayexport::DayExportContext context;
    std::int64_t begin_time = 0;
    catalog::FilterNames filter_names;
};

catalog::CatalogResult<DayExportReads> read_day_export(catalog::DailyPlaylists& catalog, std::string_view prefix,
                                                       const catalog::ChannelPlaylistSettings& settings,
                                                       const domain::Date& date,
                                                       std::span<const catalog::DailyRow> rows);

}  // namespace nuv::engine
