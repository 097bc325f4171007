#pragma once
// The logs of generated days on the MySQL backend, in the table playlist_logs that the first
// save creates and that every channel shares: the entries of a day stored and the old ones
// deleted, and one entry read back by its id.

#include "catalog/catalog_error.hpp"
#include "catalog/daily/generation_records.hpp"
#include "domain/date.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace nuv::catalog::mysql {
class Backend;
}

namespace nuv::catalog::mysql::generation_db {

// The days a log is kept at the most; a larger number of days is taken as this one, a
// negative one as 0.
inline constexpr std::int64_t kMaxKeptDays = 365;

// Creates the table when missing, deletes the entries of every channel whose day is before
// today minus the days kept, then stores the entries under the day (an id already stored is
// replaced), a batch of entries per statement: a failure leaves the earlier batches done.
CatalogResult<void> save_generation_log(Backend& backend, const domain::Date& day,
                                        std::span<const GenerationLogEntry> entries, std::int64_t kept_days,
                                        const domain::Date& today);

// The text of the entry; none without the table or the entry.
CatalogResult<std::optional<std::string>> generation_log(Backend& backend, std::string_view id);

}  // namespace nuv::catalog::mysql::generation_db
