#pragma once
// The daily playlists' generation and export commands built so far: the generation window of
// a schedule tab and the generation of a day ("generate_form", "generate_day";
// generate_day.cpp, the run itself in daily_creation.cpp), the window's filters, kept options
// and named selections ("generate_filters", "save_generate_view", "save_filter_selection";
// generate_window.cpp), the export of days the user chooses to the playout system's files
// ("export_playlists"; export_playlists.cpp, the export itself in day_export.cpp) and the
// print of a range of days ("schedule_print"; schedule_print_days.cpp, its choices of columns
// and rows in schedule_print.cpp), and the import of the channel's commercial lists into a
// tab's day ("schedule_import_adv"; schedule_import_adv.cpp, the day's commercials in
// adv_day.cpp, the lists folder in adv_files.cpp).

#include "engine/core/command_errors.hpp"
#include "protocol/commands/generate_commands.hpp"
#include "protocol/commands/schedule_commands.hpp"
#include "protocol/replies/done_outcome.hpp"
#include "protocol/replies/generate_outputs.hpp"
#include "protocol/replies/print_outputs.hpp"
#include "protocol/replies/rule_outputs.hpp"
#include "protocol/replies/schedule_outputs.hpp"

namespace nuv::engine {

struct Engine;
struct SessionContext;

// Exports each day of its channel, a failing day never stopping the others; refused with
// "esportazione non permessa" when the user may not export the session's channel or the
// channel of any day asked for.
// The templates of the tab's channel (and of its reference channel) with their clocks on the
// tab's weekday, whether the user may export, and the window's options as last saved (none
// when the file cannot be read). "palinsesto in sola lettura" for a tab that cannot be written.
EngineResult<protocol::GenerateFormOut> handle(Engine& engine, const SessionContext& context,
                                               const protocol::command::GenerateForm& command);

// Generates a day of the tab's channel (or makes one generated row of the tab's day again) on
// the day loaded under its own lock, the tab giving up its lock before and loading the day
// again after; a day held by another is reported as a note, not made. The run works on the
// stored day: the tab's unsaved edits are never written here, and the tab's day read again
// after the run no longer holds them (the browser asks the user to save them before). A row
// made again must be in the stored day ("la riga non è nel giorno salvato: non si può
// ricalcolare" otherwise, with the tab as it was).
EngineResult<protocol::GenerateOut> handle(Engine& engine, const SessionContext& context,
                                           const protocol::command::GenerateDay& command);

// The filters the template's clocks use over the days and hours, each with the rows still to
// make, made and made with errors on the channel's stored days, and whether it is ticked; and
// the channel's named selections (generate_window.cpp).
EngineResult<protocol::GenerateFiltersOut> handle(Engine& engine, const SessionContext& context,
                                                  const protocol::command::GenerateFilters& command);

// Keeps the window's options and ticked filters for the channel's next window; nothing is
// kept for a channel without a folder. Hours holding ";", CR or LF are refused before anything
// is written, for they would break the one-line file the desktop program reads too.
EngineResult<protocol::outcome::Done> handle(Engine& engine, const SessionContext& context,
                                            const protocol::command::SaveGenerateView& command);

// Writes the named selection of filters, or deletes it when no filters are given, and lists
// the selections; refused on a tab that cannot be written.
EngineResult<protocol::outcome::FilterSelections> handle(Engine& engine, const SessionContext& context,
                                                         const protocol::command::SaveFilterSelection& command);

// What one "export_playlists" may name, refused before anything is read: a month of days (a
// day costs its reading and the writing of three files, some tens of milliseconds, while every
// other client waits; the web client sends a longer list a month at a time), a channel longer
// than an acronym can be.
inline constexpr std::size_t kMaxExportDays = 31;
inline constexpr std::size_t kMaxExportChannelBytes = 64;

// Exports the days named, each once, after the right of each day's channel is asked.
EngineResult<protocol::outcome::PlaylistsExported> handle(Engine& engine, const SessionContext& context,
                                                          const protocol::command::ExportPlaylists& command);

// The days from `from` to `to` (at most 31) as the tab's grid shows them, with its filter and
// order, in the view's visible columns, only the rows of the clocks from `hour_from` up to
// `hour_to`, and the songs' artists as one more column when asked; days with no row printed
// are left out. The tab's own day prints with its unsaved edits, and the tab is left as it was.
EngineResult<protocol::SchedulePrintOut> handle(Engine& engine, const SessionContext& context,
                                                const protocol::command::SchedulePrint& command);

// Converts the channel's lists folder, adds the commercials the day's list names when the
// configuration asks for it, merges the day's breaks, refreshes the lengths and saves the day;
// "il canale non ha la cartella della pubblicità (PathImportAdv)" for a channel without a lists
// folder, "palinsesto in sola lettura" for a tab that cannot be written.
EngineResult<protocol::ScheduleState> handle(Engine& engine, const SessionContext& context,
                                             const protocol::command::ScheduleImportAdv& command);

}  // namespace nuv::engine
