/*
 * Reads the event editor's form from JSON by the members described in the header.
 */
#include "protocol/requests/event_records.hpp"

#include "protocol/wire/wire_codec.hpp"

namespace nuv::protocol {

NUV_DEFINE_OUTLINED_CODEC(EventForm)

ReadResult<EventForm> read_event_form(const JsonValue& value) { return wire::read_as<EventForm>(value); }

}  // namespace nuv::protocol
