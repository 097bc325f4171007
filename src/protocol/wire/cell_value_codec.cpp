/*
 * Maps each kind of JSON value to a kind of cell value and back, with one switch per direction. No
 * type tag is written, so a round trip can change the kind: a Text cell holding
 * 2024-05-01T08:30:00 reads back as DateTime.
 */
#include "protocol/wire/cell_value_codec.hpp"

#include "protocol/json/date_text.hpp"

#include <limits>

namespace nuv::protocol {

ReadResult<domain::Value> read_cell_value(const JsonValue& value) {
    using domain::Value;
    switch (value.kind()) {
    case JsonValue::Kind::Null: return Value::null();
    case JsonValue::Kind::Bool: return Value::boolean(*value.if_bool());
    case JsonValue::Kind::Unsigned: {
        const std::uint64_t u = *value.if_unsigned();
        // The bound is tested before the cast: 9223372036854775807 still becomes Int, while
        // 9223372036854775808 falls through to Float, where a double may round the lowest digits
        // of such large numbers.
        if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return Value::integer(static_cast<std::int64_t>(u));
        return Value::real(static_cast<double>(u));
    }
    case JsonValue::Kind::Negative: return Value::integer(*value.if_negative());
    case JsonValue::Kind::Float: return Value::real(*value.if_float());
    case JsonValue::Kind::String: {
        const std::string& text = *value.if_string();
        if (auto date_time = parse_iso_date_time(text)) return Value::date_time(*date_time);
        return Value::text(text);
    }
    case JsonValue::Kind::Array:
    case JsonValue::Kind::Object: break;
    }
    // Only arrays and objects get here, because the cases above return.
    return fail(ReadError{"data did not match any variant of untagged enum Value", {}});
}

void write_cell_value(JsonWriter& writer, const domain::Value& value) {
    using Kind = domain::Value::Kind;
    switch (value.kind()) {
    case Kind::Null: writer.null(); return;
    case Kind::Bool: writer.boolean(*value.if_bool()); return;
    case Kind::Int: writer.integer(*value.if_int()); return;
    case Kind::Float: writer.real(*value.if_float()); return;
    case Kind::DateTime: {
        IsoTextBuffer buffer;
        writer.string(iso_date_time_text(*value.if_date_time(), buffer));
        return;
    }
    case Kind::Text: writer.string(*value.if_text()); return;
    }
}

}  // namespace nuv::protocol
