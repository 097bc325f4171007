#pragma once
// Which clock each hour of a channel's day came from, and the names of clocks: what the
// daily schedule shows beside its hours.

#include "catalog/catalog_error.hpp"
#include "catalog/clocks/clock_lookups.hpp"
#include "domain/date.hpp"

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::catalog::mysql {
class Backend;
}

namespace nuv::catalog::mysql::clock_db {

// The names of the clocks that have these ids (a clock without a name: the empty text).
CatalogResult<std::map<std::int64_t, std::string>> clock_names(Backend& backend, std::span<const std::int64_t> ids);

// ClockBeginHour and RadioFileaudio of the rows of the channel's playlist of the day, by
// Position and ID; none without the playlist table.
CatalogResult<std::vector<PlaylistRadioFile>> playlist_radio_files(Backend& backend, std::string_view channel,
                                                                   domain::Date day);

}  // namespace nuv::catalog::mysql::clock_db
