#include "protocol/requests/generate_records.hpp"

#include "protocol/wire/wire_codec.hpp"

namespace nuv::protocol {

NUV_DEFINE_OUTLINED_CODEC(GenerateOptions)
NUV_DEFINE_OUTLINED_CODEC(FilterView)
NUV_DEFINE_OUTLINED_CODEC(PlaylistDayOut)

Result<GenerateRequest, ReadError> read_generate_request(std::span<const JsonMember> members) {
    GenerateRequest request;
    NUV_TRY(wire::read_members_into(members, request));
    return request;
}

Result<GenerateOptions, ReadError> read_generate_options(const JsonValue& value) {
    return wire::read_as<GenerateOptions>(value);
}

Result<FilterView, ReadError> read_filter_view(const JsonValue& value) { return wire::read_as<FilterView>(value); }

Result<std::vector<PlaylistDayOut>, ReadError> read_playlist_days(const JsonValue& value) {
    return wire::read_as<std::vector<PlaylistDayOut>>(value);
}

}  // namespace nuv::protocol
