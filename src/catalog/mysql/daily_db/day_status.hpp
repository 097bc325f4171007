#pragma once
// The status rows of a channel's stored days on the MySQL backend: the timing summary each
// save writes beside a day's rows and the mark of its last export to the playout.

#include "catalog/catalog_error.hpp"
#include "catalog/daily/day_records.hpp"
#include "domain/date.hpp"

#include <string_view>
#include <vector>

namespace nuv::catalog::mysql {
class Backend;
}

namespace nuv::catalog::mysql::daily_db {

// The channel's status rows whose day lies from `first` to `last`, both included, by day
// (two rows of one day, written by another program, both, next to each other). Empty when
// the database has no status table; a row without a readable day is left out.
CatalogResult<std::vector<PlaylistStatusRecord>> playlist_statuses(Backend& backend, std::string_view channel,
                                                                   const domain::Date& first,
                                                                   const domain::Date& last);

}  // namespace nuv::catalog::mysql::daily_db
