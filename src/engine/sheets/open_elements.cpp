// "open_elements": several rows of an element grid opened as one sheet, for a change of many
// at once. The sheet offers the fields a change of many may set (a filter's position,
// shuffle and archive for the filters), all of them not set, with their option lists and the
// artist suggestions, and no element's values. A writable sheet holds the record lock of
// every chosen element or of none: when any is held elsewhere, or the catalog fails part of
// the way, the locks taken here are given back before the answer.

#include "catalog/elements_and_sheets.hpp"
#include "catalog/filters/filter_queries.hpp"
#include "catalog/rules_and_filters.hpp"
#include "catalog/sheet/field_values.hpp"
#include "catalog/sheet/multi_edit.hpp"
#include "catalog/sheet/sheet_layouts.hpp"
#include "catalog/tables/storage_table.hpp"
#include "catalog/tables_and_channels.hpp"
#include "domain/text.hpp"
#include "engine/core/catalog_access.hpp"
#include "engine/core/element_openers.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/open_grids.hpp"
#include "engine/core/record_locks.hpp"
#include "engine/core/sessions.hpp"
#include "engine/sheets/commands.hpp"
#include "engine/sheets/mass_change.hpp"
#include "engine/sheets/save_rules.hpp"
#include "engine/sheets/sheet_wire.hpp"
#include "engine/sheets/state.hpp"
#include "grid/grid_model.hpp"
#include "grid/id_set.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <memory>
#include <unordered_set>
#include <utility>

namespace nuv::engine {

namespace {

namespace sheet = catalog::sheet;
using domain::Value;

// What the sheet offers: its layout (the fields a change of many sets, the artists part) and
// the lists its fields draw from.
struct MassLayout {
    sheet::SheetLayout layout;
    catalog::SheetChoices choices;
    std::vector<sheet::Field> absent;  // the fields the table lacks the columns of
};

EngineResult<MassLayout> mass_layout(Engine& engine, const SessionContext& context, catalog::TableRef table,
                                     config::ChannelKind kind) {
    MassLayout made;
    if (table == "filters") {
        const catalog::FilterSheetLists lists = NUV_TRY(filters(engine).filter_sheet_lists(context.channel));
        made.layout.fields = sheet::filters_multi_edit_fields();
        std::vector<catalog::OptionItem>& archives = made.choices.options[sheet::OptionSource::Archive];
        for (const auto& [archive, caption] : lists.archives) archives.push_back({Value::text(archive), caption, {}});
        return made;
    }
    std::optional<sheet::SheetLayout> layout = sheet::sheet_layout(table, kind, engine.general.required_fields);
    if (!layout) return fail(CommandError::invalid(fmt::format("la tabella {} non ha una scheda", table)));
    // Only the fields a change of many sets and the artists: no segments, events, scheduling
    // or packets of many elements at once.
    made.layout.fields = sheet::multi_edit_fields(layout->fields);
    made.layout.artists = std::move(layout->artists);
    made.choices = elements(engine).sheet_choices(table, context.channel, made.layout);
    made.layout.fields = offered_fields(std::move(made.layout.fields), made.choices.columns, made.absent);
    return made;
}

// The record locks of every chosen element under this server's name, or none: the holders
// met (each once), when any; a catalog failure gives back what it took first.
struct Locks {
    bool taken = false;                // every id is locked by this sheet
    std::vector<std::string> holders;  // who holds the elements this sheet could not lock
};

EngineResult<Locks> lock_all(Engine& engine, const SessionContext& context, catalog::TableRef table,
                             std::span<const std::int64_t> ids) {
    std::vector<std::int64_t> taken;
    Locks locks;
    const auto give_back = [&] { give_back_record_locks(engine, table, taken); };
    for (const std::int64_t id : ids) {
        auto lock = take_record_lock(engine, context.session, table, id);
        if (!lock) {
            give_back();
            return fail(CommandError(lock.error()));
        }
        if (const auto* held = std::get_if<catalog::LockHeldBy>(&*lock)) {
            if (std::find(locks.holders.begin(), locks.holders.end(), held->lock_name) == locks.holders.end())
                locks.holders.push_back(held->lock_name);
        } else {
            taken.push_back(id);
        }
    }
    if (!locks.holders.empty()) give_back();
    else locks.taken = !taken.empty();
    return locks;
}

// The channels of the chosen rows as the grid shows them, each once; none without a column
// of channels.
std::vector<std::string> chosen_channels(const grid::GridData& data, std::span<const std::int64_t> ids) {
    std::vector<std::string> channels;
    const std::optional<std::size_t> id_column = data.column_index(data.schema.id);
    const std::optional<std::size_t> channel_column = data.column_index("Channel");
    if (!id_column || !channel_column) return channels;
    const std::unordered_set<std::int64_t> chosen(ids.begin(), ids.end());
    for (const grid::Row& row : data.rows) {
        if (*id_column >= row.cells.size() || *channel_column >= row.cells.size()) continue;
        const std::optional<std::int64_t> id = record_id(row.cells[*id_column]);
        if (!id || !chosen.contains(*id)) continue;
        std::string channel = row.cells[*channel_column].to_text();
        if (std::find(channels.begin(), channels.end(), channel) == channels.end()) channels.push_back(std::move(channel));
    }
    return channels;
}

}  // namespace

EngineResult<std::vector<std::int64_t>> chosen_record_ids(const grid::GridData& data, std::span<const Value> ids) {
    grid::IdSet chosen;
    chosen.reserve(ids.size());
    std::vector<const Value*> distinct;
    for (const Value& id : ids)
        if (chosen.insert(id)) distinct.push_back(&id);
    const std::optional<std::size_t> column = data.column_index(data.schema.id);
    if (!column) return fail(row_not_found_error());
    std::vector<bool> found(distinct.size(), false);
    std::size_t missing = distinct.size();
    for (const grid::Row& row : data.rows) {
        if (*column >= row.cells.size()) continue;
        const std::optional<std::size_t> at = chosen.position(row.cells[*column]);
        if (!at || found[*at]) continue;
        found[*at] = true;
        if (--missing == 0) break;
    }
    std::vector<std::int64_t> numbers;
    numbers.reserve(distinct.size());
    std::unordered_set<std::int64_t> seen;
    for (std::size_t i = 0; i < distinct.size(); ++i) {
        if (!found[i]) return fail(row_not_found_error());
        const std::optional<std::int64_t> number = domain::record_id(*distinct[i]);
        if (!number) return fail(CommandError::invalid("ID non valido"));
        // 5 and "5" are two cells but one record.
        if (seen.insert(*number).second) numbers.push_back(*number);
    }
    return numbers;
}

EngineResult<OpenedElement> handle(Engine& engine, const SessionContext& context,
                                   const protocol::command::OpenElements& command) {
    if (command.ids.empty()) return fail(CommandError::invalid("nessuna riga selezionata"));
    if (command.ids.size() == 1)
        return handle(engine, context, protocol::command::OpenElement{command.grid, command.ids.front()});
    const OpenGrid* grid = NUV_TRY(get_open_grid(engine, command.grid));
    const std::string table = grid->name;
    for (const ElementOpener& opener : element_openers()) {
        if (!opener.open_many || !grid->table || !opener.opens(*grid->table)) continue;
        const Access access = has_right(engine, context, *grid->table);
        if (access == Access::None) return fail(CommandError::invalid(fmt::format("tabella {} non permessa", table)));
        return opener.open_many(engine, context, command.grid, command.ids, access == Access::ReadOnly);
    }
    if (!grid->table || !sheet::multi_edit_table(*grid->table))
        return fail(CommandError::invalid(fmt::format("la modifica multipla di {} non è prevista", table)));
    std::vector<std::int64_t> ids = NUV_TRY(chosen_record_ids(*grid->data, command.ids));
    const catalog::TableRef storage =
        catalog::storage_table_of(*grid->table, grid->parent.has_value(), grid->parent ? grid->parent->second : 0);
    const Access access = has_right(engine, context, storage);
    if (access == Access::None) return fail(CommandError::invalid(fmt::format("tabella {} non permessa", table)));
    const catalog::ResolvedChannel channel = NUV_TRY(resolve_channel(engine, context.channel));
    MassLayout made = NUV_TRY(mass_layout(engine, context, *grid->table, channel.kind));
    const sheet::SheetLayout& layout = made.layout;

    const catalog::TablesAndChannels& texts = tables(engine);
    protocol::Sheet reply;
    reply.table = table;
    reply.tabs = sheet_tabs(layout.fields, {}, texts);
    for (const sheet::Field& field : layout.fields) {
        reply.fields.push_back(wire_field(field, texts));
        const auto listed = made.choices.choices.find(domain::ascii_lower(field.name));
        if (listed != made.choices.choices.end()) reply.choices.emplace(field.name, listed->second);
    }
    SourceTypes sources = wire_options(made.choices.options, texts, reply.options);
    if (layout.artists)
        reply.artists = protocol::SheetArtists{texts.translate(layout.artists->caption), {}, std::move(made.choices.artists)};
    reply.properties =
        offered_properties(std::move(made.choices.properties), context.channel, chosen_channels(*grid->data, ids));
    reply.length_example = sheet::length_example(grid->length_format);
    reply.ids.reserve(ids.size());
    for (const std::int64_t id : ids) reply.ids.push_back(Value::integer(id));

    auto state = std::make_unique<OpenSheet>(*grid->table);
    state->read_only = access == Access::ReadOnly;
    // The locks come last, so that no refusal leaves one behind; a sheet read-only by the
    // user's rights takes none.
    if (!state->read_only) {
        Locks locks = NUV_TRY(lock_all(engine, context, *grid->table, ids));
        state->lock_held = locks.taken;
        if (!locks.holders.empty()) {
            state->read_only = true;
            reply.locked_by = domain::join_all(locks.holders, ", ");
        }
    }
    reply.read_only = state->read_only;
    state->ids = std::move(ids);
    state->layout = std::move(made.layout);
    state->absent_fields = std::move(made.absent);
    state->sources = std::move(sources);
    state->length_format = grid->length_format;
    state->updates_playlists = made.choices.update_playlists_on_media_modified;
    OpenSheet& kept = *state;
    reply.sheet = kept.id = open_tab(engine, context, std::move(state));
    return OpenedElement(std::move(reply));
}

}  // namespace nuv::engine
