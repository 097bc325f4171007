// "save_element" on the sheet of a change of many: the fields the user set (the client sends
// only those, and the three-state lists always) become one change for every chosen element
// (column values, bits of the mask columns, properties added and removed, the artists
// replaced), written by the catalog in one transaction; then what a save owes the other
// programs (the desktop tools, the engine log, ADD.xml, the automation lists, the
// commercial schedules and the daily playlists), the sheet closed and its table announced.
// A refusal leaves the sheet open as it was.

#include "catalog/elements_and_sheets.hpp"
#include "catalog/filters/filter_queries.hpp"
#include "catalog/rules_and_filters.hpp"
#include "catalog/setup/json_text.hpp"
#include "catalog/sheet/multi_edit.hpp"
#include "catalog/tables/table_traits.hpp"
#include "catalog/tables_and_channels.hpp"
#include "domain/text.hpp"
#include "engine/core/after_write.hpp"
#include "engine/core/catalog_access.hpp"
#include "engine/core/change_events.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/record_locks.hpp"
#include "engine/generation/day_for_update.hpp"
#include "engine/core/sessions.hpp"
#include "engine/sheets/mass_change.hpp"
#include "engine/sheets/open_sheets.hpp"
#include "engine/sheets/save_rules.hpp"
#include "engine/sheets/state.hpp"
#include "engine/site/desktop_tools.hpp"
#include "engine/site/engine_log.hpp"
#include "protocol/commands/sheet_commands.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <vector>

namespace nuv::engine {

namespace {

using domain::JsonValue;

bool blank_text(const JsonValue& value) {
    const std::string* text = value.if_string();
    return text && domain::trim_white_space(*text).empty();
}

// A filter's archive is one the channel offers (its counts and value lists read that table),
// named in lower case; the catalog stores it by its SQL name.
EngineResult<void> check_archive(Engine& engine, const SessionContext& context, std::vector<catalog::FieldValue>& values,
                                 std::vector<std::string>& errors) {
    const auto archive = std::find_if(values.begin(), values.end(), [](const catalog::FieldValue& value) {
        return domain::equals_ascii_ci(value.name, "table_element");
    });
    if (archive == values.end()) return {};
    const catalog::FilterSheetLists lists = NUV_TRY(filters(engine).filter_sheet_lists(context.channel));
    const std::string chosen(domain::trim_white_space(archive->value.to_text()));
    const auto offered = std::find_if(lists.archives.begin(), lists.archives.end(),
                                      [&](const auto& listed) { return domain::equals_ascii_ci(listed.first, chosen); });
    if (offered == lists.archives.end()) errors.push_back(fmt::format("archivio {} non valido", chosen));
    else archive->value = domain::Value::text(domain::ascii_lower(offered->first));
    return {};
}

// The change the sent fields ask of every element; every message found, joined by "; ",
// refuses the save. A field the sheet does not offer, or that the source hides, is passed by.
EngineResult<catalog::ElementsEdit> checked_change(Engine& engine, const SessionContext& context,
                                                   const OpenSheet& sheet,
                                                   const protocol::command::SaveElement& command) {
    const catalog::TablesAndChannels& texts = tables(engine);
    // Only a source sent decides: the elements' own sources differ from one to the next.
    std::optional<std::string> source;
    if (const auto sent = command.values.find("Source"); sent != command.values.end())
        source = std::string(domain::trim_white_space(catalog::json_text_form(sent->second)));

    catalog::ElementsEdit edit(sheet.table);
    std::vector<std::string> errors;
    refuse_absent_fields(texts, sheet, command.values, errors);
    for (const auto& [field, sent] : sent_fields(sheet, command.values, live_source(sheet, source))) {
        const std::string caption = texts.translate(field->caption);
        // Null leaves the field as each element has it; only a blank text would clear it.
        if (field->required && blank_text(*sent)) {
            errors.push_back(caption + ": campo obbligatorio");
            continue;
        }
        auto change = catalog::sheet::multi_field_change(*field, caption, *sent, sheet.length_format);
        if (!change) {
            errors.push_back(std::move(change).error());
            continue;
        }
        for (catalog::FieldValue& value : change->values) edit.values.push_back(std::move(value));
        for (catalog::BitFieldChange& bits : change->bits) edit.bit_changes.push_back(std::move(bits));
        if (!change->props_add.empty() || !change->props_remove.empty()) {
            edit.props_add = std::move(change->props_add);
            edit.props_remove = std::move(change->props_remove);
        }
    }
    if (sheet.table == "filters") NUV_TRY(check_archive(engine, context, edit.values, errors));
    if (!errors.empty()) return fail(CommandError::invalid(domain::join_all(errors, "; ")));

    if (command.artists && sheet.layout.artists) {
        std::vector<std::string> artists;
        for (const std::string& artist : *command.artists)
            if (const std::string_view trimmed = domain::trim_white_space(artist); !trimmed.empty())
                artists.emplace_back(trimmed);
        edit.artists = std::move(artists);
    }
    return edit;
}

bool nothing_set(const catalog::ElementsEdit& edit) {
    return edit.values.empty() && edit.bit_changes.empty() && edit.props_add.empty() && edit.props_remove.empty() &&
           !edit.artists;
}

}  // namespace

EngineResult<protocol::Saved> save_elements(Engine& engine, const SessionContext& context, OpenSheet& sheet,
                                            const protocol::command::SaveElement& command) {
    // The user's rights speak first: a sheet opened read-only by them says why.
    NUV_TRY(check_sheet_write(engine, context, sheet));
    if (sheet.read_only) return fail(CommandError::invalid("scheda di sola lettura"));
    catalog::ElementsEdit edit = NUV_TRY(checked_change(engine, context, sheet, command));

    // What the steps after the save need of the sheet, which closes before them.
    const std::uint64_t tab = sheet.id;
    const catalog::TableRef table = sheet.table;
    const std::vector<std::int64_t> ids = sheet.ids;
    const bool updates_playlists = sheet.updates_playlists;

    protocol::Saved saved;
    if (nothing_set(edit)) {
        close_sheet(engine, tab);
        saved.id = domain::Value::integer(ids.front());
        saved.unchanged = true;
        return saved;
    }
    const bool archive_changed =
        table == "filters" && std::any_of(edit.values.begin(), edit.values.end(), [](const catalog::FieldValue& value) {
            return domain::equals_ascii_ci(value.name, "table_element");
        });

    edit.ids = ids;
    edit.updater = lock_name(engine);
    edit.user = context.user.value_or("");
    if (engine.start.site) edit.marker_command = marker_command(*engine.start.site);
    edit.now = domain::local_now();
    const catalog::EditOutcome outcome = NUV_TRY(elements(engine).edit_elements(edit));

    std::vector<std::string>& notes = saved.notes;
    notes.push_back(domain::counted(ids.size(), "Modificato {n} elemento", "Modificati {n} elementi"));
    if (archive_changed)
        notes.push_back("Archivio cambiato: le condizioni dei filtri restano quelle di prima, controllale");
    if (const std::optional<Site>& site = engine.start.site) {
        std::vector<catalog::LogEntry> log = outcome.log;
        if (auto line = launch_db_export(*site)) log.push_back(std::move(*line));
        if (outcome.notices > 0) {
            if (!site->desktop_folder)
                notes.push_back("Mark cambiati: comandi scritti per i playout, ma Faltrim.exe non parte senza --vb");
            else if (auto line = launch_marker_updater(*site))
                log.push_back(std::move(*line));
        }
        for (const catalog::LogEntry& line : log) append_log_entry(*site, edit.now, context.user, line);
    }
    close_sheet(engine, tab);
    for (std::string& note : after_write(engine, context, table, WriteKind::change_of_many, WriteDetails::of_records(ids)))
        notes.push_back(std::move(note));
    // A filter's conditions are rows of their own table, written with it.
    if (table == "filters")
        for (std::string& note : after_write(engine, context, "filters_detail", WriteKind::change_of_many))
            notes.push_back(std::move(note));
    // A change of many leaves segments as they are, and an element with segments reaches the
    // days only through its segments.
    if (updates_playlists && !catalog::segments_table(table))
        saved.playlists = update_daily_playlists(engine, context, table, ids);
    saved.id = domain::Value::integer(outcome.id);
    return saved;
}

}  // namespace nuv::engine
