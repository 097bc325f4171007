/*
 * Builds JSON values by storage index and compares them through that storage.
 */
#include "domain/json_value.hpp"

namespace nuv::domain {

JsonValue JsonValue::integer(std::int64_t i) {
    // Uses the unsigned overload, so signed 5 and unsigned 5 compare equal; only negatives reach
    // index 3 here.
    if (i >= 0) return integer(static_cast<std::uint64_t>(i));
    return JsonValue(std::in_place_index<3>, i);
}

JsonValue JsonValue::array(Array items) { return JsonValue(std::in_place_index<6>, std::move(items)); }

JsonValue JsonValue::object(Object members) {
    return JsonValue(std::in_place_index<7>, std::move(members));
}

bool operator==(const JsonValue& left, const JsonValue& right) { return left.data_ == right.data_; }

}  // namespace nuv::domain
