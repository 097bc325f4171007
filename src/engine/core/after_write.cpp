#include "engine/core/after_write.hpp"

#include "engine/core/change_events.hpp"
#include "engine/core/module_hooks.hpp"

namespace nuv::engine {

std::vector<std::string> after_write(Engine& engine, const SessionContext& context, std::string_view table,
                                     WriteKind kind, const WriteDetails& details) {
    const catalog::WriteStep steps = catalog::without(catalog::after_write_steps(table), details.unaffected);
    const bool table_steps = kind != WriteKind::sent_copy;
    const bool record_steps = kind == WriteKind::save || kind == WriteKind::sent_copy;
    std::vector<std::string> notes;
    for (const AfterWriteStep& step : module_hooks().after_write) {
        if (!catalog::includes(steps, step.step) || !(step.of_record ? record_steps : table_steps)) continue;
        step.run(engine, context, table, details, notes);
    }
    if (table_steps) notify_table_changed(engine, std::string(table));
    return notes;
}

}  // namespace nuv::engine
