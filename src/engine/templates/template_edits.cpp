// "template_edit": one edit of an open template through the template model; for a template
// the catalog holds, the whole week is stored by the same command, and a week the database
// refuses puts the rows back. Clocks are added from the clock lists the session shows. An edit
// that would take the week past the bound of a document's rows is refused before anything
// changes (an add before its clocks are read).

#include "catalog/clocks_and_templates.hpp"
#include "domain/date_time.hpp"
#include "engine/core/after_write.hpp"
#include "engine/core/catalog_access.hpp"
#include "engine/core/editor_helpers.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/record_locks.hpp"
#include "engine/core/sessions.hpp"
#include "engine/templates/commands.hpp"
#include "engine/templates/template_tabs.hpp"
#include "schedule/formats/template_xml.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>

namespace nuv::engine {

namespace {

using protocol::TemplateEdit;
using schedule::editing::RowId;
namespace templates = schedule::templates;

CommandError refusal(std::string reason) { return CommandError::invalid(std::move(reason)); }

std::vector<RowId> template_row_ids(const std::vector<std::int64_t>& keys) {
    std::vector<RowId> ids;
    ids.reserve(keys.size());
    for (const std::int64_t key : keys)
        if (key > 0) ids.push_back(static_cast<RowId>(key));
    return ids;
}

std::vector<std::int64_t> template_keys(const std::vector<RowId>& ids) { return {ids.begin(), ids.end()}; }

// A clock list the session shows, read once per command: every id its rows hold (whatever
// its query keeps), and where each id first stands among the rows it shows, in its order.
struct ClockListGrid {
    std::unordered_set<std::int64_t> ids;
    std::unordered_map<std::int64_t, std::size_t> shown_at;
};

// The session's top-level grids of the clock list (the table's name byte for byte), those
// opened with the view suffix "_template" first, then the others, each group in the
// registry's order; grids without an id column hold no id. The order of the rows shown only
// when `with_order` is set.
std::vector<ClockListGrid> session_clock_lists(const Engine& engine, const SessionContext& context, bool with_order) {
    std::vector<const OpenGrid*> picked;
    for (const bool template_view : {true, false})
        for (const auto& [id, grid] : engine.open_grids)
            if (owned_by(grid.session, context) && grid.table == catalog::TableRef("clock_list") && !grid.parent && grid.data &&
                (grid.suffix == "_template") == template_view)
                picked.push_back(&grid);
    std::vector<ClockListGrid> lists;
    lists.reserve(picked.size());
    for (const OpenGrid* grid : picked) {
        ClockListGrid& list = lists.emplace_back();
        const std::optional<std::size_t> column = grid->data->column_index(grid->data->schema.id);
        if (!column) continue;
        const auto id_of = [&](const grid::Row& row) -> std::optional<std::int64_t> {
            if (*column >= row.cells.size()) return std::nullopt;
            return cell_as_integer(row.cells[*column]);
        };
        list.ids.reserve(grid->data->rows.size());
        for (const grid::Row& row : grid->data->rows)
            if (const std::optional<std::int64_t> id = id_of(row)) list.ids.insert(*id);
        if (!with_order) continue;
        list.shown_at.reserve(grid->order.size());
        for (const std::uint32_t at : grid->order) {
            if (at >= grid->data->rows.size()) continue;
            if (const std::optional<std::int64_t> id = id_of(grid->data->rows[at]))
                list.shown_at.emplace(*id, list.shown_at.size());
        }
    }
    return lists;
}

// The ids in the order of the first clock list that shows them all (the order the user sees
// there; repeated ids stay together in their order), else as given.
std::vector<std::int64_t> order_by_clock_grid(const std::vector<ClockListGrid>& lists, std::vector<std::int64_t> ids) {
    for (const ClockListGrid& list : lists) {
        if (list.shown_at.empty()) continue;
        const bool shows_all =
            std::all_of(ids.begin(), ids.end(), [&](std::int64_t id) { return list.shown_at.contains(id); });
        if (!shows_all) continue;
        std::stable_sort(ids.begin(), ids.end(),
                         [&](std::int64_t a, std::int64_t b) { return list.shown_at.at(a) < list.shown_at.at(b); });
        break;
    }
    return ids;
}

// The clocks of the ids, each of which a clock list of the session must show; "Clock {} non
// trovato" for the first that none shows, "Clock non trovato (forse cancellato)" when the
// catalog no longer has one of them.
EngineResult<std::vector<catalog::ClockSummary>> template_clock_summaries(Engine& engine, const SessionContext& context,
                                                                          const std::vector<ClockListGrid>& lists,
                                                                          const std::vector<std::int64_t>& ids) {
    if (has_right(engine, context, catalog::TableRef("clock_list")) == Access::None) return fail(refusal("Clock non permessi"));
    for (const std::int64_t id : ids)
        if (std::none_of(lists.begin(), lists.end(), [&](const ClockListGrid& list) { return list.ids.contains(id); }))
            return fail(refusal(fmt::format("Clock {} non trovato", id)));
    std::vector<catalog::ClockSummary> summaries = NUV_TRY(clocks(engine).clock_summaries(ids));
    const std::unordered_set<std::int64_t> distinct(ids.begin(), ids.end());
    if (summaries.size() < distinct.size()) return fail(refusal("Clock non trovato (forse cancellato)"));
    return summaries;
}

// One command on one tab: what every operation reaches.
struct TemplateEditRun {
    Engine& engine;
    const SessionContext& context;
    OpenTemplate& tab;
    std::vector<std::int64_t> keys;
};

EngineResult<std::vector<catalog::TemplateRow>> copied_template_rows(TemplateEditRun& run) {
    const std::vector<catalog::TemplateRow>* rows = run.engine.clipboards.rows<OpenTemplate>(run.tab.session);
    if (!rows) return fail(refusal("niente da incollare"));
    return *rows;
}

EngineResult<void> copy_template_rows(TemplateEditRun& run, const std::vector<std::int64_t>& keys) {
    std::vector<catalog::TemplateRow> copied = templates::copy_rows(run.tab.rows, template_row_ids(keys));
    if (copied.empty()) return fail(refusal("nessuna riga da copiare"));
    run.engine.clipboards.of<OpenTemplate>().put(run.tab.session, std::move(copied));
    return {};
}

EngineResult<void> apply_template(TemplateEditRun& run, const TemplateEdit::Day& op) {
    if (op.day < 1 || op.day > 7) return fail(refusal("giorno non valido"));
    run.tab.day = op.day;
    return {};
}

EngineResult<void> apply_template(TemplateEditRun& run, const TemplateEdit::Add& op) {
    if (op.ids.empty()) return fail(refusal("scegli i Clock da aggiungere"));
    NUV_TRY(model_answer(run.tab.rows.rows.room_for(op.ids.size())));
    const std::vector<ClockListGrid> lists = session_clock_lists(run.engine, run.context, true);
    const std::vector<std::int64_t> ordered = order_by_clock_grid(lists, op.ids);
    const std::vector<catalog::ClockSummary> summaries =
        NUV_TRY(template_clock_summaries(run.engine, run.context, lists, ordered));
    run.keys = template_keys(NUV_TRY(model_answer(templates::add_clocks(run.tab.rows, run.tab.day, summaries))));
    return {};
}

EngineResult<void> apply_template(TemplateEditRun& run, const TemplateEdit::Replace& op) {
    const std::vector<ClockListGrid> lists = session_clock_lists(run.engine, run.context, false);
    const std::vector<catalog::ClockSummary> summaries =
        NUV_TRY(template_clock_summaries(run.engine, run.context, lists, {op.id}));
    if (op.key <= 0 || !templates::replace_clock(run.tab.rows, static_cast<RowId>(op.key), summaries.front()))
        return fail(refusal("riga non trovata"));
    run.keys.push_back(op.key);
    return {};
}

EngineResult<void> apply_template(TemplateEditRun& run, const TemplateEdit::Begin& op) {
    const std::optional<std::int64_t> begin = templates::parse_begin_digits(op.text);
    if (!begin) return fail(refusal("Ora: il formato è HH:MM:SS, al più 48:00:00"));
    if (op.key <= 0) return fail(refusal("riga non trovata"));
    auto set = templates::set_begin_hour(run.tab.rows, static_cast<RowId>(op.key), *begin);
    if (!set) return fail(refusal(std::move(set).error()));
    run.keys.push_back(op.key);
    return {};
}

EngineResult<void> apply_template(TemplateEditRun& run, const TemplateEdit::Delete& op) {
    templates::delete_rows(run.tab.rows, template_row_ids(op.keys));
    return {};
}

EngineResult<void> apply_template(TemplateEditRun& run, const TemplateEdit::Copy& op) {
    return copy_template_rows(run, op.keys);
}

EngineResult<void> apply_template(TemplateEditRun& run, const TemplateEdit::Cut& op) {
    NUV_TRY(copy_template_rows(run, op.keys));
    templates::delete_rows(run.tab.rows, template_row_ids(op.keys));
    return {};
}

EngineResult<void> apply_template(TemplateEditRun& run, const TemplateEdit::Paste&) {
    const std::vector<catalog::TemplateRow> copied = NUV_TRY(copied_template_rows(run));
    run.keys = template_keys(NUV_TRY(model_answer(templates::paste_rows(run.tab.rows, run.tab.day, copied))));
    return {};
}

EngineResult<void> apply_template(TemplateEditRun& run, const TemplateEdit::Substitute& op) {
    if (op.keys.empty()) return fail(refusal("scegli le righe da sostituire"));
    const std::vector<catalog::TemplateRow> copied = NUV_TRY(copied_template_rows(run));
    run.keys = template_keys(NUV_TRY(
        model_answer(templates::substitute_rows(run.tab.rows, template_row_ids(op.keys), run.tab.day, copied))));
    return {};
}

// The week read again from the catalog (the head stays as it is); a failure changes nothing.
EngineResult<void> apply_template(TemplateEditRun& run, const TemplateEdit::Refresh&) {
    if (run.tab.head.id <= 0) return {};
    std::optional<catalog::TemplateRecord> read = NUV_TRY(clocks(run.engine).read_template(run.tab.head.id));
    if (!read) return fail(element_maybe_deleted_error());
    run.tab.stored_ids.clear();
    for (const catalog::TemplateRow& row : read->week) run.tab.stored_ids.push_back(row.id);
    run.tab.rows = templates::load_rows(std::move(read->week));
    return {};
}

// The day of a template row as the editor names it, Monday being 1.
std::string day_name(std::int64_t day) {
    static constexpr std::string_view kDays[] = {"Lunedì", "Martedì", "Mercoledì", "Giovedì", "Venerdì", "Sabato", "Domenica"};
    if (day >= 1 && day <= 7) return std::string(kDays[day - 1]);
    return fmt::format("Giorno {}", day);
}

// What an edit left that the grid does not tell: clocks that now begin at one hour of a day
// with another (pasted at their hours, moved there), whose rows a daily playlist takes for
// one clock, so that the hour one of them was meant for is left without its clock. A group
// the rows already formed before the edit, or a part of one, is not told again.
std::vector<std::string> same_begin_notes(std::span<const catalog::TemplateRow> before,
                                          std::span<const catalog::TemplateRow> after) {
    const auto keys_of = [](const std::vector<const catalog::TemplateRow*>& group) {
        std::vector<RowId> keys;
        for (const catalog::TemplateRow* row : group) keys.push_back(row->row_id);
        std::sort(keys.begin(), keys.end());
        return keys;
    };
    std::vector<std::vector<RowId>> told;
    for (const auto& group : templates::same_begin_groups(before)) told.push_back(keys_of(group));
    std::vector<std::string> notes;
    for (const auto& group : templates::same_begin_groups(after)) {
        const std::vector<RowId> keys = keys_of(group);
        if (std::any_of(told.begin(), told.end(), [&](const std::vector<RowId>& known) {
                return std::includes(known.begin(), known.end(), keys.begin(), keys.end());
            }))
            continue;
        std::vector<std::string> names;
        for (const catalog::TemplateRow* row : group) names.push_back(row->clock_name);
        notes.push_back(fmt::format("{}: {} Clock cominciano alle {} ({}): nella playlist del giorno fanno un Clock solo; "
                                    "dai a ciascuno la sua ora",
                                    day_name(group.front()->day_of_week), group.size(),
                                    begin_hour_text(group.front()->begin_hour), fmt::join(names, ", ")));
    }
    return notes;
}

// The operations that change no stored row, which a read-only or new template takes too.
bool changes_nothing_stored(const TemplateEdit& edit) {
    return std::holds_alternative<TemplateEdit::Day>(edit.form) || std::holds_alternative<TemplateEdit::Copy>(edit.form) ||
           std::holds_alternative<TemplateEdit::Refresh>(edit.form);
}

}  // namespace

EngineResult<protocol::TemplateState> handle(Engine& engine, const SessionContext& context,
                                             const protocol::command::TemplateEdit& command) {
    OpenTemplate* tab = NUV_TRY(owned_template(engine, context, command.sheet));
    const bool stores = !changes_nothing_stored(command.edit);
    if (stores && (tab->read_only || !rights_allow_writing(engine, context, *tab)))
        return fail(refusal("template in sola lettura"));
    if (stores && tab->head.id <= 0) return fail(refusal("salva prima la testata del template"));

    std::vector<catalog::TemplateRow> before = tab->rows.rows.snapshot();
    TemplateEditRun run{engine, context, *tab, {}};
    NUV_TRY(std::visit([&](const auto& op) { return apply_template(run, op); }, command.edit.form));
    if (stores) {
        const domain::DateTime now = domain::local_now();
        auto saved = clocks(engine).save_template_week(tab->head.channel, tab->rows.rows.rows(), tab->stored_ids,
                                                       lock_name(engine), tab->head.id, now);
        if (!saved) {
            tab->rows.rows.restore(std::move(before));
            tab->refresh_grid(engine);
            return fail(CommandError(saved.error()));
        }
        std::span<catalog::TemplateRow> rows = tab->rows.rows.mutable_rows();
        for (std::size_t i = 0; i < rows.size() && i < saved->size(); ++i) rows[i].id = (*saved)[i];
        tab->stored_ids = std::move(*saved);
        tab->head.modify_date = now;
        (void)after_write(engine, context, "template_week", WriteKind::document);
    }
    tab->refresh_grid(engine);
    protocol::TemplateState state = template_state(engine, *tab, std::move(run.keys));
    if (stores) state.notes = same_begin_notes(before, tab->rows.rows.rows());
    return state;
}

}  // namespace nuv::engine
