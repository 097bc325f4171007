#include "engine/host/tick.hpp"

#include "catalog/tables_and_channels.hpp"
#include "engine/core/catalog_access.hpp"
#include "engine/core/change_events.hpp"
#include "engine/core/clipboards.hpp"
#include "engine/core/open_grids.hpp"
#include "engine/core/sessions.hpp"
#include "engine/core/tabs.hpp"
#include "engine/devmgr/dev_notice.hpp"
#include "engine/imports/import_job.hpp"
#include "engine/recycle/recycle_files.hpp"
#include "engine/schedule/schedule_tabs.hpp"

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

namespace nuv::engine {

namespace {

void end_idle_sessions(Engine& engine) {
    std::vector<std::string> idle;
    for (const auto& [id, session] : engine.sessions)
        if (engine.now - session.last_access >= kSessionIdleLimit) idle.push_back(id);
    for (std::string& id : idle) end_session(engine, std::move(id));
}

// What a session ended with closes with it (end_session); these catch what was left to a
// session already gone, such as the tab a command that answers later opened after its
// session ended. Grids opened without a session stay.
void drop_grids_of_vanished_sessions(Engine& engine) {
    for (auto it = engine.open_grids.begin(); it != engine.open_grids.end();) {
        const std::optional<std::string>& owner = it->second.session;
        it = owner && !engine.sessions.contains(*owner) ? engine.open_grids.erase(it) : std::next(it);
    }
}

}  // namespace

std::vector<SeqEvent> tick(Engine& engine) {
    poll_import_job(engine);
    reload_changed_grids(engine);
    purge_recycle_bin_when_due(engine);
    std::vector<SeqEvent> events = number_pending_events(engine);
    if (engine.now < engine.rights_due) return events;
    engine.rights_due = engine.now + kRightsInterval;

    (void)reload_rights(engine);  // a failure keeps the snapshot the engine has
    end_idle_sessions(engine);
    drop_grids_of_vanished_sessions(engine);
    close_idle_sessionless_grids(engine);
    close_tabs_of_vanished_sessions(engine);
    close_tabs_of_disconnected_sessions(engine);
    drop_copies_of_vanished_sessions(engine);
    close_idle_ownerless_tabs(engine);
    dev_mgr_housekeeping(engine);
    take_freed_days(engine);

    // Grids whose table changed in the database (the desktop program, another server):
    // reloaded, and one notice per table. A device-manager list is read from its files,
    // which no change stamp speaks for.
    std::vector<catalog::TableRef> changed;
    std::vector<std::uint64_t> ids;
    for (const auto& [id, grid] : engine.open_grids) ids.push_back(id);
    for (const std::uint64_t id : ids) {
        const auto found = engine.open_grids.find(id);
        if (found == engine.open_grids.end() || !found->second.table) continue;
        const OpenGrid& grid = found->second;
        const catalog::TableRef table = *grid.table;
        if (is_device_manager_list(table) || job_writes_table(engine, table)) continue;
        const std::optional<domain::DateTime> stamp = tables(engine).last_update(table, grid.channel);
        if (!stamp || stamp == grid.stamp) continue;
        if (refresh_grid(engine, id) && std::find(changed.begin(), changed.end(), table) == changed.end())
            changed.push_back(table);
    }
    for (const catalog::TableRef table : changed) events.push_back(SeqEvent{TableChanged{table}, ++engine.event_seq});
    return events;
}

}  // namespace nuv::engine
