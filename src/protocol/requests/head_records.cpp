/*
 * Reads clock and template heads from JSON; "name" must be present in both, while the other
 * members fall back to their defaults.
 */
#include "protocol/requests/head_records.hpp"

#include "protocol/wire/wire_codec.hpp"

namespace nuv::protocol {

NUV_DEFINE_OUTLINED_CODEC(ClockHeadIn)
NUV_DEFINE_OUTLINED_CODEC(TemplateHeadIn)

ReadResult<ClockHeadIn> read_clock_head_in(const JsonValue& value) {
    return wire::read_as<ClockHeadIn>(value);
}

ReadResult<TemplateHeadIn> read_template_head_in(const JsonValue& value) {
    return wire::read_as<TemplateHeadIn>(value);
}

}  // namespace nuv::protocol
