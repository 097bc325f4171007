// "clock_edit": one edit of an open clock through the clock model, saved to the catalog in the
// same command for a clock the catalog holds; a save the database refuses puts the rows back.
// An edit that would take the clock past the bound of a document's rows is refused before
// anything changes (an insert before its elements are read).

#include "catalog/clocks_and_templates.hpp"
#include "catalog/tables/row_readers.hpp"
#include "catalog/tables/table_kinds.hpp"
#include "catalog/tables_and_channels.hpp"
#include "domain/date_time.hpp"
#include "domain/text.hpp"
#include "engine/clocks/clock_tabs.hpp"
#include "engine/clocks/commands.hpp"
#include "engine/core/after_write.hpp"
#include "engine/core/catalog_access.hpp"
#include "engine/core/editor_helpers.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/record_locks.hpp"
#include "engine/core/sessions.hpp"
#include "schedule/clock/clock_row_edits.hpp"
#include "schedule/clock/clock_run_times.hpp"
#include "schedule/notes/note_text.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <utility>
#include <variant>

namespace nuv::engine {

namespace {

using protocol::ClockEdit;
using schedule::ClockElement;
using schedule::editing::RowId;
namespace clock = schedule::clock;

CommandError invalid(std::string reason) { return CommandError::invalid(std::move(reason)); }

// Keys of zero or below are dropped, so the result can be shorter than the list given: 5, 0, 7
// gives 5, 7.
std::vector<RowId> row_ids(const std::vector<std::int64_t>& keys) {
    std::vector<RowId> ids;
    ids.reserve(keys.size());
    for (const std::int64_t key : keys)
        if (key > 0) ids.push_back(static_cast<RowId>(key));
    return ids;
}
// A single key cannot be dropped as in row_ids, so one of zero or below becomes the id 0.
RowId row_id(std::int64_t key) { return key > 0 ? static_cast<RowId>(key) : 0; }

std::vector<std::int64_t> keys_of(const std::vector<RowId>& ids) { return {ids.begin(), ids.end()}; }

// One command on one tab: what every operation reaches.
struct Edit {
    Engine& engine;
    const SessionContext& context;
    // The live tab, not a copy: operations change its rows in place, which is why handle takes a
    // snapshot first.
    OpenClock& tab;
    // The row keys that the answer hands back through clock_state; operations that place or move
    // rows fill it, the others leave it empty.
    std::vector<std::int64_t> keys;
};

// The catalog rows of the ids the session picked in its grids of the table, checked against
// the tables the tab takes rows from.
EngineResult<std::pair<std::string, std::vector<catalog::RowMap>>> clock_rows_from_table(
    Edit& edit, const std::string& table, std::span<const domain::Value> cells) {
    // Segments are admitted wherever "programs" is a source of the tab, but the rights below are
    // asked for the table as the command named it.
    const bool segments = table == "programs_segment";
    const std::string_view checked = segments ? std::string_view("programs") : std::string_view(table);
    const std::vector<catalog::TableInfo> sources =
        pick_tables(edit.engine, edit.context, clock_source_tables(edit.tab.show));
    if (std::none_of(sources.begin(), sources.end(), [&](const catalog::TableInfo& info) { return info.name == checked; }))
        return fail(invalid(fmt::format("{}: non si aggiunge qui", table)));
    // Any access above None will do, since the table is only read here.
    if (has_right(edit.engine, edit.context, catalog::TableRef::named(table)) == Access::None)
        return fail(invalid(fmt::format("tabella {} non permessa", table)));
    const std::vector<std::int64_t> ids = NUV_TRY(picked_ids(edit.engine, edit.context, table, segments, cells));
    // The resolved name goes back with the rows, because the callers build their elements from it
    // and not from the name in the command.
    std::string sql = tables(edit.engine).table_name(table);
    std::vector<catalog::RowMap> rows = NUV_TRY(clocks(edit.engine).clock_element_refs(sql, ids));
    return std::pair{std::move(sql), std::move(rows)};
}

EngineResult<ClockElement> clock_note_element(Edit& edit, const protocol::NoteForm& form) {
    auto text = schedule::notes::note_text_from_form(form, false, edit.tab.voice_over);
    if (!text) return fail(invalid(std::move(text).error()));
    // Only a time signal takes its length from the catalog, by its category; every other form
    // keeps the length that came with its text. It has to be set before the element is made from
    // the text.
    if (const auto* signal = std::get_if<protocol::NoteForm::TimeSignal>(&form.form))
        text->length = NUV_TRY(clocks(edit.engine).time_signal_length(signal->category));
    return clock::note_element(*text, edit.tab.channel);
}

EngineResult<std::vector<ClockElement>> clock_copies(Edit& edit) {
    // The clipboard is looked up by session and not by tab, so rows copied in one clock can be
    // pasted into another of the same session.
    const std::vector<ClockElement>* rows = edit.engine.clipboards.rows<OpenClock>(edit.tab.session);
    if (!rows) return fail(invalid("niente da incollare"));
    // Returned as a copy, so the clipboard keeps its rows for the next paste.
    return *rows;
}

// Puts the row in place of the key's row, or inserts it at `at` without a key.
EngineResult<void> place(Edit& edit, ClockElement row, std::optional<std::int64_t> key, std::size_t at) {
    // With a key, `at` is not used. When replace_row answers false, edit.keys stays empty and the
    // operation still succeeds.
    if (key) {
        if (clock::replace_row(edit.tab.rows, row_id(*key), std::move(row))) edit.keys.push_back(*key);
    } else {
        // The new row's id is known only from the model's answer, which can also be a refusal.
        edit.keys = keys_of(NUV_TRY(model_answer(clock::insert_rows(edit.tab.rows, at, {std::move(row)}))));
    }
    return {};
}

EngineResult<void> copy_to_clipboard(Edit& edit, const std::vector<std::int64_t>& keys) {
    std::vector<ClockElement> copied = clock::copy_rows(edit.tab.rows, row_ids(keys));
    // An empty choice is an error before the clipboard is touched, so the rows copied earlier stay
    // there. Cut relies on this error to stop before it deletes.
    if (copied.empty()) return fail(invalid("nessuna riga da copiare"));
    edit.engine.clipboards.of<OpenClock>().put(edit.tab.session, std::move(copied));
    return {};
}

EngineResult<void> apply(Edit& edit, const ClockEdit::Insert& op) {
    // Asks for room by the number of picked ids, the only count known at this point.
    NUV_TRY(model_answer(edit.tab.rows.rows.room_for(op.ids.size())));
    auto [sql, rows] = NUV_TRY(clock_rows_from_table(edit, op.table, op.ids));
    std::vector<ClockElement> made;
    made.reserve(rows.size());
    for (catalog::RowMap& row : rows) {
        // The rule-off form counts only for the "rules" table and needs nothing but the rule's id;
        // with any other table the flag is ignored and a normal element is made.
        if (op.rule_off && op.table == "rules")
            made.push_back(clock::rule_off_element(catalog::row_int(row, "id"), edit.tab.channel));
        else
            made.push_back(clock::element_from_row(sql, std::move(row), edit.tab.channel));
    }
    edit.keys = keys_of(NUV_TRY(model_answer(clock::insert_rows(edit.tab.rows, op.at.value, std::move(made)))));
    return {};
}

EngineResult<void> apply(Edit& edit, const ClockEdit::Replace& op) {
    // The single id is passed as a span of one, so a replacement goes through the same source and
    // rights checks as an insert.
    auto [sql, rows] = NUV_TRY(clock_rows_from_table(edit, op.table, std::span(&op.id, 1)));
    if (rows.empty()) return fail(invalid("elemento non trovato"));
    if (clock::replace_row(edit.tab.rows, row_id(op.key), clock::element_from_row(sql, std::move(rows.back()), edit.tab.channel)))
        edit.keys.push_back(op.key);
    return {};
}

EngineResult<void> apply(Edit& edit, const ClockEdit::Note& op) {
    ClockElement row = NUV_TRY(clock_note_element(edit, op.form));
    // Without a key, place inserts a new row at the given position.
    return place(edit, std::move(row), std::nullopt, op.at.value);
}

EngineResult<void> apply(Edit& edit, const ClockEdit::ReplaceNote& op) {
    ClockElement row = NUV_TRY(clock_note_element(edit, op.form));
    // The 0 is a filler: place does not look at the position when it has a key.
    return place(edit, std::move(row), op.key, 0);
}

EngineResult<void> apply(Edit& edit, const ClockEdit::Block& op) {
    // The mirror of the Segment operation, which is refused outside a show's clock.
    if (edit.tab.show) return fail(invalid("i blocchi non sono nel Clock di uno spettacolo"));
    // A view into the command's own text, which outlives this call.
    const std::string_view name = domain::trim_white_space(op.name);
    if (name.empty()) return fail(invalid("scegli un blocco"));
    if (op.block_type < 0 || op.block_type > 2 || op.days < 0 || op.days > 9999)
        return fail(invalid("tipo o giorni del blocco non validi"));
    // Type 0 carries no days: type 0 with 30 days is stored with 0, type 1 with 30 keeps 30.
    const std::int64_t days = op.block_type == 0 ? 0 : op.days;
    ClockElement row = clock::block_element(tables(edit.engine).table_name("blocks"), name, op.block_type, days,
                                            edit.tab.channel);
    // One operation serves both uses: with a key the block replaces that row, without one it is
    // inserted.
    return place(edit, std::move(row), op.key, op.at.value);
}

EngineResult<void> apply(Edit& edit, const ClockEdit::Move& op) {
    clock::move_rows(edit.tab.rows, row_ids(op.keys), op.at.value);
    // The answer gets the keys as the command sent them, not the filtered list used for the move.
    edit.keys = op.keys;
    return {};
}

EngineResult<void> apply(Edit& edit, const ClockEdit::Delete& op) {
    clock::delete_rows(edit.tab.rows, row_ids(op.keys));
    return {};
}

// Leaves the tab's rows alone, which is why handle lets it skip the write checks, the new times
// and the save.
EngineResult<void> apply(Edit& edit, const ClockEdit::Copy& op) { return copy_to_clipboard(edit, op.keys); }

EngineResult<void> apply(Edit& edit, const ClockEdit::Cut& op) {
    // The copy comes first, so that a cut with nothing to copy returns here with no row deleted. A
    // save refused later brings the rows back in handle, but the clipboard keeps the copied ones.
    NUV_TRY(copy_to_clipboard(edit, op.keys));
    clock::delete_rows(edit.tab.rows, row_ids(op.keys));
    return {};
}

EngineResult<void> apply(Edit& edit, const ClockEdit::Paste& op) {
    const std::vector<ClockElement> copied = NUV_TRY(clock_copies(edit));
    // The tab's channel goes along because the copied rows may come from a clock of another
    // channel. The answer's keys are those of the new rows.
    edit.keys = keys_of(NUV_TRY(model_answer(clock::paste_rows(edit.tab.rows, copied, op.at.value, edit.tab.channel))));
    return {};
}

EngineResult<void> apply(Edit& edit, const ClockEdit::Substitute& op) {
    const std::vector<ClockElement> copied = NUV_TRY(clock_copies(edit));
    const std::optional<std::vector<RowId>> pasted =
        NUV_TRY(model_answer(clock::substitute_rows(edit.tab.rows, row_ids(op.keys), copied, edit.tab.channel)));
    // Two different failures end this operation: the model's refusal has already returned above,
    // and an empty answer here means there were no rows to put the copies in place of.
    if (!pasted) return fail(invalid("scegli le righe da sostituire"));
    edit.keys = keys_of(*pasted);
    return {};
}

EngineResult<void> apply(Edit& edit, const ClockEdit::Chain& op) {
    // Like the three toggles below, this looks at no answer from the model and leaves edit.keys
    // empty; handle saves and redraws all the same.
    clock::toggle_chain(edit.tab.rows, row_id(op.key));
    return {};
}
EngineResult<void> apply(Edit& edit, const ClockEdit::Adjustable& op) {
    clock::toggle_adjustable(edit.tab.rows, row_id(op.key));
    return {};
}
EngineResult<void> apply(Edit& edit, const ClockEdit::Suspended& op) {
    clock::toggle_suspended(edit.tab.rows, row_id(op.key));
    return {};
}
EngineResult<void> apply(Edit& edit, const ClockEdit::ModifiedByUser& op) {
    clock::toggle_modified_by_user(edit.tab.rows, row_id(op.key));
    return {};
}

EngineResult<void> apply(Edit& edit, const ClockEdit::ExecutionMode& op) {
    // Only the modes 1 to 9 are kept; any other number is the default mode.
    const std::uint8_t mode = op.mode >= 1 && op.mode <= 9 ? static_cast<std::uint8_t>(op.mode) : 0;
    // Unlike the toggles, the model can refuse here, and its text becomes the command's error. A
    // requested mode of 12 arrives as 0, one of 7 as 7.
    auto set = clock::set_execution_mode(edit.tab.rows, row_id(op.key), mode);
    if (!set) return fail(invalid(std::move(set).error()));
    return {};
}

// The rows' elements read again from the catalog, table by table; a failure changes nothing.
EngineResult<void> apply(Edit& edit, const ClockEdit::Refresh&) {
    // The ids are grouped by table, so that each table is read with one call however many rows use
    // it.
    std::map<std::string, std::vector<std::int64_t>> wanted;
    for (const ClockElement& row : edit.tab.rows.rows.rows()) {
        // Rows with no catalog element of their own to read, such as blocks and notes, are left as
        // they are.
        if (row.id_element == 0 || row.table_element.empty() || catalog::is_blocks_table(row.table_element) ||
            catalog::element_table_class(row.table_element) == catalog::TableClass::Note)
            continue;
        wanted[row.table_element.text()].push_back(row.id_element);
    }
    // Keyed by table and id together, since the same id can occur in several tables. All tables
    // are read before the first row is changed, so a read that fails returns with the tab
    // untouched.
    std::map<std::pair<std::string, std::int64_t>, catalog::RowMap> read;
    for (const auto& [table, ids] : wanted) {
        // Segment rows are not read again; finding no entry in `read`, they keep the data they
        // have.
        if (catalog::RowTable(table).is("programs_segment")) continue;
        for (catalog::RowMap& row : NUV_TRY(clocks(edit.engine).clock_element_refs(table, ids))) {
            // The id is taken out first, because the next line moves the row away.
            const std::int64_t id = catalog::row_int(row, "id");
            read.emplace(std::pair{table, id}, std::move(row));
        }
    }
    for (ClockElement& row : edit.tab.rows.rows.mutable_rows()) {
        const auto found = read.find(std::pair{row.table_element.text(), row.id_element});
        // No entry means a row that was skipped above or an element the catalog no longer gave;
        // the clock row then keeps its old data.
        if (found == read.end()) continue;
        // Copied and not moved, because several rows of the clock may hold the same element.
        row.row = found->second;
        // Has to follow the assignment, as the derived fields come from the row just replaced.
        clock::derive_element_fields(row);
    }
    return {};
}

EngineResult<void> apply(Edit& edit, const ClockEdit::Segment& op) {
    if (!edit.tab.show) return fail(invalid("i segmenti sono del Clock di uno spettacolo"));
    if (op.number < 1 || op.number > 99) return fail(invalid("segmento non valido"));
    // A segment is kept as a note with a fixed text: number 3 becomes "SEGMENT #3".
    const schedule::NoteText text{fmt::format("SEGMENT #{}", op.number), "", 0};
    return place(edit, clock::note_element(text, edit.tab.channel), op.key, op.at.value);
}

// The block names read again after an edit; a failure keeps the old ones.
void reload_clock_blocks(Engine& engine, OpenClock& tab) {
    // Has nothing to report to the caller: the edit is already saved by then, so a failed read
    // must not turn it into an error.
    if (auto choices = clocks(engine).clock_choices(tab.channel)) tab.blocks = std::move(choices->block_names);
}

}  // namespace

// Finds the session's tab, applies the operation to its rows in memory, then recomputes the times,
// saves all the elements and announces the change. The grid is refreshed on success and after a
// refused save, so that it shows what the tab holds.
EngineResult<protocol::ClockState> handle(Engine& engine, const SessionContext& context,
                                          const protocol::command::ClockEdit& command) {
    OpenClock* tab = NUV_TRY(owned_clock(engine, context, command.sheet));
    // A copy changes no row, so it is allowed on a read-only clock and on one whose head is not
    // saved yet.
    const bool copy = std::holds_alternative<ClockEdit::Copy>(command.edit.form);
    if (!copy && (tab->read_only || !rights_allow_writing(engine, context, *tab)))
        return fail(invalid("Clock in sola lettura"));
    // The elements are saved under the head's id, so there must be one before any edit.
    if (!copy && tab->head.id <= 0) return fail(invalid("salva prima la testata del Clock"));

    // Put back only when the save is refused. An operation that fails returns from the visit below
    // without a restore, so a new operation must find its errors before it changes any row.
    std::vector<ClockElement> before = tab->rows.rows.snapshot();
    Edit edit{engine, context, *tab, {}};
    NUV_TRY(std::visit([&](const auto& op) { return apply(edit, op); }, command.edit.form));
    if (!copy) {
        // Must come before the save, since the records written below are made from these rows.
        clock::recompute_times(tab->rows);
        const domain::DateTime now = domain::local_now();
        auto saved = clocks(engine).save_clock_elements(tab->head.channel, clock::element_records(tab->rows),
                                                        lock_name(engine), tab->head.id, now,
                                                        tab->show ? catalog::ClockKind::Show : catalog::ClockKind::Clock);
        if (!saved) {
            // The times are computed again after the restore and the grid is refreshed last, so
            // that the session sees the rows as they were before the edit.
            tab->rows.rows.restore(std::move(before));
            clock::recompute_times(tab->rows);
            tab->refresh_grid(engine);
            return fail(CommandError(saved.error()));
        }
        // The rows take the ids the catalog answered with, so that the tab matches what is now
        // stored.
        clock::set_stored_ids(tab->rows, *saved);
        // The same moment that was passed to the save, so the open head and the catalog do not
        // differ.
        tab->head.modify_date = now;
        reload_clock_blocks(engine, *tab);
        // A clock's head takes the time of the change too; a show's own row does not.
        if (tab->show) {
            (void)after_write(engine, context, "shows_clock_element", WriteKind::document);
        } else {
            (void)after_write(engine, context, "clock_element", WriteKind::document);
            (void)after_write(engine, context, "clock_list", WriteKind::document);
        }
    }
    // Comes after the stored ids and the new head time are in place; a copy passes here too.
    tab->refresh_grid(engine);
    return clock_state(engine, *tab, std::move(edit.keys), {});
}

}  // namespace nuv::engine
