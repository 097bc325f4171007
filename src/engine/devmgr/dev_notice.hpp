#pragma once
// The notice to the playout system's Device Manager that somebody edits its lists from this
// server: one UDP datagram of text to the installation's broadcast address, port 29002,
// "REMOTE_IS_ACTIVE" every 20 seconds while a list is open and "EXIT" for each list that
// closes. Nothing comes back and nothing may stop on it: every failure is silent.

#include "engine/core/engine.hpp"
#include "engine/site/site.hpp"

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace nuv::engine {

inline constexpr std::uint16_t kDevMgrNoticePort = 29002;
inline constexpr std::chrono::seconds kDevMgrNoticeInterval{20};

// The datagram's text: "/COMMAND:{command}" "/FROM_APPLICATION:DEVICE MANAGER CONFIGURATION"
// /SEND_TO_PORT:{port} "/SEND_TO_IP:{ip}" "/MACHINEFROM:{computer}", each quoted piece in
// quotation marks, the values as they are.
std::string dev_mgr_notification(std::string_view command, std::uint16_t port, std::string_view ip,
                                 std::string_view computer);

// Sends one notice from a new socket bound to any local address, to the first address the
// site's broadcast address resolves to; nothing when it has none or anything fails.
void notify_device_manager(const Site& site, std::string_view command);

// The 10-second housekeeping of the device manager's lists: closes the tabs whose grid is
// gone (a closed connection, an ended session, a grid dropped past its owner's bound), then,
// while a tab is open, sends "REMOTE_IS_ACTIVE" once the engine's next notice time has come
// and sets it 20 seconds on.
void dev_mgr_housekeeping(Engine& engine);

}  // namespace nuv::engine
