#include "bench_engine.hpp"

#include "engine/core/engine.hpp"
#include "engine/host/gate.hpp"
#include "protocol/commands/command_handle.hpp"
#include "protocol/json/json_writer.hpp"
#include "protocol/replies/result_handle.hpp"

#include <fmt/format.h>

#include <cstdlib>
#include <optional>
#include <utility>

namespace nuv::bench {

std::string run_engine_command(nuv::engine::Engine& engine, std::uint64_t& request, std::string_view text) {
    auto command = nuv::protocol::read_held_command(text);
    if (!command) return "unreadable: " + command.error().message();
    nuv::engine::HandledRequest handled =
        nuv::engine::handle_request(engine, nuv::engine::EngineRequest{std::move(*command), std::nullopt, ++request});
    nuv::protocol::JsonWriter writer(nuv::protocol::OutputForm::Text);
    nuv::protocol::write_held_result(writer, *handled.reply.result);
    return writer.text();
}

std::uint64_t number_in(const std::string& reply, std::string_view key) {
    const std::string marker = fmt::format("\"{}\":", key);
    const auto at = reply.find(marker);
    return at == std::string::npos ? 0 : std::strtoull(reply.c_str() + at + marker.size(), nullptr, 10);
}

}  // namespace nuv::bench
