#pragma once
// The commercial schedule of a channel and day on the MySQL backend
// (Catalog::commercial_schedule), from which the engine writes the schedule documents of the
// playout system.

#include "catalog/catalog_error.hpp"
#include "catalog/commsched/commercial_schedule.hpp"
#include "domain/date.hpp"

#include <optional>
#include <string_view>

namespace nuv::catalog::mysql {
class Backend;
}

namespace nuv::catalog::mysql::sheet_db {

// None without the commercials and scheduling tables. The channel's row decides whether it
// explodes its days (Adv_ExplodeDays): then the commercials of its export group and the
// common ones are read, otherwise the channel's own. A failed read of the channels or the
// sources counts as none; a failed read of the periods is Database.
CatalogResult<std::optional<CommercialSchedule>> read_commercial_schedule(Backend& backend,
                                                                          std::string_view channel, domain::Date day);

}  // namespace nuv::catalog::mysql::sheet_db
