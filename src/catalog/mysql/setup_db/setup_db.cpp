// The setup area (catalog.setup()) on the MySQL backend: each operation runs over the backend
// context, with the statements of this folder (setup_save, setup_reads).

#include "catalog/mysql/core/areas.hpp"

#include "catalog/mysql/core/backend.hpp"
#include "catalog/mysql/setup_db/setup_reads.hpp"
#include "catalog/mysql/setup_db/setup_save.hpp"
#include "catalog/setup_and_users.hpp"

namespace nuv::catalog::mysql {

namespace {

class SetupDb final : public SetupAndUsers {
public:
    explicit SetupDb(Backend& backend) : backend_(backend) {}

#define NUV_OPERATION NUV_MYSQL_OPERATION
#include "catalog/setup_and_users.def"
#undef NUV_OPERATION

private:
    Backend& backend_;
};

}  // namespace

std::unique_ptr<SetupAndUsers> make_setup_db(Backend& backend) { return std::make_unique<SetupDb>(backend); }

}  // namespace nuv::catalog::mysql
