#pragma once
// The protocol's view of a buffered JSON value: the value itself (domain/json_value.hpp)
// and how the reading errors describe one.

#include "domain/json_value.hpp"

#include <string>

namespace nuv::protocol {

using domain::JsonMember;
using domain::JsonValue;

// What was found, in the words of the reading errors: "unit value", "boolean `true`",
// "integer `5`", "floating point `5.0`", "string \"a\"", "sequence", "map".
std::string describe(const JsonValue& value);

// The text in double quotes, as a debug form shows it: quotation marks, backslashes and
// control characters (C0, DEL and C1) escaped, every other character as it is.
std::string debug_quoted(std::string_view text);

}  // namespace nuv::protocol
