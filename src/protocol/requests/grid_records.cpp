/*
 * Reads grid queries and views from JSON values by the header's descriptions.
 */
#include "protocol/requests/grid_records.hpp"

#include "protocol/wire/wire_codec.hpp"

namespace nuv::protocol {

// Condition has no reader here, but queries carry nested conditions, so its codec is needed too.
NUV_DEFINE_OUTLINED_CODEC(grid::View)
NUV_DEFINE_OUTLINED_CODEC(grid::GridQuery)
NUV_DEFINE_OUTLINED_CODEC(grid::Condition)

ReadResult<grid::GridQuery> read_grid_query(const JsonValue& value) {
    return wire::read_as<grid::GridQuery>(value);
}

ReadResult<grid::View> read_view(const JsonValue& value) { return wire::read_as<grid::View>(value); }

}  // namespace nuv::protocol
