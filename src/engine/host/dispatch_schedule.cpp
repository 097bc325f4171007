// The dispatcher's part for the schedule's documents (see dispatch_forms.hpp).
#include "engine/host/dispatch_forms.hpp"

#include "engine/clocks/commands.hpp"
#include "engine/compositions/commands.hpp"
#include "engine/filters/commands.hpp"
#include "engine/generation/commands.hpp"
#include "engine/packets/commands.hpp"
#include "engine/playlists/commands.hpp"
#include "engine/schedule/commands.hpp"
#include "engine/templates/commands.hpp"

namespace nuv::engine::dispatching {

// Schedule forms go through their check and on to the handle overloads declared by the headers
// included above. A form of the library part compiles here too, but reaching it aborts the
// process.
CommandResult run_schedule_part(Engine& engine, const SessionContext& context, const protocol::Command& command) {
    return run_part<Part::schedule>(engine, context, command);
}

}  // namespace nuv::engine::dispatching
