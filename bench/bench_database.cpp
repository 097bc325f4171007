/*
 * Gives the benchmarks a database schema of their own on a server named by environment variables.
 * Creating a schema goes through two channels: an administrative connection drops, creates and
 * selects it, while a spawned command-line client loads the schema file into it in between.
 * Failures are reported on the standard error and handed back as an empty result, false or an exit
 * code, except when dropping the schema or reading the statement counter, which fail silently. The
 * client runner also measures the child's peak memory and enforces a time limit.
 */
#include "bench_database.hpp"

#include "bench_support.hpp"
#include "db/row_values.hpp"

#include <fmt/format.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

extern char** environ;

namespace nuv::bench {

namespace {

// An unset variable reads as empty, so callers test only for emptiness; building a std::string
// from the null pointer would be undefined behaviour.
std::string env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

}  // namespace

std::optional<BenchServer> BenchServer::from_environment(std::string_view bench_name) {
    const std::string host = env("NUV_TEST_DB_HOST");
    const std::string port = env("NUV_TEST_DB_PORT");
    if (host.empty() || port.empty()) {
        std::fprintf(stderr,
                     "NUV_TEST_DB_HOST and NUV_TEST_DB_PORT are not set: run this benchmark through "
                     "scripts/bench %.*s, which starts its MariaDB\n",
                     static_cast<int>(bench_name.size()), bench_name.data());
        return std::nullopt;
    }
    // Only host and port are required: user and password may be empty here.
    return BenchServer{host, static_cast<std::uint16_t>(std::stoi(port)), env("NUV_TEST_DB_USER"),
                       env("NUV_TEST_DB_PASSWORD")};
}

// No schema is selected, because create_bench_schema connects before the schema exists.
db::DbResult<db::Connection> BenchServer::connect() const {
    db::ConnectOptions options;
    options.host = host;
    options.port = port;
    options.user = user;
    options.password = password;
    return db::Connection::open(options);
}

db::DbSettings BenchServer::settings(std::string_view schema) const {
    db::DbSettings settings;
    settings.host = host;
    settings.port = port;
    settings.user = user;
    settings.password = password;
    settings.schema = std::string(schema);
    settings.prefix = "zn";
    settings.timeout = 30;
    settings.max_connections = 2;
    return settings;
}

// The password is left out of the arguments, where a process listing would show it; run_client
// passes it in the environment.
std::vector<std::string> BenchServer::client_arguments(std::string_view schema) const {
    return {"mariadb",          "--no-defaults", "--protocol=TCP", "--host=" + host, "--port=" + std::to_string(port),
            "--user=" + user,   "--batch",       "--skip-column-names", std::string(schema)};
}

ChildRun run_client(const std::vector<std::string>& arguments, const std::string& password, const char* input,
                    std::chrono::seconds limit) {
    std::vector<char*> argv;
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    // An inherited MYSQL_PWD is skipped below, so the child sees exactly one value, the one given
    // here.
    std::vector<std::string> variables = {"MYSQL_PWD=" + password};
    for (char** variable = environ; *variable; ++variable)
        if (!std::string_view(*variable).starts_with("MYSQL_PWD=")) variables.emplace_back(*variable);
    std::vector<char*> envp;
    // Pointers are taken only once the list is complete: a later emplace_back could reallocate it
    // and leave them dangling.
    for (auto& variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, input ? input : "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ChildRun run;
    // On a failed start, as on a timeout, the result goes back with the defaults of ChildRun.
    if (spawned != 0) {
        std::fprintf(stderr, "cannot start %s\n", argv[0]);
        return run;
    }
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    rusage usage{};
    // The child's peak is read while it runs: its ru_maxrss would start from this process's
    // peak, which the address space posix_spawn shares with the child hands on at exec.
    long peak = 0;
    for (unsigned polls = 0;; ++polls) {
        // Read on polls 0, 10, 20 and so on, at least 2 ms apart given the 200 µs sleep; growth
        // after the last reading is not seen.
        if (polls % 10 == 0) peak = std::max(peak, memory_kib("VmHWM", pid));
        const pid_t done = wait4(pid, &status, WNOHANG, &usage);
        if (done == pid) break;
        // Checked after the wait, so a child that has already ended is reaped normally even past
        // the deadline.
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            // This wait blocks, so the killed child is reaped and leaves no zombie.
            wait4(pid, &status, 0, &usage);
            std::fprintf(stderr, "%s killed after %lld s\n", argv[0], static_cast<long long>(limit.count()));
            return run;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    run.peak_rss_kib = peak;
    // A child ended by a signal has no exit code, so status keeps its default.
    if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
    return run;
}

bool run_statement(db::Connection& conn, const std::string& sql) {
    auto done = conn.execute_text(sql);
    // Only the first 200 bytes of the statement are printed, since generated ones can be long.
    if (!done) std::fprintf(stderr, "%s\nin: %.200s\n", done.error().message().c_str(), sql.c_str());
    return done.has_value();
}

std::optional<db::Connection> create_bench_schema(const BenchServer& server, std::string_view schema) {
    auto admin = server.connect();
    if (!admin) {
        std::fprintf(stderr, "cannot connect: %s\n", admin.error().message().c_str());
        return std::nullopt;
    }
    // The drop comes first so that a schema left by an interrupted run does not make the creation
    // fail.
    if (!run_statement(*admin, fmt::format("DROP DATABASE IF EXISTS {0}", schema)) ||
        !run_statement(*admin, fmt::format("CREATE DATABASE {0} CHARACTER SET utf8 COLLATE utf8_unicode_ci", schema)))
        return std::nullopt;
    const auto loaded = run_client(server.client_arguments(schema), server.password, NUV_SCHEMA_FILE, kClientTimeLimit);
    if (loaded.status != 0) {
        std::fprintf(stderr, "cannot load %s\n", NUV_SCHEMA_FILE);
        return std::nullopt;
    }
    // Selected last, so callers can name tables without the schema on the returned connection.
    if (!run_statement(*admin, fmt::format("USE {}", schema))) return std::nullopt;
    return std::move(admin).value();
}

// Uses a fresh connection, so it works after the caller has released its own.
void drop_bench_schema(const BenchServer& server, std::string_view schema) {
    if (auto admin = server.connect()) (void)admin->execute_text(fmt::format("DROP DATABASE IF EXISTS {}", schema));
}

// The counter covers the whole server, other connections and this query included, so only
// differences between two readings mean something. A failed reading gives 0.
std::int64_t statements_executed(db::Connection& conn) {
    auto rows = conn.query("SHOW GLOBAL STATUS LIKE 'Questions'");
    if (!rows || !rows->next()) return 0;
    return db::column_i64(rows->row(), db::ColumnRef(1));
}

// The finish callback also runs when prepare fails, so it must cope with a half-built setup. The
// optional after callback runs once the benchmarks are done but before finish, while what prepare
// set up is still there.
int run_with_database(int argc, char** argv, const std::function<bool()>& prepare, const std::function<void()>& finish,
                      benchmark::BenchmarkReporter* reporter, const std::function<void()>& after) {
    benchmark::Initialize(&argc, argv);
    if (!prepare()) {
        finish();
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks(reporter);
    if (after) after();
    finish();
    benchmark::Shutdown();
    return 0;
}

}  // namespace nuv::bench
