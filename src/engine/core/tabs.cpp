/*
 * Keeps the registry of open tabs: a tab is opened under a fresh id, found again for its owner,
 * and closed on request, with its session or when idle. All closings meet in close_found, which
 * takes the tab out of engine.tabs before its state's hook runs and its grid is closed. The bulk
 * closings differ only in the predicate they hand to close_tabs_where. Times are compared with
 * engine.now, not with a clock read here.
 */
#include "engine/core/tabs.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/open_grids.hpp"

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

namespace nuv::engine {

namespace {

// Takes the tab out of the registry, lets its state release what it holds, then closes the
// grid bound to it: a tab and its grid end together.
void close_found(Engine& engine, std::map<std::uint64_t, OpenTab>::iterator found) {
    // The state is moved out first because erase destroys the OpenTab; on_close then runs with the
    // id already gone, so a lookup of it from the hook finds nothing.
    std::unique_ptr<TabState> state = std::move(found->second.state);
    engine.tabs.erase(found);
    if (!state) return;
    state->on_close(engine);
    if (const std::optional<std::uint64_t> grid = state->bound_grid()) close_grid(engine, *grid);
}

// Closes, kind by kind in table order, the tabs the predicate picks; each kind's ids are
// collected first and closed afterwards, one by one.
template <class Picks>
void close_tabs_where(Engine& engine, Picks picks) {
    for (const TabKindRow& row : kTabKinds) {
        std::vector<std::uint64_t> ids;
        for (const auto& [id, tab] : engine.tabs)
            if (tab.kind == row.kind && picks(row, tab)) ids.push_back(id);
        // Closing erases from the map the loop above walks, hence the two passes; the id is looked
        // up again in case an earlier closing removed it.
        for (const std::uint64_t id : ids)
            if (const auto found = engine.tabs.find(id); found != engine.tabs.end()) close_found(engine, found);
    }
}

}  // namespace

void TabState::on_close(Engine&) {}
std::shared_ptr<const grid::GridData> TabState::document_rows(Engine&) const { return nullptr; }
void TabState::bind_document_grid(Engine&, std::uint64_t) {}
std::optional<std::uint64_t> TabState::bound_grid() const { return std::nullopt; }

// Enum and table expand from the same tab_kinds.def, so a kind's value is its row's index.
const TabKindRow& tab_kind(TabKind kind) { return kTabKinds[static_cast<std::size_t>(kind)]; }

const TabKindRow* document_tab_kind(std::string_view grid_name) {
    for (const TabKindRow& row : kTabKinds)
        if (!row.document_grid.empty() && row.document_grid == grid_name) return &row;
    return nullptr;
}

CommandError not_open_error(TabKind kind) { return CommandError::invalid(std::string(tab_kind(kind).not_open)); }

std::uint64_t open_tab(Engine& engine, const SessionContext& context, TabKind kind, std::unique_ptr<TabState> state) {
    std::vector<std::pair<Clock::time_point, std::uint64_t>> owned;
    for (const auto& [id, tab] : engine.tabs)
        if (owned_by(tab.session, context)) owned.emplace_back(tab.last_used, id);
    std::sort(owned.begin(), owned.end());
    // Makes room before the new tab goes in: with 63 owned nothing closes, with 64 the oldest one
    // does, leaving 63. Pairs sort by last use, then by id, so of equally old tabs the lower id
    // goes first.
    for (std::size_t i = 0; i + kMaxTabsPerOwner <= owned.size(); ++i)
        if (const auto found = engine.tabs.find(owned[i].second); found != engine.tabs.end()) close_found(engine, found);
    const std::uint64_t id = engine.next_tab_id++;
    engine.tabs.emplace(id, OpenTab{kind, context.session, engine.now, std::move(state)});
    return id;
}

EngineResult<OpenTab*> find_owned_tab(Engine& engine, const SessionContext& context, TabKind kind, std::uint64_t tab) {
    const auto found = engine.tabs.find(tab);
    if (found == engine.tabs.end() || found->second.kind != kind || !owned_by(found->second.session, context))
        return fail(not_open_error(kind));
    // Only a successful find renews the tab; a request by someone else changes neither its idle
    // time nor its place in the eviction order.
    found->second.last_used = engine.now;
    return &found->second;
}

EngineResult<bool> close_owned_tab(Engine& engine, const SessionContext& context, std::uint64_t tab) {
    const auto found = engine.tabs.find(tab);
    if (found == engine.tabs.end()) return false;
    if (!owned_by(found->second.session, context)) return fail(not_open_error(found->second.kind));
    close_found(engine, found);
    return true;
}

void close_tab(Engine& engine, std::uint64_t tab) {
    if (const auto found = engine.tabs.find(tab); found != engine.tabs.end()) close_found(engine, found);
}

void close_tabs_of_session(Engine& engine, const std::string& session) {
    close_tabs_where(engine, [&](const TabKindRow&, const OpenTab& tab) { return tab.session == session; });
}

void close_tabs_of_vanished_sessions(Engine& engine) {
    close_tabs_where(engine, [&](const TabKindRow&, const OpenTab& tab) {
        return tab.session && !engine.sessions.contains(*tab.session);
    });
}

void close_tabs_of_disconnected_sessions(Engine& engine) {
    std::set<std::string> ended;
    for (auto& [id, session] : engine.sessions) {
        if (!session.disconnected_since || engine.now - *session.disconnected_since < kReconnectGrace) continue;
        // Cleared so that the next call does not collect the same session again; at exactly 60
        // seconds the grace is over.
        session.disconnected_since.reset();
        ended.insert(id);
    }
    if (ended.empty()) return;
    close_tabs_where(engine, [&](const TabKindRow&, const OpenTab& tab) {
        return tab.session && ended.contains(*tab.session);
    });
}

void close_idle_ownerless_tabs(Engine& engine) {
    close_tabs_where(engine, [&](const TabKindRow&, const OpenTab& tab) {
        return !tab.session && engine.now - tab.last_used >= kOwnerlessTabIdleLimit;
    });
}

}  // namespace nuv::engine
