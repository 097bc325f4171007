#pragma once
// The IPv4 broadcast address of the station's network, configured per computer as a
// template such as "x.x.x.255": a part written x (or X) stands for the same part of the
// computer's own address, so one template serves every computer of a network.

#include <string>
#include <string_view>

namespace nuv::config {

// The address of a template for a computer's own dotted IPv4 address (or the empty text
// when it has none). Templates with a part that is neither x nor a number come back
// unchanged; fewer than four parts are padded with 255; an x without a matching part of
// the local address gives "255.255.255.255". Never fails.
std::string resolve_broadcast_address(std::string_view pattern, std::string_view local_address);

}  // namespace nuv::config
