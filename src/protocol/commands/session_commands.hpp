#pragma once
// The commands with which a browser signs in and chooses the channel it works on
// (Command::Login, Command::SetChannel; "logout" is a unit command).

#include "protocol/wire/record_descriptor.hpp"

#include <optional>
#include <string>

namespace nuv::protocol {

namespace command {

struct Login {
    std::string user;
    std::string password;  // checked by the engine; any text, the empty one included
    std::optional<std::string> channel;  // none: the engine chooses
};

struct SetChannel {
    std::string channel;
};

}  // namespace command

NUV_DESCRIBE_FORM(command, Login,
    required("user", &Form::user),
    required("password", &Form::password),
    defaulted("channel", &Form::channel))
NUV_DESCRIBE_FORM(command, SetChannel, required("channel", &Form::channel))

}  // namespace nuv::protocol
