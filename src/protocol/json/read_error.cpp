/*
 * Builds the errors that reading a message can end in. The template functions fill in only the
 * description and leave the position empty; at() adds the position later, and message() joins the
 * two into one text.
 */
#include "protocol/json/read_error.hpp"

#include <fmt/format.h>

namespace nuv::protocol {

std::string ReadError::message() const {
    if (!position) return description;
    return fmt::format("{} at line {} column {}", description, position->line, position->column);
}

// The first position wins, so an error that passes through several callers keeps the innermost
// one. Only callable on an rvalue, since the description is moved out.
ReadError ReadError::at(Position where) && {
    if (!position) position = where;
    return std::move(*this);
}

ReadError invalid_type(const JsonValue& found, std::string_view expected) {
    return {fmt::format("invalid type: {}, expected {}", describe(found), expected), {}};
}

ReadError invalid_value(const JsonValue& found, std::string_view expected) {
    return invalid_value(describe(found), expected);
}

ReadError invalid_value(std::string_view found, std::string_view expected) {
    return {fmt::format("invalid value: {}, expected {}", found, expected), {}};
}

ReadError invalid_length(std::size_t length, std::string_view expected) {
    return {fmt::format("invalid length {}, expected {}", length, expected), {}};
}

ReadError unknown_variant(std::string_view name, std::string_view expected_names) {
    return {fmt::format("unknown variant `{}`, expected {}", name, expected_names), {}};
}

ReadError missing_field(std::string_view name) { return {fmt::format("missing field `{}`", name), {}}; }

ReadError duplicate_field(std::string_view name) { return {fmt::format("duplicate field `{}`", name), {}}; }

// Names are printed in the order given. An empty set still yields a phrase that fits after
// "expected".
std::string one_of_names(const std::string_view* names, std::size_t count) {
    switch (count) {
    case 0: return "no variant";
    case 1: return fmt::format("`{}`", names[0]);
    case 2: return fmt::format("`{}` or `{}`", names[0], names[1]);
    default: break;
    }
    std::string out = "one of ";
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) out += ", ";
        out += fmt::format("`{}`", names[i]);
    }
    return out;
}

// Only a count of 1 is singular, so 0 gives "0 elements in sequence".
std::string elements_in_sequence(std::size_t count) {
    if (count == 1) return "1 element in sequence";
    return fmt::format("{} elements in sequence", count);
}

}  // namespace nuv::protocol
