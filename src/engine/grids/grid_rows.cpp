#include "engine/grids/grid_rows.hpp"

#include "catalog/elements/media_files.hpp"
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
#include "engine/recycle/recycle_files.hpp"
#include "engine/setup/user_guards.hpp"
#include "engine/sheets/save_rules.hpp"
#include "protocol/replies/transfer_outputs.hpp"
#include "engine/site/desktop_tools.hpp"
#include "engine/site/engine_log.hpp"
#include "engine/site/events_files.hpp"
#include "engine/site/media_on_disk.hpp"
#include "grid/id_set.hpp"

#include <fmt/format.h>

#include <limits>

namespace nuv::engine {

std::optional<std::int64_t> record_id(const domain::Value& cell) {
    if (const std::int64_t* id = cell.if_int()) return *id;
    const std::string* text = cell.if_text();
    if (!text) return std::nullopt;
    std::string_view digits = domain::trim_white_space(*text);
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty() || digits.front() < '0' || digits.front() > '9') return std::nullopt;
    // Read as a negative number so that the smallest 64-bit value fits.
    std::int64_t value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        if (value < (std::numeric_limits<std::int64_t>::min() + (c - '0')) / 10) return std::nullopt;
        value = value * 10 - (c - '0');
    }
    if (!negative) {
        if (value == std::numeric_limits<std::int64_t>::min()) return std::nullopt;
        value = -value;
    }
    return value;
}

EngineResult<protocol::Deleted> handle(Engine& engine, const SessionContext& context,
                                       const protocol::command::Delete& command) {
    OpenGrid* grid = NUV_TRY(get_open_grid(engine, command.grid));
    std::vector<domain::Value> given = command.ids;
    NUV_TRY(within_limits(grid::limit_ids(*grid->data, given)));
    const std::string table = grid->table;
    // Rows that live elsewhere than in a table's records (the recycle bin, the device-manager
    // lists, the packets) are deleted by their module.
    if (const GridSource* source = grid_source(table, &GridSource::remove))
        return source->remove(engine, context, command.grid, given);
    // A document grid's rows are its document's, not records of a catalog table of that name.
    const auto read_only = [&] { return CommandError::invalid(fmt::format("{}: sola lettura", table)); };
    if (grid->document) return fail(read_only());
    const std::string storage = catalog::storage_table(table, grid->parent.has_value(),
                                                              grid->parent ? grid->parent->second : 0);
    if (has_right(engine, context, storage) != Access::Full) return fail(read_only());

    // The chosen ids indexed once, the id column found once: each row costs one lookup.
    grid::IdSet chosen;
    chosen.reserve(given.size());
    for (const domain::Value& id : given) chosen.insert(id);
    std::vector<std::int64_t> ids;
    const grid::GridData& data = *grid->data;
    if (const std::optional<std::size_t> column = data.column_index(data.schema.id)) {
        for (const grid::Row& row : data.rows) {
            if (*column >= row.cells.size() || !chosen.contains(row.cells[*column])) continue;
            if (const auto number = record_id(row.cells[*column])) ids.push_back(*number);
        }
    }
    // Nobody deletes their own user or the last manager.
    if (table == "users") NUV_TRY(check_users_delete(engine, context, ids));

    const domain::DateTime now = domain::local_now();
    catalog::DeleteRequest request{table, ids, engine.start.site ? engine.start.site->computer_name : "", now};
    catalog::DeleteOutcome outcome = NUV_TRY(elements(engine).delete_elements(request));

    std::vector<catalog::LogEntry> log = std::move(outcome.log);
    if (const std::optional<Site>& site = engine.start.site) {
        const std::vector<EventsFileTarget> targets = events_file_targets(outcome.files);
        for (catalog::LogEntry& entry : remove_events_file(*site, targets)) log.push_back(std::move(entry));
        if (!outcome.deleted.empty()) {
            if (auto entry = launch_db_export(*site)) log.push_back(std::move(*entry));
            if (auto entry = launch_fingerprint_delete(*site, outcome.media)) log.push_back(std::move(*entry));
        }
        for (const catalog::LogEntry& entry : log) append_log_entry(*site, now, context.user, entry);
    }

    protocol::Deleted deleted;
    // The deleted records' media files go to the recycle bin, each checked against the
    // records that still name it.
    if (!outcome.media.empty()) {
        std::vector<catalog::RemovedFiles> released;
        released.reserve(outcome.media.size());
        for (catalog::ElementMedia& media : outcome.media)
            released.push_back({std::move(media.title), std::move(media.source), std::move(media.file_name),
                                std::move(media.audio_file), std::move(media.radio_audio_file),
                                std::move(media.universal_id)});
        for (std::string& line : recycled_files_lines(recycle_move_file(engine, context, released, std::nullopt)))
            deleted.notes.push_back(std::move(line));
    }
    for (const std::int64_t id : outcome.deleted) deleted.deleted.push_back(domain::Value::integer(id));
    for (const catalog::DeleteRefusal& refusal : outcome.refused)
        deleted.not_deleted.push_back({domain::Value::integer(refusal.id), refusal.name, refusal.reason});
    if (!outcome.deleted.empty())
        for (std::string& note : after_write(engine, context, table, WriteKind::deletion))
            deleted.notes.push_back(std::move(note));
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
        if (const auto id = record_id(cells[*source])) folder = tables(engine).source_path(*id);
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
