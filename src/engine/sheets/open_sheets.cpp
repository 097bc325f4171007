#include "engine/sheets/open_sheets.hpp"

#include "catalog/elements_and_sheets.hpp"
#include "engine/core/catalog_access.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/record_locks.hpp"
#include "engine/core/sessions.hpp"
#include "engine/sheets/media_edit.hpp"
#include "engine/sheets/state.hpp"

#include <fmt/format.h>

namespace nuv::engine {

EngineResult<OpenSheet*> get_open_sheet(Engine& engine, const SessionContext& context, std::uint64_t sheet) {
    return find_owned_tab<OpenSheet>(engine, context, sheet);
}

EngineResult<void> check_sheet_write(const Engine& engine, const SessionContext& context, const OpenSheet& sheet) {
    if (has_right(engine, context, sheet.table) != Access::Full)
        return fail(CommandError::invalid(fmt::format("{}: sola lettura", sheet.table)));
    return {};
}

void close_sheet(Engine& engine, std::uint64_t sheet) {
    const auto found = engine.tabs.find(sheet);
    if (found != engine.tabs.end() && found->second.kind == TabKind::Sheet) close_tab(engine, sheet);
}

void OpenSheet::on_close(Engine& engine) {
    drop_media_edit_of_sheet(engine, id);
    // A sheet that found the lock taken (by another computer, or by another sheet of this
    // server) holds nothing: the lock stays its holder's.
    if (!lock_held) return;
    if (element) give_back_record_lock(engine, table, *element);
    give_back_record_locks(engine, table, ids);
}

}  // namespace nuv::engine
