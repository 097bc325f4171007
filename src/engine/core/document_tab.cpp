/*
 * Keeps a document tab and its one grid in step: binding records the grid's id, and a refresh
 * finds the grid by that id and rebuilds its rows.
 */
#include "engine/core/document_tab.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/open_grids.hpp"
#include "engine/core/sessions.hpp"
#include "grid/grid_model.hpp"

namespace nuv::engine {

void DocumentTab::refresh_grid(Engine& engine) const {
    if (!grid) return;
    const auto found = engine.open_grids.find(*grid);
    if (found == engine.open_grids.end()) return;
    // The rows go in before the query runs, since the grid's row order must be computed from the
    // new rows.
    found->second.data = std::make_shared<const grid::GridData>(grid_data(engine));
    apply_grid_query(found->second);
}

std::shared_ptr<const grid::GridData> DocumentTab::document_rows(Engine& engine) const {
    return std::make_shared<const grid::GridData>(grid_data(engine));
}

void DocumentTab::bind_document_grid(Engine& engine, std::uint64_t grid_id) {
    // Binding the same id again must not erase the grid just bound.
    if (grid && *grid != grid_id) engine.open_grids.erase(*grid);
    grid = grid_id;
}

void DocumentTab::on_close(Engine& engine) { release_lock(engine); }

bool rights_allow_writing(const Engine& engine, const SessionContext& context, const DocumentTab& tab) {
    return has_right(engine, context, tab.rights_table()) == Access::Full;
}

}  // namespace nuv::engine
