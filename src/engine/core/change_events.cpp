/*
 * Keeps the marking of stale grids and the queuing of events apart from acting on them, so one
 * request can report many changes and settle them together afterwards.
 */
#include "engine/core/change_events.hpp"

#include "engine/core/open_grids.hpp"

#include <algorithm>

namespace nuv::engine {

void notify_table_changed(Engine& engine, catalog::TableRef table) {
    for (const auto& [id, grid] : engine.open_grids)
        if (grid.table == table &&
            std::find(engine.grids_to_reload.begin(), engine.grids_to_reload.end(), id) == engine.grids_to_reload.end())
            engine.grids_to_reload.push_back(id);
    // A changed colour rule shows on the next page of rows, not up to 5 seconds later.
    if (table == "colors") engine.colors.reset();
    engine.pending_events.emplace_back(TableChanged{table});
}

void reload_changed_grids(Engine& engine) {
    // Taken out before refreshing, so a grid marked during the loop waits for the next call
    // instead of changing the list being walked.
    std::vector<std::uint64_t> grids = std::move(engine.grids_to_reload);
    engine.grids_to_reload.clear();
    for (const std::uint64_t id : grids) refresh_grid(engine, id);
}

std::vector<SeqEvent> number_pending_events(Engine& engine) {
    std::vector<Event> events = std::move(engine.pending_events);
    engine.pending_events.clear();
    std::vector<SeqEvent> numbered;
    numbered.reserve(events.size());
    // Incremented before use: from event_seq 7, two events get 8 and 9.
    for (Event& event : events) numbered.push_back(SeqEvent{std::move(event), ++engine.event_seq});
    return numbered;
}

}  // namespace nuv::engine
