#pragma once
// The natural order of generated names (string2 before string10), in which the general
// settings form lists its field names; a strict "less than" for a stable sort.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace nuv::engine {

// The name lower-cased (full Unicode), split before the run of ASCII digits at its end;
// the number is that run as an unsigned 32-bit number, 0 when there is none or it does not
// fit.
std::pair<std::string, std::uint32_t> natural_sort_key(std::string_view name);

bool natural_name_order(std::string_view a, std::string_view b);

}  // namespace nuv::engine
