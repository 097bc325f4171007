#include "protocol/requests/head_records.hpp"

#include "protocol/wire/wire_codec.hpp"

namespace nuv::protocol {

NUV_DEFINE_OUTLINED_CODEC(ClockHeadIn)
NUV_DEFINE_OUTLINED_CODEC(TemplateHeadIn)

Result<ClockHeadIn, ReadError> read_clock_head_in(const JsonValue& value) {
    return wire::read_as<ClockHeadIn>(value);
}

Result<TemplateHeadIn, ReadError> read_template_head_in(const JsonValue& value) {
    return wire::read_as<TemplateHeadIn>(value);
}

}  // namespace nuv::protocol
