#pragma once
// A command held by code that passes it on without looking inside: the web server reads a
// client's message or command on its own threads and moves it to the engine, which alone
// includes command.hpp. This header declares no command, so the files that include it
// never compile the set of every command.

#include "domain/value.hpp"
#include "protocol/json/read_error.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace nuv::protocol {

struct Command;

struct CommandDeleter {
    void operator()(Command* command) const noexcept;
};

// Never null when it comes from the readers below.
using CommandHandle = std::unique_ptr<Command, CommandDeleter>;

// A client's WebSocket message with its command held.
struct HeldMessage {
    std::uint64_t request_id = 0;
    std::optional<std::string> session;  // none: no session
    CommandHandle command;
};

// read_client_message and read_command_text, with the same texts and positions.
ReadResult<HeldMessage> read_held_message(std::string_view text);
ReadResult<CommandHandle> read_held_command(std::string_view text);

// The commands the web server's file routes send on their own: "play_file" with a
// pre-listening token, and "image" of a grid's cell.
CommandHandle make_play_file_command(std::string token);
CommandHandle make_image_command(std::uint64_t grid, domain::Value id, std::string column);

}  // namespace nuv::protocol
