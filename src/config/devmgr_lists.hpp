#pragma once
// The lists of the station's device manager, a separate application that drives video
// routers, GPI boxes, serial and network devices, applications, audio processors and
// projectors: its commands ("tags"), the routing entries of each instance and the schedule
// of each instance. They are settings documents under {shared}/Config/DeviceManager that
// the device manager and the desktop program also write, so the keys, section names and
// numbering here are theirs, and the sections of the device manager's own that a commands
// file holds are kept in place when the commands are written.
//
// Readers never fail on content: a missing or unreadable file is an empty list, an absent
// key its default. Writers refuse to replace a file that exists but cannot be read or is
// not well-formed: rewriting it from an empty document would destroy what the device
// manager keeps there, and the user never saw what would be lost. Only a missing file
// starts empty.

#include "config/config_error.hpp"
#include "config/devmgr_entries.hpp"
#include "config/settings_doc.hpp"
#include "domain/result.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nuv::config::devmgr {

// The three lists of a device manager, by the table names the clients open them with:
// "tag", "tag_routing", "tag_schedule".
enum class DevListKind : std::uint8_t { Commands, Routing, Schedule };

// One instance of the device manager: the name of its computer's folder under
// DeviceManager and its suffix (empty for the computer's default instance). Several
// instances may run on one computer, each with files of its own.
struct DevManagerRef {
    std::string computer;
    std::string suffix;

    friend bool operator==(const DevManagerRef&, const DevManagerRef&) = default;
};

// The kind of a device, numbered as the "Type" key of the device files. A device whose
// number is outside these has no kind (std::nullopt wherever a kind is carried).
enum class DeviceKind : std::uint8_t {
    VideoRouter = 0,
    Gpi = 1,
    Serial = 2,
    TcpIp = 3,
    Udp = 4,
    Application = 5,
    AudioProcessor = 6,
    Projector = 7,
};

// "{base}.xml", or "{base}-{suffix}.xml" when the suffix is not empty: the file names of
// an instance's lists and of its device file.
std::string instance_file_name(std::string_view base, std::string_view suffix);

// A commands or routing file as read: the commands in file order, and whether one of
// them had no id and got a new one (the caller then writes the file back, making the new
// ids permanent).
struct CommandList {
    std::vector<Tag> tags;
    bool ids_generated = false;
};

// A new command id for each call. The engine passes a random identifier; a caller that
// only shows the list may return the empty text.
using NewId = std::function<std::string()>;
// The kind of the device with this key, none when the device file has no such device.
using DeviceKindOf = std::function<std::optional<DeviceKind>(std::string_view key)>;

// The lists are files of the shared folder (devmgr_file_path), passed as `shared` and a path
// under it: each is read and written beneath the shared folder held open, every folder below
// it looked up with links refused (config/open_folder.hpp), so that a link planted in
// Config/DeviceManager reads or writes nothing elsewhere.

// Reads a commands or routing file: every section named "Tag_..." (case-sensitive) is a
// command, in document order, with every section "Details_..._{its name}" as its steps in
// document order (the numbers in the names are not used). Never fails: a missing or
// unreadable file is the empty list.
CommandList read_commands(const std::filesystem::path& shared, const std::filesystem::path& path, const NewId& new_id);

// One step section: every key of a step whatever the device's kind, with its default
// when absent, and every pair of the section in `raw`.
TagDetail read_detail(const SettingsSection& section);

// Writes the commands into the file: the sections "Tag_..." and "Details_..." are replaced
// by "Tag_{n}" and "Details_{m}_Tag_{n}", renumbered from 1; every other section stays
// where it is. A step writes the keys of its device's kind only; a step whose device is
// unknown is written back as read (`raw`), or dropped when it has nothing read. A file that
// exists but cannot be loaded is left untouched and its error returned.
ConfigResult<void> write_commands(const std::filesystem::path& shared, const std::filesystem::path& path,
                                  const std::vector<Tag>& tags, const DeviceKindOf& kind_of);

// Reads a schedule file: every section is a row, whatever its name, in document order.
// "Days" is padded with "0" to seven characters. Never fails.
std::vector<ScheduleRow> read_schedule(const std::filesystem::path& shared, const std::filesystem::path& path);

// Replaces every section of the schedule file with the rows "Row{n}", n from 1; the root
// element stays. A file that exists but cannot be loaded is left untouched and its error
// returned.
ConfigResult<void> write_schedule(const std::filesystem::path& shared, const std::filesystem::path& path,
                                  const std::vector<ScheduleRow>& rows);

// (id, description) of every command of the default commands file {shared}/Config/
// DeviceManager/Tag.xml, in document order: the commands that schedule rows and routing
// entries may name, whatever instance is being edited. No id is invented. Never fails.
std::vector<std::pair<std::string, std::string>> read_tag_ids(const std::filesystem::path& shared);

}  // namespace nuv::config::devmgr

namespace nuv::config {

// {shared}/Config/DeviceManager/Tag.xml, or {computer}/Routing.xml and {computer}/Schedule.xml
// below it; with a suffix the file name is "{base}-{suffix}.xml" (the commands file then
// too, still without the computer). Computer and suffix come from folder names and from
// clients, so the path is built with join_under: none when one of them cannot be part of a
// plain file name.
std::optional<std::filesystem::path> devmgr_file_path(const std::filesystem::path& shared, devmgr::DevListKind kind,
                                                      const devmgr::DevManagerRef& manager);

}  // namespace nuv::config
