// The tables area (catalog.tables()) on the MySQL backend: each operation runs over the backend
// context with the statements of the module folders. The class is seen only here; the catalog
// gets it from its factory (mysql/core/areas.hpp).

#include "catalog/mysql/core/areas.hpp"

#include "catalog/channels/channel_scope.hpp"
#include "catalog/mysql/core/backend.hpp"
#include "catalog/mysql/core/channel_rules.hpp"
#include "catalog/mysql/core/table_names.hpp"
#include "catalog/mysql/sheet_db/new_element.hpp"
#include "catalog/mysql/table_db/table_facts.hpp"
#include "catalog/tables/detail_tables.hpp"
#include "catalog/tables_and_channels.hpp"
#include "db/channels.hpp"
#include "db/last_update.hpp"
#include "db/row_values.hpp"
#include "domain/text.hpp"

#include <fmt/format.h>

#include <chrono>

namespace nuv::catalog::mysql {

namespace {

class TablesDb final : public TablesAndChannels {
public:
    TablesDb(Backend& backend, ChannelScope scope) : backend_(backend), scope_(std::move(scope)) {}

#define NUV_OPERATION NUV_MYSQL_OPERATION
#include "catalog/tables_and_channels.def"
#undef NUV_OPERATION

private:
    Backend& backend_;
    ChannelScope scope_;
};

}  // namespace

std::unique_ptr<TablesAndChannels> make_tables_db(Backend& backend, ChannelScope scope) {
    return std::make_unique<TablesDb>(backend, std::move(scope));
}

}  // namespace nuv::catalog::mysql
