#pragma once
// Storing a clock's head with the users' rights to edit its hours.

#include "catalog/catalog_error.hpp"
#include "catalog/clocks/clock_records.hpp"
#include "catalog/setup/rights_snapshot.hpp"
#include "domain/date_time.hpp"

#include <cstdint>
#include <span>
#include <string_view>

namespace nuv::catalog::mysql {
class Backend;
}

namespace nuv::catalog::mysql::clock_db {

// Checks the name among the clocks of the head's channel (letter case ignored) before the
// transaction, then in one transaction stores the head (an existing row locked first, so a
// clock deleted meanwhile is refused), updates or adds each right in order, and stamps
// clock_list for the channel and as a whole. Gives the clock's id.
CatalogResult<std::int64_t> save_clock(Backend& backend, const ClockRecord& head, std::string_view update_name,
                                       std::span<const UserClockRight> rights, const domain::DateTime& now);

}  // namespace nuv::catalog::mysql::clock_db
