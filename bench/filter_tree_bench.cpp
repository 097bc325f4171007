// The filter tree beside a station's 100,000 songs: the whole tree (filters with the filters
// they contain, groups, categories, properties, the hidden mark), and a group pick that
// selects 30,000 of them turned into the grid's set of ids (the catalog's statement, reading
// the ids, building the shared set), against the server's own SELECT of the same ids on a
// connection of the same pool. Medians of the same program run are printed at the end with
// the goal (the pick within the server's time plus 30 ms) and the memory the set holds.
//
// Needs a MariaDB server: scripts/bench starts a throw-away one (tests/db/mariadb.sh) and
// passes it in the NUV_TEST_DB_* variables. The benchmark fills a schema of its own and
// drops it at the end.

#include "bench_catalog.hpp"
#include "bench_database.hpp"
#include "bench_support.hpp"

#include "catalog/mysql/core/mysql_catalog.hpp"
#include "catalog/rules_and_filters.hpp"
#include "db/connection.hpp"
#include "engine/core/open_grids.hpp"

#include <fmt/format.h>
#include <malloc.h>

#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using nuv::bench::BenchServer;
using nuv::catalog::TreePick;
using nuv::catalog::TreePickKind;
using nuv::catalog::mysql::MysqlCatalog;

constexpr const char* kSchema = "nuv_bench_filter_tree";
constexpr int kSongs = 100'000;

// Three tenths of the songs are of the picked group; the others spread over seven more.
const std::vector<TreePick> kPicks = {{TreePickKind::Group, "Gruppo l'A"}};

std::unique_ptr<MysqlCatalog> g_catalog;
std::optional<BenchServer> g_server;
const std::string g_select =
    "SELECT CAST(ID AS SIGNED) FROM `zn_songs` WHERE channel='RAD' and ((GROUPNAME in ('Gruppo l''A')))";
std::size_t g_set_bytes = 0;
std::size_t g_set_size = 0;

bool prepare() {
    g_server = BenchServer::from_environment("filter_tree");
    if (!g_server) return false;
    auto admin = nuv::bench::create_bench_schema(*g_server, kSchema);
    if (!admin) return false;
    std::fprintf(stderr, "filling %d songs...\n", kSongs);
    // 60 filters of songs, a third of them filters of filters; 24 properties of three group
    // types.
    const bool filled =
        nuv::bench::run_statement(*admin, "INSERT INTO zn_channel (ID, Acronym, Name, Type) VALUES (1, 'RAD', 'Radio', 0)") &&
        nuv::bench::run_statement(
            *admin, fmt::format("INSERT INTO zn_songs (ID, Channel, Code, Title, Artist, Category, GroupName, Year, "
                                "Props, Hide) SELECT seq, 'RAD', CONCAT('C', seq), CONCAT('Titolo ', seq), "
                                "CONCAT('Artista ', seq % 5000), CONCAT('Categoria ', seq % 8), "
                                "IF(seq % 10 < 3, 'Gruppo l''A', CONCAT('Gruppo ', seq % 10)), 1950 + seq % 71, "
                                "CONCAT_WS(',', seq % 7, 7 + seq % 5), seq % 20 = 0 FROM seq_1_to_{}",
                                kSongs)) &&
        nuv::bench::run_statement(*admin, "INSERT INTO zn_filters (ID, Channel, Description, Table_Element) SELECT seq, "
                                          "'RAD', CONCAT('Filtro ', seq), 'zn_songs' FROM seq_1_to_60") &&
        nuv::bench::run_statement(*admin, "INSERT INTO zn_filters_detail (IDFilter, Element, ValueFrom) SELECT seq, "
                                          "'CATEGORY', CONCAT('Categoria ', seq % 8) FROM seq_1_to_40") &&
        nuv::bench::run_statement(*admin, "INSERT INTO zn_filters_detail (IDFilter, Element, ValueFrom) SELECT "
                                          "41 + seq DIV 3, 'FILTER', 1 + seq % 40 FROM seq_0_to_59") &&
        nuv::bench::run_statement(*admin, "INSERT INTO zn_properties (ID, Channel, Description, GroupType) SELECT seq, "
                                          "'RAD', CONCAT('Proprietà ', seq), seq % 3 FROM seq_1_to_24");
    if (!filled) return false;
    g_catalog = nuv::bench::open_bench_catalog(*g_server, kSchema);
    return g_catalog != nullptr;
}

void finish() {
    g_catalog.reset();
    if (g_server) nuv::bench::drop_bench_schema(*g_server, kSchema);
}

void BM_FilterTree(benchmark::State& state) {
    std::size_t nodes = 0;
    for (auto _ : state) {
        auto tree = g_catalog->filters().filter_tree("songs", "RAD");
        if (!tree) {
            state.SkipWithError(tree.error().message().c_str());
            return;
        }
        nodes = 0;
        for (const auto& branch : *tree) nodes += branch.nodes.size();
    }
    state.counters["nodes"] = static_cast<double>(nodes);
}

// What "set_tree_filter" and every reload of the grid ask: the ids of the pick, as the set
// the grid keeps.
void BM_PickIdSet(benchmark::State& state) {
    for (auto _ : state) {
        const std::size_t before = mallinfo2().uordblks;
        auto ids = nuv::engine::tree_filter_condition(g_catalog->filters(), "songs", "RAD", kPicks);
        if (!ids || !*ids) {
            state.SkipWithError(ids ? "the pick made no condition" : "the pick was refused");
            return;
        }
        g_set_bytes = mallinfo2().uordblks - before;
        g_set_size = (*ids)->size();
    }
    state.counters["ids"] = static_cast<double>(g_set_size);
}

// The same ids read by the server's own SELECT on a connection of the catalog's pool.
void BM_ServerSelect(benchmark::State& state) {
    std::uint64_t rows = 0;
    for (auto _ : state) {
        auto conn = g_catalog->backend().pool().acquire();
        if (!conn) {
            state.SkipWithError(conn.error().message().c_str());
            return;
        }
        auto result = (*conn)->query(g_select);
        if (!result) {
            state.SkipWithError(result.error().message().c_str());
            return;
        }
        rows = 0;
        while (result->next()) ++rows;
    }
    state.counters["ids"] = static_cast<double>(rows);
}

// Alternated, so that a slow stretch of the machine touches both sides alike.
BENCHMARK(BM_ServerSelect)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(nuv::bench::runs(3))->Repetitions(nuv::bench::runs(9));
BENCHMARK(BM_PickIdSet)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(nuv::bench::runs(3))->Repetitions(nuv::bench::runs(9));
BENCHMARK(BM_FilterTree)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(nuv::bench::runs(3))->Repetitions(nuv::bench::runs(9));

}  // namespace

int main(int argc, char** argv) {
    nuv::bench::MedianReporter reporter;
    return nuv::bench::run_with_database(argc, argv, prepare, finish, &reporter, [&reporter] {
        const auto& m = reporter.medians;
        if (!m.contains("BM_PickIdSet") || !m.contains("BM_ServerSelect")) return;
        const double ours = m.at("BM_PickIdSet"), server = m.at("BM_ServerSelect");
        std::printf("median pick of %zu ids %.2f ms, server SELECT %.2f ms: goal %.2f ms (%s)\n", g_set_size, ours,
                    server, server + 30, ours <= server + 30 ? "met" : "missed");
        std::printf("the set of %zu ids holds %zu bytes (%.1f per id)\n", g_set_size, g_set_bytes,
                    g_set_size ? static_cast<double>(g_set_bytes) / static_cast<double>(g_set_size) : 0.0);
        if (m.contains("BM_FilterTree")) std::printf("median whole tree %.2f ms\n", m.at("BM_FilterTree"));
    });
}
