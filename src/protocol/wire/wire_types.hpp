#pragma once
// Member types of client records that no other component has: counts and positions of
// the machine's word size, and objects of field values.

#include "protocol/json/described_value.hpp"

#include <compare>
#include <cstdint>
#include <map>
#include <string>

namespace nuv::protocol {

// A count or position sent by a client (a window's offset and limit, a row index): an
// unsigned integer of the machine's word size, named "usize" in reading errors. A type of
// its own so that the readers tell it from an unsigned 64-bit integer ("u64"). Kept as
// sent: whoever uses it bounds it.
struct Count {
    std::uint64_t value = 0;

    friend auto operator<=>(const Count&, const Count&) = default;
};

// The fields of a form as the client holds them: field name to any JSON value, ordered by
// name byte by byte; a name sent twice keeps its later value.
using FieldValueMap = std::map<std::string, JsonValue>;

}  // namespace nuv::protocol
