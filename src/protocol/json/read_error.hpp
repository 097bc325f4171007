#pragma once
// ReadError: why a client message could not be read. The message texts are the ones
// clients see ("missing field `grid`", "invalid type: unit value, expected a string",
// "EOF while parsing a string"), followed by the position in the message text where the
// reader stood: "missing field `grid` at line 1 column 20".

#include "domain/result.hpp"
#include "protocol/json/described_value.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace nuv::protocol {

struct Position {
    std::size_t line = 1;    // from 1
    std::size_t column = 0;  // bytes read on that line

    friend bool operator==(const Position&, const Position&) = default;
};

struct ReadError {
    // What went wrong, without where.
    std::string description;
    // Syntax errors know where they arose. Errors of records read from a buffered value
    // know nothing of the text: whoever parsed the value attaches where its parse stood.
    std::optional<Position> position;

    // The text a client is shown: the description, then " at line {} column {}" when the
    // position is known.
    std::string message() const;
    // The same error at that position, unless it has one already.
    ReadError at(Position where) &&;

    friend bool operator==(const ReadError&, const ReadError&) = default;
};

template <class T>
using ReadResult = Result<T, ReadError>;

// The message templates of reading errors.
ReadError invalid_type(const JsonValue& found, std::string_view expected);
ReadError invalid_value(const JsonValue& found, std::string_view expected);
ReadError invalid_value(std::string_view found, std::string_view expected);
ReadError invalid_length(std::size_t length, std::string_view expected);
ReadError unknown_variant(std::string_view name, std::string_view expected_names);
ReadError missing_field(std::string_view name);
ReadError duplicate_field(std::string_view name);

// The expected text of a set of names: "`a`", "`a` or `b`", "one of `a`, `b`, `c`".
std::string one_of_names(const std::string_view* names, std::size_t count);
template <class Names>
std::string one_of(const Names& names) {
    return one_of_names(names.data(), names.size());
}

// The expected text of surplus array elements: "1 element in sequence", "{} elements in
// sequence" otherwise.
std::string elements_in_sequence(std::size_t count);

}  // namespace nuv::protocol
