#pragma once
// Every request record kind by name, read from a JSON document and written back as
// canonical JSON (members in declaration order, every member written): the common entry of
// the nuv-proto probe, the tests of the readers and the fuzz targets.

#include "domain/result.hpp"
#include "protocol/json/described_value.hpp"
#include "protocol/json/read_error.hpp"

#include <span>
#include <string>
#include <string_view>

namespace nuv::protocol {

struct RecordKind {
    std::string_view name;  // "GridQuery", "Condition", "Value", "RetryMode", ...
    ReadResult<std::string> (*read)(const JsonValue& value);
};

std::span<const RecordKind> record_kinds();
const RecordKind* find_record_kind(std::string_view name);

// Parses the text (one JSON value, then nothing but white space) and reads the record. An
// error of the record carries the position just after the value, where the parse stood.
ReadResult<std::string> read_record_text(const RecordKind& kind, std::string_view text);

}  // namespace nuv::protocol
