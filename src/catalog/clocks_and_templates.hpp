#pragma once
// The catalog's clocks (the plan of one broadcast hour: a head row and its element rows),
// the clocks of shows, the users' rights to edit the hours a clock makes, copies of clocks,
// the lists the clock editor offers, a channel's timing settings and the weekly templates
// (compositions and manual playlists are compositions_and_playlists.hpp). Records in
// catalog/clocks/ (clock_records.hpp, clock_lookups.hpp, template_records.hpp), the
// channel-copy options in catalog/chcopy/copy_tables.hpp, the timing settings in catalog/channels/time_correction.hpp; the pure rules (names of copies,
// checks of a head, rules lists, average lengths, referenced rows) in catalog/clocks/.
//
// The desktop program and the playout system read the same tables: every write stamps
// table_last_update in its own transaction, which rolls back whole on any failure. Element
// rows name the rows of other tables by the table's SQL name (prefix included, any case).
// A table the database does not have reads as one without rows.

#include "catalog/area_operations.hpp"
#include "catalog/catalog_error.hpp"
#include "catalog/chcopy/copy_tables.hpp"
#include "catalog/channels/time_correction.hpp"
#include "catalog/clocks/clock_lookups.hpp"
#include "catalog/clocks/clock_records.hpp"
#include "catalog/clocks/template_records.hpp"
#include "catalog/setup/rights_snapshot.hpp"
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

class ClocksAndTemplates {
public:
    // Owned through the interface by the catalog that holds the area.
    virtual ~ClocksAndTemplates() = default;

    // The operations are the rows of clocks_and_templates.def. On a catalog with no database behind
    // it: clocks and templates live in the database only, so nothing is
    // found, every list is empty, and every change is refused, as are the channel-copy options (a copy
    // between channels needs the database too).
#define NUV_AREA_OPERATIONS "catalog/clocks_and_templates.def"
#include "catalog/read_only_operations.inc"
};

}  // namespace nuv::catalog
