// The modules' hooks (core/module_hooks.hpp), each row naming a module's own functions.

#include "engine/core/catalog_access.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/module_hooks.hpp"
#include "engine/core/sessions.hpp"
#include "engine/database/backup_restore.hpp"
#include "engine/devmgr/dev_tabs.hpp"
#include "engine/setup/setup_sheet.hpp"

namespace nuv::engine {

namespace {

// A restore the server was stopped in the middle of left its scratch schema behind.
void drop_scratch_schemas_of_stopped_restores(Engine& engine) {
    if (engine.start.site) drop_left_scratch_schemas(*schema_swap(engine), *engine.start.site);
}

constexpr GridSource kGridSources[] = {
    // The device manager's lists are read from their files, by their tabs.
    {.serves = is_device_manager_list, .refresh = refresh_dev_list, .decorate = nullptr},
    // The setup tables whose stored cells are not what a user reads.
    {.serves = decorates_setup_rows, .refresh = nullptr, .decorate = decorate_setup_rows},
};

constexpr StartStep kStartSteps[] = {drop_scratch_schemas_of_stopped_restores};

}  // namespace

const ModuleHooks& module_hooks() {
    static const ModuleHooks hooks{kGridSources, kStartSteps};
    return hooks;
}

}  // namespace nuv::engine
