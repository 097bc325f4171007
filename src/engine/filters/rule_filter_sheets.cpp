// A rule or a filter opened in its editor from its grid: the record (read, or a new one of
// the caller's channel), the lists its form offers, and the record lock. The lists are read
// before the lock is taken, so that a catalog failure never leaves a lock that no sheet
// holds; a lock held elsewhere opens the sheet read-only.

#include "catalog/elements_and_sheets.hpp"
#include "catalog/filters/filter_elements.hpp"
#include "catalog/filters/rule_fields.hpp"
#include "catalog/rules_and_filters.hpp"
#include "catalog/tables_and_channels.hpp"
#include "domain/text.hpp"
#include "engine/core/catalog_access.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/record_locks.hpp"
#include "engine/core/sessions.hpp"
#include "engine/filters/commands.hpp"
#include "engine/filters/sheet_properties.hpp"
#include "engine/sheets/state.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string_view>
#include <utility>

namespace nuv::engine {

namespace {

using catalog::filters::ElementKind;

// The position is the rule type's number: 0 is "Minimum separation", 5 is "% Selection".
// Reordering the names would relabel the types of stored rules. The list must keep the order and
// length of kTemplateNumbers, which is indexed by the same number. The texts are passed to
// translate before they are sent.
constexpr std::string_view kRuleTypeNames[] = {"Minimum separation", "Offset", "Sequence",
                                               "Range", "Step", "% Selection"};

// A new detail of each rule type as the constraint editor starts it: (distance, max_number,
// max_days) by type.
constexpr std::array<std::array<std::int64_t, 3>, 6> kTemplateNumbers = {{
    {0, 0, 0}, {0, 1, 365}, {1, 1, 0}, {0, 0, 0}, {0, 0, 0}, {0, 100, 0},
}};

// A new record belongs to the caller's channel; "ALL" and "CMN" stand for the common one.
std::string new_record_channel(const SessionContext& context) {
    // An empty string is how the record stores the common channel. The comparison is exact, so any
    // other spelling is kept as a channel of its own.
    return context.channel == "ALL" || context.channel == "CMN" ? std::string() : context.channel;
}

// Only a new record is refused, since a form that cannot be saved would be useless for it. An
// existing record passes and opens read-only. Both openers call this first, before reading
// anything from the catalog.
EngineResult<void> refuse_new_read_only(std::optional<std::int64_t> id, bool read_only_right, std::string_view table) {
    if (!id && read_only_right) return fail(CommandError::invalid(fmt::format("{}: sola lettura", table)));
    return {};
}

// For a read that succeeded but returned no record, as when the row was deleted after the grid was
// loaded. A failed read returns its own error instead.
CommandError not_found() { return CommandError::invalid("elemento non trovato (forse cancellato)"); }

// The sheet's record lock: none for a new record or a read-only right; a lock held by another
// name makes the sheet read-only and says who holds it.
EngineResult<std::optional<std::string>> take_lock(Engine& engine, const SessionContext& context, OpenSheet& state,
                                                   catalog::TableRef table, std::optional<std::int64_t> id) {
    // The returned text is only the holder's name for the reply; the outcome itself is written to
    // the state. An empty result therefore means any of three things: a new record, a read-only
    // right, or a lock just taken.
    if (!id || state.read_only) return std::optional<std::string>();
    const catalog::LockOutcome lock = NUV_TRY(take_record_lock(engine, context.session, table, *id));
    if (const auto* held = std::get_if<catalog::LockHeldBy>(&lock)) {
        state.read_only = true;
        return std::optional<std::string>(held->lock_name);
    }
    // Set only once the lock has been obtained here, so the state never claims a lock that belongs
    // to another name.
    state.lock_held = true;
    return std::optional<std::string>();
}

// Prepares a state without form or lock. The caller takes the lock, fills in the form and hands
// the state to open_tab; if the lock call fails, the state is simply destroyed with the caller's
// pointer.
std::unique_ptr<OpenSheet> new_state(const Engine& engine, const SessionContext& context, catalog::TableRef table,
                                     std::optional<std::int64_t> id, bool read_only_right) {
    auto state = std::make_unique<OpenSheet>(table);
    state->element = id;
    state->read_only = read_only_right;
    auto channel = resolve_channel(engine, context.channel);
    // A channel that cannot be resolved does not stop the sheet from opening: lengths fall back to
    // milliseconds.
    state->length_format = channel ? channel->length_format : domain::LengthFormat::Millisecond;
    return state;
}

// Only the caption is translated. The code goes out unchanged, because "field_values" matches the
// code the client sends back.
protocol::ElementDef wire_element(const catalog::filters::ElementDef& element, const catalog::TablesAndChannels& catalog) {
    protocol::ElementDef wire{element.code, catalog.translate(element.caption), {}};
    using K = protocol::ElementKind;
    switch (element.kind) {
    case ElementKind::List: wire.kind.form = K::List{}; break;
    // The only kind that carries data: the bounds come from the catalog's element definition.
    case ElementKind::Range: wire.kind.form = K::Range{element.min, element.max}; break;
    case ElementKind::YesNo: wire.kind.form = K::YesNo{}; break;
    case ElementKind::Properties: wire.kind.form = K::Properties{}; break;
    case ElementKind::Filter: wire.kind.form = K::Filter{}; break;
    }
    return wire;
}

}  // namespace

// Keeps the catalog's order. Shared with the "filter_archive" reply, so lists refreshed while
// editing have the same shape as those sent at opening.
std::vector<protocol::SheetProperty> sheet_properties(const std::vector<catalog::IdText>& rows) {
    std::vector<protocol::SheetProperty> list;
    list.reserve(rows.size());
    for (const catalog::IdText& row : rows) list.push_back({row.id, row.text});
    return list;
}

// Collects everything that can fail before the lock, then builds the state, locks, and registers
// the tab. Any step added later that can return an error belongs before take_lock, or it would
// leave a lock without a sheet.
EngineResult<protocol::RuleSheet> open_rule_sheet(Engine& engine, const SessionContext& context,
                                                  std::optional<std::int64_t> id, bool read_only_right) {
    NUV_TRY(refuse_new_read_only(id, read_only_right, "rules"));
    catalog::Rule rule;
    if (id) {
        std::optional<catalog::Rule> stored = NUV_TRY(filters(engine).read_rule(*id));
        if (!stored) return fail(not_found());
        rule = std::move(*stored);
    } else {
        rule = catalog::new_rule_record();
        rule.channel = new_record_channel(context);
    }
    const std::vector<catalog::IdText> simple = NUV_TRY(filters(engine).simple_filters(context.channel));

    protocol::RuleSheet reply;
    const catalog::TablesAndChannels& catalog = tables(engine);
    // The index is sent as the type's value, the same number that rule_type holds in a detail.
    for (std::size_t type = 0; type < std::size(kRuleTypeNames); ++type)
        reply.types.push_back({domain::JsonValue::integer(static_cast<std::int64_t>(type)),
                               catalog.translate(kRuleTypeNames[type]), std::nullopt});
    // Each field is taken by value on purpose: its caption is overwritten with the translation,
    // and the catalog's own column must keep the original text.
    for (catalog::filters::RuleField field : catalog::filters::rule_field_column()) {
        field.caption = catalog.translate(field.caption);
        reply.fields.push_back(std::move(field));
    }
    // One blank detail per type, so the client can add a row without knowing the defaults. Type 1,
    // for example, gets distance 0, max_number 1 and max_days 365, while type 5 gets max_number
    // 100. The other values are the same for all types.
    for (std::size_t type = 0; type < kTemplateNumbers.size(); ++type) {
        catalog::RuleDetail blank;
        blank.rule_type = static_cast<std::int64_t>(type);
        blank.undefined = true;
        blank.value_max = 10000;
        blank.selection_mode = 1;
        blank.apply_to = 1;
        blank.distance = kTemplateNumbers[type][0];
        blank.max_number = kTemplateNumbers[type][1];
        blank.max_days = kTemplateNumbers[type][2];
        reply.templates.push_back(blank);
    }
    reply.filters = sheet_properties(simple);

    auto state = new_state(engine, context, "rules", id, read_only_right);
    reply.locked_by = NUV_TRY(take_lock(engine, context, *state, "rules", id));
    // Read after take_lock, which may have just turned the sheet read-only.
    reply.read_only = state->read_only;
    reply.id = id ? std::optional<domain::Value>(domain::Value::integer(*id)) : std::nullopt;
    // Copied here, then moved into the state. The state's copy is the record as read, against
    // which "save_rule" decides whether anything changed and from which it takes the channel.
    reply.rule = rule;
    state->form = std::move(rule);
    // The pointer is moved away on the next line, so the reference is taken first. It relies on
    // open_tab keeping this same object alive, as the id it returns is then written into it.
    OpenSheet& kept = *state;
    reply.sheet = kept.id = open_tab(engine, context, std::move(state));
    return reply;
}

// Follows the order of the rule sheet, with one more dependency: the detail choices depend on the
// filter's archive, so the record must be settled before they are read. The form kept in the state
// holds both the filter as read and the archives later requests may name.
EngineResult<protocol::FilterSheet> open_filter_sheet(Engine& engine, const SessionContext& context,
                                                      std::optional<std::int64_t> id, bool read_only_right) {
    NUV_TRY(refuse_new_read_only(id, read_only_right, "filters"));
    // Read before the record, because a new filter takes its position and first archive from these
    // lists.
    const catalog::FilterSheetLists lists = NUV_TRY(filters(engine).filter_sheet_lists(context.channel));
    catalog::Filter filter;
    if (id) {
        std::optional<catalog::Filter> stored = NUV_TRY(filters(engine).read_filter(*id));
        if (!stored) return fail(not_found());
        filter = std::move(*stored);
    } else {
        filter.channel = new_record_channel(context);
        filter.position = lists.next_position;
        // With no archive on offer the table stays empty, and nothing is added to the accepted
        // archives further down.
        if (!lists.archives.empty()) filter.table_element = lists.archives.front().first;
    }
    const catalog::FilterDetailChoices choices =
        NUV_TRY(filters(engine).filter_detail_choices(context.channel, filter.table_element, id));

    protocol::FilterSheet reply;
    FilterForm form;
    // Two lists are filled side by side: the reply's is what the user sees, the form's is what
    // "filter_archive", "filter_count" and "field_values" will accept.
    for (const auto& [table, caption] : lists.archives) {
        reply.archives.push_back({domain::JsonValue::string(table), caption, std::nullopt});
        form.archives.push_back(table);
    }
    // A filter whose archive the channel no longer offers keeps it, shown by its name.
    if (!filter.table_element.empty()) {
        const bool offered = std::any_of(lists.archives.begin(), lists.archives.end(),
                                         [&](const auto& archive) { return archive.first == filter.table_element; });
        if (!offered)
            reply.archives.push_back({domain::JsonValue::string(filter.table_element), filter.table_element, std::nullopt});
        // Added whether or not the channel offers it, so the stored archive is always accepted by
        // later requests. A duplicate does no harm, since the list is only searched for a match.
        form.archives.push_back(filter.table_element);
    }
    reply.rules = sheet_properties(lists.rules);
    const catalog::TablesAndChannels& catalog = tables(engine);
    for (const catalog::filters::ElementDef& element : catalog::filters::filter_field_column())
        reply.elements.push_back(wire_element(element, catalog));
    reply.properties = sheet_properties(choices.properties);
    reply.filters = sheet_properties(choices.filters);
    std::vector<std::string> foreign;
    // Finds the filter's rules that the channel's list lacks. With rules 3, 8 and 12 on the filter
    // and only 3 and 12 listed, foreign becomes "8" and the note names ID 8. "save_filter" adds
    // such rules back if the client omits them, which is what the note promises.
    for (std::int64_t rule : filter.rules)
        if (std::none_of(lists.rules.begin(), lists.rules.end(), [rule](const auto& listed) { return listed.id == rule; }))
            foreign.push_back(std::to_string(rule));
    if (!foreign.empty())
        reply.notes.push_back(
            fmt::format("Regole di un altro canale (ID {}): restano nel filtro", domain::join_all(foreign, ", ")));

    auto state = new_state(engine, context, "filters", id, read_only_right);
    // The last step that can return an error; what follows only fills the reply and the state.
    reply.locked_by = NUV_TRY(take_lock(engine, context, *state, "filters", id));
    reply.read_only = state->read_only;
    reply.id = id ? std::optional<domain::Value>(domain::Value::integer(*id)) : std::nullopt;
    // The reply needs its copy before the filter is moved into the form, and the form must be
    // complete before it is moved into the state. "save_filter" compares the edited filter with
    // the one kept here.
    reply.filter = filter;
    form.filter = std::move(filter);
    state->form = std::move(form);
    OpenSheet& kept = *state;
    reply.sheet = kept.id = open_tab(engine, context, std::move(state));
    return reply;
}

}  // namespace nuv::engine
