/*
 * Builds the wording that reading errors use for a value that was found. describe picks a phrase
 * by kind; floats go through decimal_text, so 5.0 does not look like the integer 5, and strings go
 * through debug_quoted, so a line break inside one cannot split the message.
 */
#include "protocol/json/described_value.hpp"

#include "protocol/json/float_text.hpp"

#include <fmt/format.h>

#include <cassert>

namespace nuv::protocol {

// The string in double quotes, with its quotation marks, backslashes and control
// characters escaped.
std::string debug_quoted(std::string_view text) {
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Unsigned, because where char is signed the bytes of multi-byte UTF-8 text would be
        // negative and pass the test for less than 0x20.
        const auto c = static_cast<unsigned char>(text[i]);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\0': out += "\\0"; break;
        default:
            if (c < 0x20 || c == 0x7f) {
                out += fmt::format("\\u{{{:x}}}", c);
            } else if (c == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                       static_cast<unsigned char>(text[i + 1]) < 0xa0) {
                // U+0080 to U+009F, the C1 control characters (two bytes, C2 80 to C2 9F).
                out += fmt::format("\\u{{{:x}}}", static_cast<unsigned char>(text[i + 1]));
                ++i;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    out += '"';
    return out;
}


std::string describe(const JsonValue& value) {
    switch (value.kind()) {
    case JsonValue::Kind::Null: return "unit value";
    case JsonValue::Kind::Bool: return fmt::format("boolean `{}`", *value.if_bool());
    case JsonValue::Kind::Unsigned: return fmt::format("integer `{}`", *value.if_unsigned());
    case JsonValue::Kind::Negative: return fmt::format("integer `{}`", *value.if_negative());
    case JsonValue::Kind::Float: {
        return fmt::format("floating point `{}`", decimal_text(*value.if_float()));
    }
    case JsonValue::Kind::String: return "string " + debug_quoted(*value.if_string());
    case JsonValue::Kind::Array: return "sequence";
    case JsonValue::Kind::Object: return "map";
    }
    assert(false);
    return {};
}

}  // namespace nuv::protocol
