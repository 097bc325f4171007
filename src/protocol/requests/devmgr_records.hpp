#pragma once
// What the device-manager commands send: tags with their steps, tags to paste into a list,
// and rows of a schedule list. Every member may be absent (it then takes the record's
// default); null is refused like any other value of the wrong type.

#include "config/devmgr_records.hpp"
#include "domain/result.hpp"
#include "protocol/json/json_value.hpp"
#include "protocol/json/read_error.hpp"
#include "protocol/wire/record_descriptor.hpp"

#include <string>
#include <vector>

namespace nuv::protocol {

template <>
struct RecordInfo<config::devmgr::TagDetail> {
    using D = config::devmgr::TagDetail;
    static constexpr auto descriptor = describe_record("TagDetail",
        defaulted("enabled", &D::enabled),
        defaulted("key", &D::key),
        defaulted("source_mode", &D::source_mode),
        defaulted("source_machine", &D::source_machine),
        defaulted("source_channel", &D::source_channel),
        defaulted("vr_mode", &D::vr_mode),
        defaulted("vr_input", &D::vr_input),
        defaulted("vr_output", &D::vr_output),
        defaulted("vr_playout_assignment", &D::vr_playout_assignment),
        defaulted("vr_playout_machine", &D::vr_playout_machine),
        defaulted("vr_playout_channel", &D::vr_playout_channel),
        defaulted("gpi_mode", &D::gpi_mode),
        defaulted("gpi_port", &D::gpi_port),
        defaulted("gpi_value", &D::gpi_value),
        defaulted("gpi_hold_for", &D::gpi_hold_for),
        defaulted("serial_mode", &D::serial_mode),
        defaulted("serial_command", &D::serial_command),
        defaulted("tcpip_command", &D::tcpip_command),
        defaulted("udp_command", &D::udp_command),
        defaulted("application_arguments", &D::application_arguments),
        defaulted("processor_param", &D::processor_param),
        defaulted("processor_value", &D::processor_value),
        defaulted("projector_param", &D::projector_param),
        defaulted("projector_value", &D::projector_value),
        defaulted("raw", &D::raw));
};

template <>
struct RecordInfo<config::devmgr::Tag> {
    using T = config::devmgr::Tag;
    static constexpr auto descriptor = describe_record("Tag",
        defaulted("id", &T::id),
        defaulted("description", &T::description),
        defaulted("enabled", &T::enabled),
        defaulted("execute_tag", &T::execute_tag),
        defaulted("details", &T::details));
};

template <>
struct RecordInfo<config::devmgr::ScheduleRow> {
    using R = config::devmgr::ScheduleRow;
    static constexpr auto descriptor = describe_record("ScheduleRow",
        defaulted("id", &R::id),
        defaulted("enabled", &R::enabled),
        defaulted("description", &R::description),
        defaulted("days", &R::days),
        defaulted("date_start", &R::date_start),
        defaulted("date_end", &R::date_end),
        defaulted("hour", &R::hour),
        defaulted("tag", &R::tag),
        defaulted("tag_title", &R::tag_title));
};

// A tag to paste into a list, and how.
struct PasteTag {
    config::devmgr::Tag tag;
    // "overwrite" replaces the tag of the same description; anything else adds the pasted
    // tag, renamed when its description is taken.
    std::string mode;

    friend bool operator==(const PasteTag&, const PasteTag&) = default;
};

template <>
struct RecordInfo<PasteTag> {
    static constexpr auto descriptor = describe_record("PasteTag",
        required("tag", &PasteTag::tag),
        defaulted("mode", &PasteTag::mode));
};

Result<config::devmgr::Tag, ReadError> read_tag(const JsonValue& value);
Result<std::vector<PasteTag>, ReadError> read_paste_tags(const JsonValue& value);
Result<config::devmgr::ScheduleRow, ReadError> read_schedule_row(const JsonValue& value);

}  // namespace nuv::protocol
