// "schedule_import": the playlist file a playout automation left for the tab's day in the
// channel's import folder, read into the open day by the reader of the channel's import kind.
// Before it overwrites rows the command asks (the day has rows; hours changed by hand) and is
// sent again with the answer. The import changes only the tab's day: rows, one undo step and
// the modified mark; the user saves it. The folder belongs to other programs, so the file is
// read with a size bound and its bytes are taken as UTF-8 or Latin-1, whichever they are.

#include "catalog/daily/playlist_import.hpp"
#include "catalog/daily_playlists.hpp"
#include "catalog/tables/log_entry.hpp"
#include "catalog/tables_and_channels.hpp"
#include "config/open_folder.hpp"
#include "domain/date_time.hpp"
#include "domain/latin1.hpp"
#include "engine/core/catalog_access.hpp"
#include "engine/core/engine.hpp"
#include "engine/schedule/commands.hpp"
#include "engine/schedule/element_lookup.hpp"
#include "engine/schedule/schedule_shared.hpp"
#include "engine/schedule/schedule_tabs.hpp"
#include "engine/site/engine_log.hpp"
#include "schedule/daily/daily_model.hpp"
#include "schedule/daily/daily_row.hpp"
#include "schedule/daily/day_figures.hpp"
#include "schedule/formats/automation_file_name.hpp"
#include "schedule/plimport/import_entries.hpp"
#include "schedule/plimport/switch_format.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <span>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace nuv::engine {

namespace {

using catalog::DailyRow;
using schedule::plimport::PlaylistImportKind;
using schedule::plimport::PlaylistImportReport;
namespace daily = schedule::daily;
namespace plimport = schedule::plimport;

bool is_marker_kind(PlaylistImportKind kind) {
    return kind != PlaylistImportKind::OnlySong && kind != PlaylistImportKind::Complete;
}

// "replace" and "add" are answers; any other text leaves the choice open.
enum class ImportMode { None, Replace, Add };

ImportMode import_mode(const std::optional<std::string>& mode) {
    if (mode == "replace") return ImportMode::Replace;
    if (mode == "add") return ImportMode::Add;
    return ImportMode::None;
}

// A clock begin as "HH:MM:SS" of its time of day.
std::string hour_text(std::int64_t ms) {
    const std::int64_t time = ((ms % daily::kDayLength) + daily::kDayLength) % daily::kDayLength / 1000;
    return fmt::format("{:02}:{:02}:{:02}", time / 3600, time / 60 % 60, time % 60);
}

// What the import of one file hands to import_playlist_text.
struct ImportInput {
    std::string_view text;
    plimport::PlaylistImportOptions options;
    plimport::PlaylistImportTables tables;
    std::optional<std::span<const std::int64_t>> replace_locked;
    ImportMode mode = ImportMode::None;
};

// The day's file, read whole within the bound. A file that is not there or does not read is
// logged (when the engine has a site) and refused in the words the desktop program uses.
EngineResult<std::string> read_day_file(Engine& engine, const SessionContext& context, const OpenSchedule& tab,
                                        const std::filesystem::path& path) {
    // A link in the file's place (or on the folder's) is no file of the folder: not found.
    if (const auto opened = open_import_file(path); opened && *opened) {
        auto read = (*opened)->read_whole(kMaxImportFileBytes);
        if (read) return std::move(*read);
        if (read.error().kind == config::ConfigError::Kind::TooLarge)
            return fail(CommandError::invalid(fmt::format("File troppo grande: {}", path.generic_string())));
    }
    if (engine.start.site) {
        const catalog::LogEntry entry{tab.channel, fmt::format("File not found {}", path.generic_string()), 3};
        append_log_entry(*engine.start.site, domain::local_now(), log_user(context), entry);
    }
    return fail(CommandError::invalid(
        fmt::format("{} {}", tables(engine).translate("File not found"), path.generic_string())));
}

// The reader of the options' kind over the day's rows. The rows the reader made (row id 0)
// are numbered, keyed and dated as rows entering the day; the others keep theirs. A failed
// lookup is the answer, and the day is then as it was.
catalog::CatalogResult<PlaylistImportReport> import_playlist_text(schedule::DailyPlaylist& day,
                                                                  const ImportInput& input,
                                                                  const plimport::PlaylistElementLookup& lookup) {
    std::vector<DailyRow> rows = day.rows.snapshot();
    const std::span<const std::int64_t> allowed =
        input.replace_locked.value_or(std::span<const std::int64_t>());
    const PlaylistImportReport report = NUV_TRY(plimport::import_playlist(
        input.text, input.options, input.tables, lookup, rows, allowed, input.mode == ImportMode::Add));

    daily::RowId next = day.rows.next_row_id();
    std::unordered_set<daily::RowId> entered;
    for (DailyRow& row : rows) {
        if (row.row_id != 0) continue;
        row.row_id = next++;
        row.id = 0;
        row.key = daily::new_row_key(day);
        entered.insert(row.row_id);
    }
    day.rows.restore(std::move(rows));
    daily::recompute_start_times(day);
    for (DailyRow& row : day.rows.mutable_rows())
        if (entered.contains(row.row_id)) schedule::set_break_date(row, day.date, day.initial_time);
    return report;
}

// The question asked instead of importing, if any: the day's rows would be replaced or added
// to (the marker formats), or hours changed by hand would be overwritten (COMPLETE).
EngineResult<std::optional<protocol::ScheduleImportAsk>> import_question(const OpenSchedule& tab,
                                                                         const ImportInput& input,
                                                                         const plimport::PlaylistElementLookup& lookup) {
    if (is_marker_kind(input.options.kind)) {
        if (tab.day.rows.empty() || input.mode != ImportMode::None) return std::nullopt;
        return protocol::ScheduleImportAsk{protocol::ImportAskKind::Replace, {}};
    }
    if (input.options.kind != PlaylistImportKind::Complete || input.replace_locked) return std::nullopt;
    std::vector<std::int64_t> hours = NUV_TRY(plimport::find_locked_hours(
        input.text, input.options, input.tables, lookup, tab.day.rows.rows()));
    if (hours.empty()) return std::nullopt;
    return protocol::ScheduleImportAsk{protocol::ImportAskKind::Locked, std::move(hours)};
}

EngineResult<protocol::ScheduleState> schedule_import(Engine& engine, const SessionContext& context,
                                                      const protocol::command::ScheduleImport& command) {
    OpenSchedule* tab = NUV_TRY(owned_schedule(engine, context, command.sheet));
    if (!day_writable(engine, context, *tab)) return fail(CommandError::invalid("palinsesto in sola lettura"));
    const std::optional<catalog::PlaylistImportSettings> settings = import_settings_with_folder(engine, tab->channel);
    if (!settings)
        return fail(CommandError::invalid("il canale non ha la cartella dei palinsesti (PathImportPlaylist)"));
    const std::optional<catalog::PlaylistImportMode> kind = catalog::playlist_import_kind(*settings);
    if (!kind) return fail(CommandError::invalid(fmt::format("formato di import sconosciuto: {}", settings->import_type)));
    const std::filesystem::path path = *import_file_path(*settings, tab->day.date);
    const std::string file = NUV_TRY(read_day_file(engine, context, *tab, path));
    const std::string text = domain::utf8_or_latin1(file);

    catalog::TablesAndChannels& names = tables(engine);
    ImportInput input{text,
                      plimport::playlist_import_options(*kind),
                      {names.table_name("songs"), names.table_name("clips"), names.translate("Missing")},
                      std::nullopt,
                      import_mode(command.mode)};
    if (command.replace_locked) input.replace_locked = std::span<const std::int64_t>(*command.replace_locked);
    const ElementLookup element_lookup(daily_playlists(engine), tab->channel);
    const plimport::PlaylistElementLookup lookup = element_lookup.playlist_lookup();

    if (std::optional<protocol::ScheduleImportAsk> ask = NUV_TRY(import_question(*tab, input, lookup))) {
        protocol::ScheduleState state = schedule_state(engine, *tab, {}, std::nullopt, {});
        state.import_ask = std::move(ask);
        return state;
    }

    // ONLYSONG fills the placeholders of a prepared day: into an empty day there is nothing to
    // report as an import.
    const std::string shown_path = path.generic_string();
    const bool framed = !(input.options.kind == PlaylistImportKind::OnlySong && tab->day.rows.empty());
    std::vector<catalog::LogEntry> log;
    const auto log_line = [&](std::string line) { log.push_back({tab->channel, std::move(line), 0}); };
    if (framed) log_line(fmt::format("Start Import Playlist from file {}", shown_path));
    std::vector<DailyRow> before = tab->day.rows.snapshot();
    const PlaylistImportReport report = NUV_TRY(import_playlist_text(tab->day, input, lookup));
    if (report.rows_removed != 0) log_line(fmt::format("Remove playlist already exist. Rows removed {}", report.rows_removed));
    for (const std::int64_t hour : report.locked_hours)
        log_line(fmt::format("Playlist Import cancelled by user due to locked elements. [Hour={}]  [File={}]",
                             hour_text(hour), shown_path));
    if (framed) {
        const std::uint64_t read = report.rows_read + (is_marker_kind(input.options.kind) ? 1 : 0);
        const std::string cancelled =
            report.rows_cancelled != 0 ? fmt::format(" (Canceled by user {} rows)", report.rows_cancelled) : "";
        log_line(fmt::format("End Import Playlist from file {} Rows imported {} / {}{}", shown_path,
                             report.rows_imported, read, cancelled));
    }

    std::vector<std::string> notes;
    if (report.changed) {
        // The import is one undo step or nothing: when the refresh fails, the imported rows go
        // again and no line tells of an import that did not happen.
        if (EngineResult<bool> refreshed = refresh_schedule_rows(engine, *tab); !refreshed) {
            tab->day.rows.restore(std::move(before));
            return fail(std::move(refreshed).error());
        }
        daily::recompute_start_times(tab->day);
        tab->day.modified = true;
        daily::push_undo(tab->day, names.translate("Imported"), notes);
    } else {
        notes.push_back(names.translate("Nessuna riga importata"));
    }
    write_log_entries(engine.start.site, log_user(context), log);
    tab->refresh_grid(engine);
    return schedule_state(engine, *tab, {}, std::nullopt, std::move(notes));
}

}  // namespace

std::optional<catalog::PlaylistImportSettings> import_settings_with_folder(Engine& engine, std::string_view channel) {
    std::optional<catalog::PlaylistImportSettings> settings = daily_playlists(engine).playlist_import_settings(channel);
    if (!settings || settings->path.empty()) return std::nullopt;
    return settings;
}

std::optional<std::filesystem::path> import_file_path(const catalog::PlaylistImportSettings& settings,
                                                      const domain::Date& date) {
    const std::optional<catalog::PlaylistImportMode> mode = catalog::playlist_import_kind(settings);
    if (!mode) return std::nullopt;
    // The folder is written the desktop program's way, with "\" for separators, and ends with
    // one: the name follows it directly.
    std::string path = settings.path + schedule::automation_file_name(mode->kind, date);
    std::replace(path.begin(), path.end(), '\\', '/');
    return std::filesystem::path(path);
}

config::ConfigResult<std::optional<config::OpenedFile>> open_import_file(const std::filesystem::path& file) {
    const auto place = config::split_folder_and_name(file.string());
    if (!place) return fail(config::ConfigError::io(ENOENT));
    const config::OpenFolder folder = NUV_TRY(config::OpenFolder::open_named(place->first));
    return folder.open_file(place->second);
}

EngineResult<protocol::ScheduleState> handle(Engine& engine, const SessionContext& context,
                                             const protocol::command::ScheduleImport& command) {
    return schedule_import(engine, context, command);
}

}  // namespace nuv::engine
