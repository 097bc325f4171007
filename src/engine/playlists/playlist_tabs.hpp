#pragma once
// What the playlist editor's commands share: the tab of the caller, its state record for the
// browser and the tables it takes rows from.

#include "engine/core/command_errors.hpp"
#include "engine/playlists/state.hpp"
#include "grid/grid_model.hpp"
#include "protocol/replies/editor_outputs.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::engine {

struct Engine;
struct SessionContext;

// The tables a manual playlist or the Filler takes elements from, before the session's rights.
inline constexpr std::array<std::string_view, 7> kPlaylistSources = {
    "songs", "automation", "clips", "voiceover", "announces", "commercials", "programs"};

// The description that marks a channel's Filler among its manual playlists.
inline constexpr std::string_view kFillerDescription = "#FILL LIST#";

// The caller's open playlist tab; Invalid "playlist non aperta (chiusa o scaduta)" otherwise.
EngineResult<OpenPlaylist*> owned_playlist(Engine& engine, const SessionContext& context, std::uint64_t tab);

// The state the browser shows after a command: the intermission question, the keys to select
// and the notes.
protocol::PlaylistState playlist_state(Engine& engine, const OpenPlaylist& tab,
                                       std::optional<protocol::IntermissionAsk> ask_start,
                                       std::vector<std::int64_t> keys, std::vector<std::string> notes);

}  // namespace nuv::engine
