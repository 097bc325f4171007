#pragma once
// The reader of client messages: JSON text to JsonValue, with the exact error texts and
// positions that clients see. Arrays and objects may be nested 127 deep; the 128th level
// fails with "recursion limit exceeded", counted over everything one JsonReader reads, so
// every reader of the buffered values that recurses is bounded by the same limit. One reader
// reads at most kValueLimit values: a value read into memory costs tens of times its text
// (a long array of zeros), so a client's message must not cost more than that bound.

#include "domain/result.hpp"
#include "protocol/json/described_value.hpp"
#include "protocol/json/read_error.hpp"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace nuv::protocol {

// The tag of a tagged value that must be looked up as soon as it has been read, so that a
// name that is no variant is reported before any syntax error further on: the member named
// `tag` of an object (a second one fails with "duplicate field"), or the first element of
// an array.
struct TagWatch {
    std::string_view tag;
    std::function<ReadResult<void>(const JsonValue& tag_value)> check;
};

class JsonReader {
public:
    static constexpr std::size_t kValueLimit = 1'000'000;

    explicit JsonReader(std::string_view text) : text_(text) {}

    // Reads the next JSON value whole. Every error carries its position.
    ReadResult<JsonValue> parse_value(const TagWatch* watch = nullptr);
    // After the last value only spaces, tabs, line feeds and carriage returns may follow;
    // anything else fails with "trailing characters".
    ReadResult<void> finish();

    // Where the reader stands: after the last byte it has read.
    Position position() const { return position_of(index_); }

    // Steps for readers that act on an array's elements or an object's members where they
    // stand, in document order (the client message, whose command is read in place).
    // The first byte of the next value, white space skipped ("EOF while parsing a value"
    // at the end of the text); nothing is read.
    ReadResult<char> peek_value();
    // Enters the array or object whose opening bracket comes next (counted in the nesting).
    ReadResult<void> begin_array();
    ReadResult<void> begin_object();
    // Whether another element follows (its separating comma read), or false once the
    // closing bracket has been read.
    ReadResult<bool> next_element(bool first);
    // The next member's name, or none once the closing brace has been read; then
    // begin_member_value reads the colon before the member's value.
    ReadResult<std::optional<std::string>> next_key(bool first);
    ReadResult<void> begin_member_value();
    // The array or object must end here: its closing bracket, or "trailing comma" or
    // "trailing characters" for anything more (the comma after an array's last element is
    // read, that of an object is not).
    ReadResult<void> close_array();
    ReadResult<void> close_object();

private:
    static constexpr int kDepthLimit = 128;

    ReadResult<JsonValue> parse_array(const TagWatch* watch);
    ReadResult<JsonValue> parse_object(const TagWatch* watch);
    ReadResult<JsonValue> parse_number(bool negative);
    ReadResult<std::string> parse_string();
    ReadResult<void> parse_escape(std::string& out);
    ReadResult<std::uint16_t> parse_hex4();
    ReadResult<void> parse_ident(std::string_view rest);
    ReadResult<void> enter_nesting();
    void leave_nesting() { ++remaining_depth_; }

    bool at_end() const { return index_ >= text_.size(); }
    char peek() const { return text_[index_]; }
    void skip_white_space();
    Position position_of(std::size_t offset) const;
    // An error found after reading up to here, and one found on the byte not yet read
    // (which then counts as read).
    ReadError error_here(std::string message) const;
    ReadError error_at_peek(std::string message) const;

    std::string_view text_;
    std::size_t index_ = 0;
    int remaining_depth_ = kDepthLimit;
    std::size_t remaining_values_ = kValueLimit;
};

// Reads a whole document: one value and nothing after it but white space.
ReadResult<JsonValue> parse_json(std::string_view text);

}  // namespace nuv::protocol
