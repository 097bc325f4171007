#pragma once
// Driving an engine from a benchmark as a client would: one command's JSON text through the
// gate and the dispatcher, its reply as the HTTP endpoint writes it.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace nuv::catalog {
class Catalog;
}

namespace nuv::engine {
struct Engine;
class EngineHandle;
}

namespace nuv::bench {

// The reply to the command; "unreadable: ..." when the text is no command. Each call takes
// the next request number from `request`.
std::string run_engine_command(nuv::engine::Engine& engine, std::uint64_t& request, std::string_view text);

// A shared folder of the benchmark's own under the temporary folder, "nuv-bench-{tag}-{pid}"
// (not created: the engine makes what it writes; the benchmark removes it at the end).
std::filesystem::path bench_shared_folder(std::string_view tag);

// An engine over the catalog with `shared` as its shared folder, as the server runs one with a
// shared folder configured (the engine log and the files for the playout are written there).
std::unique_ptr<nuv::engine::Engine> make_bench_engine(std::unique_ptr<nuv::catalog::Catalog> catalog,
                                                       const std::filesystem::path& shared);

// The reply's text to a command sent without a session to an engine on its own thread, as
// the server's endpoint writes it; none when the text is no command or no reply came.
std::optional<std::string> ask_engine_thread(nuv::engine::EngineHandle& engine, const std::string& text);

// The number after "key": in a reply; 0 when absent.
std::uint64_t number_in(const std::string& reply, std::string_view key);

}  // namespace nuv::bench
