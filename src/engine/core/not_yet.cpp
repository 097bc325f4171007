/*
 * Builds the internal error, with the command's name put into an Italian message.
 */
#include "engine/core/not_yet.hpp"

#include <fmt/format.h>

namespace nuv::engine::not_yet {

CommandError command_not_built(std::string_view name) {
    return CommandError::internal(fmt::format("comando non ancora disponibile: {}", name));
}

}  // namespace nuv::engine::not_yet
