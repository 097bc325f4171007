// A channel's year of days in the catalog: 365 stored days of 400 rows each over six element
// tables (songs, clips, commercials, voiceover, announces and the segments of programmes,
// whose programmes are read too), with a status row each. Measured: the read of one day with
// its elements, the save of a day whose 400 rows all changed (with the statements it runs,
// from the server's count), and the status rows of the whole year.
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
using nuv::catalog::DailyRow;
using nuv::catalog::PlaylistSave;
using nuv::catalog::mysql::MysqlCatalog;
using nuv::domain::Date;

constexpr const char* kSchema = "nuv_bench_daily_playlists";
constexpr int kDays = 365;
constexpr int kRowsADay = 400;
constexpr int kElements = 2'000;  // of each table
constexpr Date kFirstDay{2025, 1, 1};
constexpr Date kLastDay{2025, 12, 31};
const nuv::domain::DateTime kNow{2025, 6, 15, 12, 0, 0, 0};

std::optional<BenchServer> g_server;
std::optional<nuv::db::Connection> g_admin;
std::unique_ptr<MysqlCatalog> g_catalog;

bool prepare() {
    g_server = BenchServer::from_environment("daily_playlists");
    if (!g_server) return false;
    g_admin = nuv::bench::create_bench_schema(*g_server, kSchema);
    if (!g_admin) return false;
    const auto run = [&](const std::string& sql) { return nuv::bench::run_statement(*g_admin, sql); };
    bool filled = run("INSERT INTO zn_channel (ID, Acronym, Name) VALUES (1, 'RAD', 'Radio')");
    for (const char* table : {"songs", "clips", "commercials", "voiceover", "announces"})
        filled = filled && run(fmt::format("INSERT INTO zn_{} (ID, Channel, Title, Category, Filename) SELECT seq, "
                                           "'RAD', CONCAT('{} ', seq), 'CAT', CONCAT(seq, '.mp3') FROM seq_1_to_{}",
                                           table, table, kElements));
    filled = filled &&
             run(fmt::format("INSERT INTO zn_programs (ID, Title, Category, GroupName) SELECT seq, "
                             "CONCAT('Programma ', seq), 'TALK', 'MATTINA' FROM seq_1_to_{}", kElements / 4)) &&
             run(fmt::format("INSERT INTO zn_programs_segment (ID, ID_Element, Segment, Title) SELECT seq, "
                             "1 + seq % {}, 1, CONCAT('Parte ', seq) FROM seq_1_to_{}", kElements / 4, kElements)) &&
             // Row p of day d: a note every tenth row, else an element of one of the six tables.
             run(fmt::format(
                 "INSERT INTO zn_playlist (Channel, DT_Element, Position, Table_Element, ID_Element, Id_Id, Title, "
                 "Note, Duration, RunTime, RunTimeEnd, MarkIn, MarkOut, DT_StartAt) SELECT 'RAD', "
                 "DATE_ADD('2025-01-01', INTERVAL d.seq DAY), p.seq, IF(p.seq % 10 = 0, 'NOTE', "
                 "ELT(1 + p.seq % 6, 'zn_songs', 'zn_clips', 'zn_commercials', 'zn_voiceover', 'zn_announces', "
                 "'zn_programs_segment')), 1 + (d.seq * {} + p.seq * 7) % {}, MD5(CONCAT(d.seq, '-', p.seq)), "
                 "IF(p.seq % 10 = 0, 'BREAK', ''), IF(p.seq % 10 = 0, 'BREAK', ''), 210000, p.seq * 210000, "
                 "(p.seq + 1) * 210000, 0, 210000, NULL FROM seq_0_to_{} d, seq_1_to_{} p",
                 kRowsADay, kElements, kDays - 1, kRowsADay)) &&
             run(fmt::format("INSERT INTO zn_playlist_status (Channel, DT_Element, MissingTime, RuntimeStart, "
                             "RuntimeEnd, RuntimeStartDay, LastUpdate) SELECT 'RAD', DATE_ADD('2025-01-01', "
                             "INTERVAL seq DAY), 0, 0, 84000000, 0, NOW() FROM seq_0_to_{}", kDays - 1)) &&
             run("ANALYZE TABLE zn_playlist, zn_playlist_status");
    if (!filled) return false;
    g_catalog = nuv::bench::open_bench_catalog(*g_server, kSchema);
    return g_catalog != nullptr;
}

void finish() {
    g_catalog.reset();
    g_admin.reset();
    if (g_server) nuv::bench::drop_bench_schema(*g_server, kSchema);
}

Date day_of_year(int index) {
    Date day = kFirstDay;
    for (int i = 0; i < index % kDays; ++i) day = nuv::domain::next_day(day);
    return day;
}

void BM_ReadDay(benchmark::State& state) {
    nuv::bench::AllocationReport report(state);
    int round = 0;
    std::size_t rows = 0;
    std::int64_t statements = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const Date day = day_of_year(round++ * 37);
        const std::int64_t before = nuv::bench::statements_executed(*g_admin);
        state.ResumeTiming();
        auto read = g_catalog->daily_playlists().read_playlist("RAD", day);
        state.PauseTiming();
        if (!read) {
            state.SkipWithError(read.error().message().c_str());
            return;
        }
        rows = read->size();
        // Less the statement that read the count before.
        statements = nuv::bench::statements_executed(*g_admin) - before - 1;
        state.ResumeTiming();
    }
    state.counters["rows"] = static_cast<double>(rows);
    // One for the rows, one a table they name, one for the programmes of the segments.
    state.counters["statements"] = static_cast<double>(statements);
}

// Each iteration saves a day whose rows all changed (title, length and start), over its own
// 400 stored rows.
void BM_SaveChangedDay(benchmark::State& state) {
    const Date day = day_of_year(100);
    auto read = g_catalog->daily_playlists().read_playlist("RAD", day);
    if (!read || read->size() != kRowsADay) {
        state.SkipWithError("the day to save was not read");
        return;
    }
    std::vector<DailyRow> rows = std::move(read).value();
    nuv::bench::AllocationReport report(state);
    std::int64_t statements = 0;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++round;
        for (DailyRow& row : rows) {
            row.title = fmt::format("Cambiata {}", round);
            row.duration += 1000;
            row.run_time += 1000;
        }
        PlaylistSave save;
        save.channel = "RAD";
        save.rows = rows;
        save.updater = "bench";
        save.runtime_end = 84000000 + round;
        save.runtime_start_day = -1;
        save.day = day;
        save.last_update = kNow;
        const std::int64_t before = nuv::bench::statements_executed(*g_admin);
        state.ResumeTiming();
        auto saved = g_catalog->daily_playlists().save_playlist(save);
        state.PauseTiming();
        if (!saved) {
            state.SkipWithError(saved.error().message().c_str());
            return;
        }
        // Less the statement that read the count before.
        statements = nuv::bench::statements_executed(*g_admin) - before - 1;
        state.ResumeTiming();
    }
    state.counters["rows"] = kRowsADay;
    state.counters["statements"] = static_cast<double>(statements);
    state.counters["statements_beyond_rows"] = static_cast<double>(statements - kRowsADay);
}

void BM_StatusesOfTheYear(benchmark::State& state) {
    nuv::bench::AllocationReport report(state);
    std::size_t days = 0;
    for (auto _ : state) {
        auto statuses = g_catalog->daily_playlists().playlist_statuses("RAD", kFirstDay, kLastDay);
        if (!statuses) {
            state.SkipWithError(statuses.error().message().c_str());
            return;
        }
        days = statuses->size();
    }
    state.counters["days"] = static_cast<double>(days);
}

BENCHMARK(BM_ReadDay)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(nuv::bench::runs(20))->Repetitions(nuv::bench::runs(5))
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_SaveChangedDay)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(nuv::bench::runs(10))->Repetitions(nuv::bench::runs(5))
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_StatusesOfTheYear)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(nuv::bench::runs(50))->Repetitions(nuv::bench::runs(5))
    ->ReportAggregatesOnly(true);

}  // namespace

// The benchmark's own main: it fills the database before the runs and drops the schema after
// them.
int main(int argc, char** argv) { return nuv::bench::run_with_database(argc, argv, prepare, finish); }
