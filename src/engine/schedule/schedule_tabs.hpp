#pragma once
// What the daily scheduler's commands share: the caller's tab, loading and saving its day,
// its state record for the browser, its grid's rows and the tables it takes rows from.

#include "catalog/daily/playlist_import.hpp"
#include "config/open_folder.hpp"
#include "engine/core/command_errors.hpp"
#include "engine/schedule/state.hpp"
#include "grid/grid_model.hpp"
#include "protocol/replies/schedule_outputs.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::catalog {
struct ResolvedChannel;
}  // namespace nuv::catalog

namespace nuv::engine {

struct Engine;
struct SessionContext;

// The caller's open schedule tab; Invalid "palinsesto non aperto (chiuso o scaduto)" otherwise.
EngineResult<OpenSchedule*> owned_schedule(Engine& engine, const SessionContext& context, std::uint64_t tab);

// The caller's tab of a whole day; Invalid "non nel palinsesto di un Clock" for a one-clock tab.
EngineResult<OpenSchedule*> require_full_schedule(Engine& engine, const SessionContext& context, std::uint64_t tab);

// Whether the caller may change the tab's stored day now: the tab is writable (opened with the
// full right, the day's lock held) and the user's rights, asked again, still allow it.
bool day_writable(const Engine& engine, const SessionContext& context, const OpenSchedule& tab);

// Whether the caller may export the tab's day to the playout system now: a day they may
// write, and the export's right asked again.
bool day_exportable(const Engine& engine, const SessionContext& context, const OpenSchedule& tab);

// The channel's playlist settings, or the defaults of a channel without a row.
catalog::ChannelPlaylistSettings playlist_settings_or_default(Engine& engine, const catalog::ResolvedChannel& channel);

// Loads the channel's stored day of the date into the tab, under the day's record lock (the
// old day's lock released first). On failure the tab keeps its day and holds no lock, and is
// read-only until a load takes the lock again.
EngineResult<void> reload_schedule_day(Engine& engine, OpenSchedule& tab, const domain::Date& date);

// The tick's part: each day shown read-only because another held its record lock is taken
// once the lock is free: the tab takes the lock and reads the day again, writable, and the
// days' table is announced ("playlist"), so that the page showing it asks for it anew.
void take_freed_days(Engine& engine);

// The day's record lock key: the playlist table's name, the channel and the date "%Y%m%d",
// joined by ":".
std::string schedule_lock_key(Engine& engine, const OpenSchedule& tab, const domain::Date& date);

// The channel's playlist import settings when they name an import folder; none otherwise.
std::optional<catalog::PlaylistImportSettings> import_settings_with_folder(Engine& engine, std::string_view channel);

// The day's playlist file in the import folder: the folder as set, immediately followed by the
// file name of the settings' kind and the date (no separator added: the setting ends with one,
// or names a prefix of the files), every "\" made "/"; none when the settings name no kind of
// file. schedule_import.cpp.
std::optional<std::filesystem::path> import_file_path(const catalog::PlaylistImportSettings& settings,
                                                      const domain::Date& date);

// The day's file at that path opened for reading: its folder (named by the channel's settings)
// held open as a folder that must not itself be a link, and the file looked up beneath it with
// links refused, so that a link planted in the import folder reads nothing outside it; none
// when no file is there. schedule_import.cpp.
config::ConfigResult<std::optional<config::OpenedFile>> open_import_file(const std::filesystem::path& file);

// The largest playlist file "schedule_import" reads (16 MiB, hundreds of times a busy day's):
// the folder is written by other programs, and a larger file is refused before it is read.
inline constexpr std::uint64_t kMaxImportFileBytes = 16 * 1024 * 1024;

// What a save gathered for the user after the day was stored.
struct ScheduleSaveOutcome {
    std::vector<std::string> notes;
    std::optional<protocol::ScheduleExportOut> export_result;
};

// Stores the tab's day with its status row, the log line and the notice of the change, carries
// the edited rows to the sharing channels, checks the missing files and exports when the
// channel asks for it.
EngineResult<ScheduleSaveOutcome> save_schedule_day(Engine& engine, const SessionContext& context, OpenSchedule& tab);

// When the channel checks its files on save: marks each media row's element "mediaexist" 1 or
// 0 by whether its files are on disk, writes MediaExist in the catalog, rebuilds the grid and
// adds at most one note ("[25-12-2026] 3 missing files found."). Streams ("://") and paths
// named by date ("<yyyy>", "<MM>", "<dd>") are not tested; files of a source that is not a
// folder count as present. Flags written end in after_media_flags_write. Never fails: a
// catalog failure becomes the note.
void check_schedule_missing_files(Engine& engine, const SessionContext& context, OpenSchedule& tab,
                                  std::vector<std::string>& notes);

// Writes the tab's day for the playout and, unless that asks to overwrite, the same stored day
// of the channels that share its playlist when it broadcasts its edits; their failures become
// notes (and log lines). The result of the tab's own day.
protocol::ScheduleExportOut export_open_day(Engine& engine, const SessionContext& context, const OpenSchedule& tab,
                                            bool overwrite, std::vector<std::string>& notes);

// The state the browser shows after a command: the keys to select, the question and the notes.
protocol::ScheduleState schedule_state(Engine& engine, const OpenSchedule& tab, std::vector<std::int64_t> keys,
                                       std::optional<protocol::ScheduleAsk> ask, std::vector<std::string> notes);

// The clocks of the channel's stored day that the caller may edit alone, by begin hour.
EngineResult<std::vector<protocol::ScheduleClock>> schedule_clock_list(Engine& engine, const SessionContext& context,
                                                                       std::string_view channel,
                                                                       const domain::Date& date);

// The grid of the tab's rows (translations through the catalog).
grid::GridData schedule_grid_data(Engine& engine, const OpenSchedule& tab);

// Every element row of the tab's day takes its element's current catalog data, then the
// commercial data of the rows is brought up to date; a catalog failure changes nothing.
// Whether the day changed: a day whose rows already hold what the catalog holds stays as it
// was, unmodified.
EngineResult<bool> refresh_schedule_rows(Engine& engine, OpenSchedule& tab);

// Brings the lengths of the given rows of the tab's day (breaks, clock events, media rows that
// ignore their marks) up to date after an edit or a refresh put them there, from the channel's
// commercials documents and media (schedule/adv_day.hpp). Whether a length changed.
bool refresh_schedule_breaks(Engine& engine, OpenSchedule& tab, std::span<const std::int64_t> rows);

}  // namespace nuv::engine
