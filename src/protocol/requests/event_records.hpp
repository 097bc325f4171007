#pragma once
// The structured form of a timeline event (its item and its parameters), which the event
// editor sends back to be turned into the event's stored texts. Every member of EventForm
// and EventParams may be absent and takes its default; EventVar has two required members.

#include "catalog/event_params/event_params.hpp"
#include "domain/result.hpp"
#include "protocol/json/described_value.hpp"
#include "protocol/json/read_error.hpp"
#include "protocol/wire/record_descriptor.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace nuv::protocol {

// The form's records are the catalog's, which turns them into parameter texts and back.
using EventVar = catalog::event_params::EventVar;
using EventParams = catalog::event_params::EventParams;

NUV_DESCRIBE_RECORD(catalog::event_params::EventVar,
    required("field", &Record::field),
    required("value", &Record::value))

NUV_DESCRIBE_RECORD(catalog::event_params::EventParams,
    defaulted("element", &Record::element),
    defaulted("file", &Record::file),
    defaulted("folder", &Record::folder),
    defaulted("cmd", &Record::cmd),
    defaulted("tags", &Record::tags),
    defaulted("scene_type", &Record::scene_type),
    defaulted("rect_source", &Record::rect_source),
    defaulted("rect_target", &Record::rect_target),
    defaulted("scene", &Record::scene),
    defaulted("loop_stream", &Record::loop_stream),
    defaulted("gain_stream", &Record::gain_stream),
    defaulted("gain", &Record::gain),
    defaulted("scale", &Record::scale),
    defaulted("width", &Record::width),
    defaulted("height", &Record::height),
    defaulted("rows", &Record::rows),
    defaulted("length", &Record::length),
    defaulted("length_argument", &Record::length_argument),
    defaulted("comp_item", &Record::comp_item),
    defaulted("item_argument", &Record::item_argument),
    defaulted("vars", &Record::vars),
    defaulted("automation", &Record::automation))

// One event as the event editor's form shows it.
struct EventForm {
    std::string banner_type;  // "bh", "bl" or empty
    std::string item;
    EventParams params;
    std::string free;  // the rest of the parameter text, unchanged

    friend bool operator==(const EventForm&, const EventForm&) = default;
};

NUV_DESCRIBE_RECORD(EventForm,
    defaulted("banner_type", &Record::banner_type),
    defaulted("item", &Record::item),
    defaulted("params", &Record::params),
    defaulted("free", &Record::free))

NUV_OUTLINE_CODEC(EventForm)

ReadResult<EventForm> read_event_form(const JsonValue& value);

}  // namespace nuv::protocol
