#pragma once
// One command run on an engine on the test's own thread (no engine thread), written as
// JSON, its result read back as the HTTP endpoint's JSON text; for every engine suite,
// whatever its catalog.

#include "engine/host/gate.hpp"
#include "protocol/commands/command_handle.hpp"
#include "protocol/json/json_writer.hpp"
#include "protocol/replies/result_handle.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::testing {

// The result of one command ({"Ok": ...} or {"Err": ...}); the events it produced replace
// those in `events`. A command that does not read fails the test and gives "". The command
// comes through the WebSocket connection of that number (0: none, as from the HTTP endpoint).
inline std::string run_command(engine::Engine& engine, std::string_view command, std::optional<std::string> session,
                               std::vector<engine::SeqEvent>& events, std::uint64_t connection = 0) {
    auto held = protocol::read_held_command(command);
    if (!held) {
        ADD_FAILURE() << command << ": " << held.error().message();
        return {};
    }
    engine::HandledRequest handled =
        engine::handle_request(engine, engine::EngineRequest{std::move(*held), std::move(session), 1, connection});
    events = std::move(handled.events);
    protocol::JsonWriter writer(protocol::OutputForm::Text);
    protocol::write_held_result(writer, *handled.reply.result);
    return writer.text();
}

// The "login" command of a user, with its channel when one is given.
inline std::string login_command(std::string_view user, std::string_view password, std::string_view channel = "") {
    std::string command =
        R"({"cmd": "login", "user": ")" + std::string(user) + R"(", "password": ")" + std::string(password) + '"';
    if (!channel.empty()) command += R"(, "channel": ")" + std::string(channel) + '"';
    return command + "}";
}

// The session id a login's result gives; "" when the login was refused.
inline std::string session_of(const std::string& login_result) {
    const std::string marker = R"("session":")";
    const auto at = login_result.find(marker);
    return at == std::string::npos ? std::string() : login_result.substr(at + marker.size(), 32);
}

}  // namespace nuv::testing
