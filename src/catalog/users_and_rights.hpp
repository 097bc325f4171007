#pragma once
// The catalog's users and their rights, read whole from the users and userrights tables
// that the desktop program shares, and the rights row a copy of rights updates: the area
// catalog.users() (records in
// catalog/setup/rights_snapshot.hpp; the MySQL backend's area is mysql/setup_db/users_db.cpp).

#include "catalog/area_operations.hpp"
#include "catalog/catalog_error.hpp"
#include "catalog/setup/rights_snapshot.hpp"

#include <cstdint>
#include <optional>
#include <string_view>

namespace nuv::catalog {

class UsersAndRights {
public:
    // Owned through the interface by the catalog that holds the area.
    virtual ~UsersAndRights() = default;

    // The operations are the rows of users_and_rights.def. On a catalog with no database behind it
    // there are no users, no rights and no rights rows.
#define NUV_AREA_OPERATIONS "catalog/users_and_rights.def"
#include "catalog/read_only_operations.inc"
};

}  // namespace nuv::catalog
