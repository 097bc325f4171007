#include "catalog/mysql/setup_db/users_db.hpp"

#include "catalog/mysql/core/backend.hpp"
#include "catalog/mysql/core/users.hpp"

namespace nuv::catalog::mysql::setup_db {

CatalogResult<RightsSnapshot> UsersDb::users_and_rights() {
    db::PooledConnection conn = NUV_TRY(backend_.pool().acquire());
    return read_users_and_rights(*conn, backend_.prefix(), backend_.present_tables());
}

}  // namespace nuv::catalog::mysql::setup_db
