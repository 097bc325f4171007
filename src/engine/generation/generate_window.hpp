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
struct ChannelViews;

// The ticked filters of the window, one line of ids joined by ";", in the channel's folder.
inline constexpr std::string_view kFilterSelectionFile = "SchedulerFilterSelection_Ids.csv";

// The whole file `name` of the channel's views folder, reached beneath the view store's base
// with links refused on the whole way and bounded (a few MiB); none when the folder or the
// file is missing, is a link, is no regular file (a FIFO is never waited on) or cannot be read.
std::optional<std::string> read_view_file(const ChannelViews& views, std::string_view name);

}  // namespace nuv::engine
