#pragma once
// The daily playlists' generation and export commands built so far: the generation window of
// a schedule tab and the generation of a day ("generate_form", "generate_day";
// generate_day.cpp, the run itself in daily_creation.cpp), the export of days the user
// chooses to the playout system's files ("export_playlists"; export_playlists.cpp, the export
// itself in day_export.cpp) and the print of a range of days ("schedule_print";
// schedule_print_days.cpp, its choices of columns and rows in schedule_print.cpp).

#include "engine/core/command_errors.hpp"
#include "protocol/commands/generate_commands.hpp"
#include "protocol/replies/generate_outputs.hpp"
#include "protocol/replies/print_outputs.hpp"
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
// again after; a day held by another is reported as a note, not made.
EngineResult<protocol::GenerateOut> handle(Engine& engine, const SessionContext& context,
                                           const protocol::command::GenerateDay& command);

EngineResult<protocol::outcome::PlaylistsExported> handle(Engine& engine, const SessionContext& context,
                                                          const protocol::command::ExportPlaylists& command);

// The days from `from` to `to` (at most 31) as the tab's grid shows them, with its filter and
// order, in the view's visible columns, only the rows of the clocks from `hour_from` up to
// `hour_to`, and the songs' artists as one more column when asked; days with no row printed
// are left out. The tab's own day prints with its unsaved edits, and the tab is left as it was.
EngineResult<protocol::SchedulePrintOut> handle(Engine& engine, const SessionContext& context,
                                                const protocol::command::SchedulePrint& command);

}  // namespace nuv::engine
