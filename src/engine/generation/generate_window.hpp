#pragma once
// The files of a schedule tab's generation window: the window's options and ticked filters in
// the channel's folder, and the named filter selections under the shared folder, all in folders
// the desktop program reads and writes too.

#include "engine/core/command_errors.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace nuv::engine {

struct Engine;

// The ticked filters of the window, one line of ids joined by ";", in the channel's folder.
inline constexpr std::string_view kFilterSelectionFile = "SchedulerFilterSelection_Ids.csv";

// The folder of the channel's named filter selections beneath the shared folder: "Data", then
// the acronym unless it is the common channel's (empty), then "PartialCreationTemplates". None
// for an acronym that cannot be one folder's name.
std::optional<std::string> filter_selections_folder(std::string_view acronym);

// Writes `text` as the whole file `name` of the channel's views folder `folder`, making the
// missing folders on the way. The desktop program may read the file at any moment: it is
// replaced whole, never seen half written. The channel's folder is opened beneath its parent
// and the file replaced beneath it, so that a link in place of the folder is refused. A
// failure is invalid "{path}: {system's text}"; a link met is invalid "{path}: è un
// collegamento o porta fuori dalla sua cartella".
EngineResult<void> write_view_file(const std::filesystem::path& folder, std::string_view name, std::string_view text);

// The whole file `name` of the channel's views folder `folder`, read beneath the folder's
// descriptor and bounded (a few MiB); none when the folder or the file is missing, is a link,
// is no regular file (a FIFO is never waited on) or cannot be read.
std::optional<std::string> read_view_file(const std::filesystem::path& folder, std::string_view name);

}  // namespace nuv::engine
