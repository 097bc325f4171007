#pragma once
// DevMgrTab: a list of the device manager (its commands, the routing of one instance or the
// schedule of one instance) open in a grid, kept by the tabs registry and found by the id of
// the grid that shows it. The tab holds what the list's files said at its last load, the
// instance it works on, and the list's record lock when it took it; closing it, however it
// closes, gives the lock back and tells the device manager that this editor is gone.

#include "config/devmgr_devices.hpp"
#include "config/devmgr_entries.hpp"
#include "config/devmgr_lists.hpp"
#include "engine/core/tabs.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nuv::engine {

struct DevMgrTab final : TabState {
    std::uint64_t grid = 0;  // the open grid that shows the list
    // Every instance found in the shared folder when the tab opened (again at set_dev_mgr).
    std::vector<config::devmgr::DevManagerEndpoint> managers;
    // The devices of every instance, instance after instance, read again at every load.
    std::vector<config::devmgr::Device> devices;
    std::vector<config::devmgr::Tag> tags;          // a commands or routing list, in file order
    std::vector<config::devmgr::ScheduleRow> rows;  // a schedule list, in file order
    // Who held the list's lock when this tab tried to take it (this server's own computer
    // name for a second tab of the list here).
    std::optional<std::string> locked_by;
    std::optional<config::devmgr::DevManagerEndpoint> manager;  // whose files; none without instances
    bool read_only = false;
    bool lock_held = false;  // this tab took the list's lock and gives it back at its close
    config::devmgr::DevListKind kind = config::devmgr::DevListKind::Commands;

    // Releases the list's lock when this tab holds it, then sends the device manager "EXIT".
    void on_close(Engine& engine) override;
    // The list's grid closes with the tab, as the tab closes with its grid.
    std::optional<std::uint64_t> bound_grid() const override { return grid; }
};

}  // namespace nuv::engine
