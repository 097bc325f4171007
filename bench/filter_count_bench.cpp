// A filter being edited, applied to a station's 100,000 songs: the count that follows every
// change of its five conditions (the catalog's whole round trip: contained filters, the
// condition, the table's columns, the count) against the server's own COUNT(*) with the same
// WHERE on a connection of the same pool, and the count with a preview of 100 rows. Medians
// of the same program run are printed at the end with the goal: the count within 1.1 times
// the server's time plus 2 ms.
//
// Needs a MariaDB server: scripts/bench starts a throw-away one (tests/db/mariadb.sh) and
// passes it in the NUV_TEST_DB_* variables. The benchmark fills a schema of its own and
// drops it at the end.

#include "bench_catalog.hpp"
#include "bench_database.hpp"
#include "bench_support.hpp"

#include "catalog/filters/filter_conditions.hpp"
#include "catalog/mysql/core/mysql_catalog.hpp"
#include "db/connection.hpp"

#include <fmt/format.h>

#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using nuv::bench::BenchServer;
using nuv::catalog::FilterDetail;
using nuv::catalog::mysql::MysqlCatalog;

constexpr const char* kSchema = "nuv_bench_filter_count";
constexpr int kSongs = 100'000;

// Two groups, a category left out, a decade range and a property: the conditions a
// programmer sets on a music rotation.
const std::vector<FilterDetail> kDetails = {
    {"GROUPNAME", "Gruppo 3", "", false}, {"GROUPNAME", "Gruppo l'7", "", false},
    {"CATEGORY", "Categoria 2", "", true}, {"YEAR", "1970", "1999", false},
    {"PROPS", "4", "", false},
};

std::unique_ptr<MysqlCatalog> g_catalog;
std::optional<BenchServer> g_server;
std::string g_count;  // the server's own count, with the same WHERE as the catalog's

bool prepare() {
    g_server = BenchServer::from_environment("filter_count");
    if (!g_server) return false;
    auto admin = nuv::bench::create_bench_schema(*g_server, kSchema);
    if (!admin) return false;
    std::fprintf(stderr, "filling %d songs...\n", kSongs);
    if (!nuv::bench::run_statement(
            *admin, fmt::format("INSERT INTO zn_songs (ID, Channel, Code, Title, Artist, Category, GroupName, Year, "
                                "Props, Hide) SELECT seq, ELT(1 + seq % 3, 'RAD', 'TV1', ''), CONCAT('C', seq), "
                                "CONCAT('Titolo ', seq), CONCAT('Artista ', seq % 5000), CONCAT('Categoria ', seq % 8), "
                                "IF(seq % 20 = 7, 'Gruppo l''7', CONCAT('Gruppo ', seq % 20)), 1950 + seq % 71, "
                                "CONCAT_WS(',', seq % 7, 7 + seq % 5, 12 + seq % 3), seq % 20 = 0 "
                                "FROM seq_1_to_{}",
                                kSongs)))
        return false;

    g_catalog = nuv::bench::open_bench_catalog(*g_server, kSchema);
    if (!g_catalog) return false;
    const auto condition = nuv::catalog::filters::filter_condition(
        kDetails, [](std::int64_t) { return std::vector<FilterDetail>(); }, g_catalog->backend().literal_escapes());
    if (!condition) {
        std::fprintf(stderr, "%s\n", condition.error().message().c_str());
        return false;
    }
    g_count = fmt::format("SELECT COUNT(*) FROM `zn_songs` WHERE ({}) AND NOT IFNULL(`Hide`,0)", *condition);
    std::fprintf(stderr, "%s\n", g_count.c_str());
    return true;
}

void finish() {
    g_catalog.reset();
    if (g_server) nuv::bench::drop_bench_schema(*g_server, kSchema);
}

void apply(benchmark::State& state, std::uint64_t preview) {
    std::int64_t count = 0;
    std::size_t rows = 0;
    for (auto _ : state) {
        auto result = g_catalog->filters().apply_filter("ALL", "songs", kDetails, preview);
        if (!result) {
            state.SkipWithError(result.error().message().c_str());
            return;
        }
        count = result->count;
        rows = result->rows.size();
    }
    state.counters["count"] = static_cast<double>(count);
    state.counters["rows"] = static_cast<double>(rows);
}

void BM_ApplyFilterCount(benchmark::State& state) { apply(state, 0); }
void BM_ApplyFilterPreview100(benchmark::State& state) { apply(state, 100); }

// The same count on a connection of the catalog's pool: the same session settings.
void BM_ServerCountSameWhere(benchmark::State& state) {
    std::int64_t count = 0;
    for (auto _ : state) {
        auto conn = g_catalog->backend().pool().acquire();
        if (!conn) {
            state.SkipWithError(conn.error().message().c_str());
            return;
        }
        auto value = (*conn)->query_i64(g_count);
        if (!value) {
            state.SkipWithError(value.error().message().c_str());
            return;
        }
        count = value->value_or(-1);
    }
    state.counters["count"] = static_cast<double>(count);
}

// Alternated, so that a slow stretch of the machine touches both sides alike.
BENCHMARK(BM_ServerCountSameWhere)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(nuv::bench::runs(3))->Repetitions(nuv::bench::runs(9));
BENCHMARK(BM_ApplyFilterCount)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(nuv::bench::runs(3))->Repetitions(nuv::bench::runs(9));
BENCHMARK(BM_ApplyFilterPreview100)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(nuv::bench::runs(3))->Repetitions(nuv::bench::runs(9));

}  // namespace

int main(int argc, char** argv) {
    nuv::bench::MedianReporter reporter;
    return nuv::bench::run_with_database(argc, argv, prepare, finish, &reporter, [&reporter] {
        const auto& m = reporter.medians;
        if (!m.contains("BM_ApplyFilterCount") || !m.contains("BM_ServerCountSameWhere")) return;
        const double ours = m.at("BM_ApplyFilterCount"), server = m.at("BM_ServerCountSameWhere");
        std::printf("median apply_filter count %.2f ms, server COUNT(*) %.2f ms: ratio %.2f, goal %.2f ms (%s)\n", ours,
                    server, ours / server, 1.1 * server + 2, ours <= 1.1 * server + 2 ? "met" : "missed");
        if (m.contains("BM_ApplyFilterPreview100"))
            std::printf("median apply_filter with a preview of 100 rows %.2f ms\n", m.at("BM_ApplyFilterPreview100"));
    });
}
