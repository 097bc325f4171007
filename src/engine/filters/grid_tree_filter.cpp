// The filter tree beside a grid: "filter_tree" hands the client the branches the catalog
// builds for the grid's table with the picks in force; "set_tree_filter" stores new picks on
// the grid and narrows its rows to the ids they select. The rows are not read again: the
// client asks for them after the reply. Reloads of the grid apply the stored picks again
// (core/open_grids.cpp).

#include "catalog/rules_and_filters.hpp"
#include "engine/core/catalog_access.hpp"
#include "engine/core/open_grids.hpp"
#include "engine/filters/commands.hpp"

namespace nuv::engine {

EngineResult<protocol::FilterTreeOut> handle(Engine& engine, const SessionContext&,
                                             const protocol::command::FilterTree& command) {
    OpenGrid* grid = NUV_TRY(get_open_grid(engine, command.grid));
    // A document's grid has no tree beside it.
    if (!grid->table) return protocol::FilterTreeOut{{}, grid->tree_picks};
    std::vector<catalog::TreeBranch> branches = NUV_TRY(filters(engine).filter_tree(*grid->table, grid->channel));
    return protocol::FilterTreeOut{std::move(branches), grid->tree_picks};
}

EngineResult<protocol::outcome::Done> handle(Engine& engine, const SessionContext&,
                                             const protocol::command::SetTreeFilter& command) {
    OpenGrid* grid = NUV_TRY(get_open_grid(engine, command.grid));
    // A document's grid has no tree to pick from. A refusal leaves the grid as it was: picks,
    // ids and rows.
    if (!grid->table && !command.picks.empty()) return fail(CommandError(catalog::no_filter_tree(grid->name)));
    grid::TreeIds ids =
        grid->table ? NUV_TRY(tree_filter_condition(filters(engine), *grid->table, grid->channel, command.picks))
                    : grid::TreeIds();
    grid->tree_picks = command.picks;
    grid->tree_ids = std::move(ids);
    apply_grid_query(*grid);
    return protocol::outcome::Done{};
}

}  // namespace nuv::engine
