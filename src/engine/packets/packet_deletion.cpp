// The write check of packet tables and the grid deletion of packets. The catalog deletes
// packet by packet, each in its own transaction, and stops at the first failure: what went
// before it is gone for good, so the reply says which packets went, their log lines are
// written, the export tool is started and the table announced as for a deletion that ran to
// its end, and the failure comes as a note beside them.

#include "catalog/elements_and_sheets.hpp"
#include "catalog/tables/table_traits.hpp"
#include "domain/date_time.hpp"
#include "domain/text.hpp"
#include "engine/core/after_write.hpp"
#include "engine/core/catalog_access.hpp"
#include "engine/core/change_events.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/open_grids.hpp"
#include "engine/core/sessions.hpp"
#include "engine/packets/commands.hpp"
#include "engine/site/desktop_tools.hpp"
#include "engine/site/engine_log.hpp"
#include "grid/id_set.hpp"

#include <fmt/format.h>

#include <string>
#include <utility>
#include <vector>

namespace nuv::engine {

std::string updater_name(const Engine& engine) {
    return engine.start.site ? engine.start.site->computer_name : std::string();
}

EngineResult<void> check_table_write(const Engine& engine, const SessionContext& context, catalog::TableRef table) {
    const Access access = has_right(engine, context, table);
    if (access == Access::None) return fail(CommandError::invalid(fmt::format("tabella {} non permessa", table)));
    if (access != Access::Full) return fail(CommandError::invalid(fmt::format("{}: sola lettura", table)));
    if (domain::equals_ascii_ci(context.channel, "all")) return fail(CommandError::invalid("scegli un canale singolo"));
    return {};
}

EngineResult<protocol::Deleted> delete_packets(Engine& engine, const SessionContext& context, catalog::TableRef table,
                                               std::span<const std::int64_t> ids) {
    NUV_TRY(check_table_write(engine, context, table));
    catalog::PacketsDeleted result =
        NUV_TRY(elements(engine).delete_packets(table, ids, context.channel, updater_name(engine)));
    catalog::DeleteOutcome& outcome = result.outcome;
    // Stopped before anything went: nothing changed, and the failure is the answer.
    if (result.stopped_by && outcome.deleted.empty()) return fail(CommandError(*result.stopped_by));

    // Logged, the desktop program's export started, the table announced: as any deletion.
    protocol::Deleted deleted;
    deleted.notes = after_write(engine, context, table, WriteKind::deletion, WriteDetails::of_deletion(outcome));
    for (const std::int64_t id : outcome.deleted) deleted.deleted.push_back(domain::Value::integer(id));
    for (catalog::DeleteRefusal& refusal : outcome.refused)
        deleted.not_deleted.push_back(
            {domain::Value::integer(refusal.id), std::move(refusal.name), std::move(refusal.reason)});
    if (result.stopped_by) deleted.notes.push_back("Cancellazione interrotta: " + result.stopped_by->message());
    return deleted;
}

bool is_packet_table(catalog::TableRef table) { return table->has(catalog::TableTrait::Packet); }

EngineResult<protocol::Deleted> delete_packet_rows(Engine& engine, const SessionContext& context, std::uint64_t id,
                                                   std::span<const domain::Value> chosen) {
    const OpenGrid& grid = *NUV_TRY(get_open_grid(engine, id));
    grid::IdSet wanted;
    for (const domain::Value& id : chosen) wanted.insert(id);
    std::vector<std::int64_t> ids;
    const grid::GridData& data = *grid.data;
    for (std::size_t row = 0; row < data.rows.size(); ++row) {
        const domain::Value* id = data.cell_by_name(row);
        if (!id || !wanted.contains(*id)) continue;
        if (const std::int64_t* number = id->if_int()) ids.push_back(*number);
    }
    // Served only for the packet tables, so the grid is of one.
    return delete_packets(engine, context, *grid.table, ids);
}

}  // namespace nuv::engine
