/*
 * Turns the values sent for an open setup tab into one catalog write. Three ways leave early:
 * general settings answer for themselves, a tab with several ids goes to the rights mass change,
 * and a record equal to the stored row closes its tab without a write. Otherwise the values are
 * normalised, made into a record, checked and saved. The order matters: whatever can refuse comes
 * while the tab is still open, and once the row is written problems turn into notes, so a stored
 * record is not reported as a failed save.
 */
#include "engine/setup/setup_save.hpp"

#include "catalog/rules_and_filters.hpp"
#include "catalog/setup/setup_forms.hpp"
#include "catalog/setup/json_text.hpp"
#include "catalog/setup_and_users.hpp"
#include "catalog/sheet/field_values.hpp"
#include "catalog/tables/storage_table.hpp"
#include "catalog/tables_and_channels.hpp"
#include "domain/text.hpp"
#include "engine/core/after_write.hpp"
#include "engine/core/catalog_access.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/record_locks.hpp"
#include "engine/core/sessions.hpp"
#include "engine/setup/rights_mass_change.hpp"
#include "engine/setup/commands.hpp"
#include "engine/setup/state.hpp"
#include "engine/setup/user_guards.hpp"
#include "engine/site/desktop_tools.hpp"
#include "engine/site/engine_log.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

namespace nuv::engine {

namespace setup_save {
namespace {

namespace setup = catalog::setup;
using domain::JsonValue;
using protocol::FieldValueMap;

// What a time field's value stores: the milliseconds of its text, or of an integer; 0 for
// anything else. A text that is no time is refused only where the stopset range is in use.
EngineResult<JsonValue> time_value(const catalog::TablesAndChannels& texts, const JsonValue* given, bool stopset) {
    std::int64_t milliseconds = 0;
    if (!given) return JsonValue::integer(milliseconds);
    if (const std::string* text = given->if_string()) {
        if (const std::optional<std::int64_t> parsed = setup::parse_time_field(*text)) {
            milliseconds = *parsed;
        } else if (stopset && !domain::trim_white_space(*text).empty()) {
            // Reached only for text that is not blank. With the stopset range on, "abc" is refused
            // here; with it off, the same text falls through and is stored as 0.
            return fail(CommandError::invalid(
                fmt::format("{} {} HH:MM:SS", texts.translate("Stopset range"), texts.translate("format must be"))));
        }
    } else if (const std::uint64_t* number = given->if_unsigned()) {
        // A number above 9223372036854775807 does not fit the signed value; it stays 0 instead of
        // wrapping round to a negative time.
        if (*number <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            milliseconds = static_cast<std::int64_t>(*number);
    } else if (const std::int64_t* negative = given->if_negative()) {
        milliseconds = *negative;
    }
    return JsonValue::integer(milliseconds);
}

// What a length field's value stores: the milliseconds of its text in the channel's format
// (a value that is no string is read as its JSON text, so null is refused); empty is 0.
EngineResult<JsonValue> length_value(const catalog::TablesAndChannels& texts, const setup::FieldDef& field,
                                     const JsonValue* given, domain::LengthFormat format) {
    std::string text;
    if (given) text = given->if_string() ? *given->if_string() : given->is_null() ? "null" : catalog::json_text_form(*given);
    // This view points into text, which must stay alive and unchanged until the length has been
    // parsed.
    const std::string_view trimmed = domain::trim_white_space(text);
    if (trimmed.empty()) return JsonValue::integer(std::int64_t{0});
    const std::optional<domain::Length> length = domain::parse_length(trimmed, format);
    if (!length)
        return fail(CommandError::invalid(fmt::format("{}: valore non valido (per esempio {})", texts.translate(field.caption),
                                                      catalog::sheet::length_example(format))));
    return JsonValue::integer(static_cast<std::int64_t>(*length));
}

// The form's times and lengths as milliseconds; the first value that cannot be read ends it.
EngineResult<FieldValueMap> normalised_values(const catalog::TablesAndChannels& texts, std::string_view form,
                                              FieldValueMap values, domain::LengthFormat format) {
    // Looked up before the loop because it sets how strict each time field is, wherever the
    // checkbox stands in the form. An absent value, or one that is no boolean, counts as off.
    const auto stopset_value = values.find("ImportPlaylist_Stopset");
    const bool stopset = stopset_value != values.end() && stopset_value->second.if_bool() && *stopset_value->second.if_bool();
    // A form without a field list gives an empty span, and the values come back as they were sent.
    for (const setup::FieldDef& field : setup::form_fields(form).value_or(std::span<const setup::FieldDef>())) {
        if (field.kind != setup::FieldKind::Time && field.kind != setup::FieldKind::Length) continue;
        const std::string name(field.name);
        const auto found = values.find(name);
        // A time or length field that was not sent is handled as well: given is null, both
        // converters make that 0, and the field is added to the values.
        const JsonValue* given = found == values.end() ? nullptr : &found->second;
        // The right side is worked out before the assignment touches the entry, so given still
        // points at the value as it was sent while it is converted.
        values[name] = field.kind == setup::FieldKind::Time ? NUV_TRY(time_value(texts, given, stopset))
                                                            : NUV_TRY(length_value(texts, field, given, format));
    }
    return values;
}

JsonValue as_object(const FieldValueMap& values) {
    JsonValue::Object members;
    members.reserve(values.size());
    for (const auto& [name, value] : values) members.push_back({name, value});
    return JsonValue::object(std::move(members));
}

// The text of the stored row's channel column; none when the row has none.
std::optional<std::string> stored_channel(const std::map<std::string, domain::Value>& row) {
    // None and an empty text mean different things to the save: an empty text is passed on as the
    // row's old channel, while none makes it fall back to the channel of the request.
    for (const auto& [column, value] : row)
        if (domain::equals_ascii_ci(column, "channel")) return value.to_text();
    return std::nullopt;
}

}  // namespace

}  // namespace setup_save

// Goes through the record and not through the row, so stored columns the form does not set are
// left out of the comparison. The first differing field ends it; a record without fields counts as
// unchanged.
bool setup_record_unchanged(std::span<const std::pair<std::string, domain::Value>> record,
                            const std::map<std::string, domain::Value>& stored) {
    return std::ranges::all_of(record, [&](const std::pair<std::string, domain::Value>& field) {
        const auto column = std::ranges::find_if(
            stored, [&](const auto& entry) { return domain::equals_ascii_ci(entry.first, field.first); });
        if (column == stored.end()) return true;
        const domain::Value& old = column->second;
        const std::string text = field.second.to_text();
        if (old.to_text() == text) return true;
        if (old.is_null() && text.empty()) return true;
        // Reached only when the texts differ. Unless both sides read as integers, the field counts
        // as changed.
        const std::optional<std::int64_t> old_number = old.as_i64();
        const std::optional<std::int64_t> new_number = field.second.as_i64();
        return old_number && new_number && *old_number == *new_number;
    });
}

EngineResult<protocol::Saved> handle(Engine& engine, const SessionContext& context,
                                     const protocol::command::SaveSetup& command) {
    namespace here = setup_save;
    // Tried before any tab is looked up; an empty result means that the command concerns an open
    // tab.
    if (auto general = save_general_settings(engine, context, command)) return std::move(*general);
    OpenSetupSheet* tab = NUV_TRY(find_owned_tab<OpenSetupSheet>(engine, context, command.sheet));
    if (tab->read_only) return fail(CommandError::invalid("scheda in sola lettura"));
    // The rights asked when the sheet opened may have changed since: asked again.
    const catalog::TableRef stored =
        catalog::storage_table_of(tab->table, tab->settings_option.has_value(), tab->settings_option.value_or(0));
    // Asked for the table the save will write to, which for a settings sheet depends on its option
    // and not on the tab's table alone.
    if (has_right(engine, context, stored) != Access::Full)
        return fail(CommandError::invalid(fmt::format("{}: sola lettura", tab->table)));
    // The values go on as they were sent, before any normalising. The checks above must stay in
    // front, since the mass change expects a tab that may be written.
    if (!tab->ids.empty()) return save_rights_mass_change(engine, context, command.sheet, *tab, command.values);
    const catalog::ResolvedChannel channel = NUV_TRY(resolve_channel(engine, context.channel));
    const catalog::TablesAndChannels& texts = tables(engine);
    const protocol::FieldValueMap values =
        NUV_TRY(here::normalised_values(texts, tab->form, command.values, channel.length_format));
    catalog::setup::ColumnValues record = catalog::setup::form_record(tab->form, here::as_object(values));

    if (tab->table == "users") {
        // An empty password on a stored user keeps the stored one.
        if (tab->record)
            std::erase_if(record, [](const auto& field) { return field.first == "Pwd" && field.second.to_text().empty(); });
        // Runs after the blank password has been taken out, so the guards judge the record as it
        // will be saved.
        NUV_TRY(check_user_change(engine, context, tab->record, record));
    }
    // Must be read before the save: afterwards the stored row already holds the new channel.
    std::optional<std::string> old_channel;
    if (tab->record) {
        const auto stored = NUV_TRY(filters(engine).read_fields(tab->table, *tab->record));
        // A row deleted meanwhile is not "unchanged": the save goes on and the catalog
        // reports it gone.
        if (stored) old_channel = here::stored_channel(*stored);
        if (stored && setup_record_unchanged(record, *stored)) {
            // Copied first, because the tab is not to be read once it has been closed.
            const std::int64_t id = *tab->record;
            close_tab(engine, command.sheet);
            protocol::Saved saved;
            saved.id = domain::Value::integer(id);
            saved.unchanged = true;
            return saved;
        }
    }

    // A session on ALL or CMN stands on no single channel, so its record is saved with an empty
    // channel instead of that code.
    const bool common = context.channel == "ALL" || context.channel == "CMN";
    catalog::SetupRecord request{tab->record, tab->settings_option, record, tab->form,
                                 common ? std::string() : channel.code, lock_name(engine)};
    catalog::EditOutcome outcome = NUV_TRY(setup(engine).save_setup_record(request));

    // Saved: from here on nothing fails; what goes wrong becomes a note.
    const catalog::TableRef table = tab->table;
    // Taken from the tab, like the table above, before close_tab ends its life.
    const bool inserted = !tab->record;
    // Without a site no log is written and no export launched; the record is saved all the same.
    if (const std::optional<Site>& site = engine.start.site) {
        std::vector<catalog::LogEntry> log = std::move(outcome.log);
        // If the launch returns a log entry, it joins those of the save, and all are written in
        // one call.
        if (auto launched = launch_db_export(*site)) log.push_back(std::move(*launched));
        write_log_entries(site, context.user, log);
    }
    close_tab(engine, command.sheet);

    protocol::Saved saved;
    saved.id = domain::Value::integer(outcome.id);
    saved.inserted = inserted;
    const std::int64_t written[] = {outcome.id};
    WriteDetails details = WriteDetails::of_records(written);
    // The refresh is told the channel the row had before the save. A new record, or a row without
    // a channel column, uses the channel sent with the request.
    details.record_channel = old_channel.value_or(request.channel);
    saved.notes = after_write(engine, context, table, WriteKind::save, details);
    return saved;
}

}  // namespace nuv::engine
