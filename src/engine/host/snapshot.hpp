#pragma once
// The snapshot: the whole current picture a new subscriber receives first, and the
// snapshot route answers without subscribing.

#include "catalog/tables_and_channels.hpp"
#include "protocol/replies/shared_outputs.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace nuv::engine {

struct Engine;

struct Snapshot {
    std::uint32_t protocol_version = 1;
    std::string engine_version = "0.1.0";
    std::vector<catalog::TableInfo> tables;  // the whole menu, not cut down by any rights
    bool login_required = false;             // the catalog has users
    std::vector<protocol::ChannelInfo> channels;
    std::string default_channel;
};

// The current picture for a new subscriber.
Snapshot snapshot(const Engine& engine);

}  // namespace nuv::engine
