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

// The whole file `name` of the channel's views folder `folder`, read beneath the folder's
// descriptor and bounded (a few MiB); none when the folder or the file is missing, is a link,
// is no regular file (a FIFO is never waited on) or cannot be read.
std::optional<std::string> read_view_file(const std::filesystem::path& folder, std::string_view name);

}  // namespace nuv::engine
