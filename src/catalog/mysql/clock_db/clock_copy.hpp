#pragma once
// Copying a clock with its elements into a channel under a new name.

#include "catalog/catalog_error.hpp"
#include "domain/date_time.hpp"

#include <cstdint>
#include <string_view>

namespace nuv::catalog::mysql {
class Backend;
}

namespace nuv::catalog::mysql::clock_db {

// The source read with its elements, the copy's name made from the names of the clocks the
// channel sees, then in one transaction the head inserted (dated now), every element
// inserted with the channel, and clock_element and clock_list stamped. Rights are not
// copied. Gives the copy's id.
CatalogResult<std::int64_t> copy_clock(Backend& backend, std::int64_t id, std::string_view channel,
                                       std::string_view update_name, const domain::DateTime& now);

}  // namespace nuv::catalog::mysql::clock_db
