#pragma once
// The logs a session may read in the log viewer: the engine's own log and the four logs the
// playout system writes into the shared folder, with their captions.

#include "catalog/tables_and_channels.hpp"
#include "engine/core/command_errors.hpp"
#include "engine/core/engine.hpp"
#include "protocol/replies/tool_outputs.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::engine {

// The channel whose playout logs a session reads: none for the empty text, CMN and ALL (any
// letter case) and for a channel that does not resolve.
std::optional<catalog::ResolvedChannel> playout_channel(const Engine& engine, std::string_view channel);

// The caption of a source, its pieces translated ("Ras-T Playout (Details)").
std::string log_source_caption(const Engine& engine, protocol::LogSource source);

// None without a shared folder or when the user's rights hide "MENU-TOOLS-LOG"; otherwise
// the engine's log, and the playout's four when the session's channel is a playout channel.
std::vector<protocol::LogSourceOut> allowed_log_sources(const Engine& engine, const SessionContext& context);

// Where the files of a log lie in a year, and the engine's computer name (the machine a
// viewer starts on). Only names: the disk is not looked at.
struct LogFolder {
    std::filesystem::path folder;  // holds one folder per machine
    std::string computer;
};

// Invalid "log non permesso" when the session may not read the source (allowed_log_sources),
// "scegliere un canale" for a playout log without a playout channel. The channel's code
// becomes a folder name: a code that cannot be one is refused rather than joined.
EngineResult<LogFolder> log_source_folder(const Engine& engine, const SessionContext& context,
                                          protocol::LogSource source, std::int32_t year);

// The folder of one machine's day files: the machine's folder, then "Detail", "Memory" or
// the year as the source says. None when the machine is not one plain folder name.
std::optional<std::filesystem::path> day_log_folder(const std::filesystem::path& source_folder,
                                                    std::string_view machine, protocol::LogSource source,
                                                    std::int32_t year);

}  // namespace nuv::engine
