#pragma once
// Driving an engine from a benchmark as a client would: one command's JSON text through the
// gate and the dispatcher, its reply as the HTTP endpoint writes it.

#include <cstdint>
#include <string>
#include <string_view>

namespace nuv::engine {
struct Engine;
}

namespace nuv::bench {

// The reply to the command; "unreadable: ..." when the text is no command. Each call takes
// the next request number from `request`.
std::string run_engine_command(nuv::engine::Engine& engine, std::uint64_t& request, std::string_view text);

// The number after "key": in a reply; 0 when absent.
std::uint64_t number_in(const std::string& reply, std::string_view key);

}  // namespace nuv::bench
