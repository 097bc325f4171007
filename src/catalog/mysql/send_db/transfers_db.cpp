// The transfers and recycle bin area (catalog.transfers()) on the MySQL backend: each operation
// runs over the backend context with the statements of the module folders. The class is seen
// only here; the catalog gets it from its factory (mysql/core/areas.hpp).

#include "catalog/mysql/core/areas.hpp"

#include "catalog/mysql/chcopy_db/channel_copy.hpp"
#include "catalog/mysql/core/backend.hpp"
#include "catalog/mysql/recycle_db/recycle_bin.hpp"
#include "catalog/mysql/send_db/send_element.hpp"
#include "catalog/mysql/send_db/sent_copy.hpp"
#include "catalog/mysql/sheet_db/new_element.hpp"
#include "catalog/transfers_and_recycle_bin.hpp"

namespace nuv::catalog::mysql {

namespace {

class TransfersDb final : public TransfersAndRecycleBin {
public:
    explicit TransfersDb(Backend& backend) : backend_(backend) {}

#define NUV_OPERATION NUV_MYSQL_OPERATION
#include "catalog/transfers_and_recycle_bin.def"
#undef NUV_OPERATION

private:
    Backend& backend_;
};

}  // namespace

std::unique_ptr<TransfersAndRecycleBin> make_transfers_db(Backend& backend) {
    return std::make_unique<TransfersDb>(backend);
}

}  // namespace nuv::catalog::mysql
