/*
 * Turns JSON values into device-manager tags, paste lists and schedule rows, each through
 * wire::read_as and the members described in the header.
 */
#include "protocol/requests/devmgr_records.hpp"

#include "protocol/wire/wire_codec.hpp"

namespace nuv::protocol {

NUV_DEFINE_OUTLINED_CODEC(config::devmgr::Tag)
NUV_DEFINE_OUTLINED_CODEC(config::devmgr::ScheduleRow)
NUV_DEFINE_OUTLINED_CODEC(PasteTag)

ReadResult<config::devmgr::Tag> read_tag(const JsonValue& value) {
    return wire::read_as<config::devmgr::Tag>(value);
}

// An entry without "tag" is refused; one without "mode" gets an empty mode, which means adding.
ReadResult<std::vector<PasteTag>> read_paste_tags(const JsonValue& value) {
    return wire::read_as<std::vector<PasteTag>>(value);
}

ReadResult<config::devmgr::ScheduleRow> read_schedule_row(const JsonValue& value) {
    return wire::read_as<config::devmgr::ScheduleRow>(value);
}

}  // namespace nuv::protocol
