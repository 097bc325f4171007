#pragma once
// JsonWriter: compact JSON text, written as it goes, without white space. Strings are
// escaped as the protocol's readers expect and invalid UTF-8 comes out as U+FFFD; numbers
// that are not finite are written as null. Nothing it is handed makes it fail.

#include "protocol/json/described_value.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::protocol {

// What the records written through a JsonWriter look like.
enum class OutputForm : std::uint8_t {
    // Every member of a record in declaration order, whatever its emission rule: the
    // probe's echo of a record it read.
    Canonical,
    // A reply as the HTTP command endpoint sends it: the members each record's emission
    // rules let through, in declaration order ("type" first), JSON values as they are.
    Text,
    // A reply as the WebSocket sends it, the JSON value tree of the reply written out: the
    // same members, but every object's in ascending byte order of their names, at every
    // depth (JSON values included, a repeated name keeping its last value), and 32-bit
    // floats widened to 64 bits first.
    Tree,
};

class JsonWriter {
public:
    explicit JsonWriter(OutputForm form = OutputForm::Canonical) : form_(form) {}

    OutputForm form() const { return form_; }
    bool sorted() const { return form_ == OutputForm::Tree; }
    bool canonical() const { return form_ == OutputForm::Canonical; }

    void begin_object();
    void end_object();
    // The name of the next member of the object being written.
    void key(std::string_view name);
    void begin_array();
    void end_array();

    void null();
    void boolean(bool value);
    void integer(std::int64_t value);
    void unsigned_integer(std::uint64_t value);
    // The shortest digits that read back as the same number, with ".0" or an exponent so
    // that it reads back as a floating-point number.
    void real(double value);
    // The same for a 32-bit float: its own shortest digits (12.5, 0.1), except in the tree
    // form, which holds numbers as 64-bit values (0.1 becomes 0.10000000149011612).
    void real(float value);
    void string(std::string_view value);

    const std::string& text() const { return out_; }

private:
    void before_value();
    void write_escaped(std::string_view value);

    std::string out_;
    std::vector<bool> container_empty_;  // one entry per open array or object
    bool after_key_ = false;
    OutputForm form_;
};

// The value as it is, or, in the tree form, with every object's members sorted by name.
void write_json_value(JsonWriter& writer, const JsonValue& value);

// The order in which a map writes the members named `names` (given in the object's own
// order): by the bytes of the names as they are written (invalid UTF-8 replaced), each name
// once, the last of equal ones winning. The indices of the members to write.
std::vector<std::size_t> map_order(const std::vector<std::string_view>& names);

}  // namespace nuv::protocol
