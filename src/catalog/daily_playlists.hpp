#pragma once
// The catalog's daily playlists and what the daily schedule, its imports and exports read
// beside the library's tables: the element lookups of the playlist-file import (by code, code
// and track, title, or category), the reference tables of the schedule (the colour rules of
// rows, the media sources, the clock elements that a template plans at an hour), a channel's
// stored days with their settings, notices and exports, the stored playlists rewritten after
// element changes, and the play history view. What the generator alone reads and writes is
// the generation area (generation_data.hpp).
//
// Table arguments are catalog table names ("songs"), as everywhere at the catalog's
// interface; a name with upper-case letters is found too. A table that the database does
// not have gives no rows and is no error. Records in catalog/daily/lookup_records.hpp.

#include "catalog/area_operations.hpp"
#include "catalog/catalog_error.hpp"
#include "catalog/daily/daily_row.hpp"
#include "catalog/daily/day_records.hpp"
#include "catalog/daily/history_records.hpp"
#include "catalog/daily/lookup_records.hpp"
#include "catalog/daily/playlist_import.hpp"
#include "catalog/daily/schedule_records.hpp"
#include "catalog/tables/log_entry.hpp"
#include "catalog/tables/row_map.hpp"
#include "domain/date.hpp"
#include "domain/date_time.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::catalog {

class DailyPlaylists {
public:
    // Owned through the interface by the catalog that holds the area.
    virtual ~DailyPlaylists() = default;

    // The operations are the rows of daily_playlists.def. On a catalog with no database behind it: no
    // element rows, colour rules, sources, templates or stored days.
#define NUV_AREA_OPERATIONS "catalog/daily_playlists.def"
#include "catalog/read_only_operations.inc"
};

}  // namespace nuv::catalog
