// "save_clock_head": the head of a clock (names, note, length, automation, rules, the users'
// rights), which gives a new clock its id and its record lock; "clock_note_form": the form
// of a note row; "clone_clock": a copy of a clock the clock list shows.

#include "catalog/clocks/clock_head_checks.hpp"
#include "catalog/clocks_and_templates.hpp"
#include "catalog/elements_and_sheets.hpp"
#include "domain/date_time.hpp"
#include "domain/text.hpp"
#include "engine/clocks/clock_tabs.hpp"
#include "engine/clocks/commands.hpp"
#include "engine/core/after_write.hpp"
#include "engine/core/catalog_access.hpp"
#include "engine/core/change_events.hpp"
#include "engine/core/editor_helpers.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/open_grids.hpp"
#include "engine/core/record_locks.hpp"
#include "engine/core/sessions.hpp"
#include "schedule/notes/note_form_reader.hpp"

#include <algorithm>
#include <variant>

namespace nuv::engine {

// Builds the new head on a copy and puts it in the tab once the catalog has stored it. A refusal
// or a failed save therefore leaves the tab's head and rights as they were.
EngineResult<protocol::ClockState> handle(Engine& engine, const SessionContext& context,
                                          const protocol::command::SaveClockHead& command) {
    OpenClock* tab = NUV_TRY(owned_clock(engine, context, command.sheet));
    // A tab can be read-only from its opening, through rights or through a lock held by another.
    // The rights to write are also asked again at each save.
    if (tab->read_only || !rights_allow_writing(engine, context, *tab))
        return fail(CommandError::invalid("Clock in sola lettura"));
    if (tab->show) return fail(CommandError::invalid("il Clock di uno spettacolo non ha testata"));
    const protocol::ClockHeadIn& given = command.head;

    // Starting from the tab's head keeps what the command does not carry, such as the id, the
    // channel and the creation date.
    catalog::ClockRecord head = tab->head;
    // Trimming comes before validation, so a name made of blanks is checked as an empty one.
    head.name = std::string(domain::trim_white_space(given.name));
    head.replace_name = std::string(domain::trim_white_space(given.replace_name));
    head.note = given.note;
    head.duration = given.duration;
    head.id_automation = given.id_automation;
    // Rules the channel does not have are dropped without a word.
    head.rules.clear();
    // Order and repeats follow the command: with rules 3 and 5 in the tab, a request for 5, 9, 3
    // keeps 5, 3.
    for (const std::int64_t rule : given.rules)
        if (std::any_of(tab->rules.begin(), tab->rules.end(), [&](const catalog::IdText& known) { return known.id == rule; }))
            head.rules.push_back(rule);
    if (const std::optional<std::string> refused = catalog::clocks::validate_clock_head(head))
        return fail(CommandError::invalid(*refused));

    // Only the flags that change go to the catalog.
    std::vector<catalog::UserClockRight> rights;
    // The loop runs over the tab's users, so an unknown user id in the request is ignored, and a
    // user the request leaves out keeps the present flag. When rights are not editable the list
    // stays empty, whatever the request holds.
    if (tab->rights_editable)
        for (const catalog::UserClockRight& user : tab->users) {
            const auto pair = std::find_if(given.rights.begin(), given.rights.end(),
                                           [&](const auto& right) { return right.first == user.user_id; });
            if (pair != given.rights.end() && pair->second != user.may_edit)
                rights.push_back({user.user, user.user_id, pair->second});
        }

    const std::string holder = lock_name(engine);
    const domain::DateTime now = domain::local_now();
    // Read before the tab's head is replaced below: after that the id is set, and a new clock can
    // no longer be told from an old one.
    const bool was_new = tab->head.id <= 0;
    head.id = NUV_TRY(clocks(engine).save_clock(head, holder, rights, now));
    if (!head.creation_date) head.creation_date = now;
    head.modify_date = now;
    tab->head = std::move(head);
    // The tab's flags follow what was saved, so the next save compares with the new values and
    // does not send the same change again.
    for (const catalog::UserClockRight& right : rights)
        for (catalog::UserClockRight& user : tab->users)
            if (user.user_id == right.user_id) user.may_edit = right.may_edit;
    // A new clock now has an id: it takes its lock; a lock held elsewhere leaves it editable.
    if (was_new) {
        auto lock = take_record_lock(engine, context.session, "clock_list", tab->head.id);
        // locked is set when this tab really got the lock, because release_lock relies on it to
        // know whether there is one to give back.
        if (lock && std::holds_alternative<catalog::LockAcquired>(*lock)) tab->locked = true;
    }
    (void)after_write(engine, context, "clock_list", WriteKind::document);
    return clock_state(engine, *tab, {}, {});
}

EngineResult<protocol::NoteForm> handle(Engine& engine, const SessionContext& context,
                                        const protocol::command::ClockNoteForm& command) {
    OpenClock* tab = NUV_TRY(owned_clock(engine, context, command.sheet));
    const auto& rows = tab->rows.rows.rows();
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const schedule::ClockElement& element) {
        // A key of 0 or below matches no row. The test stands before the cast, so a negative
        // number is not turned into a row id.
        return command.key > 0 && element.row_id == static_cast<schedule::editing::RowId>(command.key);
    });
    if (row == rows.end()) return fail(CommandError::invalid("riga non trovata"));
    // A row without a table is a note too, as in the grid.
    if (!row->table_element.empty() &&
        catalog::element_table_class(row->table_element) != catalog::TableClass::Note)
        return fail(CommandError::invalid("la riga non è una nota"));
    return schedule::macros::note_form_from_text(row->note, row->title, row->marks.markout, row->category);
}

EngineResult<protocol::Saved> handle(Engine& engine, const SessionContext& context,
                                     const protocol::command::CloneClock& command) {
    const OpenGrid* grid = NUV_TRY(owned_grid(engine, context, command.grid));
    // Refuses a grid of another table, a nested one, and one without data, since the lookup that
    // follows reads that data.
    if (grid->table != catalog::TableRef("clock_list") || grid->parent || !grid->data)
        return fail(CommandError::invalid("la copia si fa dall'elenco dei Clock"));
    // The cell must be one the list shows; a lookup of the one id, never a scan per id.
    if (!grid->data->find_row_by_value(command.id)) return fail(CommandError::invalid("riga non trovata"));
    // Copying writes a new clock, so the right to read is not enough.
    if (has_right(engine, context, catalog::TableRef("clock_list")) != Access::Full)
        return fail(CommandError::invalid("Clock: sola lettura"));
    const catalog::ResolvedChannel channel = NUV_TRY(resolve_channel(engine, context.channel));
    // The value itself is not used: a missing time correction is taken, as in open_clock, to mean
    // that no channel is chosen.
    if (!clocks(engine).time_correction(context.channel))
        return fail(CommandError::invalid("scegli un canale: i Clock sono di un canale"));
    const std::optional<std::int64_t> id = cell_as_integer(command.id);
    if (!id) return fail(CommandError::invalid("ID non valido"));
    // The catalog is given just the id to copy from, so edits still waiting in an open tab are not
    // part of the copy.
    const std::int64_t copy = NUV_TRY(clocks(engine).copy_clock(*id, channel.code, lock_name(engine), domain::local_now()));
    (void)after_write(engine, context, "clock_list", WriteKind::document);
    // The id in the reply is that of the copy, not of the clock it came from.
    protocol::Saved saved;
    saved.id = domain::Value::integer(copy);
    saved.inserted = true;
    return saved;
}

}  // namespace nuv::engine
