#pragma once
// The texts the server writes: on the WebSocket, the reply, event and error messages, every
// object's members in ascending order of their names at every depth; on HTTP, the command
// endpoint's reply and the snapshot, members in declaration order.

#include "engine/core/change_events.hpp"
#include "engine/host/snapshot.hpp"
#include "engine/core/messages.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace nuv::server {

// {"kind":"reply","request_id":7,"result":{"Ok":...}}
std::string reply_message(const engine::EngineReply& reply);
// {"event":{...,"type":"snapshot"},"kind":"event","seq":0} or
// {"event":{"table":"channel","type":"table_changed"},"kind":"event","seq":12}
std::string event_message(const engine::SeqEvent& event);
// {"kind":"error","message":"..."}
std::string error_message(std::string_view text);

// {"request_id":281474976710656,"result":{"Ok":{"type":...}}}
std::string http_command_reply(const engine::EngineReply& reply);
// The snapshot's members in declaration order, without "type" and sequence number.
std::string http_snapshot(const engine::Snapshot& snapshot);

}  // namespace nuv::server
