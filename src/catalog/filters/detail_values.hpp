#pragma once
// How the texts of filter conditions and sheets read: as the desktop program's numbers, as
// strict integers, as property lists, and how long they are in characters.

#include "catalog/filters/filter_error.hpp"
#include "domain/result.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace nuv::catalog::filters {

// The leading number of the text as the desktop program reads it, truncated toward zero and
// saturated to 64 bits: "12abc" reads 12, the empty text 0.
std::int64_t number_value(std::string_view text);

// The text without its outer white space as an optional "+" or "-" and decimal digits only,
// within 64 bits; none for anything else.
std::optional<std::int64_t> strict_integer(std::string_view text);

// The property ids of a comma-separated list, in order and duplicates kept; empty pieces
// (after trimming) are skipped, any other piece that is not a strict integer refuses the
// list with "proprietà {} non valida".
Result<std::vector<std::int64_t>, FilterError> property_ids(std::string_view value);


}  // namespace nuv::catalog::filters
