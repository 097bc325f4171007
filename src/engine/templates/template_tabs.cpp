// "open_template" (and "open_element" on the templates): a template of the session's channel
// in a tab that holds its record lock, or a read-only one; the tab's state record, its
// closing and the sessions' copies.

#include "engine/templates/template_tabs.hpp"

#include "catalog/clocks_and_templates.hpp"
#include "catalog/elements_and_sheets.hpp"
#include "domain/text.hpp"
#include "engine/core/catalog_access.hpp"
#include "engine/core/editor_helpers.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/record_locks.hpp"
#include "engine/core/sessions.hpp"
#include "engine/templates/commands.hpp"

#include <utility>
#include <variant>

namespace nuv::engine {

// The pointer is to the session's own tab, not a copy, so what a command changes through it stays
// for the next one.
EngineResult<OpenTemplate*> owned_template(Engine& engine, const SessionContext& context, std::uint64_t tab) {
    return find_owned_tab<OpenTemplate>(engine, context, tab);
}

// Recomputed from the tab's rows at each call, so a command must finish its changes before asking
// for the state. The keys pass through unchanged.
protocol::TemplateState template_state(const Engine& engine, const OpenTemplate& tab, std::vector<std::int64_t> keys) {
    protocol::TemplateState state;
    // A template never saved has no positive id, and the state then leaves the id unset rather
    // than sending zero.
    if (tab.head.id > 0) state.id = tab.head.id;
    state.name = tab.head.name;
    state.day = tab.day;
    for (const std::int64_t count : schedule::templates::day_counts(tab.rows))
        state.counts.push_back(static_cast<std::uint64_t>(count));
    state.next_begin = schedule::templates::next_begin(tab.rows, tab.day);
    // Without copied rows for this session the clipboard size stays as the state was made.
    if (const auto* copied = engine.clipboards.rows<OpenTemplate>(tab.session)) state.clipboard = copied->size();
    state.keys = std::move(keys);
    return state;
}

// Both conditions count: a tab turned read-only because someone else holds the lock has an id but
// not `locked`, and must not give back a lock that is not its own.
void OpenTemplate::release_lock(Engine& engine) {
    if (head.id > 0 && locked) give_back_record_lock(engine, "template", head.id);
}

// Opens a stored template when an id is given, or else an empty one for the session's channel.
// Rights and channel are checked before the catalog is read, and the record lock is taken only
// once the template is known to exist and to belong here.
EngineResult<protocol::TemplateOut> open_template(Engine& engine, const SessionContext& context,
                                                  std::optional<std::int64_t> id) {
    const Access access = has_right(engine, context, catalog::TableRef("template"));
    if (access == Access::None) return fail(CommandError::invalid("template non permessi"));
    catalog::ClocksAndTemplates& catalog = clocks(engine);
    // Only a channel that exists has timing settings: not all channels, not the common one.
    if (!catalog.time_correction(context.channel))
        return fail(CommandError::invalid("scegli un canale: i template sono di un canale"));
    const catalog::ResolvedChannel channel = NUV_TRY(resolve_channel(engine, context.channel));
    // A new template exists only to be written, so read-only access is refused here, while a
    // stored template still opens for viewing.
    if (!id && access == Access::ReadOnly) return fail(CommandError::invalid("template: sola lettura"));

    auto tab = std::make_unique<OpenTemplate>();
    tab->session = context.session;
    tab->length_format = channel.length_format;
    tab->read_only = access == Access::ReadOnly;
    std::optional<std::string> locked_by;
    if (!id) {
        tab->head.channel = channel.code;
    } else {
        std::optional<catalog::TemplateRecord> read = NUV_TRY(catalog.read_template(*id));
        if (!read) return fail(element_maybe_deleted_error());
        // A template stored without a channel opens from whichever channel the session is on;
        // otherwise the codes must match, ignoring ASCII case.
        if (!read->channel.empty() && !domain::equals_ascii_ci(read->channel, channel.code))
            return fail(CommandError::invalid("il template è di un altro canale"));
        // The week leaves the record before the head is kept, so the tab's rows are the one place
        // where the week lives and the head cannot hold an outdated copy.
        std::vector<catalog::TemplateRow> week = std::move(read->week);
        read->week.clear();
        tab->head = std::move(*read);
        // The ids are noted before load_rows takes the week over; afterwards `week` can no longer
        // be read.
        tab->stored_ids.reserve(week.size());
        for (const catalog::TemplateRow& row : week) tab->stored_ids.push_back(row.id);
        tab->rows = schedule::templates::load_rows(std::move(week));
        if (!tab->read_only) {
            const catalog::LockOutcome lock = NUV_TRY(take_record_lock(engine, context.session, "template", *id));
            // A lock held elsewhere is no error: the tab opens read-only and the answer names the
            // holder. Only a failure to ask for the lock ends the command.
            if (const auto* held = std::get_if<catalog::LockHeldBy>(&lock)) {
                tab->read_only = true;
                locked_by = held->lock_name;
            } else {
                tab->locked = true;
            }
        }
    }
    // No tab exists yet that would give the lock back when it closes: a failure from here on
    // gives it back before answering.
    auto choices = catalog.clock_choices(channel.code);
    if (!choices) {
        if (tab->locked) give_back_record_lock(engine, "template", tab->head.id);
        return fail(CommandError(choices.error()));
    }
    tab->rule_choices = std::move(choices->rules);

    protocol::TemplateOut out;
    out.channel = channel.code;
    out.head = {tab->head.name, tab->head.note, tab->head.rules, tab->head.type == 0};
    out.creation = tab->head.creation_date;
    out.read_only = tab->read_only;
    out.locked_by = std::move(locked_by);
    // Exporting depends on the right alone, so a tab that is read-only because of another's lock
    // can still be exported.
    out.can_export = access == Access::Full;
    for (const catalog::IdText& rule : tab->rule_choices)
        out.rules.push_back({domain::JsonValue::integer(rule.id), rule.text, std::nullopt});

    // The reference is taken before the move, which leaves `tab` empty; the state is then read
    // from the tab handed to open_tab.
    OpenTemplate& kept = *tab;
    out.sheet = open_tab(engine, context, std::move(tab));
    out.state = template_state(engine, kept, {});
    return out;
}

EngineResult<protocol::TemplateOut> handle(Engine& engine, const SessionContext& context,
                                           const protocol::command::OpenTemplate& command) {
    return open_template(engine, context, command.id);
}

}  // namespace nuv::engine
