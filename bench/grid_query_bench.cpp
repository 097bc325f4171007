// A grid's queries in memory against MariaDB answering the same question over the same rows.
//
// Generated songs grids of 20,000, 100,000 and 1,000,000 rows (16 columns: texts with some
// accented words, integers with Nulls, lengths, a decimal, dates, a bool) are filled into a
// table by MariaDB itself and read back into grid data, so both sides hold the same rows.
// For each size and each operation the benchmark times ours (apply_query, seek_row, or a
// 200-row window written as the protocol's "rows" reply) and MariaDB executing the
// equivalent SELECT, its rows fetched by the client:
//
//   filter_text    filter "ross" on Artist      WHERE Artist LIKE '%ross%' ORDER BY Artist
//   equals_int     filter "1984" on Year        WHERE Year = 1984 ORDER BY Year
//   search_length  search "*4:05*" on Length    WHERE Length LIKE '%245000%' ORDER BY Length
//                  (ours also tries each row's shown length text, which SQL cannot)
//   sort_text      sort on Title                ORDER BY Title
//   sort_int       sort on Bpm (10% Null)       ORDER BY Bpm
//   two_keys       Artist, then Year descending ORDER BY Artist, Year DESC
//   kept_ids       filter "amore" on Title      WHERE Title LIKE '%amore%' OR ID IN (1,000 ids)
//                  with 1,000 kept ids          ORDER BY Title
//   seek           "sole" in the Title order    SELECT COUNT(*) WHERE Title < 'sole'
//   window         200 rows from the middle of  SELECT * ORDER BY Title LIMIT 200 OFFSET n/2
//                  the Title order, as JSON
//
// MariaDB gets a buffer pool that holds every table and a session sort buffer of 256 MiB,
// so that it sorts in memory; every statement is SQL_NO_CACHE and runs once untimed first.
// At the end the medians are printed side by side with ours over MariaDB's as a ratio, the
// rows each side found, and the process's peak memory. Figures only, never pass/fail.
//
// Needs a MariaDB server: scripts/bench starts a throw-away one (tests/db/mariadb.sh) and
// passes it in the NUV_TEST_DB_* variables. The benchmark fills a schema of its own and
// drops it at the end.

#include "bench_database.hpp"
#include "bench_support.hpp"

#include "db/connection.hpp"
#include "domain/text.hpp"
#include "grid/grid_query.hpp"
#include "protocol/replies/reply_writer.hpp"

#include <fmt/format.h>

#include <malloc.h>

#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using nuv::bench::BenchServer;
using nuv::domain::Value;
using namespace nuv::grid;

constexpr const char* kSchema = "nuv_bench_grid_query";
constexpr std::size_t kSizes[] = {20'000, 100'000, 1'000'000};
constexpr std::size_t kWindow = 200;
constexpr std::size_t kKeptIds = 1'000;
constexpr auto kFormat = nuv::domain::LengthFormat::Millisecond;

std::optional<BenchServer> g_server;
std::optional<nuv::db::Connection> g_conn;

std::string table_of(std::size_t rows) { return fmt::format("grid_{}", rows); }

// The rows, made by the server from the sequence number: words picked by multiplying
// hashes, one Title in five with an accented word, Bpm Null one row in ten, LastPlay one in
// five, Notes one in two.
bool fill_table(nuv::db::Connection& conn, std::size_t rows) {
    const std::string table = table_of(rows);
    const auto run = [&](const std::string& sql) { return nuv::bench::run_statement(conn, sql); };
    return run(fmt::format(
               "CREATE TABLE {} (ID INT NOT NULL PRIMARY KEY, Title VARCHAR(150) NOT NULL, Artist VARCHAR(100) NOT "
               "NULL, Album VARCHAR(100) NOT NULL, Genre VARCHAR(40) NOT NULL, Year INT NOT NULL, Length INT NOT NULL, "
               "MarkIn INT NOT NULL, MarkOut INT NOT NULL, Bpm INT NULL, Rating DOUBLE NOT NULL, Added DATETIME NOT "
               "NULL, LastPlay DATETIME NULL, Enabled TINYINT(1) NOT NULL, Notes VARCHAR(200) NULL, Path VARCHAR(200) "
               "NOT NULL) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci",
               table)) &&
           run(fmt::format(
               "INSERT INTO {} SELECT seq, "
               "CONCAT(ELT(1 + seq % 20, 'Amore', 'Notte', 'Sole', 'Vento', 'Mare', 'Cuore', 'Strada', 'Luna', "
               "'Fuoco', 'Citt\xC3\xA0', 'Perch\xC3\xA9', 'Estate', 'Inverno', 'Sogno', 'Tempo', 'Libert\xC3\xA0', "
               "'Ritorno', 'Viaggio', 'Per\xC3\xB2', 'Parole'), ' ', ELT(1 + (seq DIV 20) % 12, 'di', 'senza', "
               "'nella', 'per', 'sotto', 'dopo', 'con', 'tra', 'oltre', 'prima', 'dentro', 'verso'), ' ', "
               "ELT(1 + (seq * 7) % 15, 'noi', 'te', 'lei', 'sera', 'citt\xC3\xA0', 'mattina', 'estate', 'pioggia', "
               "'luce', 'casa', 'strada', 'festa', 'cielo', 'vita', 'mare'), ' ', (seq * 7919) % 1000), "
               "CONCAT(ELT(1 + (seq * 3) % 25, 'Marco', 'Giulia', 'Luca', 'Anna', 'Paolo', 'Sara', 'Andrea', "
               "'Elena', 'Franco', 'Laura', 'Mario', 'Chiara', 'Giorgio', 'Marta', 'Stefano', 'Paola', 'Roberto', "
               "'Silvia', 'Davide', 'Valeria', 'Nicola', 'Irene', 'Fabio', 'Monica', 'Enrico'), ' ', "
               "ELT(1 + (seq * 7) % 20, 'Rossi', 'Bianchi', 'Romano', 'Colombo', 'Ricci', 'Marino', 'Greco', "
               "'Bruno', 'Gallo', 'Conti', 'De Luca', 'Mancini', 'Costa', 'Giordano', 'Rizzo', 'Lombardi', "
               "'Moretti', 'Barbieri', 'Fontana', 'Santoro')), "
               "CONCAT('Album ', (seq * 13) % 5000), "
               "ELT(1 + seq % 8, 'Pop', 'Rock', 'Jazz', 'Dance', 'Classica', 'Folk', 'Blues', 'Rap'), "
               "1960 + (seq * 11) % 64, 60000 + (seq * 7919) % 540000, (seq * 31) % 5000, "
               "60000 + (seq * 7919) % 540000 - (seq * 17) % 3000, "
               "IF(seq % 10 = 0, NULL, 60 + (seq * 29) % 120), ((seq * 37) % 50) / 10.0, "
               "'2015-01-01' + INTERVAL ((seq * 7717) % 5000000) MINUTE, "
               "IF(seq % 5 = 0, NULL, '2024-01-01' + INTERVAL ((seq * 104729) % 500000) MINUTE), seq % 3 <> 0, "
               "IF(seq % 2 = 0, NULL, CONCAT('nota ', seq % 97)), CONCAT('/media/musica/', seq % 100, '/', seq, "
               "'.mp3') FROM seq_1_to_{}",
               table, rows));
}

Column time_column(std::string name, std::string caption) {
    Column column(std::move(name), std::move(caption), DataType::Integer);
    column.kind = ColumnKind::Time;
    return column;
}

std::vector<Column> grid_columns() {
    return {Column("ID", "Id", DataType::Integer),         Column("Title", "Titolo", DataType::Text),
            Column("Artist", "Artista", DataType::Text),   Column("Album", "Album", DataType::Text),
            Column("Genre", "Genere", DataType::Text),     Column("Year", "Anno", DataType::Integer),
            time_column("Length", "Durata"),               time_column("MarkIn", "Inizio"),
            time_column("MarkOut", "Fine"),                Column("Bpm", "Bpm", DataType::Integer),
            Column("Rating", "Voto", DataType::Decimal),   Column("Added", "Aggiunto", DataType::DateTime).as_date(),
            Column("LastPlay", "Ultima", DataType::DateTime).as_date(), Column("Enabled", "Attivo", DataType::Bool),
            Column("Notes", "Note", DataType::Text),       Column("Path", "File", DataType::Text)};
}

// The table read back into grid data, cell by cell as the catalog's reader types them.
std::optional<GridData> read_grid(std::size_t rows) {
    auto result = g_conn->query("SELECT * FROM " + table_of(rows) + " ORDER BY ID");
    if (!result) {
        std::fprintf(stderr, "cannot read %s: %s\n", table_of(rows).c_str(), result.error().message().c_str());
        return std::nullopt;
    }
    GridData grid;
    grid.schema = Schema::with_columns(grid_columns());
    grid.rows.reserve(rows);
    const std::size_t enabled = *grid.column_index("Enabled");
    for (nuv::db::Row row : *result) {
        Row out;
        out.cells.reserve(row.size());
        for (std::size_t i = 0; i < row.size(); ++i) {
            const nuv::db::Cell cell = row.cell(i);
            if (cell.is_empty()) out.cells.push_back(Value::null());
            else if (cell.kind == nuv::db::CellKind::Signed)
                out.cells.push_back(i == enabled ? Value::boolean(cell.signed_value != 0) : Value::integer(cell.signed_value));
            else if (cell.kind == nuv::db::CellKind::Double) out.cells.push_back(Value::real(cell.real));
            else if (cell.kind == nuv::db::CellKind::DateTime) out.cells.push_back(Value::date_time(cell.date_time));
            else out.cells.push_back(Value::text(std::string(cell.bytes)));
        }
        grid.rows.push_back(std::move(out));
    }
    return grid;
}

bool ensure_table(std::size_t rows);

// The grid of one size, read when a benchmark of that size first asks; the benchmarks run
// size by size, so each grid is read once and the one before is dropped.
struct LoadedGrid {
    std::size_t rows = 0;
    std::optional<GridData> grid;
    std::vector<std::uint32_t> title_order;  // the order that seek and the window read
    long grid_mib = 0;                       // the process's memory growth when it was read
};
LoadedGrid g_loaded;
std::map<std::size_t, long> g_grid_mib;

GridQuery sorted_by(std::vector<SortKey> keys) {
    GridQuery query;
    query.sort = std::move(keys);
    return query;
}

const GridData* grid_of(std::size_t rows) {
    if (g_loaded.rows != rows) {
        g_loaded = {};
        if (!ensure_table(rows)) return nullptr;
        malloc_trim(0);
        const long before = nuv::bench::memory_kib("VmRSS");
        g_loaded.grid = read_grid(rows);
        if (!g_loaded.grid) return nullptr;
        g_loaded.rows = rows;
        g_grid_mib[rows] = (nuv::bench::memory_kib("VmRSS") - before) / 1024;
        g_loaded.title_order = apply_query(*g_loaded.grid, sorted_by({{"Title", false}}), nullptr, kFormat).order;
    }
    return &*g_loaded.grid;
}

enum class Kind { Query, Seek, Window };

struct Operation {
    const char* name;
    Kind kind;
    std::function<GridQuery(std::size_t rows)> query;
    std::function<std::string(std::size_t rows)> sql;
};

std::vector<Value> kept_ids(std::size_t rows) {
    std::vector<Value> ids;
    for (std::size_t i = 0; i < kKeptIds; ++i) ids.push_back(Value::integer(static_cast<std::int64_t>(1 + i * (rows / kKeptIds))));
    return ids;
}

const std::vector<Operation>& operations() {
    static const std::vector<Operation> list = {
        {"filter_text", Kind::Query,
         [](std::size_t) {
             GridQuery query = sorted_by({{"Artist", false}});
             query.filter = "ross";
             return query;
         },
         [](std::size_t rows) { return "SELECT SQL_NO_CACHE ID FROM " + table_of(rows) + " WHERE Artist LIKE '%ross%' ORDER BY Artist"; }},
        {"equals_int", Kind::Query,
         [](std::size_t) {
             GridQuery query = sorted_by({{"Year", false}});
             query.filter = "1984";
             return query;
         },
         [](std::size_t rows) { return "SELECT SQL_NO_CACHE ID FROM " + table_of(rows) + " WHERE Year = 1984 ORDER BY Year"; }},
        {"search_length", Kind::Query,
         [](std::size_t) {
             GridQuery query = sorted_by({{"Length", false}});
             query.search = "*4:05*";
             return query;
         },
         [](std::size_t rows) {
             return "SELECT SQL_NO_CACHE ID FROM " + table_of(rows) + " WHERE Length LIKE '%245000%' ORDER BY Length";
         }},
        {"sort_text", Kind::Query, [](std::size_t) { return sorted_by({{"Title", false}}); },
         [](std::size_t rows) { return "SELECT SQL_NO_CACHE ID FROM " + table_of(rows) + " ORDER BY Title"; }},
        {"sort_int", Kind::Query, [](std::size_t) { return sorted_by({{"Bpm", false}}); },
         [](std::size_t rows) { return "SELECT SQL_NO_CACHE ID FROM " + table_of(rows) + " ORDER BY Bpm"; }},
        {"two_keys", Kind::Query, [](std::size_t) { return sorted_by({{"Artist", false}, {"Year", true}}); },
         [](std::size_t rows) { return "SELECT SQL_NO_CACHE ID FROM " + table_of(rows) + " ORDER BY Artist, Year DESC"; }},
        {"kept_ids", Kind::Query,
         [](std::size_t rows) {
             GridQuery query = sorted_by({{"Title", false}});
             query.filter = "amore";
             query.keep_ids = kept_ids(rows);
             return query;
         },
         [](std::size_t rows) {
             std::vector<std::string> ids;
             for (const Value& id : kept_ids(rows)) ids.push_back(id.to_text());
             return "SELECT SQL_NO_CACHE ID FROM " + table_of(rows) + " WHERE Title LIKE '%amore%' OR ID IN (" +
                    nuv::domain::join_all(ids, ",") + ") ORDER BY Title";
         }},
        {"seek", Kind::Seek, [](std::size_t) { return sorted_by({{"Title", false}}); },
         [](std::size_t rows) { return "SELECT SQL_NO_CACHE COUNT(*) FROM " + table_of(rows) + " WHERE Title < 'sole'"; }},
        {"window", Kind::Window, [](std::size_t) { return sorted_by({{"Title", false}}); },
         [](std::size_t rows) {
             return fmt::format("SELECT SQL_NO_CACHE * FROM {} ORDER BY Title LIMIT {} OFFSET {}", table_of(rows),
                                kWindow, rows / 2);
         }},
    };
    return list;
}

// The window of the order from `offset`, as the engine sends it: each row's id, cells and
// display texts.
std::string rows_reply(const GridData& grid, std::span<const std::uint32_t> order, std::size_t offset) {
    nuv::protocol::Rows rows;
    rows.offset = offset;
    for (std::size_t i = offset; i < std::min(order.size(), offset + kWindow); ++i) {
        const Row& row = grid.rows[order[i]];
        nuv::protocol::RowOut out;
        out.id = row.cells.front();
        out.cells = row.cells;
        for (std::size_t c = 0; c < row.cells.size(); ++c)
            out.text.push_back(cell_display_text(grid.schema.columns[c], row.cells[c]));
        rows.rows.push_back(std::move(out));
    }
    const nuv::protocol::CommandResult result = std::move(rows);
    nuv::protocol::JsonWriter writer(nuv::protocol::OutputForm::Tree);
    nuv::protocol::write_reply_result(writer, result);
    return writer.text();
}

void run_ours(benchmark::State& state, const Operation& operation, std::size_t size) {
    const GridData* grid = grid_of(size);
    if (grid == nullptr) {
        state.SkipWithError("no grid");
        return;
    }
    const GridQuery query = operation.query(size);
    std::size_t found = 0;
    nuv::bench::AllocationReport report(state);
    for (auto _ : state) {
        switch (operation.kind) {
        case Kind::Query: {
            const QueryOrder result = apply_query(*grid, query, nullptr, kFormat);
            found = result.order.size();
            benchmark::DoNotOptimize(result.order.data());
            break;
        }
        case Kind::Seek: found = seek_row(*grid, query, g_loaded.title_order, "sole", kFormat).value_or(0); break;
        case Kind::Window: {
            const std::string text = rows_reply(*grid, g_loaded.title_order, size / 2);
            found = text.size();
            benchmark::DoNotOptimize(text.data());
            break;
        }
        }
    }
    state.counters["found"] = static_cast<double>(found);
}

// Runs the statement and reads every cell of every row it returns.
std::optional<std::size_t> run_sql(const std::string& sql, bool count) {
    auto result = g_conn->query(sql);
    if (!result) return std::nullopt;
    std::size_t rows = 0;
    std::size_t bytes = 0;
    for (nuv::db::Row row : *result) {
        ++rows;
        for (std::size_t i = 0; i < row.size(); ++i) {
            const nuv::db::Cell cell = row.cell(i);
            bytes += cell.bytes.size();
            if (count) rows = static_cast<std::size_t>(cell.signed_value);
        }
    }
    benchmark::DoNotOptimize(bytes);
    return rows;
}

void run_mariadb(benchmark::State& state, const Operation& operation, std::size_t size) {
    const std::string sql = operation.sql(size);
    const bool count = operation.kind == Kind::Seek;
    if (!ensure_table(size) || !run_sql(sql, count)) {  // once untimed: pages in the buffer pool, the plan made
        state.SkipWithError("the statement failed");
        return;
    }
    std::size_t found = 0;
    for (auto _ : state) found = run_sql(sql, count).value_or(0);
    state.counters["found"] = static_cast<double>(found);
}

bool prepare() {
    g_server = BenchServer::from_environment("grid_query");
    if (!g_server) return false;
    auto conn = nuv::bench::create_bench_schema(*g_server, kSchema);
    if (!conn) return false;
    g_conn = std::move(*conn);
    // A pool that holds every table, and a sort buffer that sorts a million rows in memory.
    if (!nuv::bench::run_statement(*g_conn, "SET GLOBAL innodb_buffer_pool_size = 2147483648") ||
        !nuv::bench::run_statement(*g_conn, "SET SESSION sort_buffer_size = 268435456"))
        return false;
    return true;
}

// The table of a size, filled when a benchmark of that size first needs it (so that a run
// filtered to some sizes fills only theirs).
bool ensure_table(std::size_t rows) {
    static std::map<std::size_t, bool> filled;
    if (const auto done = filled.find(rows); done != filled.end()) return done->second;
    std::fprintf(stderr, "filling %zu rows...\n", rows);
    return filled[rows] = fill_table(*g_conn, rows);
}

void finish() {
    g_loaded = {};
    g_conn.reset();
    if (g_server) nuv::bench::drop_bench_schema(*g_server, kSchema);
}

class MedianReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            if (run.aggregate_name != "median") continue;
            const std::string name = run.run_name.function_name;
            medians[name] = run.GetAdjustedRealTime();
            if (const auto found = run.counters.find("found"); found != run.counters.end()) this->found[name] = found->second;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> medians;
    std::map<std::string, double> found;
};

std::string bench_name(const char* side, const Operation& operation, std::size_t size) {
    return fmt::format("{}/{}/{}", side, operation.name, size);
}

void print_summary(const MedianReporter& reporter) {
    std::printf("\n%-14s %9s %12s %12s %8s %12s %12s\n", "operation", "rows", "ours ms", "mariadb ms", "ratio",
                "ours found", "mariadb found");
    for (const std::size_t size : kSizes) {
        for (const Operation& operation : operations()) {
            const auto ours = reporter.medians.find(bench_name("ours", operation, size));
            const auto theirs = reporter.medians.find(bench_name("mariadb", operation, size));
            if (ours == reporter.medians.end() || theirs == reporter.medians.end()) continue;
            const auto found = [&](const std::string& name) {
                const auto at = reporter.found.find(name);
                return at == reporter.found.end() ? 0.0 : at->second;
            };
            std::printf("%-14s %9zu %12.3f %12.3f %8.3f %12.0f %12.0f\n", operation.name, size, ours->second,
                        theirs->second, ours->second / theirs->second, found(bench_name("ours", operation, size)),
                        found(bench_name("mariadb", operation, size)));
        }
        if (const auto grid = g_grid_mib.find(size); grid != g_grid_mib.end())
            std::printf("  grid of %zu rows held in %ld MiB\n", size, grid->second);
    }
    std::printf("(window: ours found = bytes of the reply; seek: the position, MariaDB's count of rows before it)\n");
    std::printf("peak resident memory of the process: %ld MiB\n", nuv::bench::memory_kib("VmHWM") / 1024);
}

}  // namespace

int main(int argc, char** argv) {
    for (const std::size_t size : kSizes) {
        if (nuv::bench::quick() && size != kSizes[0]) break;
        for (const Operation& operation : operations()) {
            benchmark::RegisterBenchmark(bench_name("ours", operation, size).c_str(),
                                         [&operation, size](benchmark::State& state) { run_ours(state, operation, size); })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->MinTime(nuv::bench::quick() ? 0.01 : 0.2)
                ->Repetitions(nuv::bench::runs(5))
                ->ReportAggregatesOnly(true);
            benchmark::RegisterBenchmark(bench_name("mariadb", operation, size).c_str(),
                                         [&operation, size](benchmark::State& state) { run_mariadb(state, operation, size); })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->MinTime(nuv::bench::quick() ? 0.01 : 0.2)
                ->Repetitions(nuv::bench::runs(5))
                ->ReportAggregatesOnly(true);
        }
    }
    MedianReporter reporter;
    return nuv::bench::run_with_database(argc, argv, prepare, finish, &reporter, [&reporter] { print_summary(reporter); });
}
