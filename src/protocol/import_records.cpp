/*
 * Reads and writes an import request whose settings are not nested: one member list fills the
 * request and then its settings, stopping at the first error, and both are written one after the
 * other with no object opened between them.
 */
#include "protocol/import_records.hpp"

#include "protocol/wire_codec.hpp"

namespace nuv::protocol {

Result<ImportRequest, ReadError> read_import_request(std::span<const JsonMember> members) {
    ImportRequest request;
    NUV_TRY(wire::read_members_into(members, request));
    NUV_TRY(wire::read_members_into(members, request.settings));
    return request;
}

void write_import_members(JsonWriter& writer, const ImportRequest& request) {
    wire::write_members(writer, request);
    wire::write_members(writer, request.settings);
}

Result<DuplicateFileMode, ReadError> read_duplicate_file_mode(const JsonValue& value) {
    return wire::read_as<DuplicateFileMode>(value);
}

Result<LogSource, ReadError> read_log_source(const JsonValue& value) { return wire::read_as<LogSource>(value); }

}  // namespace nuv::protocol
