// "schedule_note_form": the form of a note row for the note editor; "delete_schedule_day": a
// channel's whole day removed from the catalog, the tab then showing the day as it stands.

#include "catalog/daily_playlists.hpp"
#include "catalog/tables/table_kinds.hpp"
#include "engine/core/after_write.hpp"
#include "engine/core/catalog_access.hpp"
#include "engine/core/change_events.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/record_locks.hpp"
#include "engine/schedule/commands.hpp"
#include "engine/schedule/schedule_tabs.hpp"
#include "engine/site/engine_log.hpp"
#include "schedule/notes/note_form_reader.hpp"

#include <fmt/format.h>

namespace nuv::engine {

// Answers from the tab's day in memory, so a note edited but not yet saved comes back as edited.
// The form is rebuilt from the row's stored text, title, markout and category.
EngineResult<protocol::NoteForm> handle(Engine& engine, const SessionContext& context,
                                        const protocol::command::ScheduleNoteForm& command) {
    // Reading a form changes nothing: read-only and locked tabs answer it too.
    const OpenSchedule* tab = NUV_TRY(owned_schedule(engine, context, command.sheet));
    // Keys arrive signed and row ids are unsigned: without the test, -1 would be looked up as
    // 18446744073709551615. Zero and negative keys end as a row not found.
    const catalog::DailyRow* row =
        command.key > 0 ? tab->day.rows.find(static_cast<std::uint64_t>(command.key)) : nullptr;
    if (!row) return fail(CommandError::invalid("riga non trovata"));
    if (catalog::element_table_class(row->table_element) != catalog::TableClass::Note)
        return fail(CommandError::invalid("la riga non è una nota"));
    return schedule::macros::note_form_from_text(row->note, row->title, row->marks.markout, row->category);
}

// Refuses before touching the catalog, then deletes, logs, announces the write and reloads, in
// that order.
EngineResult<protocol::ScheduleState> handle(Engine& engine, const SessionContext& context,
                                             const protocol::command::DeleteScheduleDay& command) {
    OpenSchedule* tab = NUV_TRY(require_full_schedule(engine, context, command.sheet));
    if (!day_writable(engine, context, *tab)) return fail(CommandError::invalid("palinsesto in sola lettura"));
    // A copy, because the reload below is handed the whole tab, this date included.
    const domain::Date date = tab->day.date;
    // A failed delete returns here, with nothing logged and the tab's day not reloaded.
    const std::int64_t deleted = NUV_TRY(daily_playlists(engine).delete_playlist(tab->channel, date, lock_name(engine)));
    // 120 rows removed from 5 March 2026 log as "Playlist deleted 05/03/2026 Row : 120".
    const catalog::LogEntry entry{
        tab->channel, fmt::format("Playlist deleted {:02}/{:02}/{:04} Row : {}", date.day, date.month, date.year, deleted),
        7};
    write_log_entries(engine.start.site, context.user, std::span(&entry, 1));
    (void)after_write(engine, context, "playlist", WriteKind::document);
    // If this fails the command answers with an error, though the deletion is already done and
    // logged.
    NUV_TRY(reload_schedule_day(engine, *tab, date));
    return schedule_state(engine, *tab, {}, std::nullopt, {});
}

}  // namespace nuv::engine
