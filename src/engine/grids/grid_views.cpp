/*
 * Answers the commands that save, load and delete a grid's views and export its rows as CSV. Each
 * handler first finds the open grid by its id; the view commands then derive a key from the grid
 * and the session, which the store functions work on, and reply with a view and the fresh list of
 * names. Requests are checked before anything is stored or removed, and a failed step returns its
 * error at once through NUV_TRY.
 */
#include "engine/grids/commands.hpp"

#include "catalog/tables/storage_table.hpp"
#include "engine/core/document_tab.hpp"
#include "engine/grids/kept_views.hpp"
#include "engine/core/open_grids.hpp"
#include "engine/core/sessions.hpp"
#include "grid/csv_export.hpp"
#include "grid/grid_query.hpp"
#include "grid/query_limits.hpp"
#include "grid/saved_views.hpp"

#include <fmt/format.h>

namespace nuv::engine {

namespace {

// Named views are shared by everyone who opens the grid: only a user who may change what it
// shows saves or removes one ("{}: sola lettura" otherwise); the layout saved without a name is
// the user's own. A table's grid goes by the table it stores in, a document's grid by its
// document's table.
EngineResult<void> check_shared_views(const Engine& engine, const SessionContext& context, std::uint64_t id,
                                      const OpenGrid& grid) {
    // Stays empty when the grid has no table and no open tab's document claims its id; has_right
    // then decides without a table.
    std::optional<catalog::TableRef> guarded;
    if (grid.table) {
        guarded = catalog::storage_table_of(*grid.table, grid.parent.has_value(), grid.parent ? grid.parent->second : 0);
    } else {
        // A document's grid carries no table of its own, so its tab is found by the grid id the
        // document holds, and the document names the table whose rights apply.
        for (const auto& [tab_id, tab] : engine.tabs)
            if (const auto* document = dynamic_cast<const DocumentTab*>(tab.state.get()); document && document->grid == id)
                guarded = document->rights_table();
    }
    if (has_right(engine, context, guarded) != Access::Full)
        return fail(CommandError::invalid(fmt::format("{}: sola lettura", grid.name)));
    return {};
}

}  // namespace

EngineResult<protocol::outcome::View> handle(Engine& engine, const SessionContext& context,
                                             const protocol::command::SaveView& command) {
    const OpenGrid* grid = NUV_TRY(get_open_grid(engine, command.grid));
    // A save without a name skips this check, so a user with read-only rights can still keep a
    // personal layout.
    if (command.name) NUV_TRY(check_shared_views(engine, context, command.grid, *grid));
    NUV_TRY(within_limits(grid::check_view(*grid->data, command.view)));
    const ViewKey key = view_key(*grid, context);
    const std::optional<std::string_view> name =
        command.name ? std::optional<std::string_view>(*command.name) : std::nullopt;
    NUV_TRY(save_view(engine, key, name, command.view));
    // Runs after the store has accepted the view, so a failed save leaves the remembered name as
    // it was.
    if (name) remember_last_view(key, *name);
    return protocol::outcome::View{command.view, list_views(engine, key)};
}

EngineResult<protocol::outcome::View> handle(Engine& engine, const SessionContext& context,
                                             const protocol::command::LoadView& command) {
    const OpenGrid* grid = NUV_TRY(get_open_grid(engine, command.grid));
    const ViewKey key = view_key(*grid, context);
    std::optional<grid::View> view;
    // Without a name the answer starts from the same view that opening the grid would look up,
    // which may be none; effective_view takes that case too.
    if (!command.name) {
        view = initial_view(engine, key);
    } else {
        // A name that could not be a file name names no view; it is refused as one.
        if (!valid_view_name(*command.name)) return fail(invalid_view_name(*command.name));
        view = load_view(engine, key, *command.name);
        if (!view) return fail(CommandError::invalid(fmt::format("vista {} non trovata", *command.name)));
        remember_last_view(key, *command.name);
    }
    // Loading leaves the grid's query and row order alone: the rows take the view's sort when a
    // query command brings it.
    return protocol::outcome::View{grid::effective_view(view, *grid->data), list_views(engine, key)};
}

EngineResult<protocol::outcome::View> handle(Engine& engine, const SessionContext& context,
                                             const protocol::command::DeleteView& command) {
    const OpenGrid* grid = NUV_TRY(get_open_grid(engine, command.grid));
    // Unlike saving, deletion takes a name in every case, so the rights are checked
    // unconditionally.
    NUV_TRY(check_shared_views(engine, context, command.grid, *grid));
    if (!valid_view_name(command.name)) return fail(invalid_view_name(command.name));
    const ViewKey key = view_key(*grid, context);
    NUV_TRY(delete_view(engine, key, command.name));
    // The deleted view may be the one on screen, so the client gets the grid's default view to
    // fall back on.
    return protocol::outcome::View{grid::default_view(*grid->data), list_views(engine, key)};
}

EngineResult<protocol::outcome::Csv> handle(Engine& engine, const SessionContext&, const protocol::command::Export& command) {
    const OpenGrid* grid = NUV_TRY(get_open_grid(engine, command.grid));
    NUV_TRY(within_limits(grid::check_view(*grid->data, command.view)));
    std::vector<domain::Value> ids = command.ids;
    NUV_TRY(within_limits(grid::limit_ids(*grid->data, ids)));
    const std::vector<std::size_t> positions = grid::rows_by_ids(*grid->data, grid->order, ids);
    // Given ids that match no row in the current order are refused, since empty positions are also
    // what an export without a selection passes on. If one of three ids still matches, the export
    // goes ahead with that one position.
    if (!ids.empty() && positions.empty())
        return fail(CommandError::invalid("le righe selezionate non sono più nell'elenco"));
    domain::LengthStyle lengths;
    lengths.format = grid->length_format;
    lengths.delete_zero = true;
    // The order is the one left by the grid's last query, while the layout comes from the
    // command's view, which need not be a saved one.
    return protocol::outcome::Csv{grid::csv_file_name(grid->name, domain::local_now()),
                                  grid::export_grid_csv(*grid->data, grid->order, command.view, positions, lengths)};
}

}  // namespace nuv::engine
