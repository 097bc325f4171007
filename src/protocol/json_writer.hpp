#pragma once
// JsonWriter: compact JSON text, written as it goes, without white space. Strings are
// escaped as the protocol's readers expect and invalid UTF-8 comes out as U+FFFD; numbers
// that are not finite are written as null.

#include "protocol/json_value.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::protocol {

class JsonWriter {
public:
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
    void string(std::string_view value);

    const std::string& text() const { return out_; }

private:
    void before_value();
    void write_escaped(std::string_view value);

    std::string out_;
    std::vector<bool> container_empty_;  // one entry per open array or object
    bool after_key_ = false;
};

void write_json_value(JsonWriter& writer, const JsonValue& value);

}  // namespace nuv::protocol
