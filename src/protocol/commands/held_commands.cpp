/*
 * Makes two kinds of command straight from typed arguments, with no JSON read, each handed back in
 * a CommandHandle.
 */
#include "protocol/commands/command.hpp"
#include "protocol/commands/command_handle.hpp"

#include <utility>

namespace nuv::protocol {

CommandHandle make_play_file_command(std::string token) {
    auto held = CommandHandle(new Command);
    held->form = Command::Form(command::PlayFile{std::move(token)});
    return held;
}

CommandHandle make_image_command(std::uint64_t grid, domain::Value id, std::string column) {
    auto held = CommandHandle(new Command);
    // Filled by position, so the arguments follow the order command::Image declares.
    held->form = Command::Form(command::Image{grid, std::move(id), std::move(column)});
    return held;
}

}  // namespace nuv::protocol
