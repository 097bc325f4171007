// The export of a channel's day for the playout system through the engine, as a client asks
// for it ("export_playlists"): the day's rows read, the REPLACE filters asked, every table the
// rows refer to read once with all its ids, the shows, the alternatives and their elements,
// the status row and the filter names; the playlist document, the two listings written into
// the shared folder, the day marked exported and the log lines appended.
//
// The catalog: 100,000 songs, 2,000 clips and commercials, 500 programmes of four segments,
// 24 clocks, 20 filters (two of them REPLACE filters) and 30 alternative rules whose elements
// are clips. The day: 500 rows in the 24 clocks of its hours, a note every tenth row, a
// programme segment every 25th, a commercial every 7th, a clip every 11th, songs otherwise,
// each song row placed by one of the filters. A day of 50 rows made the same way is exported
// beside it: the statements of an export do not grow with its rows.
//
// Figures per day: the median and 90th percentile of the command, warm (after one export of
// each day), and the statements the server executed for it ("Questions").
//
// Needs a MariaDB server: scripts/bench starts a throw-away one (tests/db/mariadb.sh) and
// passes it in the NUV_TEST_DB_* variables. The benchmark fills a schema of its own and
// drops it at the end.

#include "bench_catalog.hpp"
#include "bench_database.hpp"
#include "bench_support.hpp"
#include "bench_engine.hpp"

#include "catalog/mysql/core/mysql_catalog.hpp"
#include "engine/core/engine.hpp"

#include <fmt/format.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using nuv::bench::BenchServer;
using Clock = std::chrono::steady_clock;

constexpr const char* kSchema = "nuv_bench_day_export";
constexpr const char* kBigDay = "2025-03-10";
constexpr const char* kSmallDay = "2025-03-11";
constexpr int kSongs = 100'000;
constexpr int kElements = 2'000;  // clips and commercials each
constexpr int kPrograms = 500;
constexpr int kRounds = 20;  // exports a repetition

std::optional<BenchServer> g_server;
std::optional<nuv::db::Connection> g_admin;
std::unique_ptr<nuv::engine::Engine> g_engine;
std::filesystem::path g_shared;
std::uint64_t g_request = 0;

struct Samples {
    std::vector<double> millis;
    std::vector<std::int64_t> statements;
};
std::map<std::string, Samples> g_samples;

std::string run(std::string_view text) { return nuv::bench::run_engine_command(*g_engine, g_request, text); }

// The rows of one day of `rows` rows: row p (from 1) 3600000 / (rows / 24) ms long in the
// clock of its hour.
std::string day_rows(const char* day, int rows) {
    const int length = 86'400'000 / rows;
    return fmt::format(
        "INSERT INTO zn_playlist (Channel, DT_Element, Position, Table_Element, ID_Element, Id_Id, ChannelDB, Title, "
        "Note, Duration, OnAirDuration, RunTime, RunTimeEnd, MarkOut, ClockBeginHour, ID_Filter, Segment) "
        "SELECT 'RAD', '{0}', p.seq, "
        "CASE WHEN p.seq % 10 = 0 THEN 'NOTE' WHEN p.seq % 25 = 1 THEN 'zn_programs' WHEN p.seq % 7 = 0 THEN "
        "'zn_commercials' WHEN p.seq % 11 = 0 THEN 'zn_clips' ELSE 'zn_songs' END, "
        "CASE WHEN p.seq % 10 = 0 THEN 0 WHEN p.seq % 25 = 1 THEN 1 + p.seq % {3} WHEN p.seq % 7 = 0 OR p.seq % 11 = 0 "
        "THEN 1 + p.seq % {4} ELSE 1 + (p.seq * 197) % {5} END, "
        "CONCAT('{0}-', p.seq), IF(p.seq % 10 = 0, '', 'RAD'), CONCAT('Riga ', p.seq), "
        "IF(p.seq % 10 = 0, 'Saluti', ''), {1}, {1}, (p.seq - 1) * {1}, p.seq * {1}, {1}, "
        "((p.seq - 1) * {1} DIV 3600000) * 3600000, IF(p.seq % 10 = 0, 0, 1 + p.seq % 20), "
        "IF(p.seq % 25 = 1, 1 + p.seq % 4, 0) FROM seq_1_to_{2} p",
        day, length, rows, kPrograms, kElements, kSongs);
}

bool prepare() {
    g_server = BenchServer::from_environment("day_export");
    if (!g_server) return false;
    g_admin = nuv::bench::create_bench_schema(*g_server, kSchema);
    if (!g_admin) return false;
    const auto run_sql = [&](const std::string& sql) { return nuv::bench::run_statement(*g_admin, sql); };
    bool filled =
        run_sql("INSERT INTO zn_channel (ID, Acronym, Name, Type, LengthFormat, ExportPlaylist_SkipReplaceFilters) "
                "VALUES (1, 'RAD', 'Radio', 0, 0, 1)") &&
        run_sql("INSERT INTO zn_clock_list (ID, Channel, Name, Duration) SELECT seq, 'RAD', CONCAT('Ora ', seq), "
                "3600000 FROM seq_1_to_24") &&
        run_sql(fmt::format("INSERT INTO zn_songs (ID, Channel, Code, Title, Artist, Category, Filename, Duration, "
                            "MarkOut, Source) SELECT seq, 'RAD', CONCAT('S', seq), CONCAT('Canzone ', seq), "
                            "CONCAT('Artista ', seq % 3000), ELT(1 + seq % 4, 'ROCK', 'POP', 'JAZZ', 'LENTI'), "
                            "CONCAT(seq, '.mp3'), 210000, 210000, '1' FROM seq_1_to_{}",
                            kSongs));
    for (const char* table : {"clips", "commercials"})
        filled = filled && run_sql(fmt::format("INSERT INTO zn_{} (ID, Channel, Code, Title, Category, Filename, "
                                               "Duration, MarkOut) SELECT seq, 'RAD', CONCAT('C', seq), "
                                               "CONCAT('{} ', seq), 'CAT', CONCAT(seq, '.mp3'), 30000, 30000 "
                                               "FROM seq_1_to_{}",
                                               table, table, kElements));
    filled = filled &&
             run_sql(fmt::format("INSERT INTO zn_programs (ID, Channel, Title, Category, GroupName) SELECT seq, "
                                 "'RAD', CONCAT('Programma ', seq), 'TALK', 'MATTINA' FROM seq_1_to_{}",
                                 kPrograms)) &&
             run_sql(fmt::format("INSERT INTO zn_programs_segment (ID_Element, Segment, Title, Filename, Duration) "
                                 "SELECT p.seq, s.seq, CONCAT('Parte ', s.seq), CONCAT(p.seq, '_', s.seq, '.mp3'), "
                                 "600000 FROM seq_1_to_{} p, seq_1_to_4 s",
                                 kPrograms)) &&
             run_sql("INSERT INTO zn_filters (ID, Channel, Description, Table_Element) SELECT seq, 'RAD', "
                     "IF(seq <= 2, CONCAT('REPLACE ', seq), CONCAT('Filtro ', seq)), 'zn_songs' FROM seq_1_to_20") &&
             run_sql("INSERT INTO zn_alternative (Channel, Table_Element, Id_Element, Description, TableQuery, "
                     "TitleQuery, CategoryQuery) SELECT IF(seq % 3 = 0, '', 'RAD'), 'zn_clips', seq, "
                     "CONCAT('Alternativa ', seq), IF(seq % 2 = 0, '', 'zn_songs'), CONCAT('%', seq, '9%'), "
                     "IF(seq % 5 = 0, 'ROCK', '') FROM seq_1_to_30") &&
             run_sql(day_rows(kBigDay, 500)) && run_sql(day_rows(kSmallDay, 50)) &&
             run_sql("ANALYZE TABLE zn_playlist, zn_songs, zn_programs_segment");
    if (!filled) return false;
    auto catalog = nuv::bench::open_bench_catalog(*g_server, kSchema, nuv::catalog::ChannelScope::channel("RAD"));
    if (!catalog) return false;
    g_shared = nuv::bench::bench_shared_folder("day-export");
    g_engine = nuv::bench::make_bench_engine(std::move(catalog), g_shared);
    return true;
}

void finish() {
    g_engine.reset();
    g_admin.reset();
    if (g_server) nuv::bench::drop_bench_schema(*g_server, kSchema);
    std::error_code error;
    if (!g_shared.empty()) std::filesystem::remove_all(g_shared, error);
}

std::string export_command(const char* day) {
    return fmt::format(R"({{"cmd": "export_playlists", "days": [{{"channel": "RAD", "date": "{}"}}]}})", day);
}

// One export of the day, warm; its time and statements (less the statement that read the
// count before).
void export_day(benchmark::State& state, const char* day, const std::string& name) {
    const std::string command = export_command(day);
    const std::string first = run(command);
    if (first.find(R"("exported":1)") == std::string::npos) {
        state.SkipWithError(first.substr(0, 300).c_str());
        return;
    }
    Samples& samples = g_samples[name];
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            state.PauseTiming();
            const std::int64_t before = nuv::bench::statements_executed(*g_admin);
            state.ResumeTiming();
            const auto started = Clock::now();
            const std::string reply = run(command);
            const auto ended = Clock::now();
            state.PauseTiming();
            samples.statements.push_back(nuv::bench::statements_executed(*g_admin) - before - 1);
            samples.millis.push_back(std::chrono::duration<double, std::milli>(ended - started).count());
            if (reply.find(R"("exported":1)") == std::string::npos) {
                state.SkipWithError(reply.substr(0, 300).c_str());
                return;
            }
            state.ResumeTiming();
        }
    }
}

void BM_ExportDayOf500Rows(benchmark::State& state) { export_day(state, kBigDay, "500 rows"); }
void BM_ExportDayOf50Rows(benchmark::State& state) { export_day(state, kSmallDay, "50 rows"); }

double percentile(std::vector<double> millis, std::size_t percent) {
    if (millis.empty()) return 0;
    std::sort(millis.begin(), millis.end());
    return millis[millis.size() * percent / 100];
}

void print_summary() {
    std::printf("\n%-24s %10s %10s %12s %12s %8s\n", "export (warm)", "med ms", "p90 ms", "statements", "(min-max)",
                "goal ms");
    for (const auto& [name, samples] : g_samples) {
        if (samples.statements.empty()) continue;
        const auto [low, high] = std::minmax_element(samples.statements.begin(), samples.statements.end());
        std::printf("%-24s %10.2f %10.2f %12lld %6lld-%-6lld %8d\n", name.c_str(), percentile(samples.millis, 50),
                    percentile(samples.millis, 90), static_cast<long long>(samples.statements[samples.statements.size() / 2]),
                    static_cast<long long>(*low), static_cast<long long>(*high), 100);
    }
}

BENCHMARK(BM_ExportDayOf500Rows)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(nuv::bench::runs(3));
BENCHMARK(BM_ExportDayOf50Rows)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(nuv::bench::runs(3));

}  // namespace

int main(int argc, char** argv) {
    return nuv::bench::run_with_database(argc, argv, prepare, finish, nullptr, print_summary);
}
