#pragma once
// Lists of numbers: texts of numbers separated by commas, such as the ids of a change of
// many elements, and lists of ids without repeats.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace nuv::catalog {

// Each comma-separated piece, trimmed, read as a signed 64-bit decimal (an optional sign,
// then digits only), in order; blank and unreadable pieces and the numbers to leave out are
// skipped. Repeated numbers stay.
std::vector<std::int64_t> parse_signed_numbers(std::string_view text, std::span<const std::int64_t> leave_out);

// The numbers in their order, each once (its first place).
std::vector<std::int64_t> distinct_numbers(std::span<const std::int64_t> numbers);

}  // namespace nuv::catalog
