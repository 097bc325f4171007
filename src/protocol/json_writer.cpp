/*
 * Appends JSON text to one string as its methods are called, and can write out a whole value tree
 * through them. before_value runs ahead of each key and value and decides whether a comma is due;
 * the begin and end methods push and pop the flag it looks at. Strings are checked as UTF-8 before
 * their first byte is written, and members go out in their stored order, repeated names included.
 */
#include "protocol/json_writer.hpp"

#include "domain/text.hpp"
#include "protocol/float_text.hpp"

#include <fmt/format.h>

#include <cassert>
#include <cmath>

namespace nuv::protocol {

// In [1,[],2] the 1 turns the outer flag false, the inner array pushes and pops a flag of its own,
// and the 2 still finds false and gets its comma.
void JsonWriter::before_value() {
    if (after_key_) {
        after_key_ = false;
        return;
    }
    if (!container_empty_.empty()) {
        if (!container_empty_.back()) out_ += ',';
        container_empty_.back() = false;
    }
}

void JsonWriter::begin_object() {
    before_value();
    out_ += '{';
    container_empty_.push_back(true);
}

void JsonWriter::end_object() {
    // Every end needs its begin: pop_back on an empty vector is undefined, and the assert vanishes
    // under NDEBUG.
    assert(!container_empty_.empty());
    container_empty_.pop_back();
    out_ += '}';
}

void JsonWriter::key(std::string_view name) {
    before_value();
    write_escaped(name);
    out_ += ':';
    after_key_ = true;
}

void JsonWriter::begin_array() {
    before_value();
    out_ += '[';
    container_empty_.push_back(true);
}

void JsonWriter::end_array() {
    assert(!container_empty_.empty());
    container_empty_.pop_back();
    out_ += ']';
}

void JsonWriter::null() {
    before_value();
    out_ += "null";
}

void JsonWriter::boolean(bool value) {
    before_value();
    out_ += value ? "true" : "false";
}

void JsonWriter::integer(std::int64_t value) {
    before_value();
    fmt::format_to(std::back_inserter(out_), "{}", value);
}

void JsonWriter::unsigned_integer(std::uint64_t value) {
    before_value();
    fmt::format_to(std::back_inserter(out_), "{}", value);
}

void JsonWriter::real(double value) {
    if (!std::isfinite(value)) {
        // null() calls before_value itself; calling it here as well would put a stray comma into
        // an array.
        null();
        return;
    }
    before_value();
    out_ += json_number_text(value);
}

void JsonWriter::string(std::string_view value) {
    before_value();
    write_escaped(value);
}

void JsonWriter::write_escaped(std::string_view value) {
    if (!domain::is_valid_utf8(value)) {
        write_escaped(domain::to_valid_utf8(value));
        return;
    }
    out_ += '"';
    for (const char byte : value) {
        // Unsigned, because where char is signed a byte above 0x7F would be negative and pass the
        // test for control bytes below.
        const auto c = static_cast<unsigned char>(byte);
        switch (c) {
        case '"': out_ += "\\\""; break;
        case '\\': out_ += "\\\\"; break;
        case '\b': out_ += "\\b"; break;
        case '\f': out_ += "\\f"; break;
        case '\n': out_ += "\\n"; break;
        case '\r': out_ += "\\r"; break;
        case '\t': out_ += "\\t"; break;
        default:
            if (c < 0x20) fmt::format_to(std::back_inserter(out_), "\\u{:04x}", c);
            else out_ += byte;
        }
    }
    out_ += '"';
}

void write_json_value(JsonWriter& writer, const JsonValue& value) {
    switch (value.kind()) {
    case JsonValue::Kind::Null: writer.null(); return;
    case JsonValue::Kind::Bool: writer.boolean(*value.if_bool()); return;
    case JsonValue::Kind::Unsigned: writer.unsigned_integer(*value.if_unsigned()); return;
    case JsonValue::Kind::Negative: writer.integer(*value.if_negative()); return;
    case JsonValue::Kind::Float: writer.real(*value.if_float()); return;
    case JsonValue::Kind::String: writer.string(*value.if_string()); return;
    case JsonValue::Kind::Array:
        writer.begin_array();
        for (const JsonValue& item : *value.if_array()) write_json_value(writer, item);
        writer.end_array();
        return;
    case JsonValue::Kind::Object:
        writer.begin_object();
        for (const JsonMember& member : *value.if_object()) {
            writer.key(member.name);
            write_json_value(writer, member.value);
        }
        writer.end_object();
        return;
    }
}

}  // namespace nuv::protocol
