#pragma once
// What a device-manager list open in a grid shows besides its rows: the instances of the
// device manager, the devices each drives, the computers a step may name as its source and
// the commands a schedule row or a routing entry may name. Devices, labels, machines and
// instances are written from the device manager's own records; tags and schedule rows are
// written with the descriptors they are read with (requests/devmgr_records.hpp).

#include "config/devmgr_devices.hpp"
#include "config/devmgr_lists.hpp"
#include "protocol/requests/devmgr_records.hpp"
#include "protocol/wire/record_descriptor.hpp"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nuv::protocol {

class JsonWriter;

// The lists "tag", "tag_routing" and "tag_schedule".
NUV_CHOICE_WORDS(config::devmgr::DevListKind,
    {config::devmgr::DevListKind::Commands, "commands"},
    {config::devmgr::DevListKind::Routing, "routing"},
    {config::devmgr::DevListKind::Schedule, "schedule"})

NUV_CHOICE_WORDS(config::devmgr::DeviceKind,
    {config::devmgr::DeviceKind::VideoRouter, "video_router"},
    {config::devmgr::DeviceKind::Gpi, "gpi"},
    {config::devmgr::DeviceKind::Serial, "serial"},
    {config::devmgr::DeviceKind::TcpIp, "tcp_ip"},
    {config::devmgr::DeviceKind::Udp, "udp"},
    {config::devmgr::DeviceKind::Application, "application"},
    {config::devmgr::DeviceKind::AudioProcessor, "audio_processor"},
    {config::devmgr::DeviceKind::Projector, "projector"})

NUV_DESCRIBE_RECORD(config::devmgr::Label,
    member("text1", &Record::text1),
    member("text2", &Record::text2))

NUV_DESCRIBE_RECORD(config::devmgr::Device,
    member("key", &Record::key),
    member("description", &Record::description),
    member("enabled", &Record::enabled),
    member("kind", &Record::kind),
    member("computer", &Record::computer),
    member("suffix", &Record::suffix),
    member("inputs", &Record::inputs),
    member("outputs", &Record::outputs),
    member("max_preset", &Record::max_preset),
    member("has_preview", &Record::has_preview),
    member("only_afv", &Record::only_afv),
    member("processor_type", &Record::processor_type),
    member("projector_type", &Record::projector_type))

NUV_DESCRIBE_RECORD(config::devmgr::Machine,
    member("kind", &Record::kind),
    member("name", &Record::name),
    member("channel", &Record::channel))

// The key that names an instance of the device manager to the client ("set_dev_mgr" takes
// it back): its computer, "|" and its suffix. The client finds a device's instance by the
// same joining of the device's computer and suffix.
std::string manager_key(std::string_view computer, std::string_view suffix);

namespace wire {

template <class T>
struct Codec;

// An instance as the pair [key, label] that the client offers.
template <>
struct Codec<config::devmgr::DevManagerEndpoint> {
    static void write(JsonWriter& writer, const config::devmgr::DevManagerEndpoint& endpoint);
};

}  // namespace wire

// A device-manager list open in a grid.
struct DevMgrOut {
    config::devmgr::DevListKind list = config::devmgr::DevListKind::Commands;
    std::vector<config::devmgr::DevManagerEndpoint> managers;  // every instance found
    std::string manager;  // manager_key of the open instance; empty when there is none
    bool read_only = false;
    std::optional<std::string> locked_by;  // the holder of the list's lock
    std::vector<config::devmgr::Device> devices;  // of every instance, instance after instance
    std::vector<std::string> local;  // the keys of the open instance's devices
    std::vector<config::devmgr::Machine> machines;
    // (id, description) of each command of the commands file, in file order.
    std::vector<std::pair<std::string, std::string>> commands;
};

NUV_DESCRIBE_RECORD(DevMgrOut,
    member("list", &Record::list),
    member("managers", &Record::managers),
    member("manager", &Record::manager),
    member("read_only", &Record::read_only),
    omitted_when_absent("locked_by", &Record::locked_by),
    member("devices", &Record::devices),
    member("local", &Record::local),
    member("machines", &Record::machines),
    member("commands", &Record::commands))

// The records of the outcome kinds of this area that declare their members themselves
// (the kind's name in namespace outcome).
namespace outcome {

struct DevTags {
    std::vector<config::devmgr::Tag> tags;
};

struct DevSchedule {
    config::devmgr::ScheduleRow row;
};

struct DevSaved {
    std::string id;
    std::vector<std::string> notes;
};

}  // namespace outcome

NUV_DESCRIBE_RECORD(outcome::DevTags, member("tags", &Record::tags))

NUV_DESCRIBE_RECORD(outcome::DevSchedule, member("row", &Record::row))

NUV_DESCRIBE_RECORD(outcome::DevSaved,
    member("id", &Record::id),
    member("notes", &Record::notes))

}  // namespace nuv::protocol
