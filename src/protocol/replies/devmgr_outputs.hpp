#pragma once
// What a device-manager list open in a grid shows besides its rows: the instances of the
// device manager, the devices each drives, the computers a step may name as its source and
// the commands a schedule row or a routing entry may name. Devices, labels, machines and
// instances are written from the device manager's own records; tags and schedule rows are
// written with the descriptors they are read with (devmgr_records.hpp).

#include "config/devmgr_devices.hpp"
#include "config/devmgr_lists.hpp"
#include "protocol/wire/record_descriptor.hpp"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nuv::protocol {

class JsonWriter;

template <>
struct ChoiceInfo<config::devmgr::DevListKind> {
    // The lists "tag", "tag_routing" and "tag_schedule".
    static constexpr std::array<std::string_view, 3> names = {"commands", "routing", "schedule"};
};

template <>
struct ChoiceInfo<config::devmgr::DeviceKind> {
    static constexpr std::array<std::string_view, 8> names = {
        "video_router", "gpi", "serial", "tcp_ip", "udp", "application", "audio_processor", "projector"};
};

template <>
struct RecordInfo<config::devmgr::Label> {
    static constexpr auto descriptor = describe_record("Label",
        member("text1", &config::devmgr::Label::text1),
        member("text2", &config::devmgr::Label::text2));
};

template <>
struct RecordInfo<config::devmgr::Device> {
    using D = config::devmgr::Device;
    static constexpr auto descriptor = describe_record("Device",
        member("key", &D::key),
        member("description", &D::description),
        member("enabled", &D::enabled),
        member("kind", &D::kind),
        member("computer", &D::computer),
        member("suffix", &D::suffix),
        member("inputs", &D::inputs),
        member("outputs", &D::outputs),
        member("max_preset", &D::max_preset),
        member("has_preview", &D::has_preview),
        member("only_afv", &D::only_afv),
        member("processor_type", &D::processor_type),
        member("projector_type", &D::projector_type));
};

template <>
struct RecordInfo<config::devmgr::Machine> {
    static constexpr auto descriptor = describe_record("Machine",
        member("kind", &config::devmgr::Machine::kind),
        member("name", &config::devmgr::Machine::name),
        member("channel", &config::devmgr::Machine::channel));
};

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

template <>
struct RecordInfo<DevMgrOut> {
    static constexpr auto descriptor = describe_record("DevMgrOut",
        member("list", &DevMgrOut::list),
        member("managers", &DevMgrOut::managers),
        member("manager", &DevMgrOut::manager),
        member("read_only", &DevMgrOut::read_only),
        omitted_when_absent("locked_by", &DevMgrOut::locked_by),
        member("devices", &DevMgrOut::devices),
        member("local", &DevMgrOut::local),
        member("machines", &DevMgrOut::machines),
        member("commands", &DevMgrOut::commands));
};

}  // namespace nuv::protocol
