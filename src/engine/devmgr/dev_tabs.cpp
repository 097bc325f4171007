/*
 * Opens, loads, shows, switches and closes the device manager's lists, each kept as a DevMgrTab
 * that is looked up by its grid's id. Opening checks the right, takes the lock, loads the files
 * and builds the rows, and registers the tab last, so a failure on the way leaves no new tab
 * behind. A refresh or a change of manager runs the same load on the registered tab and then
 * replaces the open grid's rows. The flag lock_held ties opening to closing: it is set only when
 * this tab took the lock, and it decides whether the lock is given back.
 */
#include "engine/devmgr/dev_tabs.hpp"

#include "catalog/elements_and_sheets.hpp"
#include "domain/date.hpp"
#include "domain/date_time.hpp"
#include "domain/text.hpp"
#include "engine/core/after_write.hpp"
#include "engine/core/catalog_access.hpp"
#include "engine/core/identifiers.hpp"
#include "engine/core/open_grids.hpp"
#include "engine/core/record_locks.hpp"
#include "engine/core/sessions.hpp"
#include "engine/devmgr/dev_notice.hpp"
#include "engine/devmgr/state.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <utility>
#include <variant>

namespace nuv::engine {

using config::devmgr::DevListKind;

namespace {

struct ListNames {
    DevListKind kind;
    catalog::TableRef table;
    std::string_view title;
};

// The rows must stay in the order of DevListKind's values, because names_of uses the kind as an
// index without a check. A row out of place would give a list another list's table, and with it
// the wrong lock; a new kind needs a row here.
constexpr ListNames kLists[] = {
    {DevListKind::Commands, "tag", "Device Command"},
    {DevListKind::Routing, "tag_routing", "Device Routing"},
    {DevListKind::Schedule, "tag_schedule", "Device Schedule"},
};

const ListNames& names_of(DevListKind kind) { return kLists[static_cast<std::size_t>(kind)]; }

CommandError no_shared_folder() { return CommandError::invalid("cartella condivisa non configurata"); }

// The one place that builds a manager's key: dev_mgr_info sends it out and set_dev_mgr compares
// the key it receives with it, so both sides must use the same form.
std::string manager_key_of(const config::devmgr::DevManagerEndpoint& endpoint) {
    return protocol::manager_key(endpoint.computer, endpoint.suffix);
}

// The tab's lock given back; nothing when it holds none.
void release_lock(Engine& engine, DevMgrTab& tab) {
    // The flag is cleared as it is read, so a second call does nothing. A tab that found the lock
    // taken never set it, and so its closing cannot give back the lock of the tab that holds it.
    if (!std::exchange(tab.lock_held, false)) return;
    give_back_key_lock(engine, dev_list_table(tab.kind).name());
}

// The registry's entry of the grid's tab; none when the grid has no tab.
std::optional<std::uint64_t> tab_id_of_grid(const Engine& engine, std::uint64_t grid) {
    // The kind is tested before the cast, since the state of a tab of another kind is not a
    // DevMgrTab.
    for (const auto& [id, tab] : engine.tabs)
        if (tab.kind == TabKind::DevMgr && static_cast<const DevMgrTab*>(tab.state.get())->grid == grid) return id;
    return std::nullopt;
}

// "HH:MM:SS" of an hour stored as the number HHMMSS; a number below 1 shows as 0 and the
// hours are not limited to two digits.
std::string hour_text(std::int64_t stored) {
    // For example 93005 gives 9, 930 % 100 = 30 and 5, shown as "09:30:05"; 1250000 gives
    // "125:00:00", and -5 gives "00:00:00".
    const std::int64_t v = std::max<std::int64_t>(stored, 0);
    return fmt::format("{:02}:{:02}:{:02}", v / 10000, (v / 100) % 100, v % 100);
}

// A schedule date as a date-time at midnight when it reads as "%Y%m%d", else its text.
domain::Value date_cell(const std::string& text) {
    if (const std::optional<domain::Date> date = domain::read_compact_date(text))
        return domain::Value::date_time(domain::DateTime{date->year, date->month, date->day, 0, 0, 0, 0});
    // Text that is no date stays visible as it was written, so a DateTime column can also hold
    // text cells.
    return domain::Value::text(text);
}

grid::Column list_column(std::string name, std::string caption, grid::DataType type, std::uint32_t width) {
    grid::Column column(std::move(name), std::move(caption), type);
    column.width = width;
    column.align = grid::Align::Left;
    column.sortable = true;
    column.editable = false;
    column.length.reset();
    return column;
}

}  // namespace

std::optional<DevListKind> dev_list_kind(catalog::TableRef table) {
    for (const ListNames& list : kLists)
        if (list.table == table) return list.kind;
    return std::nullopt;
}

catalog::TableRef dev_list_table(DevListKind kind) { return names_of(kind).table; }
std::string_view dev_list_title(DevListKind kind) { return names_of(kind).title; }

// The devices are loaded manager after manager, so a key present under two managers takes its kind
// from the one that comes first in the tab's list.
std::optional<config::devmgr::DeviceKind> device_kind_of_key(std::span<const config::devmgr::Device> devices,
                                                             std::string_view key) {
    for (const config::devmgr::Device& device : devices)
        if (domain::equals_ascii_ci(device.key, key)) return device.kind;
    return std::nullopt;
}

// Only the lock depends on lock_held: a read-only tab sends "EXIT" as well.
void DevMgrTab::on_close(Engine& engine) {
    release_lock(engine, *this);
    if (engine.start.site) notify_device_manager(*engine.start.site, "EXIT");
}

EngineResult<grid::GridData> open_dev_list_grid(Engine& engine, const SessionContext& context, catalog::TableRef table,
                                                std::uint64_t grid) {
    const std::optional<DevListKind> kind = dev_list_kind(table);
    if (!kind) return fail(CommandError::invalid("lista sconosciuta"));
    if (!engine.start.site) return fail(no_shared_folder());
    auto tab = std::make_unique<DevMgrTab>();
    tab->grid = grid;
    tab->kind = *kind;
    tab->managers = config::devmgr::read_endpoints(engine.start.site->shared_folder);
    // Any right short of full makes the tab read-only, and such a tab does not ask for the lock,
    // so a mere reader does not keep a writer out.
    tab->read_only = has_right(engine, context, dev_list_table(*kind)) != Access::Full;
    // Without any instance the manager stays unset, and the list still opens, with no rows.
    if (!tab->managers.empty()) tab->manager = tab->managers.front();
    if (!tab->read_only) {
        // An error here returns at once, with nothing to give back because the lock was not taken.
        const catalog::LockOutcome lock = NUV_TRY(take_key_lock(engine, context.session, dev_list_table(*kind).name()));
        // A lock held elsewhere is no failure: the list opens read-only and keeps the holder's
        // name for dev_mgr_info.
        if (const auto* held = std::get_if<catalog::LockHeldBy>(&lock)) {
            tab->read_only = true;
            tab->locked_by = held->lock_name;
        } else {
            tab->lock_held = true;
        }
    }
    if (auto loaded = load_dev_list(engine, *tab); !loaded) {
        // The tab is not registered yet, so no closing will run on_close for it; the lock must be
        // given back by hand or it would stay taken.
        release_lock(engine, *tab);
        return fail(std::move(loaded).error());
    }
    // The rows are built while the tab is still owned here, before it is moved into the registry.
    grid::GridData data = dev_list_grid(*tab);
    close_dev_mgr_tab(engine, grid);  // a tab left under this grid's id by an earlier open
    open_tab(engine, context, std::move(tab));
    return data;
}

EngineResult<void> load_dev_list(Engine& engine, DevMgrTab& tab) {
    if (!engine.start.site) return fail(no_shared_folder());
    const std::filesystem::path& shared = engine.start.site->shared_folder;
    // Devices of all managers are gathered, not just those of the chosen one, so that
    // device_kind_of_key can also find the kind of a key that belongs to another instance.
    tab.devices.clear();
    for (const config::devmgr::DevManagerEndpoint& manager : tab.managers) {
        std::vector<config::devmgr::Device> devices =
            config::devmgr::read_device(shared, {manager.computer, manager.suffix});
        std::move(devices.begin(), devices.end(), std::back_inserter(tab.devices));
    }
    // Both lists are emptied before the early returns below, so a tab with no manager or no file
    // path shows an empty list and not the rows of the previous load.
    tab.tags.clear();
    tab.rows.clear();
    if (!tab.manager) return {};
    const std::optional<std::filesystem::path> path =
        config::devmgr_file_path(shared, tab.kind, {tab.manager->computer, tab.manager->suffix});
    if (!path) return {};
    if (tab.kind == DevListKind::Schedule) {
        tab.rows = config::devmgr::read_schedule(shared, *path);
        return {};
    }
    // The function passed in supplies a random id for a command that has none; ids_generated then
    // tells whether the file lacks ids that the tab now shows.
    config::devmgr::CommandList read = config::devmgr::read_commands(shared, *path, [] { return random_hex_id(); });
    tab.tags = std::move(read.tags);
    // New ids are kept only when this tab may write the list; a read-only tab shows ids that
    // the next reading makes anew.
    if (read.ids_generated && !tab.read_only) {
        const std::vector<config::devmgr::Device>& devices = tab.devices;
        (void)config::devmgr::write_commands(shared, *path, tab.tags,
                                             [&](std::string_view key) { return device_kind_of_key(devices, key); });
    }
    return {};
}

grid::GridData dev_list_grid(const DevMgrTab& tab) {
    const bool schedule = tab.kind == DevListKind::Schedule;
    // The order of the columns is the order of the cells in the rows built below; a column added
    // or moved here needs the same change there.
    std::vector<grid::Column> columns;
    columns.push_back(list_column("Enabled", "Abilitato", grid::DataType::Bool, 80));
    grid::Column id = list_column("Id", "Id", grid::DataType::Text, 300);
    // The id stays out of sight but must remain in the schema, which names it further down as the
    // column that identifies a row.
    id.visible = false;
    id.in_layout = false;
    columns.push_back(std::move(id));
    columns.push_back(list_column("Description", "Descrizione", grid::DataType::Text, 300));
    if (schedule) {
        columns.push_back(list_column("DateStart", "Inizio", grid::DataType::DateTime, 120).as_date());
        columns.push_back(list_column("DateEnd", "Fine", grid::DataType::DateTime, 120).as_date());
        columns.push_back(list_column("Hour", "Ora", grid::DataType::Text, 120));
        columns.push_back(list_column("TagTitle", "Comandi", grid::DataType::Text, 300));
    }
    grid::GridData data;
    data.schema = grid::Schema::with_columns(std::move(columns));
    data.schema.id = "Id";
    if (schedule) {
        for (const config::devmgr::ScheduleRow& row : tab.rows)
            data.rows.push_back(grid::Row{{domain::Value::boolean(row.enabled), domain::Value::text(row.id),
                                           domain::Value::text(row.description), date_cell(row.date_start),
                                           date_cell(row.date_end), domain::Value::text(hour_text(row.hour)),
                                           domain::Value::text(row.tag_title)}});
    } else {
        for (const config::devmgr::Tag& tag : tab.tags)
            data.rows.push_back(grid::Row{{domain::Value::boolean(tag.enabled), domain::Value::text(tag.id),
                                           domain::Value::text(tag.description)}});
    }
    return data;
}

// Each successful lookup counts as a use of the tab and renews last_used. The pointer belongs to
// the registry's tab and must not be kept once that tab closes.
EngineResult<DevMgrTab*> dev_mgr_tab(Engine& engine, std::uint64_t grid) {
    const std::optional<std::uint64_t> id = tab_id_of_grid(engine, grid);
    if (!id) return fail(not_open_error(TabKind::DevMgr));
    OpenTab& tab = engine.tabs.at(*id);
    tab.last_used = engine.now;
    return static_cast<DevMgrTab*>(tab.state.get());
}

bool refresh_dev_list(Engine& engine, std::uint64_t grid) {
    auto found = dev_mgr_tab(engine, grid);
    if (!found) return false;
    DevMgrTab& tab = **found;
    const bool loaded = load_dev_list(engine, tab).has_value();
    // The rows are rebuilt even after a failed load, from whatever the tab still holds; only the
    // result tells the caller of the failure.
    if (const auto open = engine.open_grids.find(grid); open != engine.open_grids.end()) {
        // A new object takes the place of the old one, because the rows are shared as const and
        // are not changed where they are. The query must be applied after the swap, to work on the
        // new rows.
        open->second.data = std::make_shared<const grid::GridData>(dev_list_grid(tab));
        apply_grid_query(open->second);
    }
    return loaded;
}

EngineResult<protocol::DevMgrOut> dev_mgr_info(Engine& engine, std::uint64_t grid) {
    const DevMgrTab* tab = NUV_TRY(dev_mgr_tab(engine, grid));
    if (!engine.start.site) return fail(no_shared_folder());
    const std::filesystem::path& shared = engine.start.site->shared_folder;
    protocol::DevMgrOut out;
    out.list = tab->kind;
    out.managers = tab->managers;
    out.manager = tab->manager ? manager_key_of(*tab->manager) : std::string();
    out.read_only = tab->read_only;
    out.locked_by = tab->locked_by;
    out.devices = tab->devices;
    // Picks out the keys of the chosen manager's own devices. Computer and suffix must both match,
    // since a computer's name alone does not identify an instance.
    if (tab->manager)
        for (const config::devmgr::Device& device : tab->devices)
            if (device.computer == tab->manager->computer && device.suffix == tab->manager->suffix)
                out.local.push_back(device.key);
    // Machines and command ids are read from the shared folder at each call, while the devices
    // above date from the tab's last load.
    out.machines = config::devmgr::read_computers(shared);
    out.commands = config::devmgr::read_tag_ids(shared);
    return out;
}

EngineResult<protocol::DevMgrOut> set_dev_mgr(Engine& engine, const SessionContext& context, std::uint64_t grid,
                                              std::string_view manager) {
    DevMgrTab* tab = NUV_TRY(dev_mgr_tab(engine, grid));
    if (!engine.start.site) return fail(no_shared_folder());
    // Read again before the search, so that an instance added since the opening can be chosen and
    // one that is gone is refused. After a refusal the tab keeps its former manager and rows,
    // though its list of managers is already the new one.
    tab->managers = config::devmgr::read_endpoints(engine.start.site->shared_folder);
    const auto found = std::find_if(tab->managers.begin(), tab->managers.end(),
                                    [&](const auto& endpoint) { return manager_key_of(endpoint) == manager; });
    if (found == tab->managers.end())
        return fail(CommandError::invalid(fmt::format("Device Manager {} non trovato", manager)));
    // Stored as a copy, so it stays valid when the list of managers is replaced later.
    tab->manager = *found;
    const DevListKind kind = tab->kind;
    (void)refresh_dev_list(engine, grid);
    // The list now shows another manager's rows: nothing was written, its grids are told.
    (void)after_write(engine, context, dev_list_table(kind), WriteKind::announce);
    return dev_mgr_info(engine, grid);
}

EngineResult<SourceRows> open_dev_list_rows(Engine& engine, const SessionContext& context, catalog::TableRef table,
                                            std::uint64_t grid) {
    grid::GridData rows = NUV_TRY(open_dev_list_grid(engine, context, table, grid));
    return SourceRows{table,
                      std::make_shared<const grid::GridData>(std::move(rows))};
}

void close_dev_mgr_tab(Engine& engine, std::uint64_t grid) {
    if (const std::optional<std::uint64_t> id = tab_id_of_grid(engine, grid)) close_tab(engine, *id);
}

EngineResult<protocol::DevMgrOut> handle(Engine& engine, const SessionContext&,
                                         const protocol::command::DevMgrInfo& command) {
    return dev_mgr_info(engine, command.grid);
}

EngineResult<protocol::DevMgrOut> handle(Engine& engine, const SessionContext& context,
                                         const protocol::command::SetDevMgr& command) {
    return set_dev_mgr(engine, context, command.grid, command.manager);
}

}  // namespace nuv::engine
