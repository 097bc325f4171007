/*
 * Opens and saves one sheet that changes user, channel and level on many rows of the rights table
 * at once. Opening resolves the grid's chosen ids to row ids and keeps them in the tab's state,
 * with each field starting on a not-set marker. Saving takes the row ids from that state, reads a
 * marker as "keep what the row has", and merges the chosen values into each row's current ones, so
 * rows are checked and written one by one. A refused row does not stop the rest, while a failed
 * read ends the run.
 */
#include "engine/setup/rights_mass_change.hpp"

#include "catalog/rules_and_filters.hpp"
#include "catalog/setup/menu_keys.hpp"
#include "catalog/setup/setup_checks.hpp"
#include "catalog/setup/setup_forms.hpp"
#include "catalog/setup_and_users.hpp"
#include "catalog/sheet/field_values.hpp"
#include "catalog/tables_and_channels.hpp"
#include "domain/json_value.hpp"
#include "domain/text.hpp"
#include "engine/core/after_write.hpp"
#include "engine/core/catalog_access.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/record_locks.hpp"
#include "engine/core/sessions.hpp"
#include "engine/core/tabs.hpp"
#include "engine/setup/rights_send.hpp"
#include "engine/setup/setup_sheet.hpp"
#include "engine/setup/state.hpp"
#include "engine/site/engine_log.hpp"

#include <fmt/format.h>

#include <limits>
#include <map>
#include <memory>

namespace nuv::engine {

namespace rights_mass_change {
namespace {

using domain::JsonValue;
using domain::Value;

constexpr catalog::TableRef kRightsTable = "userrights";
constexpr std::string_view kNotSet = "<NOSET>";

// Scans the row instead of using find, because the map's own lookup is case-sensitive and column
// names are matched here without regard to ASCII case. A missing column gives empty text, the same
// as an empty one.
std::string column_text(const std::map<std::string, Value>& row, std::string_view column) {
    for (const auto& [name, value] : row)
        if (domain::equals_ascii_ci(name, column)) return value.to_text();
    return {};
}

// None means "leave this column alone": the field is missing, is not text, or still holds the
// marker. An empty string is a real choice and comes back as set.
std::optional<std::string> set_text(const protocol::FieldValueMap& values, const char* name) {
    const auto found = values.find(name);
    if (found == values.end()) return std::nullopt;
    const std::string* text = found->second.if_string();
    if (!text || *text == kNotSet) return std::nullopt;
    return *text;
}

// Negative and unsigned numbers are held apart in the JSON value, so both are tried. A missing
// field, a non-number, a number above the signed 64-bit maximum and the marker -1 all mean not
// set; other numbers pass on to the record check in the save.
std::optional<std::int64_t> set_level(const protocol::FieldValueMap& values) {
    const auto found = values.find("Rights");
    if (found == values.end()) return std::nullopt;
    std::optional<std::int64_t> level;
    if (const std::int64_t* negative = found->second.if_negative()) level = *negative;
    if (const std::uint64_t* number = found->second.if_unsigned();
        number && *number <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        level = static_cast<std::int64_t>(*number);
    if (level == -1) return std::nullopt;
    return level;
}

protocol::SetupField pick_field(std::string name, std::string caption, std::string kind,
                               std::vector<protocol::OptionItem> options) {
    protocol::SetupField field;
    field.name = std::move(name);
    field.caption = std::move(caption);
    field.kind = std::move(kind);
    field.options = std::move(options);
    return field;
}

}  // namespace

}  // namespace rights_mass_change

// The caller supplies the code because the lists differ in type: text fields use "<NOSET>", the
// level uses -1. It has to equal the field's starting value for the form to show this choice as
// selected.
protocol::OptionItem rights_not_set_option(const Engine& engine, domain::JsonValue code) {
    return {std::move(code), fmt::format("<.. {} ..>", tables(engine).translate("No Set")), std::nullopt};
}

EngineResult<protocol::SetupSheet> open_rights_mass_change(Engine& engine, const SessionContext& context,
                                                           std::uint64_t grid, std::span<const domain::Value> ids,
                                                           bool read_only) {
    namespace here = rights_mass_change;
    using domain::JsonValue;
    // A failure here returns before any tab is opened, so nothing has to be undone.
    std::vector<std::int64_t> rows = NUV_TRY(rights_grid_values(engine, grid, ids));
    const catalog::TablesAndChannels& texts = tables(engine);
    // These two markers are what set_text and set_level turn into "not set" on saving; changing
    // one side alone would write the marker into the rows.
    const JsonValue not_set_text = JsonValue::string(std::string(here::kNotSet));
    const JsonValue not_set_level = JsonValue::integer(std::int64_t{-1});

    // Every field starts not set, with that choice first in its list: a save that sets
    // nothing writes nothing, and no row takes a value nobody chose.
    std::vector<protocol::OptionItem> users{rights_not_set_option(engine, not_set_text)};
    for (const catalog::UserAccount& account : engine.rights.users)
        users.push_back({JsonValue::string(account.user), account.user, std::nullopt});
    std::vector<protocol::OptionItem> channels{rights_not_set_option(engine, not_set_text)};
    for (protocol::OptionItem& option : right_channel_options(engine)) channels.push_back(std::move(option));
    std::vector<protocol::OptionItem> levels{rights_not_set_option(engine, not_set_level),
                                             {JsonValue::integer(std::int64_t{1}), texts.translate("Hide"), std::nullopt},
                                             {JsonValue::integer(std::int64_t{2}), texts.translate("Read only"), std::nullopt}};

    protocol::SetupSheet sheet;
    sheet.table = std::string(here::kRightsTable.name());
    // Counts the resolved rows, so twelve of them give "Mass change (12)"; it must be read before
    // the rows are moved into the tab's state below.
    sheet.title = fmt::format("{} ({})", texts.translate("Mass change"), rows.size());
    sheet.fields.push_back(here::pick_field("User", texts.translate("User"), "pick", std::move(users)));
    sheet.fields.push_back(here::pick_field("Channel", texts.translate("Channel"), "pick", std::move(channels)));
    sheet.fields.push_back(here::pick_field("Rights", texts.translate("Rights"), "choice", std::move(levels)));
    sheet.values = {{"User", not_set_text}, {"Channel", not_set_text}, {"Rights", not_set_level}};
    const auto channel = resolve_channel(engine, context.channel);
    sheet.length_example =
        catalog::sheet::length_example(channel ? channel->length_format : domain::LengthFormat::Millisecond);
    sheet.read_only = read_only;

    // The save works on the row ids stored here, not on the grid's selection at that later moment.
    auto state = std::make_unique<OpenSetupSheet>(here::kRightsTable);
    state->form = std::string(here::kRightsTable.name());
    state->ids = std::move(rows);
    state->read_only = read_only;
    sheet.sheet = open_tab(engine, context, std::move(state));
    return sheet;
}

EngineResult<protocol::Saved> save_rights_mass_change(Engine& engine, const SessionContext& context,
                                                      std::uint64_t sheet, const OpenSetupSheet& tab,
                                                      const protocol::FieldValueMap& values) {
    namespace here = rights_mass_change;
    const std::optional<std::string> user = here::set_text(values, "User");
    const std::optional<std::string> channel = here::set_text(values, "Channel");
    const std::optional<std::int64_t> level = here::set_level(values);
    // With no field set, no row is read or written: the tab closes and the reply carries id 0,
    // marked unchanged.
    if (!user && !channel && !level) {
        close_tab(engine, sheet);
        protocol::Saved saved;
        saved.id = domain::Value::integer(std::int64_t{0});
        saved.unchanged = true;
        return saved;
    }
    // A copy, because the ids are still needed for the reply after close_tab has ended the tab
    // that owns them.
    const std::vector<std::int64_t> ids = tab.ids;
    const catalog::TablesAndChannels& texts = tables(engine);
    const catalog::setup::Translate translate = [&texts](std::string_view text) { return texts.translate(text); };
    std::vector<std::string> refusals;
    std::vector<catalog::LogEntry> log;
    std::size_t saved_rows = 0;
    // Rows written stay written: they are logged, read again and announced however the run ends.
    const auto publish = [&] {
        write_log_entries(engine.start.site, context.user, log);
        if (saved_rows > 0) {
            (void)after_write(engine, context, here::kRightsTable, WriteKind::change_of_many);
        }
    };
    for (const std::int64_t id : ids) {
        // Two levels of result: an error means the read failed and ends the run, an empty value
        // means the row no longer exists. On an error the earlier rows are published first, and
        // the tab stays open.
        auto read = filters(engine).read_fields(here::kRightsTable, id);
        if (!read) {
            publish();
            return fail(CommandError(read.error()));
        }
        if (!*read) continue;  // deleted meanwhile: only the summary counts it
        const std::map<std::string, domain::Value>& row = **read;
        const std::string operation = here::column_text(row, "Operation");
        // With no level chosen the row keeps its own: a stored "2" stays 2, while text that is no
        // whole number becomes 1, the code for Hide.
        const std::int64_t rights =
            level ? *level : domain::parse_i64_exact(here::column_text(row, "Rights")).value_or(1);
        // The record is built complete, chosen values over stored ones. With only Channel set,
        // User and Rights come from the row; Operation comes from the row in every case, since the
        // form has no field for it.
        const domain::JsonValue record_values = domain::JsonValue::object(
            {{"User", domain::JsonValue::string(user.value_or(here::column_text(row, "User")))},
             {"Operation", domain::JsonValue::string(operation)},
             {"Channel", domain::JsonValue::string(channel.value_or(here::column_text(row, "Channel")))},
             {"Rights", domain::JsonValue::integer(rights)}});
        catalog::setup::ColumnValues record = catalog::setup::form_record(here::kRightsTable.name(), record_values);
        // Names the row by its stored user, not the newly chosen one, so that refusals from
        // different rows can be told apart.
        const auto refuse = [&](std::string_view message) {
            refusals.push_back(fmt::format("{} {}: {}", here::column_text(row, "User"),
                                           catalog::setup::menu_caption(operation, translate), message));
        };
        // Checked per row, because the same choice can be valid when merged with one row and
        // refused with another.
        if (std::optional<std::string> refusal = catalog::setup::validate_setup_record(here::kRightsTable.name(), record, translate)) {
            refuse(*refusal);
            continue;
        }
        const catalog::SetupRecord request{id, std::nullopt, std::move(record), std::string(here::kRightsTable.name()),
                                           std::string(), lock_name(engine)};
        // A failed write is noted like a refusal and the loop goes on, unlike a failed read.
        auto outcome = setup(engine).save_setup_record(request);
        if (!outcome) {
            refuse(outcome.error().message());
            continue;
        }
        ++saved_rows;
        // Entries are gathered across rows and written in one go when the run ends.
        for (catalog::LogEntry& entry : outcome->log) log.push_back(std::move(entry));
    }
    write_log_entries(engine.start.site, context.user, log);
    close_tab(engine, sheet);
    (void)after_write(engine, context, here::kRightsTable, WriteKind::change_of_many);

    protocol::Saved saved;
    saved.id = domain::Value::integer(ids.empty() ? std::int64_t{0} : ids.front());
    // Deleted and refused rows both lower the count. With five ids, one deleted and one refused,
    // the note reports 3 of 5 and one refusal line follows; unchanged is set only when no row was
    // saved.
    if (saved_rows < ids.size()) {
        saved.unchanged = saved_rows == 0;
        saved.notes.push_back(fmt::format("Cambiati {} diritti su {}", saved_rows, ids.size()));
    }
    for (std::string& line : refusals) saved.notes.push_back(std::move(line));
    return saved;
}

}  // namespace nuv::engine
