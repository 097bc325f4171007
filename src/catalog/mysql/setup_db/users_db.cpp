// The users area (catalog.users()) on the MySQL backend: the users and userrights tables read
// whole over the backend context.

#include "catalog/mysql/core/areas.hpp"

#include "catalog/mysql/core/backend.hpp"
#include "catalog/mysql/core/users.hpp"
#include "catalog/mysql/setup_db/setup_reads.hpp"
#include "catalog/users_and_rights.hpp"

namespace nuv::catalog::mysql {

namespace {

class UsersDb final : public UsersAndRights {
public:
    explicit UsersDb(Backend& backend) : backend_(backend) {}

#define NUV_OPERATION NUV_MYSQL_OPERATION
#include "catalog/users_and_rights.def"
#undef NUV_OPERATION

private:
    Backend& backend_;
};

}  // namespace

std::unique_ptr<UsersAndRights> make_users_db(Backend& backend) { return std::make_unique<UsersDb>(backend); }

}  // namespace nuv::catalog::mysql
