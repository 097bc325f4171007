// The day's export for the playout ("export_schedule", and on save), the check that the media
// files of the day's elements are on disk (on save, and after an export), the list of the
// rows whose files are missing ("schedule_missing_files") and the auxiliary export of the
// day's breaks and clock events ("schedule_export_aux").

#include "catalog/daily_playlists.hpp"
#include "catalog/elements/media_paths.hpp"
#include "catalog/tables/row_readers.hpp"
#include "catalog/tables/table_kinds.hpp"
#include "catalog/tables/table_traits.hpp"
#include "catalog/tables_and_channels.hpp"
#include "config/files.hpp"
#include "config/open_folder.hpp"
#include "domain/date_time.hpp"
#include "domain/text.hpp"
#include "engine/core/after_write.hpp"
#include "engine/core/catalog_access.hpp"
#include "engine/core/engine.hpp"
#include "engine/schedule/day_export.hpp"
#include "engine/schedule/schedule_services.hpp"
#include "engine/schedule/commands.hpp"
#include "engine/schedule/schedule_tabs.hpp"
#include "engine/site/engine_log.hpp"
#include "engine/site/media_on_disk.hpp"
#include "schedule/daily/daily_model.hpp"
#include "schedule/daily/daily_row.hpp"
#include "schedule/dayexport/text_exports.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <set>
#include <string_view>
#include <system_error>

namespace nuv::engine {

namespace schedule_export {
namespace {

// The tables whose rows name a media file, their own or a segment's: the ones the check asks for.
std::vector<catalog::TableRef> media_tables() {
    std::vector<catalog::TableRef> tables;
    for (const catalog::TableTraits& row : catalog::all_table_traits())
        if (catalog::has_media_file(catalog::TableRef::of(row))) tables.push_back(catalog::TableRef::of(row));
    return tables;
}

std::string dashed_date(const domain::Date& date) {
    return fmt::format("{:02}-{:02}-{:04}", date.day, date.month, date.year);
}

// The element ids of one media table among the day's rows.
struct TableCheck {
    std::string sql_name;         // as the rows' Table_Element holds it, lower case
    std::set<std::int64_t> ids;   // of the rows
    std::vector<std::int64_t> examined;
    std::set<std::int64_t> missing;
};

// "[25-12-2026] 3 missing files found.", or the failure; nothing when all are there.
void report(Engine& engine, const domain::Date& date, const catalog::CatalogResult<std::size_t>& missing,
            std::vector<std::string>& notes) {
    const std::string prefix = fmt::format("[{}] ", dashed_date(date));
    if (!missing) {
        notes.push_back(fmt::format("{}{}: {}", prefix, tables(engine).translate("Missing files check failed"),
                                    missing.error().message()));
    } else if (*missing > 0) {
        notes.push_back(fmt::format("{}{} {}.", prefix, *missing, tables(engine).translate("missing files found")));
    }
}

// Looks the files up and writes MediaExist; the number of missing elements.
catalog::CatalogResult<std::size_t> check_files(Engine& engine, std::map<std::string, TableCheck>& checks) {
    std::vector<catalog::TableIds> requests;
    for (const catalog::TableRef table : media_tables()) {
        const auto found = checks.find(std::string(table.name()));
        if (found != checks.end())
            requests.push_back({table, {found->second.ids.begin(), found->second.ids.end()}});
    }
    if (requests.empty()) return std::size_t{0};
    const std::vector<catalog::ElementFile> files = NUV_TRY(daily_playlists(engine).element_files(requests));
    // A source that cannot be read leaves every path as stored, without a root.
    const std::vector<catalog::SourceRecord> sources = daily_playlists(engine).sources().value_or(std::vector<catalog::SourceRecord>());
    MediaFiles media;
    for (const catalog::ElementFile& file : files) {
        const auto check = checks.find(std::string(file.table.name()));
        if (check == checks.end()) continue;
        check->second.examined.push_back(file.id);
        const auto source = std::find_if(sources.begin(), sources.end(),
                                         [&](const catalog::SourceRecord& s) { return s.id == file.source; });
        // Sources that are not folders (streams, devices) hold no files to look for.
        if (source != sources.end() && source->kind != 0) continue;
        const std::optional<std::string> root =
            source != sources.end() ? std::optional<std::string>(source->path) : std::nullopt;
        if (!media.missing({file.filename, file.fileaudio, file.radiofileaudio}, root).empty())
            check->second.missing.insert(file.id);
    }
    std::size_t count = 0;
    for (const catalog::TableRef table : media_tables()) {
        const auto check = checks.find(std::string(table.name()));
        if (check == checks.end() || check->second.examined.empty()) continue;
        const std::vector<std::int64_t> missing(check->second.missing.begin(), check->second.missing.end());
        NUV_TRY(daily_playlists(engine).set_media_exist(check->second.sql_name, check->second.examined, missing));
        count += missing.size();
    }
    return count;
}

// The day's rows take their element's new "mediaexist"; an element row is shared, so each
// changed one is a new copy.
void mark_rows(OpenSchedule& tab, const std::map<std::string, TableCheck>& checks, std::string_view prefix) {
    for (catalog::DailyRow& row : tab.day.rows.mutable_rows()) {
        const std::optional<catalog::TableRef> table = row.table_element.table();
        if (!row.element || !table || !row.table_element.is(prefix, *table)) continue;
        const auto check = checks.find(std::string(table->name()));
        if (check == checks.end()) continue;
        const std::vector<std::int64_t>& examined = check->second.examined;
        if (std::find(examined.begin(), examined.end(), row.id_element) == examined.end()) continue;
        const std::string flag = check->second.missing.contains(row.id_element) ? "0" : "1";
        const auto current = row.element->find("mediaexist");
        if (current != row.element->end() && current->second == flag) continue;
        auto element = std::make_shared<catalog::RowMap>(*row.element);
        (*element)["mediaexist"] = flag;
        row.element = std::move(element);
    }
}

}  // namespace

}  // namespace schedule_export

void check_schedule_missing_files(Engine& engine, const SessionContext& context, OpenSchedule& tab,
                                  std::vector<std::string>& notes) {
    using namespace schedule_export;
    if (!tab.settings.check_missing_files_on_save) return;
    const std::string prefix = catalog_table_prefix(tables(engine));
    std::map<std::string, TableCheck> checks;  // by the table's catalog name
    for (const catalog::DailyRow& row : tab.day.rows.rows()) {
        if (row.id_element <= 0) continue;
        for (const catalog::TableRef media : media_tables()) {
            if (!row.table_element.is(prefix, media)) continue;
            std::string sql_name = fmt::format("{}_{}", prefix, media);
            TableCheck& check = checks[std::string(media.name())];
            check.sql_name = std::move(sql_name);
            check.ids.insert(row.id_element);
        }
    }
    const catalog::CatalogResult<std::size_t> missing = check_files(engine, checks);
    // The flags of any table examined may be written, a failure of a later table's aside.
    if (std::any_of(checks.begin(), checks.end(), [](const auto& check) { return !check.second.examined.empty(); }))
        after_media_flags_write(engine, context);
    if (missing) mark_rows(tab, checks, prefix);
    report(engine, tab.day.date, missing, notes);
    tab.refresh_grid(engine);
}

protocol::ScheduleExportOut export_open_day(Engine& engine, const SessionContext& context, const OpenSchedule& tab,
                                            bool overwrite, std::vector<std::string>& notes) {
    const catalog::ChannelPlaylistSettings& settings = tab.settings;
    const domain::Date date = tab.day.date;
    protocol::ScheduleExportOut own =
        export_day_playlist(engine, context, settings, date, tab.day.rows.rows(), overwrite);
    if (own.ask_overwrite || !settings.broadcast_playlist_edits) return own;
    // The sharing channels' stored days, never an open tab of theirs.
    std::vector<std::string> texts;
    for (const std::string& channel : settings.sharing_channels) {
        auto rows = daily_playlists(engine).read_playlist(channel, date);
        if (!rows) {
            texts.push_back(fmt::format("[{}] {}", channel, rows.error().message()));
            continue;
        }
        if (rows->empty()) continue;
        const std::optional<catalog::ChannelPlaylistSettings> theirs = daily_playlists(engine).playlist_settings(channel);
        if (!theirs) continue;
        const protocol::ScheduleExportOut exported =
            export_day_playlist(engine, context, *theirs, date, *rows, true);
        if (exported.ok) continue;
        std::string text = fmt::format("Could not export Playlist [{}] {}", channel, schedule_export::dashed_date(date));
        const catalog::LogEntry entry{settings.channel, text, 8};
        write_log_entries(engine.start.site, context.user, std::span(&entry, 1));
        texts.push_back(std::move(text));
    }
    notes.insert(notes.end(), std::make_move_iterator(texts.begin()), std::make_move_iterator(texts.end()));
    return own;
}

EngineResult<protocol::ScheduleState> handle(Engine& engine, const SessionContext& context,
                                             const protocol::command::ExportSchedule& command) {
    OpenSchedule* tab = NUV_TRY(owned_schedule(engine, context, command.sheet));
    if (!day_exportable(engine, context, *tab)) return fail(CommandError::invalid("esportazione non permessa"));
    std::vector<std::string> notes;
    std::optional<protocol::ScheduleExportOut> exported;
    const bool had_changes = tab->day.modified;
    if (had_changes) {
        ScheduleSaveOutcome saved = NUV_TRY(save_schedule_day(engine, context, *tab));
        notes = std::move(saved.notes);
        // The save's own export stands when it wrote the day or asks before replacing it.
        if (saved.export_result && (saved.export_result->ok || saved.export_result->ask_overwrite))
            exported = std::move(saved.export_result);
    }
    if (!exported) {
        // The refresh belongs to the export: it stays, as an undo step, only when the day was
        // exported with it. A question, or an export that failed, leaves the day as it was.
        std::optional<std::vector<catalog::DailyRow>> unrefreshed;
        if (!tab->day.modified) {
            std::vector<catalog::DailyRow> rows = tab->day.rows.snapshot();
            if (NUV_TRY(refresh_schedule_rows(engine, *tab))) unrefreshed = std::move(rows);
        }
        exported = export_open_day(engine, context, *tab, command.overwrite, notes);
        if (unrefreshed && exported->ok) {
            schedule::daily::push_undo(tab->day, tables(engine).translate("Refresh"), notes);
        } else if (unrefreshed) {
            tab->day.rows.restore(std::move(*unrefreshed));
            tab->day.modified = false;
        }
        // After a save the check has run already; a question first waits for the answer.
        if (!had_changes && !exported->ask_overwrite) check_schedule_missing_files(engine, context, *tab, notes);
    }
    tab->refresh_grid(engine);
    protocol::ScheduleState state = schedule_state(engine, *tab, {}, std::nullopt, std::move(notes));
    state.export_result = std::move(exported);
    return state;
}

EngineResult<protocol::outcome::TextFile> handle(Engine& engine, const SessionContext& context,
                                                 const protocol::command::ScheduleMissingFiles& command) {
    const OpenSchedule* tab = NUV_TRY(owned_schedule(engine, context, command.sheet));
    // Unreadable sources leave every file as stored.
    const std::vector<catalog::SourceRecord> sources = daily_playlists(engine).sources().value_or(std::vector<catalog::SourceRecord>());
    const std::vector<std::string> lines = schedule::dayexport::missing_files_report(
        tab->day.rows.rows(), tab->day.date, tab->settings.radio,
        [&](const catalog::DailyRow& row, std::string_view file) { return resolve_row_media_path(sources, row, file); },
        media_file_present);
    return protocol::outcome::TextFile{"MissingFile.txt", domain::join_all(lines, "\r\n")};
}

EngineResult<protocol::outcome::Exported> handle(Engine& engine, const SessionContext& context,
                                                 const protocol::command::ScheduleExportAux& command) {
    const OpenSchedule* tab = NUV_TRY(owned_schedule(engine, context, command.sheet));
    // Other equipment reads the file as the day's: it is written as the day's export is.
    if (!day_exportable(engine, context, *tab)) return fail(CommandError::invalid("esportazione non permessa"));
    if (tab->settings.export_aux_path.empty())
        return fail(CommandError::invalid("il canale non ha la cartella dell'export aux"));
    // A folder of this computer; a relative one would land wherever the server was started.
    std::string folder = tab->settings.export_aux_path;
    std::replace(folder.begin(), folder.end(), '\\', '/');
    const domain::Date& date = tab->day.date;
    const std::vector<std::string> lines = schedule::dayexport::aux_export(tab->day.rows.rows());
    const std::string name = fmt::format("CE{:02}{:02}{:02}.txt", date.year % 100, date.month, date.day);
    // Other equipment reads the file whenever it likes: it is replaced by a rename, never
    // rewritten in place.
    const std::optional<std::filesystem::path> path = config::join_under(folder, {name});
    bool written = false;
    if (path && path->is_absolute()) {
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        // The folder the channel's settings name is held open and must not itself be a link:
        // one planted in its place takes the file nowhere else.
        const auto opened = config::OpenFolder::open_named(folder);
        written = !error && opened && opened->write_atomically(name, domain::join_all(lines, "\r\n")).has_value();
    }
    const std::string message = written ? "Aux export executed" : "Aux export not executed";
    return protocol::outcome::Exported{written, tables(engine).translate(message), {}};
}

}  // namespace nuv::engine
