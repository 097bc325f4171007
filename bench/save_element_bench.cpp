// Saving elements one at a time, as sheets do: 1,000 saves of songs, each a changed title and
// album (a marker column: two channels are told) with 3 artists, 5 events and 2 scheduling
// periods (which only commercials keep: a song's save passes them by), and for comparison
// 1,000 saves of commercials with the same events and the 2 periods. Each save runs its
// checks, its transaction with the rewritten rows, its notices and its 4 change stamps. The
// server's count of executed statements gives the statements per save.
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
using nuv::catalog::ElementEvent;
using nuv::catalog::ElementSave;
using nuv::catalog::SchedulePeriod;
using nuv::catalog::mysql::MysqlCatalog;
using nuv::domain::Value;

constexpr const char* kSchema = "nuv_bench_save_element";
constexpr int kSaves = 1'000;
constexpr int kFirstSong = 1;
constexpr int kFirstCommercial = 100'001;
const nuv::domain::DateTime kNow{2025, 6, 15, 12, 0, 0, 0};

std::optional<BenchServer> g_server;
std::optional<nuv::db::Connection> g_admin;
std::unique_ptr<MysqlCatalog> g_catalog;

// 10,000 songs and 1,000 commercials, each with 3 artists or 2 periods and 5 events already,
// so that every save rewrites rows in place as a sheet's save does.
bool prepare() {
    g_server = BenchServer::from_environment("save_element");
    if (!g_server) return false;
    g_admin = nuv::bench::create_bench_schema(*g_server, kSchema);
    if (!g_admin) return false;
    const auto run = [&](const std::string& sql) { return nuv::bench::run_statement(*g_admin, sql); };
    const bool filled =
        run("INSERT INTO zn_channel (ID, Acronym, Name, RefChannel_Songs) VALUES (1, 'RAD', 'Radio', NULL), "
            "(2, 'TV', 'Televisione', 'RAD'), (3, 'WEB', 'Web', NULL)") &&
        run("INSERT INTO zn_songs (ID, Channel, Code, Title, Artist) SELECT seq, 'RAD', LPAD(seq, 6, '0'), "
            "CONCAT('Brano ', seq), 'Artista' FROM seq_1_to_10000") &&
        run("INSERT INTO zn_songs_artist (IdSong, Artist) SELECT s.seq, CONCAT('Ospite ', a.seq) "
            "FROM seq_1_to_10000 s, seq_1_to_3 a") &&
        run(fmt::format("INSERT INTO zn_commercials (ID, Channel, Code, Title) SELECT seq, 'RAD', CONCAT('C', seq), "
                        "CONCAT('Spot ', seq) FROM seq_{}_to_{}",
                        kFirstCommercial, kFirstCommercial + kSaves - 1)) &&
        run(fmt::format("INSERT INTO zn_commercials_scheduling (IDCommercial, Days, TimeList) SELECT c.seq, "
                        "'1111111', '0800' FROM seq_{}_to_{} c, seq_1_to_2 p",
                        kFirstCommercial, kFirstCommercial + kSaves - 1)) &&
        run("INSERT INTO zn_events (Table_Element, ID_Element, Item) SELECT 'zn_songs', s.seq, 'logo' "
            "FROM seq_1_to_10000 s, seq_1_to_5 e") &&
        run(fmt::format("INSERT INTO zn_events (Table_Element, ID_Element, Item) SELECT 'zn_commercials', c.seq, "
                        "'logo' FROM seq_{}_to_{} c, seq_1_to_5 e",
                        kFirstCommercial, kFirstCommercial + kSaves - 1));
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

std::vector<ElementEvent> five_events(int round) {
    std::vector<ElementEvent> events(5);
    for (std::size_t i = 0; i < events.size(); ++i) {
        events[i].item = fmt::format("logo {}", i);
        events[i].type = 3;
        events[i].start = static_cast<std::int64_t>(i) * 1000 + round;
        events[i].end = events[i].start + 5000;
        events[i].enable = true;
    }
    return events;
}

std::vector<SchedulePeriod> two_periods(int round) {
    SchedulePeriod weekdays{{930, 1400}, 2, nuv::domain::Date{2025, 6, 1}, nuv::domain::Date{2025, 6, 30},
                            {true, true, true, true, true, false, false}};
    SchedulePeriod weekend{{1000 + round % 50}, 1, nuv::domain::Date{2025, 7, 1}, nuv::domain::Date{2025, 7, 31},
                           {false, false, false, false, false, true, true}};
    return {weekdays, weekend};
}

ElementSave save_of(nuv::catalog::TableRef table, std::int64_t id, int round) {
    ElementSave save(table);
    save.id = id;
    save.values = {{"Title", Value::text(fmt::format("Titolo {} ({})", id, round))},
                   {"Album", Value::text(fmt::format("Album {}", round))}};
    save.record_channel = "RAD";
    save.updater = "bench";
    save.user = "Rossi";
    save.channel = "RAD";
    save.marker_command = "BNS-CFW-1";
    save.artists = std::vector<std::string>{"Primo", fmt::format("Secondo {}", round), "Terzo"};
    save.events = five_events(round);
    save.periods = two_periods(round);
    save.now = kNow;
    return save;
}

// One iteration: kSaves saves of different elements of the table.
void save_many(benchmark::State& state, nuv::catalog::TableRef table, int first_id) {
    nuv::bench::AllocationReport report(state);
    std::int64_t statements = 0;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++round;
        std::vector<ElementSave> saves;
        saves.reserve(kSaves);
        for (int i = 0; i < kSaves; ++i) saves.push_back(save_of(table, first_id + i, round));
        const std::int64_t before = nuv::bench::statements_executed(*g_admin);
        state.ResumeTiming();
        for (const ElementSave& save : saves) {
            if (auto outcome = g_catalog->elements().save_element(save); !outcome) {
                state.SkipWithError(outcome.error().message().c_str());
                return;
            }
        }
        state.PauseTiming();
        // Less the statement that read the count before.
        statements = nuv::bench::statements_executed(*g_admin) - before - 1;
        state.ResumeTiming();
    }
    state.counters["saves"] = kSaves;
    state.counters["statements_per_save"] = static_cast<double>(statements) / kSaves;
}

void BM_SaveSongs(benchmark::State& state) { save_many(state, "songs", kFirstSong); }
void BM_SaveCommercials(benchmark::State& state) { save_many(state, "commercials", kFirstCommercial); }

BENCHMARK(BM_SaveSongs)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(nuv::bench::runs(5));
BENCHMARK(BM_SaveCommercials)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(nuv::bench::runs(5));

}  // namespace

// The benchmark's own main: it fills the database before the runs and drops the schema after
// them.
int main(int argc, char** argv) { return nuv::bench::run_with_database(argc, argv, prepare, finish); }
