#pragma once
// The catalog's users and their rights, read whole from the users and userrights tables
// that the desktop program shares: the area catalog.users() (records in
// catalog/setup/rights_snapshot.hpp; the MySQL backend's area is mysql/setup_db/users_db.hpp).

#include "catalog/catalog_error.hpp"
#include "catalog/setup/rights_snapshot.hpp"

namespace nuv::catalog {

class UsersAndRights {
public:
    // Every user and every user right.
    virtual CatalogResult<RightsSnapshot> users_and_rights() = 0;

protected:
    // Used through a reference, never owned through it (see TablesAndChannels).
    ~UsersAndRights() = default;
};

}  // namespace nuv::catalog
