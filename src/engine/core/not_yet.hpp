#pragma once
// Forward services: every place where the engine answers for a module that is not built
// yet, one function each, with the answer it gives until then. The issue that builds a
// module replaces its functions here by calls into the module (or deletes them with their
// call), so that this file shrinks to nothing as the modules land. Besides these, a
// command without a handler answers command_not_built (the dispatcher).

#include "engine/core/command_errors.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace nuv::catalog {
struct RemovedFiles;
}  // namespace nuv::catalog

namespace nuv::domain {
class Value;
}  // namespace nuv::domain

namespace nuv::protocol {
struct Deleted;
struct Recycled;
}  // namespace nuv::protocol

namespace nuv::engine {

struct Engine;
struct OpenTab;
struct SessionContext;

namespace not_yet {

// Every command of a module not built: Internal "comando non ancora disponibile: {name}".
CommandError command_not_built(std::string_view name);

// Deleting from a grid the rows that belong to a module: the recycle bin's (transfers) and
// the users, which wait for the guards that keep the caller's own user and the last manager
// (setup). Each answers Internal "comando non ancora disponibile: delete".
EngineResult<protocol::Deleted> delete_recycle_bin_rows(Engine& engine, const SessionContext& context);
EngineResult<protocol::Deleted> delete_users(Engine& engine, const SessionContext& context);

// open_element on the grids of tables whose tabs belong to other modules: the setup sheets
// (setup; with the caller's right on the table). It refuses with Invalid "non ancora
// disponibile: scheda delle impostazioni"; the module that lands gives it its outcome, and
// open_element's result the kinds of outcome it passes on.
CommandError build_setup_sheet(Engine& engine, const SessionContext& context, std::uint64_t grid,
                               std::optional<std::int64_t> id, bool read_only);

// "open_elements" on the rights grid: the change of many rights rows at once is a setup
// sheet, made of the chosen rows of the open rights grid (setup). The caller has refused a
// user without rights on "userrights"; `read_only` is the user's right on it. Invalid
// "non ancora disponibile: modifica multipla dei diritti".
CommandError open_rights_mass_change(Engine& engine, const SessionContext& context, std::uint64_t grid,
                                     std::span<const domain::Value> ids, bool read_only);

// The step after a committed element save that belongs to a module to come: moving the media
// files a save released into the recycle bin (transfers) does nothing, each file kept where it
// is with the note "non ancora disponibile: spostamento nel cestino" as its reason.
protocol::Recycled recycle_move_file(Engine& engine, const SessionContext& context,
                                     std::span<const catalog::RemovedFiles> files, std::string_view source);

// The tick's step of a module to come, doing nothing yet: the recycle-bin purge (transfers).
void purge_recycle_bin(Engine& engine);

}  // namespace not_yet

}  // namespace nuv::engine
