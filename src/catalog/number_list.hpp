#pragma once
// Texts of numbers separated by commas, such as the ids of a change of many elements.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace nuv::catalog {

// Each comma-separated piece, trimmed, read as a signed 64-bit decimal (an optional sign,
// then digits only), in order; blank and unreadable pieces and the numbers to leave out are
// skipped. Repeated numbers stay.
std::vector<std::int64_t> parse_signed_numbers(std::string_view text, std::span<const std::int64_t> leave_out);

}  // namespace nuv::catalog
