#pragma once
// The catalog's users and their rights, read whole from the users and userrights tables
// that the desktop program shares: the area catalog.users() (records in
// catalog/setup/rights_snapshot.hpp; the MySQL backend's area is mysql/setup_db/users_db.cpp).

#include "catalog/catalog_error.hpp"
#include "catalog/setup/rights_snapshot.hpp"

namespace nuv::catalog {

class UsersAndRights {
public:
    // Every user and every user right.
    virtual CatalogResult<RightsSnapshot> users_and_rights() = 0;

    // Owned through the interface by the catalog that holds the area.
    virtual ~UsersAndRights() = default;
};

}  // namespace nuv::catalog
