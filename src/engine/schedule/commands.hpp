#pragma once
// The daily scheduler: a channel's day, or one clock of it, opened in a tab ("open_schedule";
// schedule_open.cpp), loaded and saved under the day's record lock and moved between days
// ("schedule_day", "save_schedule"; schedule_load.cpp), its state and the list of stored days
// ("schedule_days"; schedule_state.cpp), edited in memory with undo ("schedule_edit";
// schedule_edits.cpp, its rows refreshed from the catalog in schedule_refresh.cpp), exported,
// checked for missing files and exported for other equipment ("export_schedule",
// "schedule_missing_files", "schedule_export_aux"; schedule_export.cpp), the note form, the
// clock list and the deletion of a day ("schedule_note_form", "schedule_clocks",
// "delete_schedule_day"; schedule_day_tools.cpp), the import of the day's playlist file
// ("schedule_import"; schedule_import.cpp), the creation log of a generated row
// ("schedule_row_log"; schedule_row_log.cpp),
// and the grid of its rows (schedule_grid.cpp). The tab lives in the tabs registry, which
// closes it ("close_element", the sessions' ends) and its record lock with it.

#include "engine/core/command_errors.hpp"
#include "protocol/commands/schedule_commands.hpp"
#include "protocol/edits/note_form.hpp"
#include "protocol/replies/editor_outputs.hpp"
#include "protocol/replies/schedule_outputs.hpp"

namespace nuv::engine {

struct Engine;
struct SessionContext;

EngineResult<protocol::ScheduleOut> handle(Engine& engine, const SessionContext& context,
                                           const protocol::command::OpenSchedule& command);
EngineResult<protocol::ScheduleState> handle(Engine& engine, const SessionContext& context,
                                             const protocol::command::ScheduleDay& command);
EngineResult<protocol::ScheduleState> handle(Engine& engine, const SessionContext& context,
                                             const protocol::command::SaveSchedule& command);
EngineResult<protocol::outcome::ScheduleDays> handle(Engine& engine, const SessionContext& context,
                                                     const protocol::command::ScheduleDays& command);
EngineResult<protocol::ScheduleState> handle(Engine& engine, const SessionContext& context,
                                             const protocol::command::ScheduleEdit& command);
EngineResult<protocol::ScheduleState> handle(Engine& engine, const SessionContext& context,
                                             const protocol::command::ExportSchedule& command);
// The rows whose media files are missing, as the text file "MissingFile.txt".
EngineResult<protocol::outcome::TextFile> handle(Engine& engine, const SessionContext& context,
                                                 const protocol::command::ScheduleMissingFiles& command);
// The day's BREAK and CLOCKEVENTS notes as "CE{yymmdd}.txt" in the channel's auxiliary export
// folder (made when missing); ok with "Aux export executed", else "Aux export not executed".
EngineResult<protocol::outcome::Exported> handle(Engine& engine, const SessionContext& context,
                                                 const protocol::command::ScheduleExportAux& command);
EngineResult<protocol::NoteForm> handle(Engine& engine, const SessionContext& context,
                                        const protocol::command::ScheduleNoteForm& command);
// The channel's playlist file of the tab's day read into the day (schedule_import.cpp); the
// questions before it overwrites anything come back in the state's `import_ask`.
EngineResult<protocol::ScheduleState> handle(Engine& engine, const SessionContext& context,
                                             const protocol::command::ScheduleImport& command);
// The creation log a generation stored for the row, as "{Id_Id}.txt" (empty when none is
// stored); schedule_row_log.cpp.
EngineResult<protocol::outcome::TextFile> handle(Engine& engine, const SessionContext& context,
                                                 const protocol::command::ScheduleRowLog& command);
EngineResult<protocol::outcome::ScheduleClocks> handle(Engine& engine, const SessionContext& context,
                                                       const protocol::command::ScheduleClocks& command);
EngineResult<protocol::ScheduleState> handle(Engine& engine, const SessionContext& context,
                                             const protocol::command::DeleteScheduleDay& command);

}  // namespace nuv::engine
