#pragma once
// CommandError: why a command failed, tagged by "type". Reasons and messages are the texts
// the user is shown.

#include "protocol/wire/record_descriptor.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace nuv::protocol {

#define NUV_COMMAND_ERRORS(X) \
    X(LoginRequired, "login_required") X(UnknownGrid, "unknown_grid") X(Invalid, "invalid") X(Internal, "internal")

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

    NUV_UNION_FORMS(NUV_COMMAND_ERRORS) form;
};

NUV_DEFINE_UNION(CommandError, "type", NUV_COMMAND_ERRORS)
NUV_DESCRIBE_FORM(CommandError, UnknownGrid, member("grid", &Form::grid))
NUV_DESCRIBE_FORM(CommandError, Invalid, member("reason", &Form::reason))
NUV_DESCRIBE_FORM(CommandError, Internal, member("message", &Form::message))

}  // namespace nuv::protocol
