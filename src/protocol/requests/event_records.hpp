#pragma once
// The structured form of a timeline event (its item and its parameters), which the event
// editor sends back to be turned into the event's stored texts. Every member of EventForm
// and EventParams may be absent and takes its default; EventVar has two required members.

#include "domain/result.hpp"
#include "protocol/json/json_value.hpp"
#include "protocol/json/read_error.hpp"
#include "protocol/wire/record_descriptor.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace nuv::protocol {

// One variable that a graphics event sets.
struct EventVar {
    std::string field;
    std::string value;

    friend bool operator==(const EventVar&, const EventVar&) = default;
};

template <>
struct RecordInfo<EventVar> {
    static constexpr auto descriptor = describe_record("EventVar",
        required("field", &EventVar::field),
        required("value", &EventVar::value));
};

// The parameters of an event; which members matter depends on the event type. Lengths are
// milliseconds; the numbers are kept as sent.
struct EventParams {
    std::string element;
    std::string file;
    std::string folder;
    std::string cmd;
    std::vector<std::string> tags;
    std::string scene_type;
    std::array<std::int64_t, 4> rect_source{};  // left, top, right, bottom; all zero: none
    std::array<std::int64_t, 4> rect_target{};
    std::int64_t scene = 0;
    std::int64_t loop_stream = 3;
    std::int64_t gain_stream = 0;
    std::int64_t gain = 0;
    std::string scale;
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::int64_t rows = 3;
    std::int64_t length = 8500;
    std::int64_t length_argument = 0;
    std::string comp_item;
    std::string item_argument;
    std::vector<EventVar> vars;
    std::int64_t automation = 0;

    friend bool operator==(const EventParams&, const EventParams&) = default;
};

template <>
struct RecordInfo<EventParams> {
    static constexpr auto descriptor = describe_record("EventParams",
        defaulted("element", &EventParams::element),
        defaulted("file", &EventParams::file),
        defaulted("folder", &EventParams::folder),
        defaulted("cmd", &EventParams::cmd),
        defaulted("tags", &EventParams::tags),
        defaulted("scene_type", &EventParams::scene_type),
        defaulted("rect_source", &EventParams::rect_source),
        defaulted("rect_target", &EventParams::rect_target),
        defaulted("scene", &EventParams::scene),
        defaulted("loop_stream", &EventParams::loop_stream),
        defaulted("gain_stream", &EventParams::gain_stream),
        defaulted("gain", &EventParams::gain),
        defaulted("scale", &EventParams::scale),
        defaulted("width", &EventParams::width),
        defaulted("height", &EventParams::height),
        defaulted("rows", &EventParams::rows),
        defaulted("length", &EventParams::length),
        defaulted("length_argument", &EventParams::length_argument),
        defaulted("comp_item", &EventParams::comp_item),
        defaulted("item_argument", &EventParams::item_argument),
        defaulted("vars", &EventParams::vars),
        defaulted("automation", &EventParams::automation));
};

// One event as the event editor's form shows it.
struct EventForm {
    std::string banner_type;  // "bh", "bl" or empty
    std::string item;
    EventParams params;
    std::string free;  // the rest of the parameter text, unchanged

    friend bool operator==(const EventForm&, const EventForm&) = default;
};

template <>
struct RecordInfo<EventForm> {
    static constexpr auto descriptor = describe_record("EventForm",
        defaulted("banner_type", &EventForm::banner_type),
        defaulted("item", &EventForm::item),
        defaulted("params", &EventForm::params),
        defaulted("free", &EventForm::free));
};

Result<EventForm, ReadError> read_event_form(const JsonValue& value);

}  // namespace nuv::protocol
