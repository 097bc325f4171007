// The dispatcher's part for the library and everything but the schedule's documents (see
// dispatch_forms.hpp).
#include "engine/host/dispatch_forms.hpp"

#include "engine/database/commands.hpp"
#include "engine/devmgr/commands.hpp"
#include "engine/grids/commands.hpp"
#include "engine/imports/commands.hpp"
#include "engine/logs/commands.hpp"
#include "engine/play/commands.hpp"
#include "engine/recycle/commands.hpp"
#include "engine/session/commands.hpp"
#include "engine/setup/commands.hpp"
#include "engine/sheets/commands.hpp"
#include "engine/tools/commands.hpp"
#include "engine/transfers/commands.hpp"

namespace nuv::engine::dispatching {

CommandResult run_library_part(Engine& engine, const SessionContext& context, const protocol::Command& command) {
    return run_part<Part::library>(engine, context, command);
}

}  // namespace nuv::engine::dispatching
