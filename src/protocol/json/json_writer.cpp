/*
 * Builds JSON text in one string, in the order the calls arrive. Values and keys alike pass
 * through before_value first, which settles the comma from a stack of flags and from after_key_,
 * the link between a key and its value. Keys and strings share one escaping routine.
 * write_json_value walks a finished value and drives the writer with it, asking map_order for the
 * member order in the sorted form.
 */
#include "protocol/json/json_writer.hpp"

#include "domain/text.hpp"
#include "protocol/json/float_text.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <charconv>
#include <cmath>

namespace nuv::protocol {

// A key has already written its member's comma, so the value after it only clears after_key_. In
// {"a":1,"b":2} key a turns the object's flag false without a comma, and key b then finds it false
// and writes one. At the top level nothing is written.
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

namespace {

template <class Integer>
void append_integer(std::string& out, Integer value) {
    // The longest values, -9223372036854775808 and 18446744073709551615, take 20 characters, so
    // to_chars cannot run out of room.
    std::array<char, 24> digits{};
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
    out.append(digits.data(), end);
}

}  // namespace

void JsonWriter::integer(std::int64_t value) {
    before_value();
    append_integer(out_, value);
}

void JsonWriter::unsigned_integer(std::uint64_t value) {
    before_value();
    append_integer(out_, value);
}

void JsonWriter::real(double value) {
    if (!std::isfinite(value)) {
        null();
        return;
    }
    before_value();
    append_json_number(out_, value);
}

void JsonWriter::real(float value) {
    if (sorted()) {
        // The cast selects the double overload; without it this method would call itself without
        // end.
        real(static_cast<double>(value));
        return;
    }
    if (!std::isfinite(value)) {
        null();
        return;
    }
    before_value();
    append_json_number(out_, value);
}

void JsonWriter::string(std::string_view value) {
    before_value();
    write_escaped(value);
}

namespace {

// The bytes written as they are: everything from the space on but the quotation mark and
// the backslash (U+007F and the solidus included).
bool passes_unescaped(unsigned char c) { return c >= 0x20 && c != '"' && c != '\\'; }

}  // namespace

// Copies whole runs between escapes. For a"b the quotation mark at index 1 flushes a and moves run
// to 2, and the append after the loop adds b.
void JsonWriter::write_escaped(std::string_view value) {
    const std::size_t start = out_.size();
    out_ += '"';
    std::size_t run = 0;  // start of the bytes not yet copied
    bool checked = false;  // the bytes from the first non-ASCII one on are valid UTF-8
    for (std::size_t i = 0; i < value.size(); ++i) {
        const auto c = static_cast<unsigned char>(value[i]);
        if (c >= 0x80 && !checked) {
            // The bytes before i are ASCII, so one check of the rest covers the whole string. On
            // failure the partial output is cut off and the repaired text written from the
            // beginning; this relies on to_valid_utf8 returning text that passes the check, or the
            // call would repeat.
            if (!domain::is_valid_utf8(value.substr(i))) {
                out_.resize(start);
                write_escaped(domain::to_valid_utf8(value));
                return;
            }
            checked = true;
        }
        if (passes_unescaped(c)) continue;
        out_.append(value, run, i - run);
        run = i + 1;
        switch (c) {
        case '"': out_ += "\\\""; break;
        case '\\': out_ += "\\\\"; break;
        case '\b': out_ += "\\b"; break;
        case '\f': out_ += "\\f"; break;
        case '\n': out_ += "\\n"; break;
        case '\r': out_ += "\\r"; break;
        case '\t': out_ += "\\t"; break;
        default: {
            constexpr char kHex[] = "0123456789abcdef";
            const auto byte = static_cast<unsigned char>(c);
            out_ += "\\u00";
            out_ += kHex[byte >> 4];
            out_ += kHex[byte & 0xF];
        }
        }
    }
    out_.append(value, run, value.size() - run);
    out_ += '"';
}

// For b, a, b the stable sort yields indices 1, 0, 2 and the result is 1, 2: equal names keep
// their given order, so the last index of each run is the last one given.
std::vector<std::size_t> map_order(const std::vector<std::string_view>& names) {
    const bool valid = std::all_of(names.begin(), names.end(), domain::is_valid_utf8);
    // Different invalid names can become equal once repaired, so both the sort and the test for
    // equal neighbours use the repaired text.
    std::vector<std::string> replaced;  // the names as written, when some differ
    if (!valid)
        for (const std::string_view name : names) replaced.push_back(domain::to_valid_utf8(name));
    const auto name_of = [&](std::size_t i) -> std::string_view { return valid ? names[i] : replaced[i]; };
    std::vector<std::size_t> order(names.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return name_of(a) < name_of(b); });
    std::vector<std::size_t> unique;
    unique.reserve(order.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        if (i + 1 == order.size() || name_of(order[i + 1]) != name_of(order[i])) unique.push_back(order[i]);
    return unique;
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
    case JsonValue::Kind::Object: {
        const JsonValue::Object& members = *value.if_object();
        writer.begin_object();
        if (!writer.sorted()) {
            for (const JsonMember& member : members) {
                writer.key(member.name);
                write_json_value(writer, member.value);
            }
        } else {
            std::vector<std::string_view> names;
            names.reserve(members.size());
            for (const JsonMember& member : members) names.push_back(member.name);
            for (const std::size_t i : map_order(names)) {
                // The name goes in as given; key() repairs it with the same function map_order
                // used, so the order fits the bytes written.
                writer.key(members[i].name);
                write_json_value(writer, members[i].value);
            }
        }
        writer.end_object();
        return;
    }
    }
}

}  // namespace nuv::protocol
