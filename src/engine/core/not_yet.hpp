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

namespace nuv::domain {
class Value;
}  // namespace nuv::domain

namespace nuv::protocol {
struct Deleted;
}  // namespace nuv::protocol

namespace nuv::engine {

struct Engine;
struct OpenTab;
struct SessionContext;

namespace not_yet {

// Every command of a module not built: Internal "comando non ancora disponibile: {name}".
CommandError command_not_built(std::string_view name);

// Deleting users from a grid waits for the guards that keep the caller's own user and the
// last manager (setup): Internal "comando non ancora disponibile: delete".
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

// The channel's mode of the offline database export (its HosmerMode) waits for the setup
// reads of the catalog (setup): the export is reported as not allowed, with the reason
// "non ancora disponibile: esportazione del database".
std::string database_export_mode_reason();

}  // namespace not_yet

}  // namespace nuv::engine
