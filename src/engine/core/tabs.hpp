#pragma once
// The tabs registry: every open tab of a document or an editor (element sheets, general
// settings, manual playlists, compositions, clocks, templates, daily schedules) lives in
// the engine's one map of tabs, under a tab id from the engine's one counter, with its
// kind, its owner and its state. The rules all kinds share are written here once: a tab
// reaches only its owner (another session's tab answers as one that is not open, in its
// kind's words, so that a client cannot tell the two apart); a session's tabs close as it
// ends, however it ends; the tick closes any tab left to a session that is gone and the
// owner-less tabs left idle, and those of a session whose last WebSocket connection ended
// a grace time ago; an owner keeps a bounded number of tabs; and a closing tab
// releases what it holds in the catalog (its record locks) through its state's hook.
//
// A kind is a row of tab_kinds.def; its module defines its state type. The state types are
// only declared here, so the state record never includes a module's model.

#include "engine/core/command_errors.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace nuv::grid {
struct GridData;
}  // namespace nuv::grid

namespace nuv::engine {

struct Engine;
struct SessionContext;

#define NUV_TAB_KIND(kind, module, State, not_open, document_grid, fixed_sort) struct State;
#include "engine/core/tab_kinds.def"

enum class TabKind : std::uint8_t {
#define NUV_TAB_KIND(kind, module, State, not_open, document_grid, fixed_sort) kind,
#include "engine/core/tab_kinds.def"
};

// A row of the table (tab_kinds.def says what each column means).
struct TabKindRow {
    TabKind kind;
    std::string_view module;
    std::string_view not_open;
    std::string_view document_grid;
    std::string_view fixed_sort;
};

inline constexpr TabKindRow kTabKinds[] = {
#define NUV_TAB_KIND(kind, module, State, not_open, document_grid, fixed_sort) \
    {TabKind::kind, #module, not_open, document_grid, fixed_sort},
#include "engine/core/tab_kinds.def"
};

const TabKindRow& tab_kind(TabKind kind);

// The kind whose document grid has that name, compared byte for byte; none for any other.
const TabKindRow* document_tab_kind(std::string_view grid_name);

// Invalid with the kind's "... non aperto/a (chiuso/a o scaduto/a)".
CommandError not_open_error(TabKind kind);

// What every tab's state derives from.
class TabState {
public:
    TabState() = default;
    TabState(const TabState&) = delete;
    TabState& operator=(const TabState&) = delete;
    virtual ~TabState() = default;

    // Called once as the tab closes, however it closes (by its client, at logout, by the
    // tick, past its owner's bound), after it has left the registry: releases what the tab
    // holds in the catalog, such as its record locks.
    virtual void on_close(Engine& engine);

    // The rows of a document tab as its grid shows them (the grid of its kind's document
    // grid name, opened with the tab id as parent); none for a tab without such a grid.
    virtual std::shared_ptr<const grid::GridData> document_rows(Engine& engine) const;
    // The grid just opened on the tab's rows: the tab rebuilds it after each change and
    // closes it as it closes; a grid bound before is closed.
    virtual void bind_document_grid(Engine& engine, std::uint64_t grid);

    // The open grid bound to the tab (a document's rows, a device-manager list), which the
    // registry closes once the tab has closed, whichever rule closed it; none without one.
    virtual std::optional<std::uint64_t> bound_grid() const;
};

// The kind of a state type, from the table.
template <class State>
struct TabKindOf;
#define NUV_TAB_KIND(kind_name, module, State, not_open, document_grid, fixed_sort) \
    template <>                                                                               \
    struct TabKindOf<State> {                                                                 \
        static constexpr TabKind kind = TabKind::kind_name;                                   \
    };
#include "engine/core/tab_kinds.def"

struct OpenTab {
    TabKind kind = TabKind::Sheet;
    std::optional<std::string> session;  // the owner; none for a tab opened without a session
    std::chrono::steady_clock::time_point last_used;
    std::unique_ptr<TabState> state;
};

// An owner (a session, or none for the tabs opened without one) keeps at most this many
// tabs: opening one more closes its least recently used tab first.
inline constexpr std::size_t kMaxTabsPerOwner = 64;
// Tabs opened without a session are closed after lying idle this long.
inline constexpr std::chrono::seconds kOwnerlessTabIdleLimit{43'200};
// A session's tabs outlive the end of its last WebSocket connection by this long: a browser
// that lost its connection (a restarted router, a laptop's lid) reconnects within seconds and
// finds them; one that is gone gives back their record locks within about a minute (the tick
// checks every 10 seconds), not when the session expires 12 hours later.
inline constexpr std::chrono::seconds kReconnectGrace{60};

// Registers a new tab of the caller's session at engine.now and gives its id.
std::uint64_t open_tab(Engine& engine, const SessionContext& context, TabKind kind, std::unique_ptr<TabState> state);

template <class State>
std::uint64_t open_tab(Engine& engine, const SessionContext& context, std::unique_ptr<State> state) {
    return open_tab(engine, context, TabKindOf<State>::kind, std::move(state));
}

// The tab of that id when it is of that kind and the caller owns it (it then counts as used
// at engine.now); the kind's not-open error otherwise.
EngineResult<OpenTab*> find_owned_tab(Engine& engine, const SessionContext& context, TabKind kind, std::uint64_t tab);

template <class State>
EngineResult<State*> find_owned_tab(Engine& engine, const SessionContext& context, std::uint64_t tab) {
    OpenTab* open = NUV_TRY(find_owned_tab(engine, context, TabKindOf<State>::kind, tab));
    return static_cast<State*>(open->state.get());
}

// Closes the tab of that id when the caller owns it (true); false when no tab has that id;
// the kind's not-open error, closing nothing, when another session owns it.
EngineResult<bool> close_owned_tab(Engine& engine, const SessionContext& context, std::uint64_t tab);

// Closes the tab of that id whatever its owner, for callers that checked the owner already
// or close on the engine's own behalf (a saved sheet); nothing when no tab has that id.
void close_tab(Engine& engine, std::uint64_t tab);

// Closes every tab of the session, kind by kind in table order: its session has ended
// (end_session, sessions.hpp).
void close_tabs_of_session(Engine& engine, const std::string& session);

// The tick's part: closes, kind by kind in table order, the tabs owned by a session that is
// no longer in the session map, then the tabs without a session that lay idle too long.
void close_tabs_of_vanished_sessions(Engine& engine);
void close_idle_ownerless_tabs(Engine& engine);
// Also the tick's: closes every tab of the sessions whose last WebSocket connection ended
// kReconnectGrace or longer ago (Session::disconnected_since), kind by kind in table order;
// the sessions stay, logged in, and their grace is over.
void close_tabs_of_disconnected_sessions(Engine& engine);

}  // namespace nuv::engine
