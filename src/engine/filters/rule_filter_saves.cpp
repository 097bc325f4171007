// "save_filter" and "save_rule": the record on screen checked and normalised, kept in the
// stored record's channel, compared with what was read, and stored with its detail rows; the
// log and the desktop program's database export follow, and the tab closes. A refused save
// leaves the sheet open as it was, so the user can correct it and save again.

#include "catalog/filters/sheet_checks.hpp"
#include "catalog/rules_and_filters.hpp"
#include "domain/date_time.hpp"
#include "engine/core/after_write.hpp"
#include "engine/core/catalog_access.hpp"
#include "engine/core/change_events.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/record_locks.hpp"
#include "engine/filters/commands.hpp"
#include "engine/sheets/open_sheets.hpp"
#include "engine/sheets/state.hpp"
#include "engine/site/desktop_tools.hpp"
#include "engine/site/engine_log.hpp"

#include <algorithm>
#include <string>
#include <utility>
#include <variant>

namespace nuv::engine {

namespace {

CommandError refused(const catalog::filters::FilterError& error) { return CommandError::invalid(error.message()); }

// Stores a checked record: nothing when it is unchanged, else the catalog's save, its log
// lines and the database export; the tab closes either way and others hear of the change.
EngineResult<protocol::Saved> store_rule_or_filter(Engine& engine, const SessionContext& context, std::uint64_t tab,
                                                   catalog::TableRef table, std::optional<std::int64_t> element,
                                                   bool unchanged, const catalog::RuleOrFilter& record) {
    protocol::Saved saved;
    if (unchanged) {
        saved.id = domain::Value::integer(element.value_or(0));
        saved.unchanged = true;
        close_sheet(engine, tab);
        return saved;
    }
    const catalog::EditOutcome outcome = NUV_TRY(filters(engine).save_rule_or_filter(element, record, lock_name(engine)));
    if (engine.start.site) {
        const Site& site = *engine.start.site;
        const domain::DateTime now = domain::local_now();
        std::vector<catalog::LogEntry> log = outcome.log;
        if (auto line = launch_db_export(site)) log.push_back(std::move(*line));
        for (const catalog::LogEntry& line : log) append_log_entry(site, now, context.user, line);
    }
    close_sheet(engine, tab);
    saved.notes = after_write(engine, context, table, WriteKind::document);
    saved.id = domain::Value::integer(outcome.id);
    saved.inserted = !element.has_value();
    return saved;
}

}  // namespace

EngineResult<protocol::Saved> handle(Engine& engine, const SessionContext& context,
                                     const protocol::command::SaveFilter& command) {
    OpenSheet* sheet = NUV_TRY(get_open_sheet(engine, context, command.sheet));
    const FilterForm* form = std::get_if<FilterForm>(&sheet->form);
    if (!form) return fail(CommandError::invalid("non è la scheda di un filtro"));
    if (sheet->read_only) return fail(CommandError::invalid("scheda in sola lettura"));
    NUV_TRY(check_sheet_write(engine, context, *sheet));
    const catalog::Filter& stored = form->filter;
    const catalog::FilterSheetLists lists = NUV_TRY(filters(engine).filter_sheet_lists(context.channel));
    std::vector<std::string> archives;
    for (const auto& archive : lists.archives) archives.push_back(archive.first);
    if (!stored.table_element.empty()) archives.push_back(stored.table_element);

    auto checked = catalog::filters::validate_filter(command.filter, archives);
    if (!checked) return fail(refused(checked.error()));
    catalog::Filter filter = std::move(checked).value();
    // Only the direct reference is refused here; the choices offered already leave out the
    // filter itself and every filter of filters.
    if (sheet->element) {
        const std::string own = std::to_string(*sheet->element);
        if (std::any_of(filter.details.begin(), filter.details.end(),
                        [&](const catalog::FilterDetail& detail) { return detail.element == "FILTER" && detail.value_from == own; }))
            return fail(CommandError::invalid("Un filtro non può contenere se stesso"));
    }
    // A client cannot move a filter to another channel, nor drop the rules of other channels
    // that it was never shown.
    filter.channel = stored.channel;
    for (std::int64_t rule : stored.rules) {
        const bool listed =
            std::any_of(lists.rules.begin(), lists.rules.end(), [rule](const catalog::IdText& row) { return row.id == rule; });
        if (!listed && std::find(filter.rules.begin(), filter.rules.end(), rule) == filter.rules.end())
            filter.rules.push_back(rule);
    }
    const bool unchanged = sheet->element.has_value() && filter == stored;
    return store_rule_or_filter(engine, context, command.sheet, "filters", sheet->element, unchanged,
                                catalog::RuleOrFilter(std::move(filter)));
}

EngineResult<protocol::Saved> handle(Engine& engine, const SessionContext& context,
                                     const protocol::command::SaveRule& command) {
    OpenSheet* sheet = NUV_TRY(get_open_sheet(engine, context, command.sheet));
    const catalog::Rule* stored = std::get_if<catalog::Rule>(&sheet->form);
    if (!stored) return fail(CommandError::invalid("non è la scheda di una regola"));
    if (sheet->read_only) return fail(CommandError::invalid("scheda in sola lettura"));
    NUV_TRY(check_sheet_write(engine, context, *sheet));
    auto checked = catalog::filters::validate_filter_head(command.rule);
    if (!checked) return fail(refused(checked.error()));
    catalog::Rule rule = std::move(checked).value();
    rule.channel = stored->channel;
    const bool unchanged = sheet->element.has_value() && rule == *stored;
    return store_rule_or_filter(engine, context, command.sheet, "rules", sheet->element, unchanged,
                                catalog::RuleOrFilter(std::move(rule)));
}

}  // namespace nuv::engine
