#include "catalog/elements/media_paths.hpp"
#include "catalog/elements_and_sheets.hpp"
#include "catalog/tables/storage_table.hpp"
#include "catalog/tables_and_channels.hpp"
#include "domain/text.hpp"
#include "engine/core/after_write.hpp"
#include "engine/core/catalog_access.hpp"
#include "engine/core/module_hooks.hpp"
#include "engine/core/open_grids.hpp"
#include "engine/core/sessions.hpp"
#include "engine/grids/commands.hpp"
#include "engine/site/media_on_disk.hpp"
#include "grid/id_set.hpp"
#include "protocol/replies/transfer_outputs.hpp"

#include <fmt/format.h>

namespace nuv::engine {

EngineResult<protocol::Deleted> handle(Engine& engine, const SessionContext& context,
                                       const protocol::command::Delete& command) {
    OpenGrid* grid = NUV_TRY(get_open_grid(engine, command.grid));
    std::vector<domain::Value> given = command.ids;
    NUV_TRY(within_limits(grid::limit_ids(*grid->data, given)));
    // A document grid's rows are its document's, not records of a catalog table of that name.
    if (!grid->table) return fail(CommandError::invalid(fmt::format("{}: sola lettura", grid->name)));
    const catalog::TableRef table = *grid->table;
    // Rows that live elsewhere than in a table's records (the recycle bin, the device-manager
    // lists, the packets) are deleted by their module.
    if (const GridSource* source = grid_source(table, &GridSource::remove))
        return source->remove(engine, context, command.grid, given);
    const auto read_only = [&] { return CommandError::invalid(fmt::format("{}: sola lettura", table)); };
    const catalog::TableRef storage =
        catalog::storage_table_of(table, grid->parent.has_value(), grid->parent ? grid->parent->second : 0);
    if (has_right(engine, context, storage) != Access::Full) return fail(read_only());
    if (table->has(catalog::TableTrait::NoDelete))
        return fail(CommandError::invalid(fmt::format("la cancellazione da {} non è prevista", table)));

    // The chosen ids indexed once, the id column found once: each row costs one lookup.
    grid::IdSet chosen;
    chosen.reserve(given.size());
    for (const domain::Value& id : given) chosen.insert(id);
    std::vector<std::int64_t> ids;
    const grid::GridData& data = *grid->data;
    if (const std::optional<std::size_t> column = data.column_index(data.schema.id)) {
        for (const grid::Row& row : data.rows) {
            if (*column >= row.cells.size() || !chosen.contains(row.cells[*column])) continue;
            if (const auto number = domain::record_id(row.cells[*column])) ids.push_back(*number);
        }
    }
    // The module of the table may refuse (nobody deletes their own user or the last manager).
    if (const GridSource* guard = grid_source(table, &GridSource::check_delete))
        NUV_TRY(guard->check_delete(engine, context, ids));

    catalog::DeleteRequest request{table, ids, engine.start.site ? engine.start.site->computer_name : "",
                                   domain::local_now()};
    const catalog::DeleteOutcome outcome = NUV_TRY(elements(engine).delete_elements(request));

    protocol::Deleted deleted;
    for (const std::int64_t id : outcome.deleted) deleted.deleted.push_back(domain::Value::integer(id));
    for (const catalog::DeleteRefusal& refusal : outcome.refused)
        deleted.not_deleted.push_back({domain::Value::integer(refusal.id), refusal.name, refusal.reason});
    deleted.notes = after_write(engine, context, table, WriteKind::deletion, WriteDetails::of_deletion(outcome));
    return deleted;
}

EngineResult<protocol::outcome::File> handle(Engine& engine, const SessionContext&, const protocol::command::Image& command) {
    const OpenGrid* grid = NUV_TRY(get_open_grid(engine, command.grid));
    const grid::GridData& data = *grid->data;
    const std::optional<std::size_t> column = data.column_index(command.column);
    if (!column || data.schema.columns[*column].kind != grid::ColumnKind::Image)
        return fail(CommandError::invalid(fmt::format("{} non è una colonna immagine", command.column)));
    std::optional<std::size_t> row;
    for (std::size_t r = 0; r < data.rows.size() && !row; ++r)
        if (const domain::Value* id = data.cell_by_name(r); id && *id == command.id) row = r;
    if (!row) return fail(row_not_found_error());
    const std::vector<domain::Value>& cells = data.rows[*row].cells;
    const std::string* text = *column < cells.size() ? cells[*column].if_text() : nullptr;
    if (!text || domain::trim_white_space(*text).empty()) return fail(CommandError::invalid("nessuna immagine"));

    std::optional<std::string> folder;
    if (const auto source = data.column_index("Source"); source && *source < cells.size())
        if (const auto id = domain::record_id(cells[*source])) folder = tables(engine).source_path(*id);
    // The route serves this file to the client: it must be the image of this record, opened
    // beneath its source's folder with no link on the way, not any file a stored text can
    // name. A record without a source folder has no folder to be under, so it shows no image.
    // The route serves the file opened here, never the path again.
    std::optional<std::string> path = catalog::local_file_path(*text, folder);
    auto opened = open_source_file(*text, folder);
    if (!path || (!opened && opened.error().kind == config::ConfigError::Kind::Outside))
        return fail(CommandError::invalid("nessuna immagine"));
    protocol::outcome::File file{std::move(*path)};
    if (opened && *opened) file.opened = std::make_shared<const config::OpenedFile>(std::move(**opened));
    return file;
}

}  // namespace nuv::engine
