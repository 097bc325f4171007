#pragma once
// Engine: every piece of the server's working state between commands — the start record
// with the catalog, users and rights, client sessions, open grids, open tabs (the tabs
// registry, core/tabs.hpp, whose module states are only declared here), queued change
// events and the deadlines of the periodic work. A plain record owned by the engine thread
// alone and never locked: the session gate, the dispatcher's handlers and the tick change
// it, one command (or tick) at a time. Handlers are free functions of it, one folder per
// module (engine/<module>/commands.hpp).

#include "catalog/filters/filter_records.hpp"
#include "catalog/setup/rights_snapshot.hpp"
#include "catalog/tables/table_ref.hpp"
#include "config/view_store.hpp"
#include "domain/date_time.hpp"
#include "engine/core/change_events.hpp"
#include "engine/core/clipboards.hpp"
#include "engine/core/identifiers.hpp"
#include "engine/core/record_locks.hpp"
#include "engine/core/start_config.hpp"
#include "engine/core/tabs.hpp"
#include "grid/grid_model.hpp"
#include "grid/grid_query.hpp"
#include "grid/query.hpp"
#include "grid/view.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace nuv::schedule::colors {
struct ColorTable;
}  // namespace nuv::schedule::colors

namespace nuv::config {
class OpenedFile;
}

namespace nuv::engine {

using Clock = std::chrono::steady_clock;

// A command that answers later (core/deferred_reply.hpp).
struct DeferredCommand;
// The media editor's hand-off of a sheet's file (sheets/media_edit.hpp).
struct MediaEditSession;
// The engine's single long job (imports/import_job.hpp).
struct ImportJob;
// The database backup or restore that runs or ran last (database/backup_restore.hpp).
struct DatabaseJobSlot;

// A client session, kept under a random identifier of 32 lower-case hexadecimal digits.
struct Session {
    std::string channel;  // "ALL", "CMN" or a channel's acronym as the catalog gives it
    // The user who logged in, with the password stored at that moment; none when the
    // catalog had no users.
    std::optional<catalog::UserAccount> user;
    Clock::time_point last_access;
    // The WebSocket connections that carried a request of the session and are still open.
    std::set<std::uint64_t> connections;
    // When the last of those connections ended: the session's tabs then wait kReconnectGrace
    // (core/tabs.hpp) for a request of it through a new connection before they are closed.
    // None while a connection is open, for a session never used through one (the HTTP
    // endpoint), and once its tabs were closed.
    std::optional<Clock::time_point> disconnected_since;
};

// The sessions by identifier. An identifier is placed by its keyed hash under a key drawn
// when the engine starts, and compared in constant time: finding one costs the same with one
// session or the most there may be (sessions.hpp), and its time tells a client guessing
// identifiers nothing of those that exist: the only comparisons are with the identifiers
// whose hash, which the client cannot compute, falls beside its guess's.
struct SessionIdHash {
    using is_transparent = void;
    HashKey key;
    std::size_t operator()(std::string_view id) const noexcept { return keyed_hash(key, id); }
};
struct SameSessionId {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const noexcept { return same_identifier(a, b); }
};
using SessionMap = std::unordered_map<std::string, Session, SessionIdHash, SameSessionId>;

// What the dispatcher and every handler know of the caller.
struct SessionContext {
    std::string channel;
    std::optional<std::string> session;  // the session the request carried and the gate found
    std::optional<std::string> user;     // the session's user name
    std::uint64_t connection = 0;        // the request's WebSocket connection; 0 without one
};

// Whether an object owned by `owner` belongs to the caller: two absent sessions are equal,
// two present ones when their texts are.
bool owned_by(const std::optional<std::string>& owner, const SessionContext& context);

// A pre-listening token's file (play/commands.hpp).
struct PlayToken {
    std::optional<std::string> session;  // the session that made it; none without one
    std::string file;                    // as resolved
    Clock::time_point last_used;
    // The file as "play" opened it beneath its source's folder, which the media routes serve:
    // none when it was not there. Closed when the token goes and no answer still sends it.
    std::shared_ptr<const config::OpenedFile> opened{};
};

// A grid open in a client tab: the rows of a catalog table (or of a document tab), the query
// the client applied to them, and the order of rows it gives.
struct OpenGrid {
    std::optional<std::string> session;  // the owner; none for a grid opened without a session
    // The WebSocket connection it was opened through (0: none). A browser opens its grids
    // anew on every connection, so a closed connection's grids are closed with it.
    std::uint64_t connection = 0;
    // The name of what it shows, which the answer to the opening gives and its saved views and
    // exports are named after: its table's own name, or a document grid's name as sent.
    std::string name;
    // The catalog table whose rows it shows, the child table for nested rows; none for the
    // grid of a document tab, whose rows are rebuilt by its editor alone, never reloaded from
    // the catalog.
    std::optional<catalog::TableRef> table;
    std::string suffix;  // of the saved views' names
    std::string channel;
    // Immutable and shared: the grids of one table read at one change stamp hold one copy.
    std::shared_ptr<const grid::GridData> data;
    grid::GridQuery query;
    // The nodes picked in the filter tree beside the grid, and the ids of the rows they
    // select (none without picks): every reload of the rows computes the ids again.
    std::vector<catalog::TreePick> tree_picks;
    grid::TreeIds tree_ids;
    std::vector<std::uint32_t> order;
    std::vector<bool> outside;
    std::size_t outside_count = 0;
    std::optional<config::ViewStore> views;  // none: views are kept in memory
    std::optional<std::pair<catalog::TableRef, std::int64_t>> parent;  // parent table and record
    std::optional<domain::DateTime> stamp;  // the table's change stamp when the data was read
    domain::LengthFormat length_format = domain::LengthFormat::Millisecond;
    Clock::time_point last_used;
};

// A table's rows as read for one channel (and parent), shared by the grids that show them.
struct SharedTableKey {
    std::string table;  // the table's own name
    std::string channel;
    std::optional<std::int64_t> parent;

    friend auto operator<=>(const SharedTableKey&, const SharedTableKey&) = default;
};
struct SharedTable {
    std::weak_ptr<const grid::GridData> data;
    std::optional<domain::DateTime> stamp;
    Clock::time_point read_at;  // the engine's time of the request or tick that read it
};

// A view kept in memory (grids without a view store): (owner, table and suffix, name).
struct MemoryViewKey {
    std::string owner;
    std::string table;
    std::string name;

    friend auto operator<=>(const MemoryViewKey&, const MemoryViewKey&) = default;
};

struct Engine {
    // Builds the engine state at `now`: reads users and rights, releases the record locks
    // an earlier run of this server left behind on this computer.
    Engine(StartConfig start, Clock::time_point now);

    // The slot of the one long job (an import, a send, a channel copy): empty until the first
    // starts; an ended job stays, with its final status, until the next replaces it. Its end
    // with the engine cancels and joins a worker still running.
    std::shared_ptr<ImportJob> import_job;
    // Asks the engine thread, from any thread, for a turn of the job slot: a job's worker calls
    // it as it ends, so the next file starts at once rather than at the next tick. Set by the
    // engine thread; empty where the caller drives the engine itself (tests, the command line).
    std::function<void()> wake_job;
    // The database backup or restore that runs or ran last: none until the first starts. Its
    // worker is detached, owns copies of its inputs and shares only the outcome.
    std::shared_ptr<DatabaseJobSlot> database_job;

    StartConfig start;
    // The general settings in force: start's, until a save of the general settings form.
    GeneralSettings general;

    // Users and rights. Until a read succeeds the engine does not know whether the catalog
    // has users, and admits nothing but "login" (an unreadable users table must not open
    // the server to everyone).
    catalog::RightsSnapshot rights;
    bool rights_known = false;

    // Only through new_session and end_session (sessions.hpp), which keep the bounds and
    // close what an ended session had open.
    SessionMap sessions;
    std::map<std::uint64_t, OpenGrid> open_grids;
    std::map<std::string, PlayToken> play_tokens;  // by token, at most kPlayTokenLimit
    std::map<SharedTableKey, SharedTable> shared_tables;
    std::map<MemoryViewKey, grid::View> memory_views;
    // Every open tab of a document or an editor, by tab id (core/tabs.hpp).
    std::map<std::uint64_t, OpenTab> tabs;
    // The record locks this server holds, each with the session that took it (none for a
    // request without a session): the lock rows name only the computer (core/record_locks.hpp).
    std::map<LockTarget, std::optional<std::string>> held_locks;
    // The rows each session last copied in a row document, one clipboard per kind
    // (core/clipboards.hpp).
    DocumentClipboards clipboards;

    // The colour rules of the grids' rows and the time they were read (grids/row_color_source):
    // read again at most every 5 seconds, dropped when the colour table changes; null until
    // the first grid of a coloured table sends rows.
    std::shared_ptr<const schedule::colors::ColorTable> colors;
    Clock::time_point colors_read_at;

    std::vector<Event> pending_events;  // queued by handlers, numbered after the request or tick
    // Grids whose table a request changed, reloaded once its reply is on its way (or before the
    // next request reads anything): a save answers at once, not after every open grid of a
    // table of 100,000 rows was read again.
    std::vector<std::uint64_t> grids_to_reload;
    // Set by the engine thread, which runs the work of commands that answer later on worker
    // threads; without it (tests, the command-line generation) that work runs at once.
    bool answers_later = false;
    // The work a handler handed over (core/answer_later.hpp), taken by the engine thread once
    // the request has been run.
    std::shared_ptr<DeferredCommand> deferred;
    // The sessions whose check of the media files is running (sheets/check_files.cpp), ""
    // for the requests without one: a session runs one check at a time.
    std::set<std::string> checking_files;
    // The one hand-off to the desktop program's media editors that waits for its editor; null
    // when none does.
    std::shared_ptr<MediaEditSession> media_edit;
    std::uint64_t event_seq = 0;        // the number of the last event numbered
    std::uint64_t next_grid_id = 1;
    std::uint64_t next_tab_id = 1;

    // The monotonic time of the request or tick being run, set by the engine thread before
    // it runs one, so that every step of it sees one time.
    Clock::time_point now;

    Clock::time_point rights_due;          // the next 10-second work of the tick
    Clock::time_point recycle_due;         // the next recycle-bin purge
    Clock::time_point dev_mgr_notice_due;  // the next device-manager notice
};

}  // namespace nuv::engine
