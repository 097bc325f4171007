// Reading the songs table of a station with 100,000 songs (every layout column filled, two
// artists each, four last plays) into grid data, against the mariadb command-line client
// fetching the same SELECT to /dev/null. Both run in the same program run; the medians and
// their ratio are printed at the end, with the reader's peak memory.
//
// Needs a MariaDB server: scripts/bench starts a throw-away one (tests/db/mariadb.sh) and
// passes it in the NUV_TEST_DB_* variables. The benchmark fills a schema of its own and
// drops it at the end.

#include "bench_catalog.hpp"
#include "bench_database.hpp"
#include "bench_support.hpp"

#include "catalog/mysql/core/mysql_catalog.hpp"
#include "catalog/mysql/table_db/table_reader.hpp"
#include "db/connection.hpp"
#include "db/schema.hpp"

#include <fmt/format.h>

#include <malloc.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using nuv::bench::BenchServer;
using nuv::catalog::mysql::MysqlCatalog;

constexpr const char* kSchema = "nuv_bench_read_table";
constexpr int kSongs = 100'000;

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
    if (nuv::db::schema::is_float_type(type)) return "seq % 100 / 4";
    if (type.starts_with("datetime") || type.starts_with("timestamp")) return "'2024-01-01' + INTERVAL seq MINUTE";
    if (type == "date") return "'2024-01-01' + INTERVAL seq % 700 DAY";
    if (type.starts_with("time")) return "SEC_TO_TIME(seq % 86400)";
    // Text of every kind (a text or blob column has no length of its own to keep within).
    const auto length = nuv::db::schema::parse_column_type(type).value_or(255);
    return fmt::format("LEFT(CONCAT('{} del brano numero ', seq), {})", name, length);
}

std::unique_ptr<MysqlCatalog> g_catalog;
std::string g_select;
std::optional<BenchServer> g_server;

bool prepare() {
    g_server = BenchServer::from_environment("read_table");
    if (!g_server) return false;
    auto admin = nuv::bench::create_bench_schema(*g_server, kSchema);
    if (!admin) return false;
    const auto run = [&](const std::string& sql) { return nuv::bench::run_statement(*admin, sql); };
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

    g_catalog = nuv::bench::open_bench_catalog(*g_server, kSchema);
    if (!g_catalog) return false;
    auto query = nuv::catalog::mysql::table_query(g_catalog->backend(), "songs", "ALL", std::nullopt);
    if (!query) return false;
    g_select = query->sql;
    return true;
}

void finish() {
    g_catalog.reset();
    if (g_server) nuv::bench::drop_bench_schema(*g_server, kSchema);
}

// Hands the memory that the allocator keeps back to the system, then starts the peak anew
// from what the process holds now.
long reset_peak_memory() {
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    return nuv::bench::memory_kib("VmRSS");
}

void BM_ReadTableSongs(benchmark::State& state) {
    nuv::bench::AllocationReport report(state);
    const long before = reset_peak_memory();
    std::size_t rows = 0;
    for (auto _ : state) {
        auto grid = g_catalog->tables().read_table("songs", "ALL");
        if (!grid) {
            state.SkipWithError(grid.error().message().c_str());
            return;
        }
        rows = grid->rows.size();
        benchmark::DoNotOptimize(grid->rows.data());
    }
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["reader_peak_mib"] = static_cast<double>(nuv::bench::memory_kib("VmHWM") - before) / 1024;
}

void BM_MariadbClientSameSelect(benchmark::State& state) {
    std::vector<std::string> arguments = g_server->client_arguments(kSchema);
    arguments.push_back("--execute=" + g_select);
    long peak = 0;
    for (auto _ : state) {
        const nuv::bench::ChildRun run =
            nuv::bench::run_client(arguments, g_server->password, nullptr, nuv::bench::kClientTimeLimit);
        if (run.status != 0) {
            state.SkipWithError("the mariadb client failed");
            return;
        }
        peak = std::max(peak, run.peak_rss_kib);
    }
    state.counters["client_peak_mib"] = static_cast<double>(peak) / 1024;
}

BENCHMARK(BM_ReadTableSongs)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(nuv::bench::runs(7));
BENCHMARK(BM_MariadbClientSameSelect)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(nuv::bench::runs(7));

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

// The benchmark's own main: it fills the database before the runs, prints the ratio after
// them and drops the schema.
int main(int argc, char** argv) {
    MedianReporter reporter;
    return nuv::bench::run_with_database(argc, argv, prepare, finish, &reporter, [&reporter] {
        const auto reader = reporter.medians.find("BM_ReadTableSongs");
        const auto client = reporter.medians.find("BM_MariadbClientSameSelect");
        if (reader != reporter.medians.end() && client != reporter.medians.end())
            std::printf("median read_table(\"songs\") %.1f ms, mariadb client %.1f ms: ratio %.2f; reader peak %.0f "
                        "MiB\n",
                        reader->second, client->second, reader->second / client->second, reporter.reader_peak_mib);
    });
}
