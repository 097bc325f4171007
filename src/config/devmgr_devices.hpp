#pragma once
// What the device manager's folders tell about the instances that exist, the devices each
// one drives and the computers a command step may name as its source. Everything here
// only reads; the records go to the engine and on to the web client unchanged.
//
// An instance is a device file "Device.xml" or "Device-{suffix}.xml" (any letter case) in
// a computer's folder under {shared}/Config/DeviceManager. Playout machines are the
// folders under {shared}/Config/ch{digits}; editing computers the folders under
// {shared}/Config/Computer that hold a Zentaro_Configuration.xml.

#include "config/devmgr_lists.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace nuv::config::devmgr {

// One device-manager instance and the address and UDP port it announces.
struct DevManagerEndpoint {
    std::string computer;
    std::string suffix;  // empty for the default instance
    std::string address;
    std::uint16_t port = 29002;

    friend bool operator==(const DevManagerEndpoint&, const DevManagerEndpoint&) = default;
};

// The two texts of one labelled input or output, shown together with a space between.
struct Label {
    std::string text1;
    std::string text2;

    friend bool operator==(const Label&, const Label&) = default;
};

// One device of an instance. Inputs, outputs and the router fields belong to video
// routers (inputs and outputs also to GPI boxes), processor_type to audio processors,
// projector_type to projectors; other kinds leave them empty or 0.
struct Device {
    std::string key;  // what the steps of a command name
    std::string description;
    bool enabled = false;
    std::optional<DeviceKind> kind;  // none for a type number outside 0 to 7
    std::string computer;
    std::string suffix;
    std::vector<Label> inputs;
    std::vector<Label> outputs;
    std::int64_t max_preset = 0;
    bool has_preview = false;
    bool only_afv = false;  // the router offers only audio-follows-video switching
    std::int64_t processor_type = 0;
    std::int64_t projector_type = 0;

    friend bool operator==(const Device&, const Device&) = default;
};

// A computer that can be the source of a command step.
struct Machine {
    std::string kind;     // "PLAYOUT" or "EDIT", as in TagDetail::source_mode
    std::string name;     // the computer's folder name
    std::string channel;  // the digits of a playout machine's channel folder; empty for EDIT

    friend bool operator==(const Machine&, const Machine&) = default;
};

// {shared}/Config/DeviceManager/{computer}/Device.xml, or Device-{suffix}.xml; none when
// computer or suffix cannot be part of a plain file name.
std::optional<std::filesystem::path> device_file_path(const std::filesystem::path& shared,
                                                      const DevManagerRef& manager);

// The full paths of a folder's entries, sorted by their Unicode lower-cased text compared
// byte by byte (stable); empty when the folder cannot be listed.
std::vector<std::filesystem::path> list_folder(const std::filesystem::path& folder);

// Every instance, computers and device files in list_folder order. A device file that
// cannot be loaded still gives its instance, with no address and port 29002; a port
// outside 1 to 65535 gives 29002 too.
std::vector<DevManagerEndpoint> read_endpoints(const std::filesystem::path& shared);

// "PC1 [29002]", followed by " (suffix)" and " (address)" when they are not empty.
std::string manager_label(const DevManagerEndpoint& endpoint);

// The devices of one instance: the sections "Device_..." (case-sensitive) of its device
// file, in file order. Label lists hold at most 4096 entries. Never fails.
std::vector<Device> read_device(const std::filesystem::path& shared, const DevManagerRef& manager);

// The playout machines of every channel folder, then the editing computers; each
// (kind, name, channel) once.
std::vector<Machine> read_computers(const std::filesystem::path& shared);

}  // namespace nuv::config::devmgr
