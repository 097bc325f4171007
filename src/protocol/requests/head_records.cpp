#include "protocol/requests/head_records.hpp"

#include "protocol/wire/wire_codec.hpp"

namespace nuv::protocol {

Result<ClockHeadIn, ReadError> read_clock_head_in(const JsonValue& value) {
    return wire::read_as<ClockHeadIn>(value);
}

Result<TemplateHeadIn, ReadError> read_template_head_in(const JsonValue& value) {
    return wire::read_as<TemplateHeadIn>(value);
}

}  // namespace nuv::protocol
