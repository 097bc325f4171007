/*
 * Turns a command's JSON text into the JSON text of its reply, by two routes: straight into an
 * engine on the caller's thread, or through the handle of an engine that runs on its own. Both
 * routes parse first, so text that is no command never reaches the engine, and both write the
 * result in the same text form.
 */
#include "bench_engine.hpp"

#include "catalog/catalog.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/start_config.hpp"
#include "engine/host/engine_thread.hpp"
#include "engine/host/gate.hpp"
#include "protocol/commands/command_handle.hpp"
#include "protocol/json/json_writer.hpp"
#include "protocol/replies/result_handle.hpp"

#include <fmt/format.h>

#include <cstdlib>
#include <unistd.h>
#include <optional>
#include <utility>

namespace nuv::bench {

std::string run_engine_command(nuv::engine::Engine& engine, std::uint64_t& request, std::string_view text) {
    auto command = nuv::protocol::read_held_command(text);
    if (!command) return "unreadable: " + command.error().message();
    // The number is raised before use, so a counter that starts at 0 gives the first request 1;
    // unreadable text has returned by now and uses none up.
    nuv::engine::HandledRequest handled =
        nuv::engine::handle_request(engine, nuv::engine::EngineRequest{std::move(*command), std::nullopt, ++request});
    nuv::protocol::JsonWriter writer(nuv::protocol::OutputForm::Text);
    nuv::protocol::write_held_result(writer, *handled.reply.result);
    return writer.text();
}

// The process ID keeps two runs at the same time out of each other's folder.
std::filesystem::path bench_shared_folder(std::string_view tag) {
    return std::filesystem::temp_directory_path() / fmt::format("nuv-bench-{}-{}", tag, ::getpid());
}

std::unique_ptr<nuv::engine::Engine> make_bench_engine(std::unique_ptr<nuv::catalog::Catalog> catalog,
                                                       const std::filesystem::path& shared) {
    nuv::engine::StartConfig config;
    config.catalog = std::move(catalog);
    config.site = nuv::engine::Site{shared, "bench", std::nullopt, "0123456789ABCDEF0123456789ABCDEF", "", std::nullopt};
    return std::make_unique<nuv::engine::Engine>(std::move(config), nuv::engine::Clock::now());
}

// Takes the first match. The quotes and colon in the marker keep "id" from matching inside "grid",
// and strtoull stops at the first non-digit, so {"grid":12,"x":3} gives 12 for "grid".
std::uint64_t number_in(const std::string& reply, std::string_view key) {
    const std::string marker = fmt::format("\"{}\":", key);
    const auto at = reply.find(marker);
    return at == std::string::npos ? 0 : std::strtoull(reply.c_str() + at + marker.size(), nullptr, 10);
}

std::optional<std::string> ask_engine_thread(nuv::engine::EngineHandle& engine, const std::string& text) {
    auto held = nuv::protocol::read_held_command(text);
    if (!held) return std::nullopt;
    auto reply = engine.request(nuv::engine::EngineRequest{std::move(*held), std::nullopt, 1}).wait();
    if (!reply) return std::nullopt;
    nuv::protocol::JsonWriter writer(nuv::protocol::OutputForm::Text);
    nuv::protocol::write_held_result(writer, *reply->result);
    return writer.text();
}

}  // namespace nuv::bench
