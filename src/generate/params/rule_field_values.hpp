#pragma once
// The value of a rule field for one element row, always as text, so that the rule checks can
// compare it with a constraint's value, read it as a number or compare two elements.

#include "generate/params/stored_row.hpp"
#include "generate/params/rule_field_codes.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace nuv::generate::rules {

// The column of the field ("title", "string7" for String with n 7) as row_text reads it;
// NATIONAL "1" when the "national" integer is not 0, else "0"; FILTER-FLD always empty
// (membership of a filter is tested on the element's id); LENGTH element_length in decimal.
// string_number is read for String only. Never fails.
std::string rule_field_value(const StoredRow& row, RuleFieldCode code, std::uint8_t string_number);
// The text rule_field_value copies for a field kept in a column of its own (neither String,
// NATIONAL, FILTER-FLD nor LENGTH), read in place.
std::string_view own_column_text(const StoredRow& row, RuleFieldCode code);

// The length the element plays, in milliseconds: its end ("markout" when it is not 0 and bit
// 0 of "ignoremark" is clear, else "duration") less "markin" unless bit 1 of "ignoremark" is
// set. Saturates at the 64-bit limits: stored marks are read with saturation.
std::int64_t element_length(const StoredRow& row);

}  // namespace nuv::generate::rules
