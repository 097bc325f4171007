#pragma once
// What the suites of the sheet rules share: JSON values as the browser sends them, written
// short, and a field of a given kind.

#include "catalog/sheet/fields.hpp"
#include "domain/json_value.hpp"
#include "domain/length.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace nuv::catalog::sheet::testing {

using domain::JsonValue;

inline constexpr domain::LengthFormat kMs = domain::LengthFormat::Millisecond;

inline JsonValue s(std::string text) { return JsonValue::string(std::move(text)); }
inline JsonValue n(std::int64_t number) { return JsonValue::integer(number); }
inline JsonValue b(bool flag) { return JsonValue::boolean(flag); }
inline JsonValue null() { return JsonValue::null(); }
inline JsonValue list(std::vector<JsonValue> items) { return JsonValue::array(std::move(items)); }
inline JsonValue flags(std::size_t count, bool on) { return list(std::vector<JsonValue>(count, b(on))); }
inline JsonValue object(JsonValue::Object members) { return JsonValue::object(std::move(members)); }

inline Field field_of(FieldKind kind, std::string name = "Col") {
    Field field;
    field.name = std::move(name);
    field.caption = "Caption";
    field.kind = kind;
    return field;
}

}  // namespace nuv::catalog::sheet::testing
