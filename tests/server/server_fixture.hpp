#pragma once
// A web server over a running engine on the in-memory catalog, for the server's tests: the
// real server on a free loopback port, reached with real clients (curl through an argument
// vector, and the nuv-ws WebSocket client).

#include "catalog/memory/memory_catalog.hpp"
#include "config/open_folder.hpp"
#include "engine/host/engine_thread.hpp"
#include "engine/play/commands.hpp"
#include "engine/site/process_runner.hpp"
#include "server/web_server.hpp"
#include "temp_folder.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace nuv::testing {

// Whether the condition holds within `wait` (30 s unless told), asked every 20 ms: the
// server's threads and the engine's act on their own time, and a test waits for what they
// did, never for a fixed time (a sanitized build on a loaded machine took more than 10 s to
// end a session after 64 MiB).
template <class Condition>
bool eventually(Condition condition, std::chrono::seconds wait = std::chrono::seconds(30)) {
    const auto limit = std::chrono::steady_clock::now() + wait;
    while (std::chrono::steady_clock::now() < limit) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return condition();
}

struct ServerOptions {
    bool users = false;  // the catalog has a user "mario" (password "pw"): login is required
    std::vector<catalog::UserAccount> more_users;  // beside "mario"
    std::optional<std::string> token;
    std::optional<std::string> ffmpeg;
    server::WebLimits limits;
    std::vector<server::StaticFile> files;
    std::filesystem::path temp_folder;

    ServerOptions& with_users() { return users = true, *this; }
    // A user beside "mario" (which it brings).
    ServerOptions& with_user(std::string name, std::string password) {
        users = true;
        more_users.push_back(catalog::UserAccount{std::move(name), std::move(password), "M"});
        return *this;
    }
    ServerOptions& with_token(std::string value) { return token = std::move(value), *this; }
    ServerOptions& with_ffmpeg(std::string value) { return ffmpeg = std::move(value), *this; }
    ServerOptions& with_limits(server::WebLimits value) { return limits = value, *this; }
    ServerOptions& with_file(server::StaticFile file) { return files.push_back(file), *this; }
    ServerOptions& with_temp_folder(std::filesystem::path value) { return temp_folder = std::move(value), *this; }
};

// A program found on PATH; empty when there is none.
inline std::string find_program(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        const std::filesystem::path candidate = std::filesystem::path(folder) / name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
    return {};
}

class RunningServer {
public:
    explicit RunningServer(ServerOptions options = {}) {
        std::vector<catalog::UserAccount> users;
        if (options.users) users.push_back(catalog::UserAccount{"mario", "pw", "M"});
        users.insert(users.end(), options.more_users.begin(), options.more_users.end());
        engine::StartConfig start;
        start.catalog = std::make_unique<catalog::memory::MemoryCatalog>(
            std::vector<catalog::memory::MemoryTable>{
                catalog::memory::MemoryTable{catalog::TableInfo{"songs", "Canzoni", "Archivi"}, {}, std::nullopt}},
            std::move(users));
        engine_.emplace(engine::start_engine_thread(std::move(start)));
        server::WebServerConfig config;
        config.address = server::WebAddress{"127.0.0.1", 0, false};
        config.token = options.token;
        config.ffmpeg = options.ffmpeg;
        config.limits = options.limits;
        config.files = options.files;
        config.temp_folder = options.temp_folder;
        auto started = server::start_web_server(engine_->handle, std::move(config));
        if (!started) {
            ADD_FAILURE() << started.error();
            return;
        }
        server_.emplace(std::move(*started));
    }
    RunningServer(const RunningServer&) = delete;
    RunningServer& operator=(const RunningServer&) = delete;
    // The engine goes first: its callbacks post to the server's threads.
    ~RunningServer() {
        stop_engine();
        if (server_) server_->stop();
    }

    void stop_engine() {
        if (!engine_ || !engine_->thread.joinable()) return;
        engine_->handle.stop();
        engine_->thread.join();
    }

    server::WebServer& server() { return *server_; }
    std::uint16_t port() const { return server_->port(); }
    std::string url(const std::string& target) const {
        return "http://127.0.0.1:" + std::to_string(server_->port()) + target;
    }

    // Runs the work on the engine thread and waits for it.
    void on_engine(std::function<void(engine::Engine&)> work) {
        engine::OneShotReceiver<bool> done;
        engine_->handle.run(std::move(work), done.sender());
        ASSERT_TRUE(done.wait().value_or(false));
    }

    // A pre-listening token for the file, as the play commands hand one out.
    // A token for the file as "play" makes one: the file opened beneath its folder (none
    // when it is no regular file there).
    std::string play_token(const std::string& file, std::optional<std::string> session = std::nullopt) {
        std::shared_ptr<const config::OpenedFile> opened;
        if (const auto split = config::split_folder_and_name(file)) {
            if (auto folder = config::OpenFolder::open_root(split->first.empty() ? std::string(".") : split->first)) {
                auto found = folder->open_file(split->second);
                if (found && *found) opened = std::make_shared<const config::OpenedFile>(std::move(**found));
            }
        }
        std::string token;
        on_engine([&](engine::Engine& engine) { token = engine::register_play_token(engine, session, file, opened); });
        return token;
    }

private:
    std::optional<engine::EngineThread> engine_;
    std::optional<server::WebServer> server_;
};

struct HttpResult {
    int exit_code = -1;
    int status = 0;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    std::string header(const std::string& name) const {
        for (const auto& [key, value] : headers) {
            if (key.size() != name.size()) continue;
            bool same = true;
            for (std::size_t i = 0; i < key.size(); ++i)
                same = same && std::tolower(static_cast<unsigned char>(key[i])) ==
                                   std::tolower(static_cast<unsigned char>(name[i]));
            if (same) return value;
        }
        return {};
    }
};

// Runs curl with the arguments (the URL among them); the last answer's status, headers and body.
inline HttpResult curl(const std::vector<std::string>& arguments) {
    const TempFolder folder;
    const auto body_file = folder / "body";
    std::vector<std::string> command{"curl", "-sS", "--max-time", "30", "-D", "-", "-o", body_file.string()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    command[0] = find_program("curl");
    std::string out;
    const auto ran = engine::run_program(command, std::chrono::seconds(60), [&](std::string_view piece) { out += piece; });
    HttpResult result;
    result.exit_code = ran.exited ? ran.exit_code : -1;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("HTTP/", 0) == 0) {
            result.headers.clear();
            result.status = std::atoi(line.substr(line.find(' ') + 1).c_str());
        } else if (const auto colon = line.find(':'); colon != std::string::npos) {
            std::string value = line.substr(colon + 1);
            while (!value.empty() && value.front() == ' ') value.erase(0, 1);
            result.headers.emplace_back(line.substr(0, colon), value);
        }
    }
    std::ifstream body(body_file, std::ios::binary);
    result.body.assign(std::istreambuf_iterator<char>(body), {});
    return result;
}

}  // namespace nuv::testing
