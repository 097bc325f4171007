#include "engine/core/open_grids.hpp"

#include "catalog/rules_and_filters.hpp"
#include "catalog/tables_and_channels.hpp"
#include "engine/core/catalog_access.hpp"
#include "engine/core/module_hooks.hpp"
#include "engine/core/sessions.hpp"

#include <algorithm>
#include <iterator>
#include <unordered_set>
#include <vector>

namespace nuv::engine {

EngineResult<OpenGrid*> get_open_grid(Engine& engine, std::uint64_t grid) {
    const auto found = engine.open_grids.find(grid);
    if (found == engine.open_grids.end()) return fail(CommandError::unknown_grid(grid));
    found->second.last_used = engine.now;
    return &found->second;
}

EngineResult<OpenGrid*> owned_grid(Engine& engine, const SessionContext& context, std::uint64_t grid) {
    const auto found = engine.open_grids.find(grid);
    if (found == engine.open_grids.end() || !owned_by(found->second.session, context))
        return fail(CommandError::unknown_grid(grid));
    return &found->second;
}

namespace {

using GridParent = std::optional<std::pair<catalog::TableRef, std::int64_t>>;

// The key the rows of a table (or of one parent record's children) are shared under.
SharedTableKey shared_key(catalog::TableRef table, const std::string& channel, const GridParent& parent) {
    return {std::string(parent ? parent->first.name() : table.name()), channel,
            parent ? std::optional<std::int64_t>(parent->second) : std::nullopt};
}

// The rows of a table, or of one parent record's children when a parent is given; a table
// whose module's source rewrites its stored cells into what a user reads is rewritten.
catalog::CatalogResult<std::shared_ptr<const grid::GridData>> read_rows(Engine& engine, catalog::TableRef table,
                                                                        const std::string& channel,
                                                                        const GridParent& parent) {
    catalog::TablesAndChannels& catalog = tables(engine);
    if (parent) {
        grid::GridData rows = NUV_TRY(catalog.read_detail_table(parent->first, parent->second, channel));
        return std::make_shared<const grid::GridData>(std::move(rows));
    }
    std::shared_ptr<const grid::GridData> rows = NUV_TRY(catalog.read_shared_table(table, channel));
    const GridSource* source = grid_source(table, &GridSource::decorate);
    if (!source) return rows;
    auto decorated = std::make_shared<grid::GridData>(*rows);
    source->decorate(engine, table, *decorated);
    return std::shared_ptr<const grid::GridData>(std::move(decorated));
}

}  // namespace

catalog::CatalogResult<TableRows> read_table_rows(Engine& engine, catalog::TableRef table, const std::string& channel,
                                                  const GridParent& parent) {
    catalog::TablesAndChannels& catalog = tables(engine);
    const std::optional<domain::DateTime> stamp = catalog.last_update(table, channel);
    SharedTableKey key = shared_key(table, channel, parent);
    // A table read at the change stamp it still has is the same rows: share them. Without a
    // stamp nothing tells whether the rows changed, so they are read again, unless they were
    // read a moment ago.
    if (const auto cached = engine.shared_tables.find(key); cached != engine.shared_tables.end()) {
        const SharedTable& shared = cached->second;
        const bool same = stamp ? shared.stamp == stamp
                                : !shared.stamp && engine.now - shared.read_at < kUnstampedShareWindow;
        if (same) {
            if (auto data = shared.data.lock()) return TableRows{std::move(data), stamp};
        }
    }
    std::shared_ptr<const grid::GridData> data = NUV_TRY(read_rows(engine, table, channel, parent));
    engine.shared_tables[std::move(key)] = SharedTable{data, stamp, engine.now};
    // Forget the tables no grid shows any more.
    std::erase_if(engine.shared_tables, [](const auto& entry) { return entry.second.data.expired(); });
    return TableRows{std::move(data), stamp};
}

EngineResult<void> within_limits(const grid::LimitResult& checked) {
    if (!checked) return fail(CommandError::invalid(checked.error()));
    return {};
}

void apply_grid_query(OpenGrid& grid) {
    grid::QueryOrder applied = grid::apply_query(*grid.data, grid.query, grid.tree_ids, grid.length_format);
    grid.order = std::move(applied.order);
    grid.outside = std::move(applied.outside);
    grid.outside_count = applied.outside_count;
}

EngineResult<grid::TreeIds> tree_filter_condition(catalog::RulesAndFilters& catalog, catalog::TableRef table,
                                                  std::string_view channel, std::span<const catalog::TreePick> picks) {
    if (picks.empty()) return grid::TreeIds();
    if (picks.size() > kMaxTreePicks) return fail(CommandError::invalid("troppe scelte nel filtro"));
    const std::optional<std::vector<std::int64_t>> ids = NUV_TRY(catalog.filter_ids(table, channel, picks));
    if (!ids) return grid::TreeIds();
    auto set = std::make_shared<std::unordered_set<std::int64_t>>();
    set->reserve(ids->size());
    set->insert(ids->begin(), ids->end());
    return grid::TreeIds(std::move(set));
}

bool refresh_grid(Engine& engine, std::uint64_t id) {
    const auto found = engine.open_grids.find(id);
    if (found == engine.open_grids.end() || !found->second.table) return false;
    const catalog::TableRef table = *found->second.table;
    // The stamp the reload answers to, read before the rows: a grid that kept none, or an
    // older one, would count as changed at every look at the stamps.
    catalog::TablesAndChannels& catalog = tables(engine);
    const std::optional<domain::DateTime> stamp = catalog.last_update(table, found->second.channel);
    // A grid whose rows live outside the catalog is reloaded by its module.
    if (const GridSource* source = grid_source(table, &GridSource::refresh)) {
        if (!source->refresh(engine, id)) return false;
        if (const auto reloaded = engine.open_grids.find(id); reloaded != engine.open_grids.end())
            reloaded->second.stamp = stamp;
        return true;
    }
    OpenGrid& grid = found->second;
    // Another grid of the table may have reloaded it already, at the new stamp or, without a
    // stamp, in this same request or tick: then its rows are taken; otherwise they are read.
    const SharedTableKey key = shared_key(table, grid.channel, grid.parent);
    std::shared_ptr<const grid::GridData> reused;
    if (const auto cached = engine.shared_tables.find(key); cached != engine.shared_tables.end()) {
        const SharedTable& shared = cached->second;
        if (stamp ? shared.stamp == stamp : !shared.stamp && shared.read_at == engine.now) reused = shared.data.lock();
    }
    if (!reused || reused == grid.data) {
        auto rows = read_rows(engine, table, grid.channel, grid.parent);
        if (!rows) return false;
        reused = std::move(*rows);
        engine.shared_tables[key] = SharedTable{reused, stamp, engine.now};
    }
    grid.data = std::move(reused);
    grid.stamp = stamp;
    if (!grid.tree_picks.empty()) {
        if (auto ids = tree_filter_condition(filters(engine), table, grid.channel, grid.tree_picks))
            grid.tree_ids = std::move(*ids);
    }
    apply_grid_query(grid);
    return true;
}

void close_grid(Engine& engine, std::uint64_t id) {
    const auto found = engine.open_grids.find(id);
    if (found == engine.open_grids.end()) return;
    const std::optional<catalog::TableRef> table = found->second.table;
    engine.open_grids.erase(found);
    if (const GridSource* source = table ? grid_source(*table, &GridSource::close) : nullptr) source->close(engine, id);
}

namespace {

// Closes, one by one, the grids the predicate picks; their ids are collected first, since a
// closing grid may close others with it.
template <class Picks>
void close_grids_where(Engine& engine, Picks picks) {
    std::vector<std::uint64_t> ids;
    for (const auto& [id, grid] : engine.open_grids)
        if (picks(grid)) ids.push_back(id);
    for (const std::uint64_t id : ids) close_grid(engine, id);
}

}  // namespace

void close_idle_sessionless_grids(Engine& engine) {
    close_grids_where(engine, [&](const OpenGrid& grid) {
        return !grid.session && engine.now - grid.last_used >= kSessionlessGridIdleLimit;
    });
}

void bound_owner_grids(Engine& engine, const std::optional<std::string>& owner) {
    const std::size_t bound = owner ? kMaxGridsPerSession : kMaxSessionlessGrids;
    std::vector<std::pair<Clock::time_point, std::uint64_t>> owned;
    for (const auto& [id, grid] : engine.open_grids)
        if (grid.table && grid.session == owner) owned.emplace_back(grid.last_used, id);
    if (owned.size() <= bound) return;
    std::sort(owned.begin(), owned.end());
    for (std::size_t i = 0; i + bound < owned.size(); ++i) close_grid(engine, owned[i].second);
}

void close_connection_grids(Engine& engine, std::uint64_t connection) {
    if (connection == 0) return;
    close_grids_where(engine, [&](const OpenGrid& grid) { return grid.connection == connection; });
}

}  // namespace nuv::engine
