#pragma once
// Change notices: after a handler changes a catalog table's rows, the engine's own open
// grids of that table are brought up to date and a "table_changed" event is queued; the
// queued events are numbered from one engine-wide counter when the request or tick that
// queued them is over.

#include "engine/engine.hpp"

#include <string>
#include <vector>

namespace nuv::engine {

// Queues TableChanged with the name as given (no merging: two notices, two events) after
// reloading every open grid of that table, of any session.
void notify_table_changed(Engine& engine, const std::string& table);

// The queued events, each with the next number, in the order they were queued.
std::vector<SeqEvent> number_pending_events(Engine& engine);

}  // namespace nuv::engine
