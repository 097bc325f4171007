#pragma once
// CommandError: why a command failed, tagged by "type". Reasons and messages are the texts
// the user is shown.

#include "protocol/record_descriptor.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace nuv::protocol {

struct CommandError {
    // The session is unknown or has expired, or the command needs a user.
    struct LoginRequired {};
    // No grid of that number is open for the session.
    struct UnknownGrid {
        std::uint64_t grid = 0;
    };
    // The command cannot be carried out, for the reason given.
    struct Invalid {
        std::string reason;
    };
    // Something failed inside the server.
    struct Internal {
        std::string message;
    };

    static CommandError login_required() { return {LoginRequired{}}; }
    static CommandError unknown_grid(std::uint64_t grid) { return {UnknownGrid{grid}}; }
    static CommandError invalid(std::string reason) { return {Invalid{std::move(reason)}}; }
    static CommandError internal(std::string message) { return {Internal{std::move(message)}}; }

    std::variant<LoginRequired, UnknownGrid, Invalid, Internal> form;
};

template <>
struct UnionInfo<CommandError> {
    static constexpr std::string_view name = "CommandError";
    static constexpr std::string_view tag = "type";
    static constexpr bool index_tags = false;
    static constexpr std::array<std::string_view, 4> wire_names = {"login_required", "unknown_grid", "invalid",
                                                                   "internal"};
    static auto& form(CommandError& error) { return error.form; }
    static const auto& form(const CommandError& error) { return error.form; }
};

NUV_DESCRIBE_UNIT_RECORD(CommandError::LoginRequired, "LoginRequired")

template <>
struct RecordInfo<CommandError::UnknownGrid> {
    static constexpr auto descriptor = describe_record("UnknownGrid", member("grid", &CommandError::UnknownGrid::grid));
};

template <>
struct RecordInfo<CommandError::Invalid> {
    static constexpr auto descriptor = describe_record("Invalid", member("reason", &CommandError::Invalid::reason));
};

template <>
struct RecordInfo<CommandError::Internal> {
    static constexpr auto descriptor = describe_record("Internal", member("message", &CommandError::Internal::message));
};

}  // namespace nuv::protocol
