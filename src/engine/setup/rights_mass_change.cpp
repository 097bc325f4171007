#include "engine/setup/rights_mass_change.hpp"

#include "catalog/rules_and_filters.hpp"
#include "catalog/setup/menu_keys.hpp"
#include "catalog/setup/setup_checks.hpp"
#include "catalog/setup/setup_forms.hpp"
#include "catalog/setup_and_users.hpp"
#include "catalog/tables_and_channels.hpp"
#include "domain/json_value.hpp"
#include "domain/text.hpp"
#include "engine/core/catalog_access.hpp"
#include "engine/core/change_events.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/sessions.hpp"
#include "engine/core/tabs.hpp"
#include "engine/setup/rights_send.hpp"
#include "engine/setup/setup_sheet.hpp"
#include "engine/setup/state.hpp"
#include "engine/sheets/open_sheets.hpp"
#include "engine/site/engine_log.hpp"

#include <fmt/format.h>

#include <limits>
#include <map>

namespace nuv::engine {

namespace rights_mass_change {

using domain::JsonValue;
using domain::Value;

constexpr std::string_view kRightsTable = "userrights";
constexpr std::string_view kNotSet = "<NOSET>";

std::string column_text(const std::map<std::string, Value>& row, std::string_view column) {
    for (const auto& [name, value] : row)
        if (domain::equals_ascii_ci(name, column)) return value.to_text();
    return {};
}

std::optional<std::string> set_text(const protocol::FieldValueMap& values, const char* name) {
    const auto found = values.find(name);
    if (found == values.end()) return std::nullopt;
    const std::string* text = found->second.if_string();
    if (!text || *text == kNotSet) return std::nullopt;
    return *text;
}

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

// What the rows share, or what stands for "not set" where they differ.
void show_common(protocol::FieldValueMap& shown, std::string_view field, const std::optional<std::string>& common,
                 bool level) {
    const std::string name(field);
    if (!common) {
        shown[name] = level ? JsonValue::integer(std::int64_t{-1}) : JsonValue::string(std::string(kNotSet));
        return;
    }
    if (level) shown[name] = JsonValue::integer(domain::parse_i64_exact(*common).value_or(1));
    else shown[name] = JsonValue::string(*common);
}

}  // namespace rights_mass_change

EngineResult<protocol::SetupSheet> open_rights_mass_change(Engine& engine, const SessionContext& context,
                                                           std::uint64_t grid, std::span<const domain::Value> ids,
                                                           bool read_only) {
    namespace here = rights_mass_change;
    std::vector<std::int64_t> rows = NUV_TRY(rights_grid_values(engine, grid, ids));
    // Each of the three fields: the rows' one value, or none once two rows differ.
    std::map<std::string, std::optional<std::string>> common;
    bool first = true;
    for (const std::int64_t id : rows) {
        const auto stored = NUV_TRY(filters(engine).read_fields(here::kRightsTable, id));
        if (!stored) continue;
        for (const char* field : {"User", "Channel", "Rights"}) {
            const std::string text = here::column_text(*stored, field);
            if (first) common[field] = text;
            else if (common[field] != text) common[field].reset();
        }
        first = false;
    }
    protocol::SetupSheet sheet = NUV_TRY(build_setup_sheet(engine, context, grid, std::nullopt, false));
    OpenSetupSheet* tab = NUV_TRY(find_owned_tab<OpenSetupSheet>(engine, context, sheet.sheet));
    tab->ids = std::move(rows);
    tab->read_only = read_only;
    sheet.read_only = read_only;
    for (const char* field : {"User", "Channel", "Rights"})
        here::show_common(sheet.values, field, common[field], std::string_view(field) == "Rights");
    return sheet;
}

EngineResult<protocol::Saved> save_rights_mass_change(Engine& engine, const SessionContext& context,
                                                      std::uint64_t sheet, const OpenSetupSheet& tab,
                                                      const protocol::FieldValueMap& values) {
    namespace here = rights_mass_change;
    const std::optional<std::string> user = here::set_text(values, "User");
    const std::optional<std::string> channel = here::set_text(values, "Channel");
    const std::optional<std::int64_t> level = here::set_level(values);
    if (!user && !channel && !level) {
        close_tab(engine, sheet);
        protocol::Saved saved;
        saved.id = domain::Value::integer(std::int64_t{0});
        saved.unchanged = true;
        return saved;
    }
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
            (void)reload_rights(engine);
            notify_table_changed(engine, std::string(here::kRightsTable));
        }
    };
    for (const std::int64_t id : ids) {
        auto read = filters(engine).read_fields(here::kRightsTable, id);
        if (!read) {
            publish();
            return fail(CommandError(read.error()));
        }
        if (!*read) continue;  // deleted meanwhile: only the summary counts it
        const std::map<std::string, domain::Value>& row = **read;
        const std::string operation = here::column_text(row, "Operation");
        const std::int64_t rights =
            level ? *level : domain::parse_i64_exact(here::column_text(row, "Rights")).value_or(1);
        const domain::JsonValue record_values = domain::JsonValue::object(
            {{"User", domain::JsonValue::string(user.value_or(here::column_text(row, "User")))},
             {"Operation", domain::JsonValue::string(operation)},
             {"Channel", domain::JsonValue::string(channel.value_or(here::column_text(row, "Channel")))},
             {"Rights", domain::JsonValue::integer(rights)}});
        catalog::setup::ColumnValues record = catalog::setup::form_record(here::kRightsTable, record_values);
        const auto refuse = [&](std::string_view message) {
            refusals.push_back(fmt::format("{} {}: {}", here::column_text(row, "User"),
                                           catalog::setup::menu_caption(operation, translate), message));
        };
        if (std::optional<std::string> refusal = catalog::setup::validate_setup_record(here::kRightsTable, record, translate)) {
            refuse(*refusal);
            continue;
        }
        const catalog::SetupRecord request{id, std::nullopt, std::move(record), std::string(here::kRightsTable),
                                           std::string(), lock_name(engine)};
        auto outcome = setup(engine).save_setup_record(request);
        if (!outcome) {
            refuse(outcome.error().message());
            continue;
        }
        ++saved_rows;
        for (catalog::LogEntry& entry : outcome->log) log.push_back(std::move(entry));
    }
    write_log_entries(engine.start.site, context.user, log);
    close_tab(engine, sheet);
    (void)reload_rights(engine);
    notify_table_changed(engine, std::string(here::kRightsTable));

    protocol::Saved saved;
    saved.id = domain::Value::integer(ids.empty() ? std::int64_t{0} : ids.front());
    if (saved_rows < ids.size()) {
        saved.unchanged = saved_rows == 0;
        saved.notes.push_back(fmt::format("Cambiati {} diritti su {}", saved_rows, ids.size()));
    }
    for (std::string& line : refusals) saved.notes.push_back(std::move(line));
    return saved;
}

}  // namespace nuv::engine
