// The clocks and templates area (catalog.clocks()) on the MySQL backend: each operation runs
// over the backend context with the statements of the module folders. The class is seen only
// here; the catalog gets it from its factory (mysql/core/areas.hpp).

#include "catalog/mysql/core/areas.hpp"

#include "catalog/clocks_and_templates.hpp"
#include "catalog/mysql/clock_db/clock_choices.hpp"
#include "catalog/mysql/clock_db/clock_copy.hpp"
#include "catalog/mysql/clock_db/clock_element_refs.hpp"
#include "catalog/mysql/clock_db/clock_reading.hpp"
#include "catalog/mysql/clock_db/clock_rights.hpp"
#include "catalog/mysql/clock_db/clock_save.hpp"
#include "catalog/mysql/clock_db/clock_element_save.hpp"
#include "catalog/mysql/clock_db/hour_clocks.hpp"
#include "catalog/mysql/clock_db/peer_channels.hpp"
#include "catalog/mysql/clock_db/show_clocks.hpp"
#include "catalog/mysql/clock_db/time_signals.hpp"
#include "catalog/mysql/core/backend.hpp"
#include "catalog/mysql/manualpl_db/channel_timing.hpp"
#include "catalog/mysql/template_db/template_storage.hpp"

namespace nuv::catalog::mysql {

namespace {

class ClocksDb final : public ClocksAndTemplates {
public:
    explicit ClocksDb(Backend& backend) : backend_(backend) {}

#define NUV_OPERATION NUV_MYSQL_OPERATION
#include "catalog/clocks_and_templates.def"
#undef NUV_OPERATION

private:
    Backend& backend_;
};

}  // namespace

std::unique_ptr<ClocksAndTemplates> make_clocks_db(Backend& backend) { return std::make_unique<ClocksDb>(backend); }

}  // namespace nuv::catalog::mysql
