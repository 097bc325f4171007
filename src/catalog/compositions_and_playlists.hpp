#pragma once
// The catalog's compositions (a graphics list the playout system runs by name) and manual
// playlists with the Filler: the area catalog.compositions_and_playlists(). Records in
// catalog/composition/ (composition_records.hpp; the export file in composition_xml.hpp) and
// catalog/playlists/ (manual_playlist_records.hpp); the MySQL backend's area is
// mysql/composition_db/compositions_db.cpp.
//
// The desktop program and the playout system read the same tables: every write stamps
// table_last_update in its own transaction, which rolls back whole on any failure. A row names
// the row of another table it plays by that table's SQL name (prefix included, any case). A
// table the database does not have reads as one without rows.

#include "catalog/area_operations.hpp"
#include "catalog/catalog_error.hpp"
#include "catalog/composition/composition_records.hpp"
#include "catalog/playlists/manual_playlist_records.hpp"
#include "catalog/tables/row_map.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace nuv::catalog {

class CompositionsAndPlaylists {
public:
    // Owned through the interface by the catalog that holds the area.
    virtual ~CompositionsAndPlaylists() = default;

    // The operations are the rows of compositions_and_playlists.def. On a catalog with no
    // database behind it there is no composition and no playlist, and a save is refused.
#define NUV_AREA_OPERATIONS "catalog/compositions_and_playlists.def"
#include "catalog/read_only_operations.inc"
};

}  // namespace nuv::catalog
