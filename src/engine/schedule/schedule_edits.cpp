// "schedule_edit": one edit of the day open in a schedule tab through the daily model. Edits
// change only the tab's day (the save writes it). Every refusal comes before any change: a
// read-only tab takes only copy, a one-clock tab keeps every edit inside its clock, and the
// rows picked in the library grids must be cells the session sees there, and no edit takes the
// day past the bound of a document's rows (an insert is refused before its elements are
// read). Each edit that
// changed the day leaves one undo snapshot under its translated label; the reply is the tab's
// state, with the grid rebuilt, also when nothing changed.

#include "catalog/clocks_and_templates.hpp"
#include "catalog/compositions_and_playlists.hpp"
#include "catalog/daily_playlists.hpp"
#include "catalog/tables/row_readers.hpp"
#include "catalog/tables_and_channels.hpp"
#include "domain/text.hpp"
#include "engine/core/catalog_access.hpp"
#include "engine/core/editor_helpers.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/sessions.hpp"
#include "engine/schedule/commands.hpp"
#include "engine/schedule/schedule_shared.hpp"
#include "engine/schedule/schedule_tabs.hpp"
#include "schedule/daily/daily_edits.hpp"
#include "schedule/daily/daily_row.hpp"
#include "schedule/daily/day_figures.hpp"
#include "schedule/daily/day_slots.hpp"
#include "schedule/daily/note_row.hpp"
#include "schedule/editing/row_positions.hpp"
#include "schedule/notes/note_text.hpp"
#include "schedule/timing/validity.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <variant>

namespace nuv::engine {

namespace {

using protocol::InvalidRowsChoice;
using protocol::ScheduleEdit;
using catalog::DailyRow;
using schedule::daily::RowId;
// What a session copied in a day: the rows and the channel of their day.
using CopiedRows = OpenSchedule::Clipboard::Copied;
namespace daily = schedule::daily;

constexpr std::int64_t kHourMs = 3'600'000;

std::vector<std::int64_t> keys_of(const std::vector<RowId>& ids) { return {ids.begin(), ids.end()}; }

RowId row_id(std::int64_t key) { return key > 0 ? static_cast<RowId>(key) : 0; }

// One command on one tab: what every operation reaches, what the reply carries, and what the
// common end does after an operation that changed the day (`label` set).
struct ScheduleEditRun {
    Engine& engine;
    const SessionContext& context;
    OpenSchedule& tab;
    std::vector<std::int64_t> keys;
    std::optional<protocol::ScheduleAsk> ask;
    std::vector<std::string> notes;
    std::optional<std::string_view> label;
    bool into_clock = false;     // the new or moved rows take the one-clock tab's clock
    bool breaks = false;         // the rows in `keys` need their commercial data
    bool edited_rows = false;    // the rows in `keys` go to the sharing channels at the save
};

// The clock of every row, read once for a check of many keys.
bool rows_in_clock(const OpenSchedule& tab, std::int64_t clock, std::span<const std::int64_t> keys) {
    if (keys.empty()) return true;
    std::unordered_map<std::uint64_t, std::int64_t> clocks_by_row;
    clocks_by_row.reserve(tab.day.rows.size());
    for (const DailyRow& row : tab.day.rows.rows()) clocks_by_row.emplace(row.row_id, row.clock_begin_hour);
    return std::all_of(keys.begin(), keys.end(), [&](std::int64_t key) {
        const auto found = clocks_by_row.find(row_id(key));
        return key > 0 && found != clocks_by_row.end() && found->second == clock;
    });
}

// A one-clock tab: the rows an edit names must be rows of its clock, and new rows land among
// them wherever the browser dropped them.
template <class Op>
EngineResult<void> keep_in_clock(const OpenSchedule& tab, std::int64_t clock, Op& op) {
    if constexpr (std::is_same_v<Op, ScheduleEdit::AlignDay>) {
        return fail(refused("non nel palinsesto di un Clock"));
    } else {
        if constexpr (requires { op.keys; }) {
            if (!rows_in_clock(tab, clock, op.keys)) return fail(refused("righe fuori dal Clock"));
        } else if constexpr (requires { op.key; }) {
            if (!rows_in_clock(tab, clock, std::span(&op.key, 1))) return fail(refused("righe fuori dal Clock"));
        }
        if constexpr (requires { op.at; })
            op.at.value = daily::insert_position_for_time(tab.day, clock, static_cast<std::size_t>(op.at.value));
        return {};
    }
}

// An id picked in a library grid: an integer cell, or a text holding one.
bool is_integer_id(const domain::Value& cell) {
    if (cell.if_int() != nullptr) return true;
    return cell.if_text() != nullptr && cell_as_integer(cell).has_value();
}

// The element rows of the ids the session picked in its grids of the table, in the order
// picked (repeats kept), with the name the day's rows store in Table_Element. A whole
// programme comes as its segments, programme after programme.
struct ElementRows {
    std::string table;
    std::vector<catalog::RowMap> rows;
};

EngineResult<ElementRows> schedule_element_rows(Engine& engine, const SessionContext& context, std::string table,
                                                std::span<const domain::Value> cells) {
    const bool segments = table == "programs_segment";
    const std::string_view offered_name = segments ? std::string_view("programs") : std::string_view(table);
    const std::vector<catalog::TableInfo> offered = pick_tables(engine, context, kScheduleSources);
    if (std::none_of(offered.begin(), offered.end(),
                     [&](const catalog::TableInfo& info) { return info.name == offered_name; }))
        return fail(refused(fmt::format("{}: non si aggiunge qui", table)));
    if (has_right(engine, context, catalog::TableRef::named(table)) == Access::None)
        return fail(refused(fmt::format("tabella {} non permessa", table)));
    // The grids are searched once for all the cells; a flag or a number with decimals is no id.
    std::vector<std::int64_t> ids = NUV_TRY(picked_ids(engine, context, table, segments, cells));
    if (!std::all_of(cells.begin(), cells.end(), is_integer_id)) return fail(refused("ID non valido"));
    if (table == "programs") {
        std::map<std::int64_t, std::vector<std::int64_t>> segments_by_program;
        for (const catalog::RowMap& segment : NUV_TRY(compositions_and_playlists(engine).segments_of(ids)))
            segments_by_program[catalog::row_int(segment, "id_element")].push_back(catalog::row_int(segment, "id"));
        std::vector<std::int64_t> segment_ids;
        for (const std::int64_t program : ids)
            if (const auto found = segments_by_program.find(program); found != segments_by_program.end())
                segment_ids.insert(segment_ids.end(), found->second.begin(), found->second.end());
        ids = std::move(segment_ids);
        table = "programs_segment";
    }
    ElementRows picked{tables(engine).table_name(table), {}};
    std::unordered_map<std::int64_t, catalog::RowMap> found;
    for (catalog::RowMap& row : NUV_TRY(daily_playlists(engine).playlist_element_refs(picked.table, ids))) {
        const std::int64_t id = catalog::row_int(row, "id");
        found.insert_or_assign(id, std::move(row));
    }
    picked.rows.reserve(ids.size());
    for (const std::int64_t id : ids)
        if (const auto row = found.find(id); row != found.end()) picked.rows.push_back(row->second);
    return picked;
}

// The day's rows of the elements for the position, or the titles to ask the user about: an
// element not valid in the day's month or at the hour of the row before the position.
struct NewRows {
    std::vector<DailyRow> rows;
    std::vector<std::string> titles;
};

NewRows schedule_new_rows(const OpenSchedule& tab, std::string_view table, std::vector<catalog::RowMap> elements,
                          std::size_t at, InvalidRowsChoice choice) {
    at = std::min(at, tab.day.rows.size());
    std::int64_t hour = 0;
    if (at > 0)
        hour = ((tab.day.rows[at - 1].run_time % daily::kDayLength) + daily::kDayLength) % daily::kDayLength / kHourMs;
    NewRows made;
    for (catalog::RowMap& element : elements) {
        const schedule::Validity validity = schedule::is_valid_in_month_and_hour(element, tab.day.date, hour);
        DailyRow row = schedule::element_info_from_row(table, std::move(element));
        if (validity.in_month && validity.in_hour) {
            made.rows.push_back(std::move(row));
            continue;
        }
        switch (choice) {
        case InvalidRowsChoice::Ask: made.titles.push_back(schedule::daily_row_title(row)); break;
        case InvalidRowsChoice::Insert:
            row.check_bit |= 1;
            made.rows.push_back(std::move(row));
            break;
        case InvalidRowsChoice::Skip: break;
        }
    }
    if (!made.titles.empty()) made.rows.clear();
    return made;
}

EngineResult<DailyRow> schedule_note_row(ScheduleEditRun& edit, const protocol::NoteForm& form) {
    auto text = schedule::notes::note_text_from_form(form, true, edit.tab.voice_over);
    if (!text) return fail(refused(std::move(text).error()));
    if (const auto* signal = std::get_if<protocol::NoteForm::TimeSignal>(&form.form))
        text->length = NUV_TRY(clocks(edit.engine).time_signal_length(signal->category));
    return daily::note_row(*text);
}

// The session's copied rows; "niente da incollare" when it has none.
EngineResult<const CopiedRows*> session_copies(ScheduleEditRun& edit) {
    const CopiedRows* copies = edit.engine.clipboards.of<OpenSchedule>().copied(edit.tab.session);
    if (!copies) return fail(refused("niente da incollare"));
    return copies;
}

// Whether any copied row would go into the tab's day: rows of another channel's day go in only
// when they belong to no channel (notes), as the model pastes them.
bool pastes_any(const OpenSchedule& tab, const CopiedRows& copies) {
    if (domain::equals_ascii_ci(copies.channel, tab.day.channel)) return true;
    return std::any_of(copies.rows.begin(), copies.rows.end(), [](const DailyRow& row) { return row.channel.empty(); });
}

constexpr std::string_view kOtherChannelNote = "le righe copiate sono di un altro canale";

EngineResult<void> apply(ScheduleEditRun& edit, const ScheduleEdit::Insert& op) {
    NUV_TRY(model_answer(edit.tab.day.rows.room_for(op.ids.size())));
    ElementRows picked = NUV_TRY(schedule_element_rows(edit.engine, edit.context, op.table, op.ids));
    if (picked.rows.empty()) return fail(refused("elemento non trovato"));
    const auto at = static_cast<std::size_t>(op.at.value);
    NewRows made = schedule_new_rows(edit.tab, picked.table, std::move(picked.rows), at, op.invalid);
    if (!made.titles.empty()) {
        edit.ask = protocol::ScheduleAsk{std::move(made.titles)};
        return {};
    }
    edit.keys = keys_of(NUV_TRY(model_answer(daily::insert_rows(edit.tab.day, at, std::move(made.rows)))));
    if (edit.keys.empty()) return {};
    edit.label = "Insert";
    edit.into_clock = edit.breaks = true;
    return {};
}

EngineResult<void> apply(ScheduleEditRun& edit, const ScheduleEdit::Replace& op) {
    ElementRows picked = NUV_TRY(schedule_element_rows(edit.engine, edit.context, op.table, std::span(&op.id, 1)));
    const std::optional<std::size_t> index = edit.tab.day.rows.index_of(row_id(op.key));
    if (op.key <= 0 || !index) return fail(refused("riga non trovata"));
    if (picked.rows.empty()) return fail(refused("elemento non trovato"));
    picked.rows.resize(1);
    NewRows made = schedule_new_rows(edit.tab, picked.table, std::move(picked.rows), *index, op.invalid);
    if (!made.titles.empty()) {
        edit.ask = protocol::ScheduleAsk{std::move(made.titles)};
        return {};
    }
    if (made.rows.empty() || !daily::replace_row(edit.tab.day, row_id(op.key), std::move(made.rows.front()))) return {};
    edit.keys = {op.key};
    edit.label = "Modify";
    edit.breaks = edit.edited_rows = true;
    return {};
}

EngineResult<void> apply(ScheduleEditRun& edit, const ScheduleEdit::Note& op) {
    DailyRow row = NUV_TRY(schedule_note_row(edit, op.form));
    std::vector<DailyRow> rows;
    rows.push_back(std::move(row));
    edit.keys = keys_of(
        NUV_TRY(model_answer(daily::insert_rows(edit.tab.day, static_cast<std::size_t>(op.at.value), std::move(rows)))));
    edit.label = "Note";
    edit.into_clock = edit.breaks = true;
    return {};
}

EngineResult<void> apply(ScheduleEditRun& edit, const ScheduleEdit::ReplaceNote& op) {
    DailyRow row = NUV_TRY(schedule_note_row(edit, op.form));
    if (!daily::replace_row(edit.tab.day, row_id(op.key), std::move(row))) return {};
    edit.keys = {op.key};
    edit.label = "Modify";
    edit.breaks = true;
    return {};
}

EngineResult<void> apply(ScheduleEditRun& edit, const ScheduleEdit::Move& op) {
    if (!daily::move_rows(edit.tab.day, schedule::editing::row_ids_of_keys(op.keys),
                          static_cast<std::size_t>(op.at.value)))
        return {};
    edit.keys = op.keys;
    edit.label = "Move";
    edit.into_clock = true;
    return {};
}

EngineResult<void> apply(ScheduleEditRun& edit, const ScheduleEdit::Delete& op) {
    if (!daily::delete_rows(edit.tab.day, schedule::editing::row_ids_of_keys(op.keys)).empty()) edit.label = "Delete";
    return {};
}

// Copy and cut: the rows become the session's copied rows, replacing what it had; cut then
// takes them out of the day.
EngineResult<void> copy_rows(ScheduleEditRun& edit, const std::vector<std::int64_t>& keys, bool cut) {
    const std::vector<RowId> ids = schedule::editing::row_ids_of_keys(keys);
    std::vector<DailyRow> copied = daily::copy_rows(edit.tab.day, ids);
    if (copied.empty()) return fail(refused("nessuna riga da copiare"));
    if (cut) {
        daily::delete_rows(edit.tab.day, ids);
        edit.label = "Cut";
    }
    edit.engine.clipboards.of<OpenSchedule>().put(edit.tab.session, std::move(copied), edit.tab.channel);
    return {};
}

EngineResult<void> apply(ScheduleEditRun& edit, const ScheduleEdit::Copy& op) { return copy_rows(edit, op.keys, false); }
EngineResult<void> apply(ScheduleEditRun& edit, const ScheduleEdit::Cut& op) { return copy_rows(edit, op.keys, true); }

EngineResult<void> apply(ScheduleEditRun& edit, const ScheduleEdit::Paste& op) {
    const CopiedRows* copies = NUV_TRY(session_copies(edit));
    edit.keys = keys_of(NUV_TRY(model_answer(
        daily::paste_rows(edit.tab.day, copies->rows, copies->channel, static_cast<std::size_t>(op.at.value)))));
    if (edit.keys.empty()) {
        edit.notes.emplace_back(kOtherChannelNote);
        return {};
    }
    edit.label = "Paste";
    edit.into_clock = true;
    return {};
}

// A clipboard none of whose rows may go into this day leaves the selected rows where they are:
// a substitute that only deleted them would lose them without a word.
EngineResult<void> apply(ScheduleEditRun& edit, const ScheduleEdit::Substitute& op) {
    const CopiedRows* copies = NUV_TRY(session_copies(edit));
    if (!pastes_any(edit.tab, *copies)) {
        edit.notes.emplace_back(kOtherChannelNote);
        return {};
    }
    edit.keys = keys_of(NUV_TRY(model_answer(daily::substitute_rows(
        edit.tab.day, schedule::editing::row_ids_of_keys(op.keys), copies->rows, copies->channel))));
    if (edit.keys.empty()) return {};
    edit.label = "Substitute";
    edit.into_clock = edit.edited_rows = true;
    return {};
}

// The flag switches: a change takes the switch's label, none takes none.
EngineResult<void> toggled(ScheduleEditRun& edit, bool changed, std::string_view label) {
    if (changed) edit.label = label;
    return {};
}

EngineResult<void> apply(ScheduleEditRun& edit, const ScheduleEdit::Adjustable& op) {
    return toggled(edit, daily::toggle_adjustable(edit.tab.day, row_id(op.key)), "Adjustable");
}
EngineResult<void> apply(ScheduleEditRun& edit, const ScheduleEdit::Suspended& op) {
    return toggled(edit, daily::toggle_suspended(edit.tab.day, row_id(op.key)), "Suspendable");
}
EngineResult<void> apply(ScheduleEditRun& edit, const ScheduleEdit::Chain& op) {
    return toggled(edit, daily::toggle_chain(edit.tab.day, row_id(op.key)), "Chain");
}
EngineResult<void> apply(ScheduleEditRun& edit, const ScheduleEdit::ModifiedByUser& op) {
    return toggled(edit, daily::toggle_modified_by_user(edit.tab.day, row_id(op.key)), "Modified by user");
}
EngineResult<void> apply(ScheduleEditRun& edit, const ScheduleEdit::IgnoreHourMonth& op) {
    return toggled(edit, daily::toggle_ignore_hour_month(edit.tab.day, row_id(op.key)), "Force ignore hour and month");
}

EngineResult<void> apply(ScheduleEditRun& edit, const ScheduleEdit::ExecutionMode& op) {
    // The modes beyond 1 to 9 are the default.
    const auto mode = static_cast<std::uint8_t>(op.mode >= 1 && op.mode <= 9 ? op.mode : 0);
    auto changed = daily::set_execution_mode(edit.tab.day, row_id(op.key), mode);
    if (!changed) return fail(refused(std::move(changed).error()));
    return toggled(edit, *changed, "Execution mode");
}

EngineResult<void> apply(ScheduleEditRun& edit, const ScheduleEdit::InsertStopset& op) {
    const std::optional<RowId> stopset = NUV_TRY(model_answer(daily::insert_stopset(edit.tab.day, row_id(op.key))));
    if (!stopset) return {};
    edit.keys = {static_cast<std::int64_t>(*stopset)};
    edit.label = "Insert stop set";
    return {};
}

EngineResult<void> apply(ScheduleEditRun& edit, const ScheduleEdit::AlignDay&) {
    if (!edit.tab.previous_overrun) return fail(refused("il giorno prima non finisce dopo la mezzanotte"));
    const std::optional<RowId> timeset =
        NUV_TRY(model_answer(daily::align_day(edit.tab.day, *edit.tab.previous_overrun)));
    if (!timeset) return {};
    edit.keys = {static_cast<std::int64_t>(*timeset)};
    edit.label = "Align start time";
    return {};
}

// A refresh that finds every element as the day holds it changes nothing worth an undo step,
// and leaves the day unmodified.
EngineResult<void> apply(ScheduleEditRun& edit, const ScheduleEdit::Refresh&) {
    if (NUV_TRY(refresh_schedule_rows(edit.engine, edit.tab))) edit.label = "Refresh";
    return {};
}

// Going back through the snapshots takes no snapshot of its own.
EngineResult<void> apply(ScheduleEditRun& edit, const ScheduleEdit::Undo& op) {
    if (!daily::undo(edit.tab.day, op.steps)) return fail(refused("niente da annullare"));
    return {};
}

// After an edit that changed the day: the one-clock tab's rows, the commercial data, the undo
// snapshot and the keys of the rows carried to the sharing channels at the save.
void finish_changed_day(ScheduleEditRun& edit) {
    OpenSchedule& tab = edit.tab;
    if (tab.clock && edit.into_clock) {
        const std::vector<std::size_t> moved = daily::row_indices(tab.day, schedule::editing::row_ids_of_keys(edit.keys));
        for (const std::size_t index : moved) tab.day.rows[index].clock_begin_hour = *tab.clock;
        daily::recompute_start_times(tab.day);
    }
    if (edit.breaks) refresh_schedule_breaks(edit.engine, tab, edit.keys);
    daily::push_undo(tab.day, tables(edit.engine).translate(*edit.label), edit.notes);
    if (!edit.edited_rows || !tab.settings.broadcast_playlist_edits) return;
    const std::vector<std::size_t> edited = daily::row_indices(tab.day, schedule::editing::row_ids_of_keys(edit.keys));
    for (const std::size_t index : edited) {
        const std::string& key = tab.day.rows[index].key;
        if (domain::trim_white_space(key).empty()) continue;
        if (std::find(tab.edited_keys.begin(), tab.edited_keys.end(), key) == tab.edited_keys.end())
            tab.edited_keys.push_back(key);
    }
}

EngineResult<protocol::ScheduleState> schedule_edit(Engine& engine, const SessionContext& context,
                                                    const protocol::command::ScheduleEdit& command) {
    OpenSchedule* tab = NUV_TRY(owned_schedule(engine, context, command.sheet));
    ScheduleEdit edit_form = command.edit;
    auto& form = edit_form.form;
    if (!day_writable(engine, context, *tab) && !std::holds_alternative<ScheduleEdit::Copy>(form))
        return fail(refused("palinsesto in sola lettura"));
    if (tab->clock)
        NUV_TRY(std::visit([&](auto& op) { return keep_in_clock(*tab, *tab->clock, op); }, form));
    ScheduleEditRun edit{engine, context, *tab, {}, std::nullopt, {}, std::nullopt, false, false, false};
    NUV_TRY(std::visit([&](const auto& op) { return apply(edit, op); }, form));
    if (edit.label) finish_changed_day(edit);
    tab->refresh_grid(engine);
    return schedule_state(engine, *tab, std::move(edit.keys), std::move(edit.ask), std::move(edit.notes));
}

}  // namespace

EngineResult<protocol::ScheduleState> handle(Engine& engine, const SessionContext& context,
                                             const protocol::command::ScheduleEdit& command) {
    return schedule_edit(engine, context, command);
}

}  // namespace nuv::engine
