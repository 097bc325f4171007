/*
 * Matches a committed write against the registered follow-up steps and runs those that its kind,
 * and usually the table's own step set, call for. They all append to one list of notes, which goes
 * back to the caller. Open grids are notified last, once the steps have run.
 */
#include "engine/core/after_write.hpp"

#include "catalog/elements/deletion.hpp"
#include "engine/core/change_events.hpp"
#include "engine/core/module_hooks.hpp"

namespace nuv::engine {

std::vector<std::string> after_write(Engine& engine, const SessionContext& context, catalog::TableRef table,
                                     WriteKind kind, const WriteDetails& details) {
    const catalog::WriteStep steps = catalog::without(table->after_write, details.unaffected);
    const bool deleted_nothing = kind == WriteKind::deletion && details.deletion && details.deletion->deleted.empty();
    // A check's flags, or rows that changed without a write of this server, change nothing
    // that the table's files mirror: the table is announced only.
    const bool announced = kind != WriteKind::sent_copy && !deleted_nothing;
    const bool table_steps = announced && kind != WriteKind::announce;
    const bool record_steps = kind == WriteKind::save || kind == WriteKind::sent_copy || kind == WriteKind::document;
    // Does not look at deleted_nothing: with an empty deleted list, announced and table_steps are
    // false, yet these steps still run.
    const bool deletion_steps = kind == WriteKind::deletion && details.deletion;
    std::vector<std::string> notes;
    for (const AfterWriteStep& step : module_hooks().after_write) {
        // Steps for deleted records skip the table's step set, so the unaffected mask cannot hold
        // them back.
        const bool runs = step.of == StepOf::DeletedRecords ? deletion_steps
                          : step.of == StepOf::Records      ? record_steps && catalog::includes(steps, step.step)
                                                            : table_steps && catalog::includes(steps, step.step);
        if (runs) step.run(engine, context, table, details, notes);
    }
    if (announced) notify_table_changed(engine, table);
    return notes;
}

// The announce kind meets none of the three step conditions, so no step runs and the notes dropped
// here are empty.
void after_media_flags_write(Engine& engine, const SessionContext& context) {
    for (const catalog::TableTraits& row : catalog::all_table_traits())
        if (row.has(catalog::TableTrait::MediaFlags))
            (void)after_write(engine, context, catalog::TableRef::of(row), WriteKind::announce);
}

}  // namespace nuv::engine
