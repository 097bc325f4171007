// Changing many songs at once, as the sheet of a change of many does: 5,000 songs of one
// channel get a new album (a value), two months switched on and one off (a bit mask), two
// properties added and one removed, and a list of three artists in place of their two. The
// values and the mask go in one UPDATE over the ids, the merged property lists in one
// statement per distinct result, the artists in one DELETE and one INSERT ... SELECT, the
// change notices in multi-row inserts; the server's count of executed statements shows it.
//
// Needs a MariaDB server: scripts/bench starts a throw-away one (tests/db/mariadb.sh) and
// passes it in the NUV_TEST_DB_* variables. The benchmark fills a schema of its own and
// drops it at the end.

#include "bench_catalog.hpp"
#include "bench_database.hpp"
#include "bench_support.hpp"

#include "catalog/mysql/core/mysql_catalog.hpp"

#include <fmt/format.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using nuv::bench::BenchServer;
using nuv::catalog::ElementsEdit;
using nuv::catalog::mysql::MysqlCatalog;
using nuv::domain::Value;

constexpr const char* kSchema = "nuv_bench_mass_change";
constexpr int kSongs = 5'000;
const nuv::domain::DateTime kNow{2025, 6, 15, 12, 0, 0, 0};

std::optional<BenchServer> g_server;
std::optional<nuv::db::Connection> g_admin;
std::unique_ptr<MysqlCatalog> g_catalog;

// 5,000 songs of RAD (seen also by TV), each with a mask, two properties and two artists.
bool prepare() {
    g_server = BenchServer::from_environment("mass_change");
    if (!g_server) return false;
    g_admin = nuv::bench::create_bench_schema(*g_server, kSchema);
    if (!g_admin) return false;
    const auto run = [&](const std::string& sql) { return nuv::bench::run_statement(*g_admin, sql); };
    const bool filled =
        run("INSERT INTO zn_channel (ID, Acronym, Name, RefChannel_Songs) VALUES (1, 'RAD', 'Radio', NULL), "
            "(2, 'TV', 'Televisione', 'RAD'), (3, 'WEB', 'Web', NULL)") &&
        run(fmt::format("INSERT INTO zn_songs (ID, Channel, Code, Title, Artist, Validmonths, Props) SELECT seq, "
                        "'RAD', LPAD(seq, 6, '0'), CONCAT('Brano ', seq), 'Artista', seq % 8192, "
                        "CONCAT(seq % 7, ',', 10 + seq % 3) FROM seq_1_to_{}",
                        kSongs)) &&
        run(fmt::format("INSERT INTO zn_songs_artist (IdSong, Artist) SELECT s.seq, CONCAT('Ospite ', a.seq) "
                        "FROM seq_1_to_{} s, seq_1_to_2 a",
                        kSongs));
    if (!filled) return false;
    g_catalog = nuv::bench::open_bench_catalog(*g_server, kSchema);
    if (!g_catalog) return false;
    return true;
}

void finish() {
    g_catalog.reset();
    g_admin.reset();
    if (g_server) nuv::bench::drop_bench_schema(*g_server, kSchema);
}

ElementsEdit edit_of(int round) {
    ElementsEdit edit;
    edit.table = "songs";
    for (int id = 1; id <= kSongs; ++id) edit.ids.push_back(id);
    edit.values = {{"Album", Value::text(fmt::format("Album {}", round))}};
    edit.bit_changes = {{"ValidMonths", (1 << 3) | (1 << 7), 1U << 12}};
    // Alternate rounds add and take away, so that every round rewrites the lists.
    edit.props_add = round % 2 == 0 ? std::vector<std::int64_t>{20, 21} : std::vector<std::int64_t>{22};
    edit.props_remove = round % 2 == 0 ? std::vector<std::int64_t>{22} : std::vector<std::int64_t>{20, 21};
    edit.artists = std::vector<std::string>{"Primo", fmt::format("Secondo {}", round), "Terzo"};
    edit.updater = "bench";
    edit.user = "Rossi";
    edit.marker_command = "BNS-CFW-1";
    edit.now = kNow;
    return edit;
}

void BM_ChangeFiveThousandSongs(benchmark::State& state) {
    nuv::bench::AllocationReport report(state);
    std::int64_t statements = 0;
    std::uint64_t notices = 0;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const ElementsEdit edit = edit_of(++round);
        const std::int64_t before = nuv::bench::statements_executed(*g_admin);
        state.ResumeTiming();
        auto outcome = g_catalog->edit_elements(edit);
        state.PauseTiming();
        if (!outcome) {
            state.SkipWithError(outcome.error().message().c_str());
            return;
        }
        notices = outcome->notices;
        // Less the statement that read the count before.
        statements = nuv::bench::statements_executed(*g_admin) - before - 1;
        state.ResumeTiming();
    }
    state.counters["songs"] = kSongs;
    state.counters["statements"] = static_cast<double>(statements);
    state.counters["notices"] = static_cast<double>(notices);
}

BENCHMARK(BM_ChangeFiveThousandSongs)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5);

}  // namespace

// The benchmark's own main: it fills the database before the runs and drops the schema after
// them.
int main(int argc, char** argv) { return nuv::bench::run_with_database(argc, argv, prepare, finish); }
