#include "engine/database/database_export.hpp"

#include "catalog/filters/filter_queries.hpp"
#include "catalog/rules_and_filters.hpp"
#include "catalog/tables/log_entry.hpp"
#include "catalog/tables/table_ref.hpp"
#include "catalog/tables_and_channels.hpp"
#include "config/files.hpp"
#include "engine/core/answer_later.hpp"
#include "engine/core/catalog_access.hpp"
#include "engine/core/sessions.hpp"
#include "engine/database/commands.hpp"
#include "engine/setup/table_exports.hpp"
#include "engine/site/engine_log.hpp"

#include <fmt/format.h>

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <utility>
#include <vector>

namespace nuv::engine {

namespace database_export {
namespace {

using Out = protocol::outcome::DatabaseExported;

// The lines that frame the export and each table; failures are written with the failure kind.
inline constexpr std::uint8_t kExportLogKind = 6;

// The common setup tables sit beside the channels' folders, where their saves rewrite them
// (WriteStep::SetupTableText).
bool is_base_folder_table(catalog::TableRef table) {
    return catalog::includes(table->after_write, catalog::WriteStep::SetupTableText);
}

// One export as it goes. The worker fills it table by table; the engine thread reads it
// again only in the last turn, after the worker has handed it back.
struct ExportRun {
    SessionContext context;
    std::string acronym;
    std::uint8_t mode = 0;
    std::filesystem::path shared;
    std::filesystem::path base;
    std::optional<std::filesystem::path> channel_folder;
    catalog::TableRowsReader reader;
    std::vector<catalog::LogEntry> log;
    Out outcome;

    void failed_table(std::string_view name, const std::string& error) {
        outcome.notes.push_back(fmt::format("{}: {}", name, error));
        log.push_back({acronym, fmt::format("Error export table : {} : {}", name, error), catalog::kLogKindFailure});
    }
};

// The last turn, on the engine thread: the media sources, the log written at once, the answer.
EngineResult<Out> finish(Engine& engine, ExportRun& run) {
    if (auto failed = write_source_configuration(daily_playlists(engine), engine.start.site->shared_folder))
        run.outcome.notes.push_back(fmt::format("Source_Configuration.xml: {}", *failed));
    run.log.push_back({run.acronym, "End export database", kExportLogKind});
    write_log_entries(engine.start.site, run.context.user, run.log);
    return std::move(run.outcome);
}

// One table, read on the reader's connection and written to its folder; a table the database
// lacks is skipped.
void export_table(ExportRun& run, const DatabaseExportTable& table) {
    std::optional<catalog::ChannelRows> whose;
    if (table.per_channel) whose = catalog::ChannelRows{run.acronym, run.mode};
    auto rows = run.reader(table.name, whose);
    if (!rows) return run.failed_table(table.name.name(), rows.error().message());
    if (!*rows) return;
    run.log.push_back({run.acronym, fmt::format("Start export table : {}", (*rows)->table), kExportLogKind});
    std::optional<std::string> failed;
    if (is_base_folder_table(table.name))
        failed = export_table_text(run.shared, run.base, **rows);
    else if (run.channel_folder)
        failed = export_table_text(run.shared, *run.channel_folder, **rows);
    else
        failed = std::string("sigla del canale non valida come nome di cartella");
    if (failed)
        run.failed_table((*rows)->table, *failed);
    else
        ++run.outcome.tables;
    run.log.push_back({run.acronym, fmt::format("End export table : {}", (*rows)->table), kExportLogKind});
}

// Every table of the list on a worker, which reads on a connection of its own: a table of
// 100,000 songs takes seconds to read, and the engine answers other sessions meanwhile. A
// stopping engine ends the export between tables.
LaterTurn<Out> export_tables(const std::shared_ptr<ExportRun>& run, const std::stop_token& stop) {
    for (const DatabaseExportTable& table : kDatabaseExportTables) {
        if (stop.stop_requested()) break;
        export_table(*run, table);
    }
    return [run](Engine& engine) -> Later<Out> { return finish(engine, *run); };
}

}  // namespace

}  // namespace database_export

EngineResult<protocol::outcome::DatabaseExported> handle(Engine& engine, const SessionContext& context,
                                                         const protocol::command::ExportDatabase&) {
    namespace here = database_export;
    auto checked = check_database_export(engine, context);
    if (auto* reason = std::get_if<std::string>(&checked)) return fail(CommandError::invalid(std::move(*reason)));
    auto run = std::make_shared<here::ExportRun>();
    run->context = context;
    run->mode = static_cast<std::uint8_t>(std::get<std::int64_t>(checked));
    auto resolved = resolve_channel(engine, context.channel);
    run->acronym = resolved ? resolved->code : context.channel;
    run->shared = engine.start.site->shared_folder;
    run->base = run->shared / "Data" / "Database";
    run->outcome.folder = run->base.string();
    // The acronym becomes a folder name: one plain name below the base, never a path.
    run->channel_folder = config::join_under(run->base, {run->acronym});
    run->reader = filters(engine).table_rows_reader();
    run->log.push_back({run->acronym, "Start export database", here::kExportLogKind});
    return answer_later<here::Out>(
        engine, LaterWork<here::Out>([run](std::stop_token stop) { return here::export_tables(run, stop); }));
}

}  // namespace nuv::engine
