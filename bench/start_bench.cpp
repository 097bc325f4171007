// Program start: the time from exec of the built nuv-server to its "Interfaccia web su"
// line, and its resident memory right after, on the demonstration catalog of 20,000 and of
// 1,000,000 songs and, when scripts/bench has started a MariaDB server, on an installation
// whose database holds 100,000 songs. Figures only (medians of a few starts); the goal for
// the demonstration of 20,000 songs is at most 0.5 s and 150 MB.

#include "bench_database.hpp"

#include <fmt/format.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

struct StartFigures {
    double ready_ms = 0;
    long rss_kib = 0;
};

long resident_kib(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

// Starts the program, reads its standard output until the web line, notes the time and the
// resident memory, then kills it. None when the line does not come within two minutes.
std::optional<StartFigures> start_once(const std::vector<std::string>& arguments) {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return std::nullopt;
    std::vector<std::string> texts{NUV_SERVER_PROGRAM};
    texts.insert(texts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& text : texts) argv.push_back(text.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    pid_t pid = 0;
    const auto started = Clock::now();
    const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) {
        ::close(out[0]);
        return std::nullopt;
    }
    std::string output;
    std::optional<StartFigures> figures;
    const auto deadline = started + std::chrono::minutes(2);
    while (!figures && Clock::now() < deadline) {
        pollfd watched{out[0], POLLIN, 0};
        if (::poll(&watched, 1, 1000) <= 0) continue;
        char buffer[4096];
        const ssize_t count = ::read(out[0], buffer, sizeof buffer);
        if (count <= 0) break;
        output.append(buffer, static_cast<std::size_t>(count));
        const auto web = output.find("Interfaccia web su");
        if (web != std::string::npos && output.find('\n', web) != std::string::npos) {
            const auto ready = Clock::now();
            figures = StartFigures{std::chrono::duration<double, std::milli>(ready - started).count(), resident_kib(pid)};
        }
    }
    if (!figures) std::fprintf(stderr, "no web line; the output was:\n%s\n", output.c_str());
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(out[0]);
    return figures;
}

void report(const std::string& name, const std::vector<std::string>& arguments, int runs) {
    std::vector<StartFigures> all;
    for (int i = 0; i < runs; ++i)
        if (auto figures = start_once(arguments)) all.push_back(*figures);
    if (all.empty()) {
        std::printf("%-34s did not start\n", name.c_str());
        return;
    }
    std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.ready_ms < b.ready_ms; });
    const StartFigures& median = all[all.size() / 2];
    long rss = 0;
    for (const auto& figures : all) rss = std::max(rss, figures.rss_kib);
    std::printf("%-34s ready in %8.1f ms (median of %zu), resident %7.1f MB\n", name.c_str(), median.ready_ms,
                all.size(), static_cast<double>(rss) / 1024.0);
    std::fflush(stdout);
}

// A station's installation on the benchmark's MariaDB: a schema with 100,000 songs and a
// shared folder whose configuration points at it.
bool database_start(const std::filesystem::path& shared) {
    auto server = nuv::bench::BenchServer::from_environment("start");
    if (!server) return false;
    constexpr std::string_view kSchema = "nuv_bench_start";
    auto admin = nuv::bench::create_bench_schema(*server, kSchema);
    if (!admin) return false;
    std::fprintf(stderr, "filling 100000 songs...\n");
    if (!nuv::bench::run_statement(*admin, "INSERT INTO zn_channel (ID, Acronym, Name) VALUES (1, 'RAD', 'Radio')") ||
        !nuv::bench::run_statement(*admin, "INSERT INTO zn_songs (ID, Title, Channel) SELECT seq, CONCAT('Brano ', seq), "
                                           "'RAD' FROM seq_1_to_100000"))
        return false;
    std::filesystem::create_directories(shared / "Config");
    std::ofstream(shared / "Config" / "Zentaro_Configuration.xml")
        << fmt::format("<Settings><root><db_server>{}</db_server><db_port>{}</db_port><db_schema>{}</db_schema>"
                       "<db_username>{}</db_username><db_password>{}</db_password><db_prefix>zn</db_prefix></root>"
                       "</Settings>",
                       server->host, server->port, kSchema, server->user, server->password);
    report("MariaDB, 100,000 songs", {"--shared", shared.string(), "--root", shared.string(), "--web", "127.0.0.1:0"}, 5);
    nuv::bench::drop_bench_schema(*server, kSchema);
    return true;
}

}  // namespace

int main() {
    std::printf("exec of nuv-server to its \"Interfaccia web su\" line, and its resident memory then\n");
    report("--demo 20000", {"--demo", "20000", "--web", "127.0.0.1:0"}, 7);
    report("--demo 1000000", {"--demo", "1000000", "--web", "127.0.0.1:0"}, 3);
    char pattern[] = "/tmp/nuv-bench-start.XXXXXX";
    if (const char* folder = ::mkdtemp(pattern)) {
        if (!database_start(folder)) std::printf("%-34s skipped (no MariaDB: run it through scripts/bench)\n",
                                                 "MariaDB, 100,000 songs");
        std::filesystem::remove_all(folder);
    }
    return 0;
}
