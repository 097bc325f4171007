/*
 * Gives code that knows Command only by its forward declaration a deleter compiled where the type
 * is complete, and a reader that returns the parsed command on the heap.
 */
#include "protocol/commands/command.hpp"

#include "protocol/commands/command_handle.hpp"
#include "protocol/commands/command_reader.hpp"

namespace nuv::protocol {

Command::Command(Command&&) noexcept = default;
Command& Command::operator=(Command&&) noexcept = default;
Command::~Command() = default;

void CommandDeleter::operator()(Command* command) const noexcept { delete command; }

ReadResult<CommandHandle> read_held_command(std::string_view text) {
    Command command = NUV_TRY(read_command_text(text));
    return CommandHandle(new Command(std::move(command)));
}

}  // namespace nuv::protocol
