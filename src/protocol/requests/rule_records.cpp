#include "protocol/requests/rule_records.hpp"

#include "protocol/wire/wire_codec.hpp"

namespace nuv::protocol {

NUV_DEFINE_OUTLINED_CODEC(catalog::FilterDetail)
NUV_DEFINE_OUTLINED_CODEC(catalog::Rule)
NUV_DEFINE_OUTLINED_CODEC(catalog::Filter)
NUV_DEFINE_OUTLINED_CODEC(ArtistPacket)
NUV_DEFINE_OUTLINED_CODEC(TreePick)

Result<catalog::Rule, ReadError> read_rule(const JsonValue& value) { return wire::read_as<catalog::Rule>(value); }

Result<catalog::Filter, ReadError> read_filter(const JsonValue& value) {
    return wire::read_as<catalog::Filter>(value);
}

Result<ArtistPacket, ReadError> read_artist_packet(const JsonValue& value) {
    return wire::read_as<ArtistPacket>(value);
}

Result<std::vector<catalog::FilterDetail>, ReadError> read_filter_details(const JsonValue& value) {
    return wire::read_as<std::vector<catalog::FilterDetail>>(value);
}

Result<std::vector<TreePick>, ReadError> read_tree_picks(const JsonValue& value) {
    return wire::read_as<std::vector<TreePick>>(value);
}

}  // namespace nuv::protocol
