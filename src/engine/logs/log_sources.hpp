#pragma once
// The logs a session may read in the log viewer: the engine's own log and the four logs the
// playout system writes into the shared folder, with their captions.

#include "catalog/tables_and_channels.hpp"
#include "engine/core/engine.hpp"
#include "protocol/replies/tool_outputs.hpp"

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

}  // namespace nuv::engine
