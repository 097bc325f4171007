// "open_element": a row of an open grid (or a new element of its table) opened in a tab. The
// grid's table decides which tab: the rule and filter sheets, the setup sheets and the
// editors of templates, compositions, clocks and manual playlists belong to their modules;
// every other table with a sheet layout opens an element sheet here, which reads the element,
// takes its record lock under this server's name and is kept as an OpenSheet.

#include "catalog/elements_and_sheets.hpp"
#include "catalog/setup/device_commands.hpp"
#include "catalog/sheet/field_values.hpp"
#include "catalog/sheet/periods.hpp"
#include "catalog/sheet/sheet_layouts.hpp"
#include "catalog/sheet/sheet_tables.hpp"
#include "catalog/sheet/timeline_events.hpp"
#include "catalog/tables/storage_table.hpp"
#include "catalog/tables_and_channels.hpp"
#include "domain/text.hpp"
#include "engine/core/catalog_access.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/open_grids.hpp"
#include "engine/core/record_locks.hpp"
#include "engine/core/sessions.hpp"
#include "engine/sheets/commands.hpp"
#include "engine/sheets/media_edit.hpp"
#include "engine/sheets/save_rules.hpp"
#include "engine/sheets/sheet_wire.hpp"
#include "engine/sheets/state.hpp"

#include <fmt/format.h>

#include <memory>
#include <utility>

namespace nuv::engine {

namespace {

namespace sheet = catalog::sheet;
using domain::JsonValue;
using domain::Value;

// The grid row's element id: the first row whose id cell is the same value as the one sent.
EngineResult<std::int64_t> row_element_id(const grid::GridData& data, const Value& id) {
    // Ids are looked up in the rows the grid holds, not in the catalog, so an id the grid doesn't
    // show never reaches a read. A grid without an id column answers as if the row were missing.
    const auto column = data.column_index(data.schema.id);
    if (!column) return fail(row_not_found_error());
    for (const grid::Row& row : data.rows) {
        // The length test comes first, because a row shorter than the id column has no cell to
        // compare and must be skipped before it is indexed.
        if (*column >= row.cells.size() || !(row.cells[*column] == id)) continue;
        // The search ends at the first match: if that cell can't be read as a record id, the
        // request is refused rather than tried on later rows.
        const std::optional<std::int64_t> number = domain::record_id(row.cells[*column]);
        if (!number) return fail(CommandError::invalid("ID non valido"));
        return *number;
    }
    return fail(row_not_found_error());
}

// Where the element sheet starts: the grid's table and the caller's rights on it.
struct SheetRequest {
    catalog::TableRef table;
    // Empty for a new element. That choice decides between reading and inserting, and whether the
    // lock, the Packets tab and the packet list apply.
    std::optional<std::int64_t> id;
    bool read_only_right = false;
    // Taken from the grid so that the sheet shows lengths the same way. It is kept in the
    // OpenSheet too, because a save parses the lengths typed by the user with it.
    domain::LengthFormat length_format = domain::LengthFormat::Millisecond;
};

// The sheet of an element, or of a new element, of a table with a sheet layout.
EngineResult<protocol::Sheet> open_element_sheet(Engine& engine, const SessionContext& context, SheetRequest request) {
    const catalog::TableRef table = request.table;
    const catalog::ResolvedChannel channel = NUV_TRY(resolve_channel(engine, context.channel));
    // This is the sheet's own copy: its fields are narrowed further down and the whole layout is
    // moved into the OpenSheet at the end.
    std::optional<sheet::SheetLayout> layout = sheet::sheet_layout(table, channel.kind, engine.general.required_fields);
    if (!layout) return fail(CommandError::invalid(fmt::format("la tabella {} non ha una scheda", table)));
    const std::string locker = lock_name(engine);

    catalog::ElementsAndSheets& catalog = elements(engine);
    catalog::ElementRecord record;
    if (request.id) {
        // Two failures are told apart here: NUV_TRY passes on a catalog error, while an empty
        // result means the grid still shows a row whose element can't be found.
        std::optional<catalog::ElementRecord> read = NUV_TRY(catalog.read_element(table, *request.id, context.channel));
        if (!read) return fail(CommandError::invalid("elemento non trovato (forse cancellato)"));
        record = std::move(*read);
    } else if (!layout->can_insert) {
        return fail(CommandError::invalid(fmt::format("l'inserimento in {} non è previsto", table)));
    } else if (request.read_only_right) {
        // A read-only right still lets an existing element be viewed, but a new one would have
        // nothing to view and could not be saved.
        return fail(CommandError::invalid(fmt::format("{}: sola lettura", table)));
    } else {
        // The values filled in here matter beyond display: with no stored element to compare
        // against, a save writes each of them that the user's edit doesn't replace.
        record = NUV_TRY(catalog.new_element({table, context.channel, locker, engine.general.code_mode,
                                              engine.general.code_chars, domain::local_now(), {}}));
    }
    // A segment shows the age target and EPG category of its element.
    for (catalog::ColumnValues& segment : record.segments)
        for (const std::string_view key : {"agetarget", "id_epgcategory"})
            if (const auto mine = segment.find(key), its = record.values.find(key);
                mine != segment.end() && its != record.values.end())
                mine->second = its->second;

    std::vector<sheet::Field> segment_fields;
    if (layout->segments_table) segment_fields = sheet::segment_fields(channel.kind);
    // The segment fields join a copy, so that one sheet_choices call also covers them while
    // layout->fields keeps the element's own fields, from which the tabs and values are built.
    sheet::SheetLayout choices_layout = *layout;
    choices_layout.fields.insert(choices_layout.fields.end(), segment_fields.begin(), segment_fields.end());
    catalog::SheetChoices choices = catalog.sheet_choices(table, context.channel, choices_layout);
    std::vector<sheet::Field> absent;
    // This must run before the tabs and the field loop, which walk layout->fields. The fields set
    // aside in absent are kept with the sheet, where a save checks the sent values against them.
    layout->fields = offered_fields(std::move(layout->fields), choices.columns, absent);

    const catalog::TablesAndChannels& texts = tables(engine);
    const domain::LengthFormat format = request.length_format;
    protocol::Sheet reply;
    reply.table = table.name();
    if (request.id) reply.id = Value::integer(*request.id);
    std::vector<sheet::SheetTabId> parts;
    if (layout->segments_table) parts.push_back(sheet::SheetTabId::Segments);
    if (layout->events) parts.push_back(sheet::SheetTabId::Events);
    if (layout->commercial_scheduling) parts.push_back(sheet::SheetTabId::CommercialScheduling);
    if (layout->packets && request.id) parts.push_back(sheet::SheetTabId::Packets);
    reply.tabs = sheet_tabs(layout->fields, parts, texts);
    for (const sheet::Field& field : layout->fields) {
        reply.fields.push_back(wire_field(field, texts));
        reply.values.emplace(field.name, sheet::format_value(field, record.values, format));
        // The lists are keyed by lower-case names but sent under the field's own spelling: a field
        // named Source is looked up as "source" and its list goes out as "Source".
        const auto listed = choices.choices.find(domain::ascii_lower(field.name));
        if (listed != choices.choices.end()) reply.choices.emplace(field.name, listed->second);
    }
    SourceTypes sources = wire_options(choices.options, texts, reply.options);
    if (layout->artists)
        reply.artists = protocol::SheetArtists{texts.translate(layout->artists->caption), record.artists,
                                               std::move(choices.artists)};
    const auto own_channel = record.values.find("channel");
    // An array of one, since offered_properties takes a list of channels: the sheet of many passes
    // those of all its chosen rows. A record without a channel column gives one empty text.
    const std::string element_channel[] = {own_channel == record.values.end() ? std::string() : own_channel->second.to_text()};
    reply.properties = offered_properties(std::move(choices.properties), context.channel, element_channel);
    if (layout->events) {
        // Creating the list before the loop lets the reply tell an element with no events (an
        // empty list) from a table whose sheet has no events part (no list). Segments and
        // scheduling below work the same way.
        reply.events.emplace();
        for (const catalog::ElementEvent& event : record.events) reply.events->push_back(sheet::event_to_json(event, format));
        for (const catalog::setup::DeviceCommand& command : catalog::setup::device_command_names())
            reply.event_types.push_back({JsonValue::string(std::string(command.code)), texts.translate(command.caption), {}});
    }
    if (layout->segments_table) {
        reply.segments.emplace();
        for (std::size_t row = 0; row < record.segments.size(); ++row) {
            JsonValue::Object members;
            for (const sheet::Field& field : segment_fields)
                members.push_back({field.name, sheet::format_value(field, record.segments[row], format)});
            // Rows are counted from 0 here, while a save reports changed segments from 1: the
            // first segment is row 0 on the wire and number 1 there.
            members.push_back({"row", JsonValue::integer(static_cast<std::uint64_t>(row))});
            reply.segments->push_back(JsonValue::object(std::move(members)));
        }
        for (const sheet::Field& field : segment_fields) reply.segment_fields.push_back(wire_field(field, texts));
    }
    if (layout->commercial_scheduling) {
        reply.scheduling.emplace();
        for (const catalog::SchedulePeriod& period : record.scheduling) reply.scheduling->push_back(sheet::period_to_json(period));
    }
    if (layout->packets && request.id) reply.packets = record.packets;
    reply.length_example = sheet::length_example(format);
    reply.media_edit = media_editor_for_table(table, channel.kind);
    if (!layout->not_edited_here.empty())
        reply.notes.push_back("Non si modificano in questa scheda: " + domain::join_all(layout->not_edited_here, ", "));
    if (layout->packets && !request.id) reply.notes.push_back("I pacchetti si fanno dopo aver inserito la canzone");

    auto state = std::make_unique<OpenSheet>(table);
    state->read_only = request.read_only_right;
    // The lock is the last step that can fail, so that no refusal ever leaves one behind;
    // opening never waits for a lock: one held elsewhere makes the sheet read-only.
    if (request.id && !request.read_only_right) {
        // A new element has no record to lock yet, and a sheet read-only by right will write
        // nothing, so neither gets here.
        const catalog::LockOutcome lock = NUV_TRY(take_record_lock(engine, context.session, table, *request.id));
        if (const auto* held = std::get_if<catalog::LockHeldBy>(&lock)) {
            state->read_only = true;
            // Tells the user who holds the element, which also sets this case apart from a sheet
            // that is read-only by right.
            reply.locked_by = held->lock_name;
        } else {
            // OpenSheet::on_close gives the lock back only when this is set. Setting it for a lock
            // held elsewhere would make closing this sheet release the other holder's lock.
            state->lock_held = true;
        }
    }
    // Read from the state and not from the request, because the lock attempt above may have turned
    // a writable sheet read-only.
    reply.read_only = state->read_only;
    state->element = request.id;
    // Moved only now, since the reply was built from it. It becomes the baseline a save compares
    // with, so that unchanged values are not written.
    state->record = std::move(record);
    state->layout = std::move(*layout);
    state->absent_fields = std::move(absent);
    state->sources = std::move(sources);
    state->length_format = format;
    state->updates_playlists = choices.update_playlists_on_media_modified;
    // The reference is taken before the pointer is moved away, because the id is known only once
    // open_tab returns. The sheet needs its own id on closing, to drop its media edit.
    OpenSheet& kept = *state;
    reply.sheet = kept.id = open_tab(engine, context, std::move(state));
    return reply;
}

}  // namespace

// Finds the row in the grid, then checks the table and the rights, and only then picks who opens
// it. The openers and the element sheet thus receive a resolved id and a settled right.
EngineResult<OpenedElement> handle(Engine& engine, const SessionContext& context,
                                   const protocol::command::OpenElement& command) {
    const OpenGrid* grid = NUV_TRY(get_open_grid(engine, command.grid));
    std::optional<std::int64_t> id;
    if (command.id) id = NUV_TRY(row_element_id(*grid->data, *command.id));
    // A document's grid shows its document's rows, which open no sheet.
    if (!grid->table) return fail(CommandError::invalid(fmt::format("la tabella {} non ha una scheda", grid->name)));
    // Rights are asked on the table that stores the rows, which can depend on the grid's parent,
    // whereas the sheet itself is opened on the grid's own table.
    const catalog::TableRef storage =
        catalog::storage_table_of(*grid->table, grid->parent.has_value(), grid->parent ? grid->parent->second : 0);
    const Access access = has_right(engine, context, storage);
    if (access == Access::None) return fail(CommandError::invalid(fmt::format("tabella {} non permessa", grid->name)));
    const bool read_only_right = access == Access::ReadOnly;

    // The first opener that claims the table wins. One without an open function is passed over, so
    // its table can still fall through to the element sheet below.
    for (const ElementOpener& opener : element_openers())
        if (opener.open && opener.opens(*grid->table))
            return opener.open(engine, context, {command.grid, id, read_only_right});
    return opened_as(open_element_sheet(engine, context, {*grid->table, id, read_only_right, grid->length_format}));
}

}  // namespace nuv::engine
