#pragma once
// The device manager's lists as grids: "tag" (its commands), "tag_routing" (the routing of
// one instance) and "tag_schedule" (the schedule of one instance), read from the XML files
// under {shared}/Config/DeviceManager. A list opens as a tab of the tabs registry found by
// its grid's id. A writable tab holds the list's record lock (one per list, whatever the
// instance) from its opening to its closing, so that two computers never edit one list at
// once; a second opening, here or elsewhere, is read-only and says who holds it.

#include "catalog/tables/table_ref.hpp"
#include "config/devmgr_devices.hpp"
#include "config/devmgr_lists.hpp"
#include "engine/core/command_errors.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/module_hooks.hpp"
#include "grid/grid_model.hpp"
#include "protocol/commands/devmgr_commands.hpp"
#include "protocol/replies/devmgr_outputs.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace nuv::engine {

struct DevMgrTab;

// The list of a table name, compared ignoring ASCII case; none for any other name.
std::optional<config::devmgr::DevListKind> dev_list_kind(catalog::TableRef table);
// "tag", "tag_routing" or "tag_schedule": the lock key and the table of the change events.
catalog::TableRef dev_list_table(config::devmgr::DevListKind kind);
// "Device Command", "Device Routing" or "Device Schedule", translated before use in log lines.
std::string_view dev_list_title(config::devmgr::DevListKind kind);

// Opens the list of the table as a tab for the grid of that id (which the caller registers
// with the rows given): the instances of the shared folder, the first one chosen, the lock
// taken unless the caller's right is read-only, the list loaded. Fails with "lista
// sconosciuta", "cartella condivisa non configurata" or the catalog's error of the lock; a
// failure after the lock was taken gives it back first.
EngineResult<grid::GridData> open_dev_list_grid(Engine& engine, const SessionContext& context, catalog::TableRef table,
                                                std::uint64_t grid);

// open_dev_list_grid as a grid source opens a grid (core/module_hooks.hpp): the rows under
// the list's own table name ("tag", "tag_routing" or "tag_schedule").
EngineResult<SourceRows> open_dev_list_rows(Engine& engine, const SessionContext& context, catalog::TableRef table,
                                            std::uint64_t grid);

// Reads the tab's devices and list from the files. Commands that had no id get one, and
// the file is written back with them (a failure ignored) when the tab may write.
EngineResult<void> load_dev_list(Engine& engine, DevMgrTab& tab);

// The grid of the tab's records: Enabled, Id (hidden), Description; a schedule also
// DateStart, DateEnd, Hour (HH:MM:SS) and TagTitle.
grid::GridData dev_list_grid(const DevMgrTab& tab);

// Loads the tab of the grid again and rebuilds the grid's rows under its current query;
// false when the grid has no tab or the load failed.
bool refresh_dev_list(Engine& engine, std::uint64_t grid);

// The tab of the grid; "la griglia non è una lista del Device Manager" when it has none.
EngineResult<DevMgrTab*> dev_mgr_tab(Engine& engine, std::uint64_t grid);

EngineResult<protocol::DevMgrOut> dev_mgr_info(Engine& engine, std::uint64_t grid);
// Makes the instance of that key the tab's (the instances read again), reloads the list and
// answers as dev_mgr_info; "Device Manager {} non trovato" for an unknown key. The lock and
// the read-only state stay as they were.
EngineResult<protocol::DevMgrOut> set_dev_mgr(Engine& engine, const SessionContext& context, std::uint64_t grid,
                                              std::string_view manager);

// Closes the tab of the grid, when there is one (its lock released, "EXIT" sent).
void close_dev_mgr_tab(Engine& engine, std::uint64_t grid);

// The kind of the first device whose key equals `key` ignoring ASCII case; none without
// such a device or when it has no kind.
std::optional<config::devmgr::DeviceKind> device_kind_of_key(std::span<const config::devmgr::Device> devices,
                                                             std::string_view key);

EngineResult<protocol::DevMgrOut> handle(Engine& engine, const SessionContext& context,
                                         const protocol::command::DevMgrInfo& command);
EngineResult<protocol::DevMgrOut> handle(Engine& engine, const SessionContext& context,
                                         const protocol::command::SetDevMgr& command);

}  // namespace nuv::engine
