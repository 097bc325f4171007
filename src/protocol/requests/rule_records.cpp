/*
 * Turns JSON values into the rule, filter, artist-packet and tree-pick records by handing each one
 * to the generic wire reader, which walks the descriptors declared in the header.
 */
#include "protocol/requests/rule_records.hpp"

#include "protocol/wire/wire_codec.hpp"

namespace nuv::protocol {

// Each line here defines the codec functions that NUV_OUTLINE_CODEC declares for the same type in
// the header, so the two lists must stay matched.
NUV_DEFINE_OUTLINED_CODEC(catalog::FilterDetail)
NUV_DEFINE_OUTLINED_CODEC(catalog::Rule)
NUV_DEFINE_OUTLINED_CODEC(catalog::Filter)
NUV_DEFINE_OUTLINED_CODEC(ArtistPacket)
NUV_DEFINE_OUTLINED_CODEC(TreePick)

ReadResult<catalog::Rule> read_rule(const JsonValue& value) { return wire::read_as<catalog::Rule>(value); }

ReadResult<catalog::Filter> read_filter(const JsonValue& value) {
    return wire::read_as<catalog::Filter>(value);
}

ReadResult<ArtistPacket> read_artist_packet(const JsonValue& value) {
    return wire::read_as<ArtistPacket>(value);
}

ReadResult<std::vector<catalog::FilterDetail>> read_filter_details(const JsonValue& value) {
    return wire::read_as<std::vector<catalog::FilterDetail>>(value);
}

ReadResult<std::vector<TreePick>> read_tree_picks(const JsonValue& value) {
    return wire::read_as<std::vector<TreePick>>(value);
}

}  // namespace nuv::protocol
