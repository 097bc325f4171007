#include "engine/grids/commands.hpp"

#include "catalog/tables/detail_tables.hpp"
#include "catalog/tables/storage_table.hpp"
#include "catalog/tables_and_channels.hpp"
#include "domain/text.hpp"
#include "engine/core/catalog_access.hpp"
#include "engine/core/module_hooks.hpp"
#include "engine/core/open_grids.hpp"
#include "engine/core/sessions.hpp"
#include "engine/core/tabs.hpp"
#include "engine/grids/kept_views.hpp"
#include "engine/grids/row_color_source.hpp"
#include "grid/query_limits.hpp"
#include "grid/saved_views.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace nuv::engine {

namespace {

// A grid named like a document tab's grid keeps the fixed sort of its kind (tabs registry),
// whatever the client asks: the document's own order, or the manual playlist's runtime and
// position.
void fix_document_sort(OpenGrid& grid) {
    if (const TabKindRow* kind = document_tab_kind(grid.name)) grid.query.sort = grid::split_comma_list(kind->fixed_sort);
}

// The cell of a row's id column, or the position as an integer when the grid has none.
domain::Value row_id(const grid::GridData& data, std::size_t row, std::size_t position) {
    if (const domain::Value* id = data.cell_by_name(row)) return *id;
    if (!data.column_index(data.schema.id)) return domain::Value::integer(static_cast<std::int64_t>(position));
    return domain::Value::null();
}

// A grid of the caller's session on its channel, before its rows.
OpenGrid new_grid(Engine& engine, const SessionContext& context, const protocol::command::OpenGrid& command,
                  const catalog::ResolvedChannel& channel) {
    OpenGrid grid;
    grid.session = context.session;
    grid.connection = context.connection;
    grid.suffix = command.suffix;
    grid.channel = context.channel;
    grid.length_format = channel.length_format;
    grid.views = view_store(engine, channel);
    grid.last_used = engine.now;
    return grid;
}

// Shows the grid in its first view (the one saved for it, else one sorted by `default_sort`),
// registers it and gives the answer the browser opens it from.
protocol::GridOpened register_grid(Engine& engine, const SessionContext& context, OpenGrid grid,
                                   std::string_view default_sort) {
    const ViewKey key = view_key(grid, context);
    std::optional<grid::View> view = initial_view(engine, key);
    if (!view) view.emplace();
    if (view->sort.empty() && !default_sort.empty()) view->sort = grid::split_comma_list(default_sort);
    grid::View shown = grid::effective_view(view, *grid.data);
    grid.query.sort = shown.sort;
    fix_document_sort(grid);
    apply_grid_query(grid);

    protocol::GridOpened opened;
    opened.grid = engine.next_grid_id++;
    opened.table = grid.name;
    opened.columns = grid.data->schema.columns;
    opened.id = grid.data->schema.id;
    opened.view = std::move(shown);
    opened.views = list_views(engine, key);
    opened.total = grid.data->rows.size();
    engine.open_grids.emplace(opened.grid, std::move(grid));
    return opened;
}

// The grid of a document tab's rows, built by its editor rather than read from the catalog;
// the tab keeps it up to date and closes it.
EngineResult<protocol::GridOpened> open_document_grid(Engine& engine, const SessionContext& context,
                                                      const protocol::command::OpenGrid& command, OpenTab& tab) {
    std::shared_ptr<const grid::GridData> rows = tab.state->document_rows(engine);
    // Every editor of a kind with a document grid gives its rows; a state that gives none is
    // not that kind's editor.
    if (!rows) return fail(CommandError::internal("la scheda non ha righe da mostrare"));
    const catalog::ResolvedChannel channel = NUV_TRY(resolve_channel(engine, context.channel));
    OpenGrid grid = new_grid(engine, context, command, channel);
    grid.name = command.table;
    grid.data = std::move(rows);
    protocol::GridOpened opened = register_grid(engine, context, std::move(grid), "");
    tab.state->bind_document_grid(engine, opened.grid);
    return opened;
}

// A grid whose rows a module reads from where they live, under the id the grid gets next.
EngineResult<protocol::GridOpened> open_source_grid(Engine& engine, const SessionContext& context,
                                                    const protocol::command::OpenGrid& command, catalog::TableRef table,
                                                    const GridSource& source) {
    const catalog::ResolvedChannel channel = NUV_TRY(resolve_channel(engine, context.channel));
    SourceRows rows = NUV_TRY(source.open(engine, context, table, engine.next_grid_id));
    OpenGrid grid = new_grid(engine, context, command, channel);
    grid.table = rows.table;
    grid.name = rows.table.name();
    grid.data = std::move(rows.rows);
    protocol::GridOpened opened = register_grid(engine, context, std::move(grid), "");
    bound_owner_grids(engine, context.session);
    return opened;
}

}  // namespace

EngineResult<protocol::GridOpened> handle(Engine& engine, const SessionContext& context,
                                          const protocol::command::OpenGrid& command) {
    if (!valid_view_suffix(command.suffix))
        return fail(CommandError::invalid(fmt::format("suffisso di vista non valido: {}", command.suffix)));
    if (const TabKindRow* document = document_tab_kind(command.table); document && command.parent) {
        // The rows of a document tab: the parent is the tab's id.
        OpenTab* tab = NUV_TRY(
            find_owned_tab(engine, context, document->kind, static_cast<std::uint64_t>(*command.parent)));
        return open_document_grid(engine, context, command, *tab);
    }
    // Past here the table is its row: its name's letter case is settled once, here, by the
    // catalog, which knows its own tables besides the station's.
    const std::optional<catalog::TableRef> table = tables(engine).table_named(command.table);
    // A document name without its tab is a catalog table like any other: the rights apply, to
    // the table its rows are stored in; a name that is no table gets none.
    std::optional<catalog::TableRef> storage;
    if (table) storage = catalog::storage_table_of(*table, command.parent.has_value(), command.parent.value_or(0));
    if (has_right(engine, context, storage) == Access::None)
        return fail(CommandError::invalid(fmt::format("tabella {} non permessa", command.table)));
    if (!table) return fail(CommandError(catalog::CatalogError::unknown_table(command.table)));
    if (const GridSource* source = grid_source(*table, &GridSource::open); source && !command.parent)
        return open_source_grid(engine, context, command, *table, *source);

    const catalog::ResolvedChannel channel = NUV_TRY(resolve_channel(engine, context.channel));
    OpenGrid grid = new_grid(engine, context, command, channel);
    std::string default_sort;
    if (command.parent) {
        const std::optional<catalog::DetailGroup> group = catalog::table_group_columns(*table);
        if (!group)
            return fail(CommandError::invalid(fmt::format("la tabella {} non ha righe nidificate", command.table)));
        grid.table = group->child_table;
        grid.parent = std::pair{*table, *command.parent};
        default_sort = group->order_column;
    } else {
        grid.table = *table;
        default_sort = catalog::table_display_column(*table);
    }
    grid.name = grid.table->name();
    TableRows rows = NUV_TRY(read_table_rows(engine, *grid.table, context.channel, grid.parent));
    grid.data = std::move(rows.data);
    grid.stamp = rows.stamp;

    protocol::GridOpened opened = register_grid(engine, context, std::move(grid), default_sort);
    // The answer names the table as the client sent it; nested rows name their child table.
    if (!command.parent) opened.table = command.table;
    if (const GridSource* source = grid_source(*table, &GridSource::offers_import))
        opened.advertising = source->offers_import(engine, context, *table);
    bound_owner_grids(engine, context.session);
    return opened;
}

EngineResult<protocol::outcome::Done> handle(Engine& engine, const SessionContext&,
                                             const protocol::command::CloseGrid& command) {
    close_grid(engine, command.grid);
    return protocol::outcome::Done{};
}

EngineResult<protocol::Queried> handle(Engine& engine, const SessionContext&, const protocol::command::Query& command) {
    OpenGrid* grid = NUV_TRY(get_open_grid(engine, command.grid));
    grid::GridQuery query = command.query;
    NUV_TRY(within_limits(grid::limit_query(*grid->data, query)));
    if (command.seek) NUV_TRY(within_limits(grid::check_seek_text(*command.seek)));
    std::vector<domain::Value> selected = command.selected;
    NUV_TRY(within_limits(grid::limit_ids(*grid->data, selected)));
    grid->query = std::move(query);
    fix_document_sort(*grid);
    apply_grid_query(*grid);

    protocol::Queried queried;
    queried.total = grid->data->rows.size();
    queried.count = grid->order.size();
    queried.outside = grid->outside_count;
    if (command.seek && !domain::trim_white_space(*command.seek).empty() &&
        command.seek->find('*') == std::string::npos) {
        if (const auto seek = grid::seek_row(*grid->data, command.query, grid->order, *command.seek, grid->length_format))
            queried.seek = *seek;
    }
    for (const std::size_t position : grid::rows_by_ids(*grid->data, grid->order, selected))
        queried.selected.push_back(position);
    return queried;
}

EngineResult<protocol::Rows> handle(Engine& engine, const SessionContext&, const protocol::command::Rows& command) {
    const OpenGrid* grid = NUV_TRY(get_open_grid(engine, command.grid));
    const std::uint64_t count = grid->order.size();
    // Saturating: an offset near 2^64 gives an empty window at the end, never a wrap.
    const std::uint64_t offset = command.offset.value;
    const std::uint64_t limit = std::min(command.limit.value, kMaxRowsPerWindow);
    const std::uint64_t end = offset >= count ? count : std::min(count, offset + limit);
    const std::uint64_t start = std::min(offset, end);

    const RowColorSource colours = row_color_source(engine, *grid);

    protocol::Rows out;
    out.offset = start;
    out.rows.reserve(end - start);
    const grid::GridData& data = *grid->data;
    const std::vector<grid::Column>& columns = data.schema.columns;
    for (std::uint64_t p = start; p < end; ++p) {
        const std::size_t row = grid->order[p];
        const grid::Row& cells = data.rows[row];
        protocol::RowOut& line = out.rows.emplace_back();
        line.id = row_id(data, row, p);
        line.cells = cells.cells;
        const std::size_t shown = std::min(cells.cells.size(), columns.size());
        line.text.reserve(shown);
        for (std::size_t c = 0; c < shown; ++c) line.text.push_back(grid::cell_display_text(columns[c], cells.cells[c]));
        line.outside = grid->outside[p];
        RowPaint paint = paint_row(colours, cells);
        line.back = std::move(paint.back);
        line.fore = std::move(paint.fore);
    }
    return out;
}

EngineResult<protocol::outcome::Ids> handle(Engine& engine, const SessionContext&, const protocol::command::Ids& command) {
    const OpenGrid* grid = NUV_TRY(get_open_grid(engine, command.grid));
    protocol::outcome::Ids out;
    const std::uint64_t count = grid->order.size();
    if (count == 0) return out;
    const std::uint64_t last = count - 1;
    const std::uint64_t from = command.from.value;
    const std::uint64_t to = command.to ? std::min(command.to->value, last) : last;
    if (from > to) return out;
    out.ids.reserve(to - from + 1);
    for (std::uint64_t p = from; p <= to; ++p)
        if (const domain::Value* id = grid->data->cell_by_name(grid->order[p])) out.ids.push_back(*id);
    return out;
}

}  // namespace nuv::engine
