#pragma once
// The users area (catalog.users()) on the MySQL backend: the users and userrights tables read
// whole over the backend context.

#include "catalog/users_and_rights.hpp"

namespace nuv::catalog::mysql {
class Backend;
}

namespace nuv::catalog::mysql::setup_db {

class UsersDb final : public UsersAndRights {
public:
    explicit UsersDb(Backend& backend) : backend_(backend) {}

    CatalogResult<RightsSnapshot> users_and_rights() override;

private:
    Backend& backend_;
};

}  // namespace nuv::catalog::mysql::setup_db
