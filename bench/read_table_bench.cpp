// Reading the songs table of a station with 100,000 songs (every layout column filled, two
// artists each, four last plays) into grid data, against the mariadb command-line client
// fetching the same SELECT to /dev/null. Both run in the same program run; the medians and
// their ratio are printed at the end, with the reader's peak memory.
//
// Needs a MariaDB server: scripts/bench starts a throw-away one (tests/db/mariadb.sh) and
// passes it in the NUV_TEST_DB_* variables. The benchmark fills a schema of its own and
// drops it at the end.

#include "bench_support.hpp"

#include "catalog/channel_scope.hpp"
#include "catalog/mysql/mysql_catalog.hpp"
#include "catalog/mysql/table_reader.hpp"
#include "db/connection.hpp"
#include "db/schema.hpp"

#include <fmt/format.h>

#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using nuv::catalog::mysql::MysqlCatalog;

constexpr const char* kSchema = "nuv_bench_read_table";
constexpr int kSongs = 100'000;
// The longest a run of the mariadb client may take before it is killed.
constexpr std::chrono::seconds kClientTimeLimit{300};

std::string env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

struct Server {
    std::string host = env("NUV_TEST_DB_HOST");
    std::string port = env("NUV_TEST_DB_PORT");
    std::string user = env("NUV_TEST_DB_USER");
    std::string password = env("NUV_TEST_DB_PASSWORD");
};

// How a child process ended: its exit status (none when it was killed at the time limit or
// could not start) and its peak resident memory.
struct ChildRun {
    std::optional<int> status;
    long peak_rss_kib = 0;
};

// Runs a program found on PATH with an argument vector (no shell), standard input from a
// file or /dev/null and standard output to /dev/null, the password in the environment;
// killed at the time limit, always reaped.
ChildRun run_client(const std::vector<std::string>& arguments, const std::string& password, const char* input,
                    std::chrono::seconds limit) {
    std::vector<char*> argv;
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> variables = {"MYSQL_PWD=" + password};
    for (char** variable = environ; *variable; ++variable)
        if (!std::string_view(*variable).starts_with("MYSQL_PWD=")) variables.emplace_back(*variable);
    std::vector<char*> envp;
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
    if (spawned != 0) {
        std::fprintf(stderr, "cannot start %s\n", argv[0]);
        return run;
    }
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    rusage usage{};
    while (true) {
        const pid_t done = wait4(pid, &status, WNOHANG, &usage);
        if (done == pid) break;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            wait4(pid, &status, 0, &usage);
            std::fprintf(stderr, "%s killed after %lld s\n", argv[0], static_cast<long long>(limit.count()));
            return run;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    run.peak_rss_kib = usage.ru_maxrss;
    if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
    return run;
}

std::vector<std::string> client_arguments(const Server& server) {
    return {"mariadb", "--no-defaults", "--protocol=TCP", "--host=" + server.host, "--port=" + server.port,
            "--user=" + server.user, "--batch", "--skip-column-names", kSchema};
}

// A value for every row of a column, from the sequence number `seq`, by the column's type.
std::string fill_expression(const nuv::db::schema::ColumnDef& column) {
    const std::string name = column.name;
    const std::string& type = column.type;
    if (name == "ID") return "seq";
    if (name == "Channel") return "ELT(1 + seq % 3, 'RAD', 'TV1', '')";
    if (name.starts_with("LastPlay")) return fmt::format("NOW() - INTERVAL (seq * {}) MINUTE", name.size() - 7);
    if (name == "CopyR2" || name == "CopyR3" || name == "CopyR4") return "seq % 10";  // lookup codes
    if (nuv::db::schema::is_boolean_type(type)) return "seq % 2";
    if (nuv::db::schema::is_integer_type(type)) return "seq % 360000 * 10";
    if (type.starts_with("datetime")) return "'2024-01-01' + INTERVAL seq MINUTE";
    if (type == "date") return "'2024-01-01' + INTERVAL seq % 700 DAY";
    const auto length = nuv::db::schema::parse_column_type(type).value_or(255);
    return fmt::format("LEFT(CONCAT('{} del brano numero ', seq), {})", name, length);
}

std::unique_ptr<MysqlCatalog> g_catalog;
std::string g_select;
Server g_server;

bool prepare() {
    if (g_server.host.empty() || g_server.port.empty()) {
        std::fprintf(stderr, "NUV_TEST_DB_HOST and NUV_TEST_DB_PORT are not set: run this benchmark through "
                             "scripts/bench read_table, which starts its MariaDB\n");
        return false;
    }
    nuv::db::ConnectOptions options;
    options.host = g_server.host;
    options.port = static_cast<std::uint16_t>(std::stoi(g_server.port));
    options.user = g_server.user;
    options.password = g_server.password;
    auto admin = nuv::db::Connection::open(options);
    if (!admin) {
        std::fprintf(stderr, "cannot connect: %s\n", admin.error().message.c_str());
        return false;
    }
    const auto run = [&](const std::string& sql) {
        auto done = admin->execute_text(sql);
        if (!done) std::fprintf(stderr, "%s\nin: %.200s\n", done.error().message.c_str(), sql.c_str());
        return done.has_value();
    };
    if (!run(fmt::format("DROP DATABASE IF EXISTS {0}", kSchema)) ||
        !run(fmt::format("CREATE DATABASE {0} CHARACTER SET utf8 COLLATE utf8_unicode_ci", kSchema)))
        return false;
    const auto loaded = run_client(client_arguments(g_server), g_server.password, NUV_SCHEMA_FILE, kClientTimeLimit);
    if (loaded.status != 0) {
        std::fprintf(stderr, "cannot load %s\n", NUV_SCHEMA_FILE);
        return false;
    }
    if (!run(fmt::format("USE {}", kSchema))) return false;
    auto columns = nuv::db::schema::show_columns(*admin, "zn_songs");
    if (!columns) return false;
    std::string names, values;
    for (const auto& column : *columns) {
        names += (names.empty() ? "" : ",") + nuv::db::quote_ident(column.name);
        values += (values.empty() ? "" : ",") + fill_expression(column);
    }
    std::fprintf(stderr, "filling %d songs...\n", kSongs);
    if (!run("INSERT INTO zn_channel (ID, Acronym, Name, Type, UseCommonChannel) VALUES "
             "(1, 'RAD', 'Radio', 0, 1), (2, 'TV1', 'Tele', 2, 0)") ||
        !run(fmt::format("INSERT INTO zn_songs ({}) SELECT {} FROM seq_1_to_{}", names, values, kSongs)) ||
        !run(fmt::format("INSERT INTO zn_songs_artist (IdSong, Artist) SELECT seq, CONCAT('Artista ', seq % 5000) "
                         "FROM seq_1_to_{0} UNION ALL SELECT seq, CONCAT('Ospite ', seq % 777) FROM seq_1_to_{0}",
                         kSongs)) ||
        !run("INSERT INTO zn_origin (ID, Description) SELECT seq, CONCAT('Origine ', seq) FROM seq_1_to_9") ||
        !run("INSERT INTO zn_nationality (ID, Description) SELECT seq, CONCAT('Paese ', seq) FROM seq_1_to_9") ||
        !run("INSERT INTO zn_programdetails (ID, Typology, Details) SELECT seq, 'Musica', seq FROM seq_1_to_9"))
        return false;

    nuv::db::DbSettings settings;
    settings.host = g_server.host;
    settings.port = options.port;
    settings.user = g_server.user;
    settings.password = g_server.password;
    settings.schema = kSchema;
    settings.prefix = "zn";
    settings.timeout = 30;
    settings.max_connections = 2;
    auto catalog = nuv::catalog::mysql::connect(settings, nuv::catalog::ChannelScope::all(), {});
    if (!catalog) {
        std::fprintf(stderr, "cannot open the catalog: %s\n", catalog.error().to_text().c_str());
        return false;
    }
    g_catalog = std::move(catalog).value();
    auto query = nuv::catalog::mysql::table_query(*g_catalog, "songs", "ALL", std::nullopt);
    if (!query) return false;
    g_select = query->sql;
    return true;
}

void finish() {
    g_catalog.reset();
    nuv::db::ConnectOptions options;
    options.host = g_server.host;
    options.port = static_cast<std::uint16_t>(std::stoi(g_server.port));
    options.user = g_server.user;
    options.password = g_server.password;
    if (auto admin = nuv::db::Connection::open(options))
        (void)admin->execute_text(fmt::format("DROP DATABASE IF EXISTS {}", kSchema));
}

// A memory figure of the process in KiB: "VmRSS" (held now) or "VmHWM" (the peak since
// the last reset_peak_memory).
long memory_kib(std::string_view field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with(field) && line.size() > field.size() && line[field.size()] == ':')
            return std::atol(line.c_str() + field.size() + 1);
    return 0;
}

// Hands the memory that the allocator keeps back to the system, then starts the peak anew
// from what the process holds now.
long reset_peak_memory() {
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    return memory_kib("VmRSS");
}

void BM_ReadTableSongs(benchmark::State& state) {
    nuv::bench::AllocationReport report(state);
    const long before = reset_peak_memory();
    std::size_t rows = 0;
    for (auto _ : state) {
        auto grid = g_catalog->read_table("songs", "ALL");
        if (!grid) {
            state.SkipWithError(grid.error().to_text().c_str());
            return;
        }
        rows = grid->rows.size();
        benchmark::DoNotOptimize(grid->rows.data());
    }
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["reader_peak_mib"] = static_cast<double>(memory_kib("VmHWM") - before) / 1024;
}

void BM_MariadbClientSameSelect(benchmark::State& state) {
    std::vector<std::string> arguments = client_arguments(g_server);
    arguments.push_back("--execute=" + g_select);
    long peak = 0;
    for (auto _ : state) {
        const ChildRun run = run_client(arguments, g_server.password, nullptr, kClientTimeLimit);
        if (run.status != 0) {
            state.SkipWithError("the mariadb client failed");
            return;
        }
        peak = std::max(peak, run.peak_rss_kib);
    }
    state.counters["client_peak_mib"] = static_cast<double>(peak) / 1024;
}

BENCHMARK(BM_ReadTableSongs)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(7);
BENCHMARK(BM_MariadbClientSameSelect)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(7);

// The console report, keeping the medians of the repetitions for the closing ratio.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            if (run.aggregate_name == "median") medians[run.run_name.function_name] = run.GetAdjustedRealTime();
            if (const auto peak = run.counters.find("reader_peak_mib"); peak != run.counters.end() && run.run_type == Run::RT_Iteration)
                reader_peak_mib = std::max(reader_peak_mib, static_cast<double>(peak->second));
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> medians;
    double reader_peak_mib = 0;
};

}  // namespace

// The benchmark's own main (the benchmark_main library's is not linked in): it fills the
// database before the runs, prints the ratio after them and drops the schema.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (!prepare()) {
        finish();
        return 1;
    }
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto reader = reporter.medians.find("BM_ReadTableSongs");
    const auto client = reporter.medians.find("BM_MariadbClientSameSelect");
    if (reader != reporter.medians.end() && client != reporter.medians.end())
        std::printf("median read_table(\"songs\") %.1f ms, mariadb client %.1f ms: ratio %.2f; reader peak %.0f MiB\n",
                    reader->second, client->second, reader->second / client->second, reporter.reader_peak_mib);
    finish();
    benchmark::Shutdown();
    return 0;
}
