#include "protocol/requests/devmgr_records.hpp"

#include "protocol/wire/wire_codec.hpp"

namespace nuv::protocol {

NUV_DEFINE_OUTLINED_CODEC(config::devmgr::Tag)
NUV_DEFINE_OUTLINED_CODEC(config::devmgr::ScheduleRow)
NUV_DEFINE_OUTLINED_CODEC(PasteTag)

Result<config::devmgr::Tag, ReadError> read_tag(const JsonValue& value) {
    return wire::read_as<config::devmgr::Tag>(value);
}

Result<std::vector<PasteTag>, ReadError> read_paste_tags(const JsonValue& value) {
    return wire::read_as<std::vector<PasteTag>>(value);
}

Result<config::devmgr::ScheduleRow, ReadError> read_schedule_row(const JsonValue& value) {
    return wire::read_as<config::devmgr::ScheduleRow>(value);
}

}  // namespace nuv::protocol
