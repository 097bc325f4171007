// The catalog reads of playlist generation and of the play history on a station's year: one
// channel with 100,000 songs (an artist each), 365 stored days of 400 rows (the year around
// "today", 1 July 2025) and a year of transmitted rows (400 a day up to the day before).
// Measured, each as the median of its repetitions: the scheduled and transmitted history of
// the songs over the year (each play joined with its song's row, and the plays alone, as the
// generator reads them when it holds the rows), the last plays of 1,000 songs, the play history of one song and
// the stored days from today that hold any of 100 songs.
//
// The history reads are compared, in the same run, with the same statements: the server's
// general log records the statements that one call of the operation sends (prepared
// executions with their values written in), and these texts are run again through the
// mariadb command-line client (one process for all of them, its start included) and
// through the db layer's plain query on an open connection (rows fetched, not read into
// records). The ratios are printed at the end.
//
// Needs a MariaDB server: scripts/bench starts a throw-away one (tests/db/mariadb.sh) and
// passes it in the NUV_TEST_DB_* variables. The benchmark fills a schema of its own and
// drops it at the end.

#include "bench_catalog.hpp"
#include "bench_database.hpp"
#include "bench_support.hpp"

#include "catalog/mysql/core/mysql_catalog.hpp"
#include "db/row_values.hpp"
#include "domain/text.hpp"

#include <fmt/format.h>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using nuv::bench::BenchServer;
using nuv::catalog::PlayElements;
using nuv::catalog::mysql::MysqlCatalog;
using nuv::domain::Date;

constexpr const char* kSchema = "nuv_bench_generation_reads";
constexpr int kSongs = 100'000;
constexpr int kDays = 365;
constexpr int kRowsADay = 400;
constexpr Date kFirstDay{2025, 1, 1};  // of the stored days
constexpr Date kLastDay{2025, 12, 31};
constexpr Date kToday{2025, 7, 1};
// The transmitted rows: the 365 days before today.
constexpr const char* kFirstTransmitted = "2024-07-01";

std::optional<BenchServer> g_server;
std::optional<nuv::db::Connection> g_admin;
std::unique_ptr<MysqlCatalog> g_catalog;

// One read of the catalog: runs the operation once and gives the number of records it
// answered. `compared`: timed against its own statements as well.
struct Read {
    std::string name;
    std::function<std::size_t()> run;
    bool compared = false;
    std::vector<std::string> statements;  // as the general log recorded them
};

// The point after which planned rows count for generation: the last aired row, the day
// before today at 23:50.
const nuv::catalog::AiredPoint kAired{Date{2025, 6, 30}, 85'800'000};

std::vector<std::int64_t> every_hundredth_song(int count) {
    std::vector<std::int64_t> ids;
    for (int i = 0; i < count; ++i) ids.push_back(1 + static_cast<std::int64_t>(i) * (kSongs / count));
    return ids;
}

// The records an answer holds; none, with the error on the standard error, for a failure.
template <typename Answer>
std::size_t records_of(const Answer& answer) {
    if (!answer) {
        std::fprintf(stderr, "%s\n", answer.error().message().c_str());
        return 0;
    }
    return answer->size();
}

std::vector<Read>& reads() {
    static std::vector<Read> all = {
        {"scheduled_history_year",
         [] {
             return records_of(g_catalog->generation().scheduled_history("songs", "RAD", kFirstDay, kLastDay, Date{2025, 7, 2}, kAired,
                                                            PlayElements::Joined));
         },
         true, {}},
        {"scheduled_history_year_plays_only",
         [] {
             return records_of(g_catalog->generation().scheduled_history("songs", "RAD", kFirstDay, kLastDay, Date{2025, 7, 2}, kAired,
                                                            PlayElements::Omitted));
         },
         true, {}},
        {"transmitted_history_year",
         [] {
             return records_of(g_catalog->generation().transmitted_history("songs", "RAD", Date{2024, 7, 1}, Date{2025, 6, 30},
                                                              PlayElements::Joined));
         },
         true, {}},
        {"transmitted_history_year_plays_only",
         [] {
             return records_of(g_catalog->generation().transmitted_history("songs", "RAD", Date{2024, 7, 1}, Date{2025, 6, 30},
                                                              PlayElements::Omitted));
         },
         true, {}},
        {"last_plays_1000",
         [] {
             static const std::vector<std::int64_t> songs = every_hundredth_song(1000);
             return records_of(g_catalog->generation().last_plays("songs", "RAD", songs, kAired));
         },
         true, {}},
        {"play_history_one_song",
         [] {
             nuv::catalog::PlayHistoryQuery query;
             query.channel = "RAD";
             query.table = "songs";
             query.element_id = 4242;
             return records_of(g_catalog->daily_playlists().play_history(query));
         },
         true, {}},
        {"playlists_with_elements_100",
         [] {
             static const std::vector<std::int64_t> songs = every_hundredth_song(100);
             return records_of(g_catalog->daily_playlists().playlists_with_elements("songs", songs, kToday));
         },
         false, {}},
    };
    return all;
}

bool fill() {
    const auto run = [&](const std::string& sql) { return nuv::bench::run_statement(*g_admin, sql); };
    std::fprintf(stderr, "filling %d songs, %d days of %d rows and a year of transmitted rows...\n", kSongs, kDays,
                 kRowsADay);
    // Row p of day d names song 1 + (d * 400 + p) * 7919 mod 100,000: every song a few times
    // a year, spread over the days.
    const std::string song_of_row = fmt::format("1 + (d.seq * {} + p.seq) * 7919 % {}", kRowsADay, kSongs);
    return run("INSERT INTO zn_channel (ID, Acronym, Name) VALUES (1, 'RAD', 'Radio')") &&
           run(fmt::format("INSERT INTO zn_songs (ID, Channel, Code, Title, Artist, Category, Filename, Duration, "
                           "LastPlay) SELECT seq, 'RAD', CONCAT('S', seq), CONCAT('Canzone ', seq), CONCAT('Artista ', "
                           "seq % 20000), 'POP', CONCAT(seq, '.mp3'), 180000 + seq % 60000, '2025-06-30' - INTERVAL "
                           "seq % 400 DAY FROM seq_1_to_{}",
                           kSongs)) &&
           run(fmt::format("INSERT INTO zn_songs_artist (IdSong, Artist) SELECT seq, CONCAT('Artista ', seq % 20000) "
                           "FROM seq_1_to_{}",
                           kSongs)) &&
           run(nuv::bench::kTransmittedTable) &&
           run(fmt::format("INSERT INTO zn_playlist (Channel, DT_Element, Position, Table_Element, ID_Element, Id_Id, "
                           "Title, Duration, RunTime, RunTimeEnd, DT_StartAt, Errors) SELECT 'RAD', '{:04}-{:02}-{:02}' + "
                           "INTERVAL d.seq DAY, p.seq, 'zn_songs', {}, MD5(CONCAT(d.seq, '-', p.seq)), 'Canzone', "
                           "210000, p.seq * 210000, (p.seq + 1) * 210000, '{:04}-{:02}-{:02}' + INTERVAL d.seq DAY + "
                           "INTERVAL p.seq * 210 SECOND, p.seq % 97 = 0 FROM seq_0_to_{} d, seq_1_to_{} p",
                           kFirstDay.year, kFirstDay.month, kFirstDay.day, song_of_row, kFirstDay.year, kFirstDay.month,
                           kFirstDay.day, kDays - 1, kRowsADay)) &&
           run(fmt::format("INSERT INTO zn_transmitted (Channel, DT_Element, RunTime, DT_StartAt, Segment, Duration, "
                           "Table_Element, ID_Element, Title) SELECT 'RAD', '{0}' + INTERVAL d.seq DAY, p.seq * 210000, "
                           "'{0}' + INTERVAL d.seq DAY + INTERVAL p.seq * 210 SECOND, 0, 210000, 'zn_songs', {1}, "
                           "'Canzone' FROM seq_0_to_{2} d, seq_1_to_{3} p",
                           kFirstTransmitted, song_of_row, kDays - 1, kRowsADay)) &&
           run("ANALYZE TABLE zn_songs, zn_songs_artist, zn_playlist, zn_transmitted");
}

// The statements that one call of the read sends, from the server's general log: those of
// the catalog's connections (not this one), SELECTs only.
std::optional<std::vector<std::string>> statements_of(const Read& read) {
    const auto run = [&](const std::string& sql) { return nuv::bench::run_statement(*g_admin, sql); };
    if (!run("SET GLOBAL log_output='TABLE'") || !run("TRUNCATE TABLE mysql.general_log") ||
        !run("SET GLOBAL general_log=1"))
        return std::nullopt;
    read.run();
    if (!run("SET GLOBAL general_log=0")) return std::nullopt;
    auto rows = g_admin->query(
        "SELECT CONVERT(argument USING utf8mb4) AS statement FROM mysql.general_log WHERE command_type IN ('Query', "
        "'Execute') AND thread_id <> CONNECTION_ID() ORDER BY event_time");
    if (!rows) {
        std::fprintf(stderr, "the general log cannot be read: %s\n", rows.error().message().c_str());
        return std::nullopt;
    }
    std::vector<std::string> statements;
    for (nuv::db::Row row : *rows) {
        std::string statement = nuv::db::column_text(row, "statement").value_or("");
        if (nuv::domain::ascii_lower(statement.substr(0, 6)) == "select") statements.push_back(std::move(statement));
    }
    return statements;
}

bool prepare() {
    g_server = BenchServer::from_environment("generation_reads");
    if (!g_server) return false;
    g_admin = nuv::bench::create_bench_schema(*g_server, kSchema);
    if (!g_admin || !fill()) return false;
    g_catalog = nuv::bench::open_bench_catalog(*g_server, kSchema);
    if (!g_catalog) return false;
    for (Read& read : reads()) {
        if (!read.compared) continue;
        auto statements = statements_of(read);
        if (!statements || statements->empty()) {
            std::fprintf(stderr, "no statements recorded for %s\n", read.name.c_str());
            return false;
        }
        read.statements = std::move(*statements);
    }
    return true;
}

void finish() {
    g_catalog.reset();
    g_admin.reset();
    if (g_server) nuv::bench::drop_bench_schema(*g_server, kSchema);
}

void BM_Catalog(benchmark::State& state, const Read* read) {
    nuv::bench::AllocationReport report(state);
    std::size_t records = 0;
    for (auto _ : state) {
        records = read->run();
        if (records == 0) {
            state.SkipWithError("the read answered nothing");
            return;
        }
    }
    state.counters["records"] = static_cast<double>(records);
}

void BM_MariadbClient(benchmark::State& state, const Read* read) {
    std::vector<std::string> arguments = g_server->client_arguments(kSchema);
    std::string script;
    for (const std::string& statement : read->statements) script += statement + ";\n";
    arguments.push_back("--execute=" + script);
    for (auto _ : state) {
        const nuv::bench::ChildRun run =
            nuv::bench::run_client(arguments, g_server->password, nullptr, nuv::bench::kClientTimeLimit);
        if (run.status != 0) {
            state.SkipWithError("the mariadb client failed");
            return;
        }
    }
}

void BM_PlainQuery(benchmark::State& state, const Read* read) {
    std::size_t rows = 0;
    for (auto _ : state) {
        rows = 0;
        for (const std::string& statement : read->statements) {
            auto result = g_admin->stream(statement);
            if (!result) {
                state.SkipWithError(result.error().message().c_str());
                return;
            }
            for (;;) {
                auto more = result->fetch();
                if (!more) {
                    state.SkipWithError(more.error().message().c_str());
                    return;
                }
                if (!*more) break;
                ++rows;
            }
        }
    }
    state.counters["rows"] = static_cast<double>(rows);
}

// The console report, keeping the medians of the repetitions for the closing ratios.
void register_reads() {
    for (const Read& read : reads()) {
        const int repetitions = 5;
        benchmark::RegisterBenchmark(("catalog/" + read.name).c_str(), BM_Catalog, &read)
            ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(nuv::bench::runs(repetitions))
            ->ReportAggregatesOnly(true);
        if (!read.compared) continue;
        benchmark::RegisterBenchmark(("client/" + read.name).c_str(), BM_MariadbClient, &read)
            ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(nuv::bench::runs(repetitions))
            ->ReportAggregatesOnly(true);
        benchmark::RegisterBenchmark(("plain/" + read.name).c_str(), BM_PlainQuery, &read)
            ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(nuv::bench::runs(repetitions))
            ->ReportAggregatesOnly(true);
    }
}

}  // namespace

// The benchmark's own main: it fills the database before the runs, prints the medians and
// ratios after them and drops the schema.
int main(int argc, char** argv) {
    register_reads();
    nuv::bench::MedianReporter reporter;
    return nuv::bench::run_with_database(argc, argv, prepare, finish, &reporter, [&reporter] {
        std::printf("\n%-28s %12s %12s %12s %10s %10s\n", "read", "catalog ms", "client ms", "plain ms", "/client",
                    "/plain");
        for (const Read& read : reads()) {
            const auto ours = reporter.medians.find("catalog/" + read.name);
            if (ours == reporter.medians.end()) continue;
            const auto client = reporter.medians.find("client/" + read.name);
            const auto plain = reporter.medians.find("plain/" + read.name);
            if (client == reporter.medians.end() || plain == reporter.medians.end()) {
                std::printf("%-28s %12.1f\n", read.name.c_str(), ours->second);
                continue;
            }
            std::printf("%-28s %12.1f %12.1f %12.1f %10.2f %10.2f\n", read.name.c_str(), ours->second, client->second,
                        plain->second, ours->second / client->second, ours->second / plain->second);
        }
    });
}
