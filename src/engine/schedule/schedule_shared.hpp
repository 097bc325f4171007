#pragma once
// What the files of the schedule tab share, for them alone: the tables a day takes rows
// from and the user a day's log lines are written under.

#include "engine/core/engine.hpp"

#include <array>
#include <optional>
#include <string_view>

namespace nuv::engine {

// The tables whose elements a day takes from the library grids, before the session's rights.
inline constexpr std::array<std::string_view, 9> kScheduleSources = {
    "songs", "automation", "clips", "voiceover", "announces", "commercials", "programs", "manual_playlist",
    "compositions"};

// The session's user, none for a session without one (a nightly run).
inline std::optional<std::string_view> log_user(const SessionContext& context) {
    if (!context.user) return std::nullopt;
    return std::string_view(*context.user);
}

}  // namespace nuv::engine
