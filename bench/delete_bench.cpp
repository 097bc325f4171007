// Deleting 1,000 songs (each with 5 events and 2 artists) from a station whose daily
// playlist table holds 1,000,000 rows: the where-used check must find the songs' placements
// through the playlist's index, not by reading the table. Each repetition puts the songs
// back (untimed), then times one delete_elements call; the server's count of executed
// statements gives the statements per deletion.
//
// Needs a MariaDB server: scripts/bench starts a throw-away one (tests/db/mariadb.sh) and
// passes it in the NUV_TEST_DB_* variables. The benchmark fills a schema of its own and
// drops it at the end.

#include "bench_catalog.hpp"
#include "bench_database.hpp"
#include "bench_support.hpp"

#include "catalog/mysql/core/mysql_catalog.hpp"

#include <fmt/format.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

namespace {

using nuv::bench::BenchServer;
using nuv::catalog::mysql::MysqlCatalog;

constexpr const char* kSchema = "nuv_bench_delete";
constexpr int kSongs = 1'000;
constexpr int kFirstSong = 1'000'001;  // the deleted songs; the playlist places songs 1 to 100,000
constexpr int kPlaylistRows = 1'000'000;
const nuv::domain::DateTime kNow{2025, 6, 15, 12, 0, 0, 0};

std::optional<BenchServer> g_server;
std::optional<nuv::db::Connection> g_admin;
std::unique_ptr<MysqlCatalog> g_catalog;
std::vector<std::int64_t> g_ids;

// The daily playlists of two years: rows placing other songs, and one old row (two years
// before the deletion) for each deleted song, which the index must skip by its date.
bool fill_playlist(nuv::db::Connection& conn) {
    const auto run = [&](const std::string& sql) { return nuv::bench::run_statement(conn, sql); };
    // 1,000 rows, then doubled by INSERT ... SELECT up to the million.
    if (!run("INSERT INTO zn_playlist (Channel, DT_Element, Position, Table_Element, ID_Element, Title, Duration) "
             "SELECT 'RAD', '2024-06-15' + INTERVAL (seq % 730) DAY, seq, 'zn_songs', 1 + seq * 97 % 100000, "
             "CONCAT('Brano ', seq), 180000 FROM seq_1_to_1000"))
        return false;
    for (int rows = 1000; rows < kPlaylistRows; rows *= 2) {
        const int copied = std::min(rows, kPlaylistRows - rows);
        if (!run(fmt::format("INSERT INTO zn_playlist (Channel, DT_Element, Position, Table_Element, ID_Element, "
                             "Title, Duration) SELECT Channel, DT_Element + INTERVAL (ID % 7) DAY, Position, "
                             "Table_Element, (ID_Element + ID * 31) % 100000 + 1, Title, Duration FROM zn_playlist "
                             "ORDER BY ID LIMIT {}",
                             copied)))
            return false;
    }
    return run(fmt::format("INSERT INTO zn_playlist (Channel, DT_Element, Table_Element, ID_Element) "
                           "SELECT 'RAD', '2023-06-15', 'zn_songs', seq FROM seq_{}_to_{}",
                           kFirstSong, kFirstSong + kSongs - 1));
}

// The songs to delete, with their events and artists.
bool put_songs_back(nuv::db::Connection& conn) {
    const auto run = [&](const std::string& sql) { return nuv::bench::run_statement(conn, sql); };
    const int last = kFirstSong + kSongs - 1;
    return run(fmt::format("INSERT INTO zn_songs (ID, Channel, Title, Artist, Source, Filename) SELECT seq, 'RAD', "
                           "CONCAT('Titolo ', seq), CONCAT('Artista ', seq % 300), '1', CONCAT(seq, '.mp3') "
                           "FROM seq_{}_to_{}",
                           kFirstSong, last)) &&
           run(fmt::format("INSERT INTO zn_events (Table_Element, ID_Element, Position) SELECT 'zn_songs', s.seq, "
                           "p.seq FROM seq_{}_to_{} s, seq_1_to_5 p",
                           kFirstSong, last)) &&
           run(fmt::format("INSERT INTO zn_songs_artist (IdSong, Artist) SELECT seq, CONCAT('Artista ', seq % 300) "
                           "FROM seq_{0}_to_{1} UNION ALL SELECT seq, CONCAT('Ospite ', seq % 77) FROM seq_{0}_to_{1}",
                           kFirstSong, last));
}

bool prepare() {
    g_server = BenchServer::from_environment("delete");
    if (!g_server) return false;
    g_admin = nuv::bench::create_bench_schema(*g_server, kSchema);
    if (!g_admin) return false;
    std::fprintf(stderr, "filling %d playlist rows...\n", kPlaylistRows);
    const auto started = std::chrono::steady_clock::now();
    const auto run = [&](const std::string& sql) { return nuv::bench::run_statement(*g_admin, sql); };
    if (!run("INSERT INTO zn_channel (ID, Acronym, Name) VALUES (1, 'RAD', 'Radio')") ||
        !run("INSERT INTO zn_source (ID, Name, Path) VALUES (1, 'Musica', 'D:\\\\Media')") ||
        !run("INSERT INTO zn_songs (ID, Channel, Title, Artist) SELECT seq, 'RAD', CONCAT('Brano ', seq), 'Altro' "
             "FROM seq_1_to_100000") ||
        !run("INSERT INTO zn_clock_list (ID, Channel, Name) SELECT seq, 'RAD', CONCAT('Clock ', seq) "
             "FROM seq_1_to_50") ||
        !run("INSERT INTO zn_clock_element (ID_Clock, Table_Element, ID_Element) SELECT 1 + seq % 50, 'zn_songs', "
             "seq FROM seq_1_to_2000") ||
        !fill_playlist(*g_admin) || !put_songs_back(*g_admin))
        return false;
    std::fprintf(stderr, "filled in %.1f s\n",
                 std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());

    g_catalog = nuv::bench::open_bench_catalog(*g_server, kSchema);
    if (!g_catalog) return false;
    g_ids.resize(kSongs);
    std::iota(g_ids.begin(), g_ids.end(), kFirstSong);
    return true;
}

void finish() {
    g_catalog.reset();
    g_admin.reset();
    if (g_server) nuv::bench::drop_bench_schema(*g_server, kSchema);
}

void BM_DeleteSongs(benchmark::State& state) {
    nuv::bench::AllocationReport report(state);
    std::int64_t statements = 0;
    std::size_t deleted = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::int64_t before = nuv::bench::statements_executed(*g_admin);
        state.ResumeTiming();
        auto outcome = g_catalog->elements().delete_elements({"songs", g_ids, "BENCH", kNow});
        state.PauseTiming();
        // Less the statement that read the count before.
        statements = nuv::bench::statements_executed(*g_admin) - before - 1;
        if (!outcome) {
            state.SkipWithError(outcome.error().message().c_str());
            return;
        }
        deleted = outcome->deleted.size();
        if (!put_songs_back(*g_admin)) {
            state.SkipWithError("cannot put the songs back");
            return;
        }
        state.ResumeTiming();
    }
    state.counters["deleted"] = static_cast<double>(deleted);
    state.counters["statements"] = static_cast<double>(statements);
}

BENCHMARK(BM_DeleteSongs)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(nuv::bench::runs(5));

}  // namespace

// The benchmark's own main: it fills the database before the runs and drops the schema after
// them.
int main(int argc, char** argv) { return nuv::bench::run_with_database(argc, argv, prepare, finish); }
