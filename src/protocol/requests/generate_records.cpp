/*
 * Reads what the generation window sends: the command's loose members into one request, and its
 * options, filters and playlist days from whole JSON values.
 */
#include "protocol/requests/generate_records.hpp"

#include "protocol/wire/wire_codec.hpp"

namespace nuv::protocol {

NUV_DEFINE_OUTLINED_CODEC(GenerateOptions)
NUV_DEFINE_OUTLINED_CODEC(FilterView)
NUV_DEFINE_OUTLINED_CODEC(PlaylistDayOut)

ReadResult<GenerateRequest> read_generate_request(std::span<const JsonMember> members) {
    // Defaulted members that the command leaves out keep the values set here: without "hour_to" it
    // stays -1, the end of the day.
    GenerateRequest request;
    NUV_TRY(wire::read_members_into(members, request));
    return request;
}

ReadResult<GenerateOptions> read_generate_options(const JsonValue& value) {
    return wire::read_as<GenerateOptions>(value);
}

ReadResult<FilterView> read_filter_view(const JsonValue& value) { return wire::read_as<FilterView>(value); }

ReadResult<std::vector<PlaylistDayOut>> read_playlist_days(const JsonValue& value) {
    return wire::read_as<std::vector<PlaylistDayOut>>(value);
}

}  // namespace nuv::protocol
