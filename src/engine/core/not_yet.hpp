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

namespace nuv::engine {

struct Engine;
struct OpenTab;
struct SessionContext;

namespace not_yet {

// Every command of a module not built: Internal "comando non ancora disponibile: {name}".
CommandError command_not_built(std::string_view name);

// "open_elements" on the rights grid: the change of many rights rows at once is a setup
// sheet, made of the chosen rows of the open rights grid (setup). The caller has refused a
// user without rights on "userrights"; `read_only` is the user's right on it. Invalid
// "non ancora disponibile: modifica multipla dei diritti".
CommandError open_rights_mass_change(Engine& engine, const SessionContext& context, std::uint64_t grid,
                                     std::span<const domain::Value> ids, bool read_only);

}  // namespace not_yet

}  // namespace nuv::engine
