#pragma once
// The files of a schedule tab's generation window: the window's options and ticked filters in
// the channel's folder, and the named filter selections under the shared folder, all in folders
// the desktop program reads and writes too.

#include "engine/core/command_errors.hpp"

#include <filesystem>
#include <optional>
#include <string_view>

namespace nuv::engine {

struct Engine;

// The ticked filters of the window, one line of ids joined by ";", in the channel's folder.
inline constexpr std::string_view kFilterSelectionFile = "SchedulerFilterSelection_Ids.csv";

// The folder of the channel's named filter selections: the shared folder's "Data", then the
// acronym unless it is the common channel's (empty), then "PartialCreationTemplates". None
// without a shared folder, or for an acronym that cannot be one folder's name.
std::optional<std::filesystem::path> filter_selections_folder(const Engine& engine, std::string_view acronym);

// Writes `text` as the whole file `name` of `folder`, making the missing folders on the way.
// The desktop program may read the file at any moment: it is replaced whole, never seen half
// written. A failure is invalid "{path}: {system's text}".
EngineResult<void> write_view_file(const std::filesystem::path& folder, std::string_view name, std::string_view text);

}  // namespace nuv::engine
