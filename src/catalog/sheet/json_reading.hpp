#pragma once
// Reading the members of what a sheet sends back: the browser's JSON values, read by the
// sheet's rules, where a wrong type falls back to an empty value instead of failing.

#include "domain/json_value.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::catalog::sheet {

// A JSON integer within the signed 64-bit range; none for anything else (fractions, texts,
// integers above the range).
std::optional<std::int64_t> json_i64(const domain::JsonValue& value);

// The text trimmed of white space read as a decimal integer: one optional '+' or '-', then
// ASCII digits only, within the signed 64-bit range.
std::optional<std::int64_t> decimal_integer(std::string_view text);

// The member of an object; none when absent or when the value is not an object. Of repeated
// names the last one counts, as for a map.
const domain::JsonValue* json_member(const domain::JsonValue& object, std::string_view name);

// Whether the value is the JSON value true (a string "true" is not).
bool json_true(const domain::JsonValue* value);

// An integer member: a JSON integer within range as it is, a string read as a decimal
// integer; 0 for everything else (fractions, integers above the range, no member).
std::int64_t json_int_member(const domain::JsonValue& object, std::string_view name);

// A list of ids: none and null give no ids, an array its elements that are integers within
// range (the others dropped); any other value gives none (refused).
std::optional<std::vector<std::int64_t>> json_id_list(const domain::JsonValue* value);

// The message of a value a field cannot take: "{label}: valore non valido".
std::string invalid_value(std::string_view label);

// The first `limit` Unicode characters of a text.
std::string_view first_characters(std::string_view text, std::size_t limit);

}  // namespace nuv::catalog::sheet
