#pragma once
// The length of a time-signal note: how long the time-signal clips of its category last.

#include "catalog/catalog_error.hpp"

#include <cstdint>
#include <string_view>

namespace nuv::catalog::mysql {
class Backend;
}

namespace nuv::catalog::mysql::clock_db {

// The average length, in ms rounded to whole seconds, of the clips of the category whose
// group is "TIME SIGNAL" (any case): mark-out, or the duration without one, less the mark-in.
// 0 for an empty category, without such clips, or without clips, Category or GroupName.
CatalogResult<std::int64_t> time_signal_length(Backend& backend, std::string_view category);

}  // namespace nuv::catalog::mysql::clock_db
