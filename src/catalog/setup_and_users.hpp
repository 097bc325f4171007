#pragma once
// The setup tables of the station (users, channels, sources, colours, default graphics and
// mixes, properties, user rights, lookup tables) as the setup sheets save them: the area
// catalog.setup(). Records in catalog/setup/setup_records.hpp; the MySQL backend's area is
// mysql/setup_db/setup_db.cpp.

#include "catalog/area_operations.hpp"
#include "catalog/catalog_error.hpp"
#include "catalog/elements/element_records.hpp"
#include "catalog/setup/setup_records.hpp"

#include <cstdint>
#include <optional>
#include <string_view>

namespace nuv::catalog {

class SetupAndUsers {
public:
    // Owned through the interface by the catalog that holds the area.
    virtual ~SetupAndUsers() = default;

    // The operations are the rows of setup_and_users.def. On a catalog with no database behind it: a
    // save is refused with kReadOnly, and no channel takes part in the export.
#define NUV_AREA_OPERATIONS "catalog/setup_and_users.def"
#include "catalog/read_only_operations.inc"
};

}  // namespace nuv::catalog
