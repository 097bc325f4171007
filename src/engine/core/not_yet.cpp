#include "engine/core/not_yet.hpp"

#include "engine/core/tabs.hpp"
#include "protocol/replies/grid_outputs.hpp"

#include <fmt/format.h>

namespace nuv::engine::not_yet {

namespace {

CommandError not_built(std::string_view name) {
    return CommandError::internal(fmt::format("comando non ancora disponibile: {}", name));
}

}  // namespace

CommandError command_not_built(std::string_view name) { return not_built(name); }

EngineResult<void> require_full_schedule(Engine& engine, const SessionContext& context, std::uint64_t tab) {
    NUV_TRY(find_owned_tab(engine, context, TabKind::Schedule, tab));
    return {};
}

EngineResult<protocol::GridOpened> open_document_grid(Engine&, const SessionContext&, OpenTab&) {
    return fail(not_built("open_grid"));
}

EngineResult<protocol::GridOpened> open_device_manager_grid(Engine&, const SessionContext&) {
    return fail(not_built("open_grid"));
}

bool takes_advertising_import(const Engine&, std::string_view) { return false; }

EngineResult<protocol::Deleted> delete_recycle_bin_rows(Engine&, const SessionContext&) {
    return fail(not_built("delete"));
}
EngineResult<protocol::Deleted> delete_device_manager_rows(Engine&, const SessionContext&) {
    return fail(not_built("delete"));
}
EngineResult<protocol::Deleted> delete_packets(Engine&, const SessionContext&) { return fail(not_built("delete")); }
EngineResult<protocol::Deleted> delete_users(Engine&, const SessionContext&) { return fail(not_built("delete")); }

void advance_job(Engine&) {}
void purge_recycle_bin(Engine&) {}
void drop_copies_of_vanished_sessions(Engine&) {}
void notify_device_manager(Engine&) {}

}  // namespace nuv::engine::not_yet
