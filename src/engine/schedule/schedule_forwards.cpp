// The parts of the daily scheduler that other files bring, one function each, with the answer
// it gives until its file lands: the commands answer as a command without a handler did, and
// the grid of a tab has no columns and no rows. The file that lands a function deletes it here.

#include "engine/core/not_yet.hpp"
#include "engine/schedule/commands.hpp"
#include "engine/schedule/schedule_tabs.hpp"

namespace nuv::engine {

grid::GridData schedule_grid_data(Engine&, const OpenSchedule&) { return {}; }

void refresh_schedule_grid(Engine&, const OpenSchedule&) {}

}  // namespace nuv::engine
