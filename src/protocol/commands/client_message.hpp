#pragma once
// ClientMessage: one text message of a client's WebSocket, a command with the request id
// that its reply echoes and the session it runs in. Read straight from the text, member by
// member where it stands, so that the first fault in document order is the one reported,
// with where the reading stopped.

#include "domain/result.hpp"
#include "protocol/commands/command.hpp"
#include "protocol/json/json_writer.hpp"
#include "protocol/json/read_error.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace nuv::protocol {

struct ClientMessage {
    std::uint64_t request_id = 0;
    std::optional<std::string> session;  // none: no session
    Command command;
};

// {"request_id": ..., "session": ..., "command": ...} with its members in any order, or
// [request_id, session, command]. Every error carries its position.
ReadResult<ClientMessage> read_client_message(std::string_view text);

// The canonical JSON of a message: its three members in declaration order.
void write_client_message(JsonWriter& writer, const ClientMessage& message);

}  // namespace nuv::protocol
