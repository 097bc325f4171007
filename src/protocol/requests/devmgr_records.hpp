#pragma once
// What the device-manager commands send: tags with their steps, tags to paste into a list,
// and rows of a schedule list. Every member may be absent (it then takes the record's
// default); null is refused like any other value of the wrong type. Numbers (channels,
// router inputs and outputs, GPI ports and times, a row's hour) are kept as sent: the code
// that uses them saturates or refuses values out of range.

#include "config/devmgr_entries.hpp"
#include "domain/result.hpp"
#include "protocol/json/described_value.hpp"
#include "protocol/json/read_error.hpp"
#include "protocol/wire/record_descriptor.hpp"

#include <string>
#include <vector>

namespace nuv::protocol {

NUV_DESCRIBE_RECORD(config::devmgr::TagDetail,
    defaulted("enabled", &Record::enabled),
    defaulted("key", &Record::key),
    defaulted("source_mode", &Record::source_mode),
    defaulted("source_machine", &Record::source_machine),
    defaulted("source_channel", &Record::source_channel),
    defaulted("vr_mode", &Record::vr_mode),
    defaulted("vr_input", &Record::vr_input),
    defaulted("vr_output", &Record::vr_output),
    defaulted("vr_playout_assignment", &Record::vr_playout_assignment),
    defaulted("vr_playout_machine", &Record::vr_playout_machine),
    defaulted("vr_playout_channel", &Record::vr_playout_channel),
    defaulted("gpi_mode", &Record::gpi_mode),
    defaulted("gpi_port", &Record::gpi_port),
    defaulted("gpi_value", &Record::gpi_value),
    defaulted("gpi_hold_for", &Record::gpi_hold_for),
    defaulted("serial_mode", &Record::serial_mode),
    defaulted("serial_command", &Record::serial_command),
    defaulted("tcpip_command", &Record::tcpip_command),
    defaulted("udp_command", &Record::udp_command),
    defaulted("application_arguments", &Record::application_arguments),
    defaulted("processor_param", &Record::processor_param),
    defaulted("processor_value", &Record::processor_value),
    defaulted("projector_param", &Record::projector_param),
    defaulted("projector_value", &Record::projector_value),
    defaulted("raw", &Record::raw))

NUV_DESCRIBE_RECORD(config::devmgr::Tag,
    defaulted("id", &Record::id),
    defaulted("description", &Record::description),
    defaulted("enabled", &Record::enabled),
    defaulted("execute_tag", &Record::execute_tag),
    defaulted("details", &Record::details))

NUV_DESCRIBE_RECORD(config::devmgr::ScheduleRow,
    defaulted("id", &Record::id),
    defaulted("enabled", &Record::enabled),
    defaulted("description", &Record::description),
    defaulted("days", &Record::days),
    defaulted("date_start", &Record::date_start),
    defaulted("date_end", &Record::date_end),
    defaulted("hour", &Record::hour),
    defaulted("tag", &Record::tag),
    defaulted("tag_title", &Record::tag_title))

// A tag to paste into a list, and how.
struct PasteTag {
    config::devmgr::Tag tag;
    // "overwrite" replaces the tag of the same description; anything else adds the pasted
    // tag, renamed when its description is taken.
    std::string mode;

    friend bool operator==(const PasteTag&, const PasteTag&) = default;
};

NUV_DESCRIBE_RECORD(PasteTag,
    required("tag", &Record::tag),
    defaulted("mode", &Record::mode))

NUV_OUTLINE_CODEC(config::devmgr::Tag)
NUV_OUTLINE_CODEC(config::devmgr::ScheduleRow)
NUV_OUTLINE_CODEC(PasteTag)

ReadResult<config::devmgr::Tag> read_tag(const JsonValue& value);
ReadResult<std::vector<PasteTag>> read_paste_tags(const JsonValue& value);
ReadResult<config::devmgr::ScheduleRow> read_schedule_row(const JsonValue& value);

}  // namespace nuv::protocol
