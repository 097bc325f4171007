#pragma once
// The cell value on the wire: untagged, its variant follows from the kind of JSON value.

#include "domain/result.hpp"
#include "domain/value.hpp"
#include "protocol/json/described_value.hpp"
#include "protocol/json/json_writer.hpp"
#include "protocol/json/read_error.hpp"

namespace nuv::protocol {

// null gives Null, true and false Bool, an integer from -2^63 to 2^63-1 Int, any other
// number Float (2^63 and beyond too), a string in the form 2024-05-01T08:30:00 (with an
// optional fraction) of an existing date and time DateTime, any other string Text. Arrays
// and objects fail with "data did not match any variant of untagged enum Value".
ReadResult<domain::Value> read_cell_value(const JsonValue& value);

// null, true or false, an integer, a number (null when not finite), a date-time text
// "2024-05-01T08:30:00" with a fraction only when there is one, or a string.
void write_cell_value(JsonWriter& writer, const domain::Value& value);

}  // namespace nuv::protocol
