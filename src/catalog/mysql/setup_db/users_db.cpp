// The users area (catalog.users()) on the MySQL backend: the users and userrights tables read
// whole over the backend context.

#include "catalog/mysql/core/areas.hpp"

#include "catalog/mysql/core/backend.hpp"
#include "catalog/mysql/core/users.hpp"
#include "catalog/users_and_rights.hpp"

namespace nuv::catalog::mysql {

namespace {

class UsersDb final : public UsersAndRights {
public:
    explicit UsersDb(Backend& backend) : backend_(backend) {}

    CatalogResult<RightsSnapshot> users_and_rights() override {
        db::PooledConnection conn = NUV_TRY(backend_.pool().acquire());
        return read_users_and_rights(*conn, backend_.prefix(), backend_.present_tables());
    }

private:
    Backend& backend_;
};

}  // namespace

std::unique_ptr<UsersAndRights> make_users_db(Backend& backend) { return std::make_unique<UsersDb>(backend); }

}  // namespace nuv::catalog::mysql
