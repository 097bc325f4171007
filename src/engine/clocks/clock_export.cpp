/*
 * Writes a clock as an XML file beneath the shared folder and supplies the single steps of such an
 * export. The command reads the clock, checks rights and channel, builds the path, and writes the
 * document between two engine-log lines. A missing shared folder, clock or right fails the command
 * itself. From the path on, a problem becomes an ExportResult, and export_outcome turns it into
 * the message of a normal answer. Path building refuses names that are not plain components, and
 * the writing step separately checks the folders on the way.
 */
#include "engine/clocks/clock_export.hpp"

#include "catalog/clocks/clock_records.hpp"
#include "catalog/clocks_and_templates.hpp"
#include "config/config_error.hpp"
#include "config/files.hpp"
#include "config/open_folder.hpp"
#include "config/settings_doc.hpp"
#include "domain/text.hpp"
#include "engine/clocks/export_commands.hpp"
#include "engine/core/catalog_access.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/sessions.hpp"
#include "engine/logs/log_viewer.hpp"
#include "engine/site/engine_log.hpp"
#include "engine/site/events_files.hpp"
#include "schedule/formats/clock_xml.hpp"

#include <fmt/format.h>

#include <system_error>
#include <utility>

namespace nuv::engine {

namespace fs = std::filesystem;

EngineResult<catalog::ResolvedChannel> check_export_allowed(Engine& engine, const SessionContext& context,
                                                           catalog::TableRef table, std::string_view record_channel) {
    // Reading or any other partial access is not enough to export.
    if (has_right(engine, context, table) != Access::Full)
        return fail(CommandError::invalid("esportazione non permessa"));
    const catalog::ResolvedChannel channel = NUV_TRY(resolve_channel(engine, context.channel));
    // An empty record channel is the common one and passes for every session. Otherwise the codes
    // are compared without regard to ASCII letter case, so "ch1" matches "CH1".
    if (!record_channel.empty() && !domain::equals_ascii_ci(record_channel, channel.code))
        return fail(CommandError::invalid("l'elemento è di un altro canale"));
    return channel;
}

Result<fs::path, std::string> export_file_path(const Site& site, std::string_view channel, std::string_view folder,
                                              std::string_view name) {
    // The name is checked alone: with ".xml" after it, ".." would pass as a file name.
    if (!config::is_safe_path_component(name)) return fail(std::string("il nome non è un nome di file"));
    std::optional<fs::path> path;
    if (folder.empty()) {
        // A document of the channel's data folder itself (the Filler's list), joined with the
        // same checks as the documents of a folder.
        const std::string file = std::string(name) + ".xml";
        // With the name "List", an empty channel gives Data/List.xml and the channel "CH1" gives
        // Data/CH1/List.xml.
        path = channel.empty() ? config::join_under(site.shared_folder, {"Data", file})
                               : config::join_under(site.shared_folder, {"Data", channel, file});
    } else {
        path = events_file_path(site, events_target::Document{std::string(channel), std::string(folder), std::string(name)});
    }
    // The name has already passed its own check, so a path that could not be built is put down to
    // the channel.
    if (!path) return fail(fmt::format("il canale \"{}\" non è un nome di cartella", channel));
    return std::move(*path);
}

// An empty answer means success; a text is the reason for the failure, ready to be shown.
std::optional<std::string> write_export_file(const Site& site, const config::SettingsDoc& document, const fs::path& path) {
    // The folders first, so that a folder that cannot be made is named in the answer.
    auto place = config::parent_beneath(site.shared_folder, path, true);
    if (!place) {
        // This error's message stands without the folder in front, unlike the other folder errors
        // below.
        if (place.error().kind == config::ConfigError::Kind::Outside) return place.error().message();
        return fmt::format("{}: {}", path.parent_path().string(), place.error().message());
    }
    // Saved through the folder and name that the lookup gave, not through `path` again, so the
    // write does not go around the link checks just made.
    if (auto written = document.save(place->folder, place->name); !written) return written.error().message();
    return std::nullopt;
}

// The line is only added to `log`; writing it out is left to the caller. It is added only when the
// removal succeeded.
void remove_export_file(const Site& site, const fs::path& path, std::string_view channel,
                        std::vector<catalog::LogEntry>& log) {
    // The engine-log kind of a removed file's line.
    constexpr std::uint8_t kRemovedFileLogKind = 7;
    // The file's folder opened beneath the shared folder's descriptor: a link planted in place
    // of a folder on the way cannot take the removal outside the shared folder.
    const std::optional<config::OpenFolder> folder = logs::open_shared_subfolder(site.shared_folder, path.parent_path());
    if (!folder) return;
    const std::string name = path.filename().string();
    const auto status = folder->status(name);
    // Both layers of the answer must hold a value before the mode is read. Only a regular file or
    // a link goes on to be removed, so a folder or a device of that name stays.
    if (!status || !*status || (!S_ISREG((*status)->st_mode) && !S_ISLNK((*status)->st_mode))) return;
    // A link there is removed itself, never what it points to.
    if (folder->remove(name))
        log.push_back({std::string(channel), fmt::format("Remove file {}", path.string()), kRemovedFileLogKind});
}

bool same_export_file(const fs::path& left, const fs::path& right) {
    // Equal paths are one file even when nothing stands there, a case in which the file system
    // could not answer.
    if (left == right) return true;
    std::error_code error;
    // An error, such as a missing file, counts as two different files.
    return fs::equivalent(left, right, error) && !error;
}

ExportResult write_clock_export(const Site& site, const catalog::ClockRead& clock, const fs::path& path,
                                std::vector<std::string>& notes) {
    const std::vector<schedule::exports::ClockXmlRow> rows = schedule::exports::clock_xml_rows(clock);
    // The automation a clock starts belongs to the clock's channel, as its file does.
    const schedule::exports::ClockXml xml = schedule::exports::clock_xml(clock.head, clock.head.channel, rows);
    // A missing element does not stop the export. The notes are collected before the write, so
    // they reach the answer even when the write fails.
    for (const schedule::exports::MissingExportRow& missing : xml.missing)
        notes.push_back(fmt::format("{}: {} {} ({}) non trovato, riga non esportata", clock.head.name, missing.table,
                                    missing.id_element, missing.title));
    if (std::optional<std::string> failure = write_export_file(site, xml.document, path))
        return ExportResult::failed(std::move(*failure));
    // The count is looked at only after the write, so a clock without rows still replaces the file
    // left by an earlier export.
    return {xml.row_count > 0 ? ExportResult::Kind::Exported : ExportResult::Kind::NothingToExport, {}};
}

protocol::outcome::Exported export_outcome(std::string_view label, std::string_view name, const ExportResult& result,
                                           std::vector<std::string> notes) {
    protocol::outcome::Exported out;
    switch (result.kind) {
    case ExportResult::Kind::Exported:
        // Set for this kind alone; the other two speak through the message.
        out.ok = true;
        out.message = fmt::format("{} {} esportato", label, name);
        break;
    case ExportResult::Kind::NothingToExport:
        out.message = fmt::format("Attenzione: {} {} non esportato\nNessun elemento da esportare", label, name);
        break;
    case ExportResult::Kind::Failed:
        out.message = fmt::format("Attenzione: {} {} non esportato: {}", label, name, result.failure);
        break;
    }
    // The notes go along with every kind of result, failures included.
    out.notes = std::move(notes);
    return out;
}

void export_log(const Engine& engine, std::string_view channel, std::string text) {
    // The call below gets a span of one over this local entry.
    const catalog::LogEntry entry{std::string(channel), std::move(text), kExportLogKind};
    write_log_entries(engine.start.site, std::nullopt, {&entry, 1});
}

EngineResult<protocol::outcome::Exported> handle(Engine& engine, const SessionContext& context,
                                                 const protocol::command::ExportClock& command) {
    // Checked first, because every later step dereferences the site.
    if (!engine.start.site) return fail(CommandError::invalid("nessuna cartella condivisa: non si esporta"));
    // Read before the rights are checked, since that check needs the record's channel.
    const std::optional<catalog::ClockRead> clock = NUV_TRY(clocks(engine).read_clock(command.id));
    if (!clock) return fail(CommandError::invalid("elemento non trovato (forse cancellato)"));
    const catalog::ResolvedChannel channel =
        NUV_TRY(check_export_allowed(engine, context, catalog::TableRef("clock_list"), clock->head.channel));

    // A name that is not a file name exports nothing rather than a file somewhere else.
    const std::string& name = clock->head.name;
    // The file goes by the clock's channel, the log lines by the session's: a common clock is
    // written to Data/Clocks while its lines carry the session's channel.
    const auto path = export_file_path(*engine.start.site, clock->head.channel, "Clocks", name);
    // Returns before the start line, so a refused name leaves no line in the engine log.
    if (!path) return export_outcome("Clock", name, ExportResult::failed(path.error()), {});

    export_log(engine, channel.code, fmt::format("Start export clock {}", path->string()));
    std::vector<std::string> notes;
    const ExportResult result = write_clock_export(*engine.start.site, *clock, *path, notes);
    // Written after a failed export too, so each start line has its end; only the answer tells
    // whether the file was written.
    export_log(engine, channel.code, fmt::format("End export clock {}", path->string()));
    return export_outcome("Clock", name, result, std::move(notes));
}

}  // namespace nuv::engine
