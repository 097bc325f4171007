#pragma once
// Forward services: every place where the engine answers for a module that is not built
// yet, one function each, with the answer it gives until then. The issue that builds a
// module replaces its functions here by calls into the module (or deletes them with their
// call), so that this file shrinks to nothing as the modules land.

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

// A command of a part not built: Internal "comando non ancora disponibile: {name}".
CommandError command_not_built(std::string_view name);

}  // namespace not_yet

}  // namespace nuv::engine
