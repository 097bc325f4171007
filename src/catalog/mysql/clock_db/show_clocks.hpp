#pragma once
// The clock of a show: its elements in shows_clock_element under the show's id, read in the
// shape of an ordinary clock so that one editor opens both.

#include "catalog/catalog_error.hpp"
#include "catalog/clocks/clock_records.hpp"

#include <cstdint>
#include <optional>

namespace nuv::catalog::mysql {
class Backend;
}

namespace nuv::catalog::mysql::clock_db {

// The show's elements with their rows, under a head made from the show: its id, its channel
// and its title as name (empty when NULL), nothing else. None when no show has the id or the
// database lacks shows or shows_clock_element.
CatalogResult<std::optional<ClockFull>> read_show_clock(Backend& backend, std::int64_t id);

}  // namespace nuv::catalog::mysql::clock_db
