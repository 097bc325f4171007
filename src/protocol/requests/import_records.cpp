/*
 * Maps the flat members of the "import" command to a request with nested settings and back, and
 * reads two single choices.
 */
#include "protocol/requests/import_records.hpp"

#include "protocol/wire/wire_codec.hpp"

namespace nuv::protocol {

ReadResult<ImportRequest> read_import_request(std::span<const JsonMember> members) {
    ImportRequest request;
    NUV_TRY(wire::read_members_into(members, request));
    // A second pass over the same members: "files" was taken by the first, "source" is taken here,
    // and each pass skips the other's names.
    NUV_TRY(wire::read_members_into(members, request.settings));
    return request;
}

void gather_import_members(const JsonWriter& writer, const ImportRequest& request, wire::ObjectMembers& out) {
    wire::gather_members(writer, request, out);
    wire::gather_members(writer, request.settings, out);
}

ReadResult<DuplicateFileMode> read_duplicate_file_mode(const JsonValue& value) {
    return wire::read_as<DuplicateFileMode>(value);
}

ReadResult<LogSource> read_log_source(const JsonValue& value) { return wire::read_as<LogSource>(value); }

}  // namespace nuv::protocol
