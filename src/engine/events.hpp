#pragma once
// The events the engine sends its subscribers: the snapshot a new subscriber receives
// first, and the notice that a catalog table's rows changed. Every event goes out with its
// number from one engine-wide counter (SeqEvent).

#include "catalog/tables_and_channels.hpp"
#include "protocol/replies/shared_outputs.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace nuv::engine {

// The whole current picture.
struct Snapshot {
    std::uint32_t protocol_version = 1;
    std::string engine_version = "0.1.0";
    std::vector<catalog::TableInfo> tables;  // the whole menu, not cut down by any rights
    bool login_required = false;             // the catalog has users
    std::vector<protocol::ChannelInfo> channels;
    std::string default_channel;
};

// The rows of a catalog table changed; clients reload what shows it.
struct TableChanged {
    std::string table;

    friend bool operator==(const TableChanged&, const TableChanged&) = default;
};

// A snapshot is shared, never changed, by every subscriber it is sent to.
using Event = std::variant<std::shared_ptr<const Snapshot>, TableChanged>;

struct SeqEvent {
    Event event;
    std::uint64_t seq = 0;
};

}  // namespace nuv::engine
