#pragma once
// The session of a browser tab after login or a change of channel.

#include "catalog/tables_and_channels.hpp"
#include "protocol/wire/record_descriptor.hpp"
#include "protocol/replies/shared_outputs.hpp"

#include <optional>
#include <string>
#include <vector>

namespace nuv::protocol {

struct SessionInfo {
    std::string session;  // 32 lower-case hexadecimal digits, sent with every later command
    std::optional<std::string> user;  // none for a session without login (no users)
    std::string user_type;            // "M" without a user
    std::string channel;              // the acronym of the session's channel
    std::vector<catalog::TableInfo> tables;  // the menu's tables the user may see, in menu order
    std::vector<std::string> read_only;      // those of them the user may only read
    std::vector<ChannelInfo> channels;
};

NUV_DESCRIBE_RECORD(SessionInfo,
    member("session", &Record::session),
    member("user", &Record::user),
    member("user_type", &Record::user_type),
    member("channel", &Record::channel),
    member("tables", &Record::tables),
    member("read_only", &Record::read_only),
    member("channels", &Record::channels))

}  // namespace nuv::protocol
