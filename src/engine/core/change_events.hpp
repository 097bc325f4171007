#pragma once
// Change events: what the engine sends its subscribers, each numbered from one engine-wide
// counter (SeqEvent): the snapshot a new subscriber receives first (host/snapshot.hpp) and
// the notice that a catalog table's rows changed. After a handler changes a catalog
// table's rows, the engine's own open grids of that table are brought up to date and a
// "table_changed" event is queued; the queued events are numbered when the request or tick
// that queued them is over.

#include "catalog/tables/table_ref.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace nuv::engine {

struct Engine;
struct Snapshot;

// The rows of a catalog table changed; clients reload what shows it.
struct TableChanged {
    catalog::TableRef table;

    friend bool operator==(const TableChanged&, const TableChanged&) = default;
};

// A snapshot is shared, never changed, by every subscriber it is sent to.
using Event = std::variant<std::shared_ptr<const Snapshot>, TableChanged>;

struct SeqEvent {
    Event event;
    std::uint64_t seq = 0;
};

// Queues TableChanged (no merging: two notices, two events) and marks
// every open grid of that table, of any session, for reloading by reload_changed_grids. A
// change of the colour table drops the engine's colours cache.
void notify_table_changed(Engine& engine, catalog::TableRef table);

// Reloads the grids marked by notify_table_changed. The engine thread runs it right after a
// request's reply and events are sent, and before it serves anything else, so a client that
// asks for rows after the notice gets the new ones; handle_request runs it first too, for
// callers that drive the engine request by request.
void reload_changed_grids(Engine& engine);

// The queued events, each with the next number, in the order they were queued.
std::vector<SeqEvent> number_pending_events(Engine& engine);

}  // namespace nuv::engine
