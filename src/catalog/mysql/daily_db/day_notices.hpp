#pragma once
// The change notices of a channel's day in table_commands, on the MySQL backend: the other
// programs of the suite leave one (such as REFRESH_IMPORT_ADV: import the day's commercials
// again) with the argument "{playlist table}:{acronym}:{%Y%m%d}"; the schedule finds it
// when it loads the day and removes it once the import has run. The command and the
// argument are bound, so an acronym with quotes or backslashes is matched as it is.

#include "catalog/catalog_error.hpp"
#include "domain/date.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace nuv::catalog::mysql {
class Backend;
}

namespace nuv::catalog::mysql::daily_db {

// "{prefix}_playlist:{acronym}:{%Y%m%d}", the acronym unchanged.
std::string day_notice_argument(std::string_view prefix, std::string_view channel, const domain::Date& day);

// The ID of the first notice found; none when there is none or the read fails.
std::optional<std::int64_t> find_command(Backend& backend, std::string_view command, std::string_view channel,
                                         const domain::Date& day);

CatalogResult<void> delete_command(Backend& backend, std::int64_t id);

}  // namespace nuv::catalog::mysql::daily_db
