#pragma once
// What the playlist generator reads and writes beside the day it builds: the channels whose
// rows a channel uses, the rows its filters let through, templates, the play history and the
// last plays, artists and packets, and its logs. Records in catalog/daily/generation_records.hpp.
//
// Table arguments are catalog table names ("songs"), as everywhere at the catalog's interface.

#include "catalog/area_operations.hpp"
#include "catalog/catalog_error.hpp"
#include "catalog/daily/generation_records.hpp"
#include "catalog/tables/flat_element_rows.hpp"
#include "catalog/tables/row_map.hpp"
#include "db/sql_text.hpp"
#include "domain/date.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::catalog {

class GenerationData {
public:
    // Owned through the interface by the catalog that holds the area.
    virtual ~GenerationData() = default;

    // The operations are the rows of generation_data.def. On a catalog with no database behind it: no
    // channels, no element rows and no plays here; a log would need the database.
#define NUV_AREA_OPERATIONS "catalog/generation_data.def"
#include "catalog/read_only_operations.inc"
};

}  // namespace nuv::catalog
