#pragma once
// The device commands that the playout system runs from an element's timeline events: the
// event types a sheet's events tab offers, with their captions (English; the engine
// translates them).

#include <span>
#include <string_view>

namespace nuv::catalog::setup {

struct DeviceCommand {
    std::string_view code;     // an event's type: a number, or "CL_" and the command word
    std::string_view caption;  // untranslated
};

// The 33 commands in the order the events tab lists them: five numbered ones, then the
// command words, each code "CL_{word}" with its blanks kept.
std::span<const DeviceCommand> device_command_names();

}  // namespace nuv::catalog::setup
