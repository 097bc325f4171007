#pragma once
// The commands of the event editor of an element sheet: what it may offer, an event's
// texts taken apart into its form, and the form written back into texts.

#include "protocol/requests/event_records.hpp"
#include "protocol/wire/record_descriptor.hpp"

#include <cstdint>
#include <string>

namespace nuv::protocol {

namespace command {

struct EventSources {
    std::uint64_t sheet = 0;
};

struct EventParse {
    std::uint64_t sheet = 0;
    std::string event_type;
    std::string item;
    std::string param;
};

struct EventBuild {
    std::uint64_t sheet = 0;
    std::string event_type;
    EventForm form;  // absent: the form an empty object reads as
};

}  // namespace command

NUV_DESCRIBE_FORM(command, EventSources, required("sheet", &Form::sheet))
NUV_DESCRIBE_FORM(command, EventParse,
    required("sheet", &Form::sheet),
    required("event_type", &Form::event_type),
    defaulted("item", &Form::item),
    defaulted("param", &Form::param))
NUV_DESCRIBE_FORM(command, EventBuild,
    required("sheet", &Form::sheet),
    required("event_type", &Form::event_type),
    defaulted("form", &Form::form))

}  // namespace nuv::protocol
