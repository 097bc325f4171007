// Whole client messages read from arbitrary text. Besides the sanitizers, it checks that
// every refusal says where the reading stopped, and that a message that reads writes back
// as canonical JSON that reads as the same message.

#include "protocol/commands/client_message.hpp"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

std::string canonical(const nuv::protocol::ClientMessage& message) {
    nuv::protocol::JsonWriter writer;
    nuv::protocol::write_client_message(writer, message);
    return writer.text();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto message = nuv::protocol::read_client_message(text);
    if (!message) {
        if (!message.error().position) std::abort();
        return 0;
    }
    const std::string written = canonical(*message);
    auto again = nuv::protocol::read_client_message(written);
    if (!again || canonical(*again) != written) std::abort();
    return 0;
}
