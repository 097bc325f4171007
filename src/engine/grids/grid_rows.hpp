#pragma once
// Reading a record id from a grid's cell, as the row commands (grid_rows.cpp) do.

#include "domain/value.hpp"

#include <cstdint>
#include <optional>

namespace nuv::engine {

// A record id as a cell holds it: an integer value, or a text that is, trimmed, a whole
// decimal number of the signed 64-bit range (an optional sign, digits and nothing else).
std::optional<std::int64_t> record_id(const domain::Value& cell);

}  // namespace nuv::engine
