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

namespace nuv::catalog {
class CatalogError;
}  // namespace nuv::catalog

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

    CommandError() = default;
    // A catalog failure is the command's invalid reason in the catalog error's own words
    // ("tabella {} sconosciuta", "database: {}", ...): implicit, so that NUV_TRY passes a
    // catalog call's failure on from a handler as it is.
    CommandError(const catalog::CatalogError& error);  // NOLINT(google-explicit-constructor)

    static CommandError login_required() { return CommandError(std::in_place, LoginRequired{}); }
    static CommandError unknown_grid(std::uint64_t grid) { return CommandError(std::in_place, UnknownGrid{grid}); }
    static CommandError invalid(std::string reason) { return CommandError(std::in_place, Invalid{std::move(reason)}); }
    static CommandError internal(std::string message) { return CommandError(std::in_place, Internal{std::move(message)}); }

    NUV_UNION_FORMS(NUV_COMMAND_ERRORS) form;

private:
    template <class Form>
    CommandError(std::in_place_t, Form reason) : form(std::move(reason)) {}
};

NUV_DEFINE_UNION(CommandError, "type", NUV_COMMAND_ERRORS)
NUV_DESCRIBE_FORM(CommandError, UnknownGrid, member("grid", &Form::grid))
NUV_DESCRIBE_FORM(CommandError, Invalid, member("reason", &Form::reason))
NUV_DESCRIBE_FORM(CommandError, Internal, member("message", &Form::message))

// The error in its debug form, as the command line and the refused files show it:
// LoginRequired, UnknownGrid { grid: 3 }, Invalid { reason: "..." }, Internal { message: "..." }.
std::string debug_text(const CommandError& error);

}  // namespace nuv::protocol
