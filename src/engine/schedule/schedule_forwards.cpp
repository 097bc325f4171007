// The parts of the daily scheduler that other files bring, one function each, with the answer
// it gives until its file lands: the commands answer as a command without a handler did. The
// file that lands a function deletes it here.

#include "engine/core/not_yet.hpp"
#include "engine/schedule/commands.hpp"
#include "engine/schedule/schedule_tabs.hpp"

namespace nuv::engine {

EngineResult<protocol::ScheduleState> handle(Engine&, const SessionContext&, const protocol::command::ScheduleEdit&) {
    return fail(not_yet::command_not_built("schedule_edit"));
}
EngineResult<protocol::ScheduleState> handle(Engine&, const SessionContext&, const protocol::command::ExportSchedule&) {
    return fail(not_yet::command_not_built("export_schedule"));
}
EngineResult<protocol::ScheduleState> handle(Engine&, const SessionContext&,
                                             const protocol::command::ScheduleMissingFiles&) {
    return fail(not_yet::command_not_built("schedule_missing_files"));
}
EngineResult<protocol::NoteForm> handle(Engine&, const SessionContext&, const protocol::command::ScheduleNoteForm&) {
    return fail(not_yet::command_not_built("schedule_note_form"));
}
EngineResult<protocol::ScheduleState> handle(Engine&, const SessionContext&,
                                             const protocol::command::DeleteScheduleDay&) {
    return fail(not_yet::command_not_built("delete_schedule_day"));
}

}  // namespace nuv::engine
