/*
 * Reads the shared Config folder to find device managers, their devices and the known computers.
 * read_endpoints walks the computer folders and yields one endpoint for each device file; the
 * computer and suffix it found let device_file_path build the path again, from which read_device
 * reads the device sections. read_computers makes its own walk over channel and computer folders.
 * Folders and files that cannot be read shorten the lists or leave defaults, and are not reported
 * as errors.
 */
#include "config/devmgr_devices.hpp"

#include "config/configuration.hpp"
#include "config/files.hpp"
#include "config/settings_doc.hpp"
#include "domain/text.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace nuv::config::devmgr {

namespace {

// Stands in when a device file has no port or one outside 1..65535.
constexpr std::uint16_t kDefaultPort = 29002;
// Bounds the label count taken from a file, so that a huge number there cannot cause a huge
// allocation.
constexpr std::int64_t kMaxLabels = 4096;
constexpr std::string_view kDevicePrefix = "Device_";
constexpr std::string_view kDeviceStem = "device";
constexpr std::string_view kSuffixedDeviceStem = "device-";

bool is_folder(const std::filesystem::path& path) {
    std::error_code error;
    // The error_code overload makes a path that cannot be examined count as no folder instead of
    // throwing.
    return std::filesystem::is_directory(path, error);
}

// The entry's name, when it is UTF-8 text.
std::optional<std::string> utf8_name(const std::filesystem::path& path) {
    std::string name = path.filename().string();
    if (!domain::is_valid_utf8(name)) return std::nullopt;
    return name;
}

// The suffix of a device file's name: empty for "Device.xml", the rest of the stem for
// "Device-{suffix}.xml" (letter case of "Device" and "xml" free); none for other names.
std::optional<std::string> device_file_suffix(std::string_view name) {
    const auto parts = split_extension(name);
    if (!parts || !domain::equals_ascii_ci(parts->second, "xml")) return std::nullopt;
    const std::string_view stem = parts->first;
    if (domain::equals_ascii_ci(stem, kDeviceStem)) return std::string();
    // The strict comparison demands at least one character after the dash: "DEVICE-Studio.xml"
    // gives "Studio", while "Device-.xml" is no device file.
    if (stem.size() > kSuffixedDeviceStem.size() &&
        domain::equals_ascii_ci(stem.substr(0, kSuffixedDeviceStem.size()), kSuffixedDeviceStem))
        return std::string(stem.substr(kSuffixedDeviceStem.size()));
    return std::nullopt;
}

DevManagerEndpoint read_endpoint(const std::filesystem::path& shared, const std::filesystem::path& file,
                                 std::string computer, std::string suffix) {
    // A file that cannot be loaded is read as an empty document, so its endpoint is still listed,
    // with no address and the default port.
    const SettingsDoc doc = SettingsDoc::load_beneath(shared, file).value_or(SettingsDoc{});
    const std::int64_t port = leading_number(doc.get("general", "port", ""));
    return {std::move(computer), std::move(suffix), std::string(doc.get("general", "address", "")),
            port >= 1 && port <= 65535 ? static_cast<std::uint16_t>(port) : kDefaultPort};
}

// min(count, 4096) labels: entry i from the keys {prefix}{i}_1 and {prefix}{i}_2.
std::vector<Label> read_labels(const SettingsSection& section, std::string_view count_key, std::string_view prefix) {
    const std::int64_t count = std::min(leading_number(section.get(count_key, "")), kMaxLabels);
    // Must come before the cast below, where a negative count would turn into an enormous size.
    if (count <= 0) return {};
    std::vector<Label> labels;
    labels.reserve(static_cast<std::size_t>(count));
    // Labels are numbered from 1: with prefix "Gpi_LabelInput" the first entry reads
    // Gpi_LabelInput1_1 and Gpi_LabelInput1_2.
    for (std::int64_t i = 1; i <= count; ++i)
        labels.push_back({section.value(fmt::format("{}{}_1", prefix, i)), section.value(fmt::format("{}{}_2", prefix, i))});
    return labels;
}

Device read_one_device(const SettingsSection& section, const DevManagerRef& manager) {
    Device device;
    const std::int64_t type = leading_number(section.get("Type", ""));
    // Projector serves as the highest valid number, so a kind added after it needs this bound
    // moved. A number out of range leaves kind empty; a missing Type reads as 0 and passes.
    if (type >= 0 && type <= static_cast<std::int64_t>(DeviceKind::Projector))
        device.kind = static_cast<DeviceKind>(type);
    device.key = section.value("Key");
    device.description = section.value("Description");
    device.enabled = section.get("Enabled", "") == "1";
    device.computer = manager.computer;
    device.suffix = manager.suffix;
    // The common fields are filled before this return, so a device of unknown type is still
    // listed, without type-specific data.
    if (!device.kind) return device;
    switch (*device.kind) {
    case DeviceKind::VideoRouter:
        device.inputs = read_labels(section, "VideoRouter_MaxInput", "VideoRouter_LabelInput");
        device.outputs = read_labels(section, "VideoRouter_MaxOutput", "VideoRouter_LabelOutput");
        device.max_preset = leading_number(section.get("VideoRouter_MaxPreset", ""));
        device.has_preview = section.get("VideoRouter_HasPreview", "") == "1";
        device.only_afv = section.get("VideoRouter_ExistOnlyAudioFollowVideo", "") == "1";
        break;
    case DeviceKind::Gpi:
        device.inputs = read_labels(section, "Gpi_MaxInput", "Gpi_LabelInput");
        device.outputs = read_labels(section, "Gpi_MaxOutput", "Gpi_LabelOutput");
        break;
    case DeviceKind::AudioProcessor: device.processor_type = leading_number(section.get("AudioProcessor_Type", "")); break;
    case DeviceKind::Projector: device.projector_type = leading_number(section.get("Projector_Type", "")); break;
    // These kinds have no further fields. They are named instead of covered by a default, so that
    // a compiler can warn about a kind the switch leaves out.
    case DeviceKind::Serial:
    case DeviceKind::TcpIp:
    case DeviceKind::Udp:
    case DeviceKind::Application: break;
    }
    return device;
}

// "ch" (any letter case) followed by one or more ASCII digits: a channel's folder of
// playout machines. The digits, as written, are the channel.
std::optional<std::string_view> channel_digits(std::string_view name) {
    // The size check matters because all_of is true for an empty range: without it a bare "ch"
    // would pass. "CH01" gives "01", with its zero kept. The result points into name, which must
    // outlive it.
    if (name.size() < 3 || !domain::equals_ascii_ci(name.substr(0, 2), "ch")) return std::nullopt;
    const std::string_view digits = name.substr(2);
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
    return digits;
}

void add_machine(std::vector<Machine>& machines, Machine machine) {
    // Keeps the first of equal machines and the order of arrival. Folders "ch1" and "CH1" holding
    // the same machine name would otherwise list it twice.
    if (std::find(machines.begin(), machines.end(), machine) == machines.end()) machines.push_back(std::move(machine));
}

}  // namespace

std::optional<std::filesystem::path> device_file_path(const std::filesystem::path& shared,
                                                      const DevManagerRef& manager) {
    return join_under(shared / "Config" / "DeviceManager",
                      {manager.computer, instance_file_name("Device", manager.suffix)});
}

std::vector<std::filesystem::path> list_folder(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error) return {};
    std::vector<std::string> paths;
    for (; entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        // A walk that fails midway keeps the entries gathered so far; only a folder that cannot be
        // opened gives an empty list.
        if (error) break;
        paths.push_back(entries->path().string());
    }
    // Directory iteration has no defined order, so sorting keeps the lists built from this one
    // steady between reads.
    domain::sort_by_lower_case(paths);
    return {paths.begin(), paths.end()};
}

std::vector<DevManagerEndpoint> read_endpoints(const std::filesystem::path& shared) {
    std::vector<DevManagerEndpoint> endpoints;
    for (const auto& computer_folder : list_folder(shared / "Config" / "DeviceManager")) {
        // Computer and suffix become components of the lists' paths: an instance whose
        // names could not be one plain name each is not offered.
        const auto computer = utf8_name(computer_folder);
        if (!computer || !is_safe_path_component(*computer) || !is_folder(computer_folder)) continue;
        for (const auto& file : list_folder(computer_folder)) {
            const auto name = utf8_name(file);
            if (!name) continue;
            auto suffix = device_file_suffix(*name);
            // An empty suffix skips the component check because it stands for the plain
            // Device.xml.
            if (!suffix || (!suffix->empty() && !is_safe_path_component(*suffix)) || is_folder(file)) continue;
            endpoints.push_back(read_endpoint(shared, file, *computer, std::move(*suffix)));
        }
    }
    return endpoints;
}

std::string manager_label(const DevManagerEndpoint& endpoint) {
    // Computer "PC1", port 29002, suffix "B" and address "host" give "PC1 [29002] (B) (host)"; an
    // empty suffix or address leaves out its parentheses.
    std::string label = fmt::format("{} [{}]", endpoint.computer, endpoint.port);
    if (!endpoint.suffix.empty()) label += fmt::format(" ({})", endpoint.suffix);
    if (!endpoint.address.empty()) label += fmt::format(" ({})", endpoint.address);
    return label;
}

std::vector<Device> read_device(const std::filesystem::path& shared, const DevManagerRef& manager) {
    const auto path = device_file_path(shared, manager);
    // A reference that makes no valid path and a file that does not load both give an empty list,
    // so callers cannot tell them from a manager without devices.
    if (!path) return {};
    const auto doc = SettingsDoc::load_beneath(shared, *path);
    if (!doc) return {};
    std::vector<Device> devices;
    // Other sections, such as the general one with port and address, are passed over. The prefix
    // is compared with its letter case, and devices keep the order of their sections.
    for (const auto& section : doc->sections())
        if (section.name().starts_with(kDevicePrefix)) devices.push_back(read_one_device(section, manager));
    return devices;
}

std::vector<Machine> read_computers(const std::filesystem::path& shared) {
    const std::filesystem::path config = shared / "Config";
    std::vector<Machine> machines;
    for (const auto& channel_folder : list_folder(config)) {
        const auto name = utf8_name(channel_folder);
        if (!name) continue;
        const auto digits = channel_digits(*name);
        if (!digits || !is_folder(channel_folder)) continue;
        for (const auto& machine_folder : list_folder(channel_folder)) {
            const auto machine = utf8_name(machine_folder);
            // The channel is part of the machine, so one name under "ch1" and "ch2" gives two
            // entries.
            if (machine && is_folder(machine_folder)) add_machine(machines, {"PLAYOUT", *machine, std::string(*digits)});
        }
    }
    for (const auto& computer_folder : list_folder(config / "Computer")) {
        const auto computer = utf8_name(computer_folder);
        std::error_code error;
        // A computer folder counts only when it holds this file; the error_code overload makes a
        // failed check count as absent.
        if (computer && std::filesystem::is_regular_file(computer_folder / "Zentaro_Configuration.xml", error))
            add_machine(machines, {"EDIT", *computer, ""});
    }
    return machines;
}

}  // namespace nuv::config::devmgr
