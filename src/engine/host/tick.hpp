#pragma once
// The periodic tick, run by the engine thread between messages every 250 milliseconds.
// Every 10 seconds it reloads users and rights, drops the sessions idle for 12 hours with
// the grids and tabs they owned, closes the tabs of sessions whose last WebSocket connection
// ended a grace time ago, closes the owner-less grids and tabs left idle, takes the days
// shown read-only whose holder has let them go, and reloads the grids whose table changed
// (the device manager's lists, read from their files, aside).

#include "engine/core/engine.hpp"

#include <chrono>
#include <vector>

namespace nuv::engine {

inline constexpr std::chrono::milliseconds kTickInterval{250};
inline constexpr std::chrono::seconds kRightsInterval{10};
inline constexpr std::chrono::seconds kSessionIdleLimit{43'200};

// Runs the tick at engine.now; the events to broadcast, numbered.
std::vector<SeqEvent> tick(Engine& engine);

}  // namespace nuv::engine
