// "schedule_row_log": why a generated row is what it is, as the creation run stored it.

#include "catalog/daily_playlists.hpp"
#include "catalog/generation_data.hpp"
#include "engine/core/catalog_access.hpp"
#include "engine/schedule/commands.hpp"
#include "engine/schedule/schedule_tabs.hpp"

#include <utility>

namespace nuv::engine {

// The sheet must be the caller's own open tab, and the key is looked up among that tab's rows, so
// a log is fetched only for a row the open day holds at this moment.
EngineResult<protocol::outcome::TextFile> handle(Engine& engine, const SessionContext& context,
                                                 const protocol::command::ScheduleRowLog& command) {
    const OpenSchedule* tab = NUV_TRY(owned_schedule(engine, context, command.sheet));
    const catalog::DailyRow* row = tab->day.rows.find(command.key);
    if (!row) return fail(CommandError::invalid("riga non trovata"));
    std::optional<std::string> log = NUV_TRY(generation(engine).generation_log(row->key));
    // A row without a stored log still gives a file, with empty text.
    return protocol::outcome::TextFile{row->key + ".txt", std::move(log).value_or(std::string())};
}

}  // namespace nuv::engine
