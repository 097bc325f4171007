// "save_template_head": the head of a template (name, note, rules and whether the creation of
// daily playlists uses it), which gives a new template its id and its record lock.

#include "catalog/clocks/clock_head_checks.hpp"
#include "catalog/clocks_and_templates.hpp"
#include "catalog/elements_and_sheets.hpp"
#include "domain/date_time.hpp"
#include "domain/text.hpp"
#include "engine/core/after_write.hpp"
#include "engine/core/catalog_access.hpp"
#include "engine/core/change_events.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/record_locks.hpp"
#include "engine/templates/commands.hpp"
#include "engine/templates/template_tabs.hpp"

#include <algorithm>
#include <variant>

namespace nuv::engine {

EngineResult<protocol::TemplateState> handle(Engine& engine, const SessionContext& context,
                                             const protocol::command::SaveTemplateHead& command) {
    OpenTemplate* tab = NUV_TRY(owned_template(engine, context, command.sheet));
    if (tab->read_only || !rights_allow_writing(engine, context, *tab))
        return fail(CommandError::invalid("template in sola lettura"));
    const protocol::TemplateHeadIn& given = command.head;

    catalog::TemplateRecord head = tab->head;
    head.name = std::string(domain::trim_white_space(given.name));
    head.note = given.note;
    // Rules the channel does not have are dropped without a word; a repeated one stays.
    head.rules.clear();
    for (const std::int64_t rule : given.rules)
        if (std::any_of(tab->rule_choices.begin(), tab->rule_choices.end(),
                        [&](const catalog::IdText& known) { return known.id == rule; }))
            head.rules.push_back(rule);
    head.type = given.used_for_creation ? 0 : 1;
    if (const std::optional<std::string> refused = catalog::clocks::validate_template_name(head))
        return fail(CommandError::invalid(*refused));

    const std::string holder = lock_name(engine);
    const domain::DateTime now = domain::local_now();
    const bool was_new = tab->head.id <= 0;
    head.id = NUV_TRY(clocks(engine).save_template(head, holder, now));
    if (!head.creation_date) head.creation_date = now;
    head.modify_date = now;
    tab->head = std::move(head);
    // A new template now has an id: it takes its lock; a lock held elsewhere leaves it editable.
    if (was_new) {
        auto lock = take_record_lock(engine, context.session, "template", tab->head.id);
        if (lock && std::holds_alternative<catalog::LockAcquired>(*lock)) tab->locked = true;
    }
    (void)after_write(engine, context, "template", WriteKind::document);
    return template_state(engine, *tab, {});
}

}  // namespace nuv::engine
