#pragma once
// The session of a browser tab after login or a change of channel.

#include "catalog/catalog.hpp"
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

template <>
struct RecordInfo<SessionInfo> {
    static constexpr auto descriptor = describe_record("SessionInfo",
        member("session", &SessionInfo::session),
        member("user", &SessionInfo::user),
        member("user_type", &SessionInfo::user_type),
        member("channel", &SessionInfo::channel),
        member("tables", &SessionInfo::tables),
        member("read_only", &SessionInfo::read_only),
        member("channels", &SessionInfo::channels));
};

}  // namespace nuv::protocol
