// "export_template": the stored template (not an open tab's rows) written into the shared
// folder for the playout system, then every clock it uses once, beside it in the template's
// channel, each file between its Start and End lines in the engine log. A clock that cannot
// be written is told in the notes and the others go on; a name that is not a file name
// writes nothing, so no file lands outside the channel's folder.

#include "catalog/clocks/clock_records.hpp"
#include "catalog/clocks_and_templates.hpp"
#include "engine/clocks/clock_export.hpp"
#include "engine/core/catalog_access.hpp"
#include "engine/core/editor_helpers.hpp"
#include "engine/core/engine.hpp"
#include "engine/templates/commands.hpp"
#include "engine/templates/template_export.hpp"
#include "schedule/formats/template_xml.hpp"

#include <fmt/format.h>

#include <filesystem>
#include <utility>

namespace nuv::engine {

namespace {

// One clock of the template into {shared}/Data[/{channel}]/Clocks/, the template's channel.
void export_template_clock(Engine& engine, const catalog::ResolvedChannel& channel, const catalog::TemplateRecord& record,
                           const std::filesystem::path& template_path, const schedule::exports::TemplateClock& clock,
                           std::vector<std::string>& notes) {
    const auto path = export_file_path(*engine.start.site, record.channel, "Clocks", clock.name);
    if (!path) {
        notes.push_back(fmt::format("Clock {} non esportato: {}", clock.name, path.error()));
        return;
    }
    export_log(engine, channel.code,
               fmt::format("Start export clock {} Template : {}", path->string(), template_path.string()));
    auto read = clocks(engine).read_clock(clock.id);
    if (!read) {
        notes.push_back(fmt::format("Clock {} non esportato: {}", clock.name, read.error().message()));
    } else if (!*read) {
        notes.push_back(fmt::format("Clock {} non trovato: non esportato", clock.name));
    } else {
        const ExportResult result = write_clock_export(*engine.start.site, **read, *path, notes);
        if (result.kind == ExportResult::Kind::Failed)
            notes.push_back(fmt::format("Clock {} non esportato: {}", clock.name, result.failure));
    }
    export_log(engine, channel.code,
               fmt::format("End export clock {} Template : {}", path->string(), template_path.string()));
}

}  // namespace

std::vector<std::string> export_template_clocks(Engine& engine, const catalog::ResolvedChannel& channel,
                                                const catalog::TemplateRecord& record,
                                                const std::filesystem::path& template_path) {
    std::vector<std::string> notes;
    for (const schedule::exports::TemplateClock& clock : schedule::exports::template_clocks(record.week))
        export_template_clock(engine, channel, record, template_path, clock, notes);
    return notes;
}

EngineResult<protocol::outcome::Exported> handle(Engine& engine, const SessionContext& context,
                                                 const protocol::command::ExportTemplate& command) {
    if (!engine.start.site) return fail(CommandError::invalid("nessuna cartella condivisa: non si esporta"));
    const std::optional<catalog::TemplateRecord> record = NUV_TRY(clocks(engine).read_template(command.id));
    if (!record) return fail(element_maybe_deleted_error());
    const catalog::ResolvedChannel channel = NUV_TRY(check_export_allowed(engine, context, catalog::TableRef("template"), record->channel));

    const auto path = export_file_path(*engine.start.site, record->channel, "Template", record->name);
    if (!path) return export_outcome("Template", record->name, ExportResult::failed(path.error()), {});

    export_log(engine, channel.code, fmt::format("Start export template {}", path->string()));
    ExportResult result{record->week.empty() ? ExportResult::Kind::NothingToExport : ExportResult::Kind::Exported, {}};
    const config::SettingsDoc document = schedule::exports::template_xml(record->id, record->name, record->week);
    if (std::optional<std::string> failure = write_export_file(*engine.start.site, document, *path))
        result = ExportResult::failed(std::move(*failure));
    // The clocks do not depend on the template's file: they are written even when it failed.
    std::vector<std::string> notes = export_template_clocks(engine, channel, *record, *path);
    export_log(engine, channel.code, fmt::format("End export template {}", path->string()));
    return export_outcome("Template", record->name, result, std::move(notes));
}

}  // namespace nuv::engine
