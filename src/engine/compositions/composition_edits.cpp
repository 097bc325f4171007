// "composition_edit": one edit of an open composition through the composition model. Edits
// change only the tab's rows (the save writes them); the typed cells are read and checked
// here, in the units the user types: lengths as the channel writes them, validity in whole
// minutes. An edit that would take the composition past the bound of a document's rows is
// refused before anything changes (an insert before its elements are read).

#include "catalog/clocks_and_templates.hpp"
#include "domain/length.hpp"
#include "domain/text.hpp"
#include "engine/compositions/commands.hpp"
#include "engine/compositions/composition_tabs.hpp"
#include "engine/core/catalog_access.hpp"
#include "engine/core/editor_helpers.hpp"
#include "engine/core/engine.hpp"
#include "schedule/composition/composition_edits.hpp"

#include <fmt/format.h>

#include <charconv>
#include <utility>
#include <variant>

namespace nuv::engine {

namespace {

using protocol::CompositionEdit;
using schedule::CompositionColumn;
using schedule::editing::RowId;
namespace composition = schedule::composition;

// The longest length a WAIT may be given: 48 hours.
constexpr std::int64_t kLongestTypedLength = 172'800'000;

std::vector<RowId> composition_row_ids(const std::vector<std::int64_t>& keys) {
    std::vector<RowId> ids;
    ids.reserve(keys.size());
    for (const std::int64_t key : keys)
        if (key > 0) ids.push_back(static_cast<RowId>(key));
    return ids;
}
RowId composition_row_id(std::int64_t key) { return key > 0 ? static_cast<RowId>(key) : 0; }

// One command on one tab: what every operation reaches.
struct CompositionEditRun {
    Engine& engine;
    const SessionContext& context;
    OpenComposition& tab;
    std::vector<std::int64_t> keys;
};

// A typed whole number: the trimmed text, an optional sign and decimal digits within 64 bits;
// blank is 0. Refused with "{column}: un numero intero", the column as sent.
EngineResult<std::int64_t> whole_number(std::string_view text, std::string_view column) {
    std::string_view digits = domain::trim_white_space(text);
    if (digits.empty()) return std::int64_t{0};
    // from_chars takes a minus sign but no plus sign.
    if (digits.front() == '+') {
        digits.remove_prefix(1);
        if (!digits.empty() && digits.front() == '-') digits = "-";  // "+-" is no number
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
        return fail(refused(fmt::format("{}: un numero intero", column)));
    return value;
}

// The column's code and the typed text read in its unit.
EngineResult<std::pair<CompositionColumn, std::int64_t>> typed_cell(const OpenComposition& tab,
                                                                    const CompositionEdit::Cell& op) {
    const std::string column = domain::ascii_lower(op.column);
    if (column == "length") {
        const std::optional<domain::Length> length = domain::parse_length(op.text, tab.length_format);
        if (!length || *length < 0 || *length > kLongestTypedLength)
            return fail(refused("Lunghezza non valida (al più 48 ore)"));
        return std::pair{CompositionColumn::Length, *length};
    }
    if (column == "validitytime") {
        const std::int64_t minutes = NUV_TRY(whole_number(op.text, op.column));
        if (minutes < 0) return fail(refused(std::string(composition::kValidityRefusal)));
        return std::pair{CompositionColumn::ValidityTime, minutes};
    }
    if (column == "validitygroup")
        return std::pair{CompositionColumn::ValidityGroup, NUV_TRY(whole_number(op.text, op.column))};
    if (column == "gaindb") return std::pair{CompositionColumn::Gain, NUV_TRY(whole_number(op.text, op.column))};
    return fail(refused(fmt::format("la colonna {} non si modifica", op.column)));
}

EngineResult<void> apply(CompositionEditRun& edit, const CompositionEdit::Insert& op) {
    NUV_TRY(model_answer(edit.tab.model.rows.room_for(op.ids.size())));
    PickedRows picked = NUV_TRY(rows_from_table(edit.engine, edit.context, kCompositionSources, op.table, op.ids));
    std::vector<composition::PickedElement> elements;
    elements.reserve(picked.rows.size());
    for (catalog::RowMap& row : picked.rows) elements.push_back({picked.table, std::move(row)});
    for (const RowId id : NUV_TRY(model_answer(composition::insert_rows(edit.tab.model, op.at.value, std::move(elements)))))
        edit.keys.push_back(static_cast<std::int64_t>(id));
    return {};
}

EngineResult<void> apply(CompositionEditRun& edit, const CompositionEdit::Command& op) {
    const std::optional<RowId> id =
        NUV_TRY(model_answer(composition::insert_command(edit.tab.model, op.at.value, op.command)));
    if (!id) return fail(refused(fmt::format("comando sconosciuto: {}", op.command)));
    edit.keys.push_back(static_cast<std::int64_t>(*id));
    return {};
}

EngineResult<void> apply(CompositionEditRun& edit, const CompositionEdit::Move& op) {
    composition::move_rows(edit.tab.model, composition_row_ids(op.keys), op.at.value);
    edit.keys = op.keys;
    return {};
}

EngineResult<void> apply(CompositionEditRun& edit, const CompositionEdit::Delete& op) {
    composition::delete_rows(edit.tab.model, composition_row_ids(op.keys));
    return {};
}

EngineResult<void> apply(CompositionEditRun& edit, const CompositionEdit::Chain& op) {
    composition::toggle_chain(edit.tab.model, composition_row_id(op.key));
    return {};
}

EngineResult<void> apply(CompositionEditRun& edit, const CompositionEdit::Agc& op) {
    composition::toggle_agc(edit.tab.model, composition_row_id(op.key));
    return {};
}

EngineResult<void> apply(CompositionEditRun& edit, const CompositionEdit::Mode& op) {
    if (op.mode != "F" && op.mode != "B" && op.mode != "WB")
        return fail(refused(fmt::format("modo sconosciuto: {}", op.mode)));
    return model_answer(composition::set_mode(edit.tab.model, composition_row_id(op.key),
                                              schedule::composition_mode_code(op.mode)));
}

EngineResult<void> apply(CompositionEditRun& edit, const CompositionEdit::Cell& op) {
    const auto [column, value] = NUV_TRY(typed_cell(edit.tab, op));
    return model_answer(composition::set_cell(edit.tab.model, composition_row_id(op.key), column, value));
}

// The rows' elements read again from the catalog, table by table; a failure changes nothing.
EngineResult<void> apply(CompositionEditRun& edit, const CompositionEdit::Refresh&) {
    composition::ElementRowIndex found;
    for (const composition::TableIds& wanted : composition::element_ids_by_table(edit.tab.model))
        for (catalog::RowMap& row : NUV_TRY(clocks(edit.engine).clock_element_refs(wanted.table, wanted.ids)))
            composition::add_element_row(found, wanted.table, std::move(row));
    composition::refresh_rows(edit.tab.model, found);
    return {};
}

}  // namespace

EngineResult<protocol::CompositionState> handle(Engine& engine, const SessionContext& context,
                                                const protocol::command::CompositionEdit& command) {
    OpenComposition* tab = NUV_TRY(owned_composition(engine, context, command.sheet));
    if (tab->read_only && !std::holds_alternative<CompositionEdit::Refresh>(command.edit.form))
        return fail(refused("composizione in sola lettura"));
    CompositionEditRun edit{engine, context, *tab, {}};
    NUV_TRY(std::visit([&](const auto& op) { return apply(edit, op); }, command.edit.form));
    tab->refresh_grid(engine);
    return composition_state(*tab, std::move(edit.keys), {});
}

}  // namespace nuv::engine
