#pragma once
// The catalog's elements (the records of the library tables) and their sheets: reading one
// element with what hangs from it, the starting record of a new one with its code, the
// record locks that keep two editors apart, the last code of the code sequence, the save of
// one element and the change of many, the lists that fill a sheet, pickers and searches, split
// clips, sources and automations, song and artist packets, the commercial schedule of a day,
// and deletion. Records in catalog/elements/ (element_records, element_lists, deletion),
// catalog/sheet/sheet_lists.hpp, catalog/packets/ and catalog/commsched/.

#include "catalog/area_operations.hpp"
#include "catalog/catalog_error.hpp"
#include "catalog/commsched/commercial_schedule.hpp"
#include "catalog/elements/deletion.hpp"
#include "catalog/elements/element_lists.hpp"
#include "catalog/elements/element_records.hpp"
#include "catalog/packets/packet_records.hpp"
#include "catalog/sheet/sheet_layouts.hpp"
#include "catalog/sheet/sheet_lists.hpp"
#include "domain/date.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::catalog {

// The error of setting the last code where there is no code sequence.
inline constexpr std::string_view kNoLastCode = "ultimo codice non disponibile";

class ElementsAndSheets {
public:
    // Owned through the interface by the catalog that holds the area.
    virtual ~ElementsAndSheets() = default;

    // The operations are the rows of elements_and_sheets.def. On a catalog with no database behind it:
    // no sheets to read or save; every lock is granted, since nothing here can change.
#define NUV_AREA_OPERATIONS "catalog/elements_and_sheets.def"
#include "catalog/read_only_operations.inc"
};

}  // namespace nuv::catalog
