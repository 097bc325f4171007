// "save_element" for a sheet of one element (a sheet of many takes the road of
// save_elements.cpp): the edited values checked against the sheet's fields, reduced to what
// changed, written through the catalog in one transaction, then the steps a save owes the
// other programs (the recycle bin, the events file, the desktop tools, the engine log,
// ADD.xml, the automation lists, the daily playlists and the commercial schedules), the
// sheet closed and its table announced. A refusal leaves the sheet open as it was, so the
// user can put the values right and save again.

#include "catalog/elements_and_sheets.hpp"
#include "catalog/setup/json_text.hpp"
#include "catalog/sheet/field_values.hpp"
#include "catalog/sheet/periods.hpp"
#include "catalog/sheet/same_value.hpp"
#include "catalog/sheet/timeline_events.hpp"
#include "catalog/split/split_artist.hpp"
#include "catalog/tables/table_traits.hpp"
#include "catalog/tables_and_channels.hpp"
#include "domain/text.hpp"
#include "engine/core/after_write.hpp"
#include "engine/core/catalog_access.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/record_locks.hpp"
#include "engine/recycle/recycle_files.hpp"
#include "engine/generation/day_for_update.hpp"
#include "engine/core/sessions.hpp"
#include "engine/sheets/commands.hpp"
#include "engine/sheets/mass_change.hpp"
#include "engine/sheets/open_sheets.hpp"
#include "engine/sheets/save_rules.hpp"
#include "engine/sheets/state.hpp"
#include "engine/site/desktop_tools.hpp"
#include "engine/site/engine_log.hpp"
#include "engine/site/events_files.hpp"
#include "protocol/replies/transfer_outputs.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace nuv::engine {

namespace {

using catalog::ColumnValues;
using catalog::FieldValue;
using domain::JsonValue;
using domain::Value;

// The element's columns that follow its first segment, in this order.
constexpr std::string_view kSegmentMediaColumns[] = {"Filename", "Fileaudio", "RadioFileaudio", "Duration", "MarkIn",
                                                     "MarkOut",  "Intro",     "Outtro",         "Volume",   "Image"};

const Value* current_value(const ColumnValues& values, std::string_view name) {
    const auto found = values.find(domain::ascii_lower(name));
    return found == values.end() ? nullptr : &found->second;
}

// The change of that column (names compared without ASCII case); nullptr when none.
template <class Changes>
auto change_named(Changes& changes, std::string_view name) -> decltype(&changes.front()) {
    const auto found = std::find_if(changes.begin(), changes.end(),
                                    [name](const FieldValue& change) { return domain::equals_ascii_ci(change.name, name); });
    return found == changes.end() ? nullptr : &*found;
}

// The text of a column after the save: its change when there is one, else its current value.
std::optional<std::string> text_after(const std::vector<FieldValue>& changes, const ColumnValues& current,
                                      std::string_view name) {
    if (const FieldValue* change = change_named(changes, name)) return change->value.to_text();
    if (const Value* value = current_value(current, name)) return value->to_text();
    return std::nullopt;
}

// Two segment rows hold the same: every column of the new row is the same as the current
// row's (a column missing there reads as null), and the current row has no other column.
bool same_segment(const ColumnValues& now, const ColumnValues& before) {
    for (const auto& [name, value] : now) {
        const auto found = before.find(name);
        if (!catalog::sheet::same_value(found == before.end() ? Value::null() : found->second, value)) return false;
    }
    return std::all_of(before.begin(), before.end(), [&now](const auto& column) { return now.contains(column.first); });
}

bool same_segments(const std::vector<ColumnValues>& now, const std::vector<ColumnValues>& before) {
    if (now.size() != before.size()) return false;
    for (std::size_t i = 0; i < now.size(); ++i)
        if (!same_segment(now[i], before[i])) return false;
    return true;
}

// What the save sends, converted and checked, before it is reduced to what changed.
struct CheckedEdit {
    std::vector<FieldValue> values;
    std::optional<std::vector<ColumnValues>> segments;
    std::optional<std::vector<catalog::SchedulePeriod>> periods;
    std::optional<std::vector<catalog::ElementEvent>> events;
};

// The fields' values, the segment rows, the periods and the events of the command, checked
// by the value rules; every message found, joined by "; ", refuses the save.
EngineResult<CheckedEdit> check_edit(Engine& engine, const SessionContext& context, const OpenSheet& sheet,
                                     const protocol::command::SaveElement& command) {
    const catalog::TablesAndChannels& texts = tables(engine);
    std::vector<std::string> errors;
    refuse_absent_fields(texts, sheet, command.values, errors);
    CheckedEdit edit;

    // A Source sent decides over the element's current one whether the live fields apply.
    std::optional<std::string> source;
    if (const auto sent = command.values.find("Source"); sent != command.values.end())
        source = std::string(domain::trim_white_space(catalog::json_text_form(sent->second)));
    else if (const Value* current = current_value(sheet.record.values, "source"))
        source = std::string(domain::trim_white_space(current->to_text()));
    for (const auto& [field, sent] : sent_fields(sheet, command.values, live_source(sheet, source))) {
        const std::string caption = texts.translate(field->caption);
        if (field->required && blank(*sent)) {
            errors.push_back(caption + ": campo obbligatorio");
            continue;
        }
        auto pairs = catalog::sheet::validate_field(*field, caption, *sent, sheet.length_format);
        if (!pairs) {
            errors.push_back(std::move(pairs).error());
            continue;
        }
        for (FieldValue& pair : *pairs) edit.values.push_back(std::move(pair));
    }
    for (const FieldValue& extra : sheet.extra_values)
        if (!change_named(edit.values, extra.name)) edit.values.push_back(extra);

    if (command.segments && sheet.layout.segments_table) {
        const catalog::ResolvedChannel channel = NUV_TRY(resolve_channel(engine, context.channel));
        edit.segments = validate_segment_rows(texts, sheet, *command.segments, channel.kind, errors);
    }
    if (command.scheduling && sheet.layout.commercial_scheduling) {
        edit.periods.emplace();
        for (std::size_t n = 1; n <= command.scheduling->size(); ++n) {
            auto period = catalog::sheet::validate_schedule_periods((*command.scheduling)[n - 1], n);
            if (period) edit.periods->push_back(std::move(*period));
            else errors.push_back(std::move(period).error());
        }
        std::stable_sort(edit.periods->begin(), edit.periods->end(), [](const auto& a, const auto& b) {
            return std::tie(a.date_start, a.date_end) < std::tie(b.date_start, b.date_end);
        });
    }
    if (command.events && sheet.layout.events) {
        edit.events.emplace();
        const std::size_t segments = edit.segments ? edit.segments->size() : sheet.record.segments.size();
        for (std::size_t n = 1; n <= command.events->size(); ++n) {
            auto event = catalog::sheet::validate_events((*command.events)[n - 1], n, sheet.length_format);
            if (!event) {
                errors.push_back(std::move(event).error());
            } else if (sheet.layout.segments_table && event->segment > static_cast<std::int64_t>(segments)) {
                errors.push_back(fmt::format("Evento {}: il segmento {} non c'è", n, event->segment));
            } else {
                edit.events->push_back(std::move(*event));
            }
        }
    }
    if (!errors.empty()) return fail(CommandError::invalid(domain::join_all(errors, "; ")));
    return edit;
}

// The save request of what differs from the sheet's element, and what the steps after the
// save need to know of it.
struct Reduced {
    catalog::ElementSave save;
    std::vector<std::int64_t> changed_segments;  // numbers from 1

    bool unchanged() const {
        return save.values.empty() && !save.artists && !save.events && !save.segments && !save.periods &&
               !save.packets;
    }
};

Reduced reduce_edit(Engine& engine, const SessionContext& context, const OpenSheet& sheet,
                    const protocol::command::SaveElement& command, CheckedEdit edit) {
    const bool exists = sheet.element.has_value();
    const catalog::ElementRecord& record = sheet.record;
    Reduced reduced{catalog::ElementSave(sheet.table), {}};
    catalog::ElementSave& save = reduced.save;

    // A new element keeps every list it was given; an existing one only those that changed.
    if (edit.events && (exists ? *edit.events != record.events : !edit.events->empty())) save.events = std::move(edit.events);
    if (edit.periods && (exists ? *edit.periods != record.scheduling : !edit.periods->empty()))
        save.periods = std::move(edit.periods);
    if (edit.segments && (exists ? !same_segments(*edit.segments, record.segments) : !edit.segments->empty()))
        save.segments = std::move(edit.segments);
    if (command.packets && sheet.layout.packets && exists) {
        std::vector<std::int64_t> ids;
        for (const std::int64_t id : *command.packets)
            if (id != *sheet.element && std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
        const bool same = ids.size() == record.packets.size() &&
                          std::all_of(ids.begin(), ids.end(), [&record](std::int64_t id) {
                              return std::any_of(record.packets.begin(), record.packets.end(),
                                                 [id](const catalog::PacketSong& song) { return song.id == id; });
                          });
        if (!same) save.packets = std::move(ids);
    }

    std::vector<FieldValue>& changes = save.values;
    if (exists) {
        // Compared as the sheet showed it: a blank validity that was left as shown stays blank.
        for (FieldValue& value : edit.values) {
            const Value* current = current_value(record.values, value.name);
            const Value shown = catalog::sheet::validity_as_read(value.name, current ? *current : Value::null());
            if (!catalog::sheet::same_value(shown, value.value)) changes.push_back(std::move(value));
        }
    } else {
        for (const auto& [name, value] : record.values)
            if (!change_named(edit.values, name)) changes.push_back({name, value});
        for (FieldValue& value : edit.values) changes.push_back(std::move(value));
    }

    // The element's media columns follow its first segment.
    const std::vector<ColumnValues>& rows = save.segments ? *save.segments : record.segments;
    if (sheet.layout.segments_table && !rows.empty()) {
        for (const std::string_view column : kSegmentMediaColumns) {
            const Value* first = current_value(rows.front(), column);
            const Value* current = current_value(record.values, column);
            if (!first || !current) continue;
            if (FieldValue* change = change_named(changes, column)) change->value = *first;
            else if (!exists || !catalog::sheet::same_value(*current, *first)) changes.push_back({std::string(column), *first});
        }
    }
    if (save.segments)
        for (std::size_t i = 0; i < save.segments->size(); ++i)
            if (i >= record.segments.size() || !same_segment((*save.segments)[i], record.segments[i]))
                reduced.changed_segments.push_back(static_cast<std::int64_t>(i + 1));

    if (command.artists) {
        std::vector<std::string> artists;
        for (const std::string& artist : *command.artists)
            if (const std::string_view trimmed = domain::trim_white_space(artist); !trimmed.empty())
                artists.emplace_back(trimmed);
        if (!exists || artists != record.artists) save.artists = std::move(artists);
    }

    save.id = sheet.element;
    save.record_channel = text_after(changes, record.values, "channel").value_or("");
    save.updater = lock_name(engine);
    save.user = context.user.value_or("");
    save.channel = context.channel;
    if (engine.start.site) save.marker_command = marker_command(*engine.start.site);
    save.now = domain::local_now();
    return reduced;
}

// The events file, the desktop tools and the engine log of a committed save: failures become
// log lines, and a file the playout system would read stale also a note.
void write_site_files(const Site& site, const SessionContext& context, const OpenSheet& sheet, Reduced& reduced,
                      const catalog::EditOutcome& outcome, std::vector<std::string>& notes) {
    std::vector<catalog::LogEntry> log = outcome.log;
    if (sheet.layout.events) {
        const std::string_view column = sheet.table == "automation" ? "Name" : "Title";
        const std::string title = text_after(reduced.save.values, sheet.record.values, column).value_or("");
        const std::vector<catalog::ElementEvent>& events = reduced.save.events ? *reduced.save.events : sheet.record.events;
        EventsFileSaved saved = save_events_file(site, outcome.table, outcome.id, reduced.save.record_channel, title, events);
        for (catalog::LogEntry& line : saved.lines) log.push_back(std::move(line));
        for (const std::string& failure : saved.failures) notes.push_back("File degli eventi non aggiornato: " + failure);
    }
    if (auto line = launch_db_export(site)) log.push_back(std::move(*line));
    if (outcome.notices > 0) {
        if (!site.desktop_folder)
            notes.push_back("Mark cambiati: comando scritto per i playout, ma Faltrim.exe non parte senza --vb");
        else if (auto line = launch_marker_updater(site))
            log.push_back(std::move(*line));
    }
    for (const catalog::LogEntry& line : log) append_log_entry(site, reduced.save.now, context.user, line);
}

}  // namespace

EngineResult<protocol::Saved> handle(Engine& engine, const SessionContext& context,
                                     const protocol::command::SaveElement& command) {
    OpenSheet* sheet = NUV_TRY(get_open_sheet(engine, context, command.sheet));
    if (!sheet->ids.empty()) return save_elements(engine, context, *sheet, command);
    if (!std::holds_alternative<std::monostate>(sheet->form))
        return fail(CommandError::invalid("i filtri e le regole si salvano con il loro comando"));
    if (sheet->read_only) return fail(CommandError::invalid("scheda di sola lettura"));
    NUV_TRY(check_sheet_write(engine, context, *sheet));
    CheckedEdit edit = NUV_TRY(check_edit(engine, context, *sheet, command));
    Reduced reduced = reduce_edit(engine, context, *sheet, command, std::move(edit));

    protocol::Saved saved;
    if (sheet->element && reduced.unchanged()) {
        saved.id = Value::integer(*sheet->element);
        saved.unchanged = true;
        close_sheet(engine, command.sheet);
        return saved;
    }
    const catalog::EditOutcome outcome = NUV_TRY(elements(engine).save_element(reduced.save));

    const bool existed = sheet->element.has_value();
    const catalog::TableRef table = sheet->table;
    std::vector<FieldValue>& changes = reduced.save.values;
    std::vector<std::string>& notes = saved.notes;
    if (!outcome.freed_files.empty()) {
        const std::string source = text_after(changes, sheet->record.values, "source").value_or("");
        // Segment files come without the element's source: theirs is the sheet's.
        std::vector<catalog::RemovedFiles> freed = outcome.freed_files;
        for (catalog::RemovedFiles& files : freed)
            if (files.source.empty()) files.source = source;
        const protocol::Recycled recycled = recycle_move_file(engine, context, freed, std::nullopt);
        for (std::string& line : recycled_files_lines(recycled)) notes.push_back(std::move(line));
    }
    if (!outcome.kept_packets.empty())
        notes.push_back("Pacchetti di un altro canale, non tolti: " + domain::join_all(outcome.kept_packets, ", "));
    if (engine.start.site) write_site_files(*engine.start.site, context, *sheet, reduced, outcome, notes);
    if (sheet->updates_playlists) {
        // An element with segments reaches the days through its segments, those that changed.
        if (catalog::segments_table(table)) {
            if (!reduced.changed_segments.empty())
                saved.playlists = drop_removed_segments(engine, context, table, outcome.id, reduced.changed_segments);
        } else if (existed && !changes.empty()) {
            const std::int64_t ids[] = {outcome.id};
            saved.playlists = update_daily_playlists(engine, context, table, ids);
        }
    }
    // ADD.xml holds the split clips alone: a clip that neither was one nor became one leaves
    // it as it is.
    const Value* artist = current_value(sheet->record.values, "artist");
    const bool split_before = artist && catalog::split::parse_split_artist(artist->to_text());
    const bool split_after = catalog::split::parse_split_artist(text_after(changes, sheet->record.values, "artist").value_or(""))
                                 .has_value();
    const std::int64_t written[] = {outcome.id};
    WriteDetails details = WriteDetails::of_records(written);
    if (!split_before && !split_after) details.unaffected = catalog::WriteStep::AddXml;
    close_sheet(engine, command.sheet);
    for (std::string& note : after_write(engine, context, table, WriteKind::save, details)) notes.push_back(std::move(note));
    saved.id = Value::integer(outcome.id);
    saved.inserted = !existed;
    return saved;
}

}  // namespace nuv::engine
