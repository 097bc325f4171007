// What the costliest request of each kind that the grid bounds still allow costs the server:
// the time the engine thread is held by it (no other client is served meanwhile) and the
// process's resident memory and live heap right after it, against their levels before the
// first request (the resident figure also holds what the allocator and the grid's scratch
// cache keep of freed blocks for the next request), on
// the demonstration catalog of 100,000 songs. Beside them, what the refused requests of the
// same kinds cost (30,000 sort keys, a 40 MB filter, 900,000 ids), to show that a refusal
// comes before the work. The heap is set up as program start sets it (mallopt), so that
// memory goes back to the kernel as it does in the server. Figures only: median of three
// runs of each request (one in quick mode); a program of its own (scripts/bench abuse).

#include "bench_catalog.hpp"
#include "bench_database.hpp"
#include "bench_engine.hpp"
#include "bench_support.hpp"

#include "catalog/daily/playlist_import.hpp"
#include "catalog/memory/demo_catalog.hpp"
#include "domain/date.hpp"
#include "engine/core/engine.hpp"
#include "engine/host/engine_thread.hpp"
#include "engine/host/gate.hpp"
#include "protocol/commands/command_handle.hpp"
#include "protocol/json/json_writer.hpp"
#include "protocol/replies/result_handle.hpp"
#include "schedule/daily/daily_model.hpp"

#include <fmt/format.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace {

using nuv::engine::Engine;

struct Outcome {
    double milliseconds = 0;
    std::string result;  // the start of the reply
};

Outcome run(Engine& engine, const std::string& command, std::optional<std::string> session = std::nullopt) {
    const auto started = std::chrono::steady_clock::now();
    auto held = nuv::protocol::read_held_command(command);
    if (!held) return {0, "unreadable: " + held.error().message()};
    engine.now = nuv::engine::Clock::now();
    auto handled = nuv::engine::handle_request(engine, nuv::engine::EngineRequest{std::move(*held), std::move(session), 1});
    nuv::protocol::JsonWriter writer(nuv::protocol::OutputForm::Text);
    nuv::protocol::write_held_result(writer, *handled.reply.result);
    const double elapsed =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    std::string text = writer.text();
    text.resize(std::min<std::size_t>(text.size(), 70));
    return {elapsed, text};
}

std::string list(std::size_t count, const std::function<std::string(std::size_t)>& item) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        if (i) out += ',';
        out += item(i);
    }
    return out;
}

// Bytes the allocator holds for live blocks: unlike the resident size, not what it keeps of
// freed ones for the next request.
double heap_mib() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

}  // namespace

// "schedule_import" of automation playlist files on an engine of its own: the largest file each
// reader kind may bring into one day (as many song lines as a day may hold rows; ONLYSONG into a
// day holding as many placeholders), then files over the bound (100,000 lines, 488 KiB of
// "C101", and 3,000,000 lines "C101" of 15 MiB, the file that took a process to 22.9 GB),
// refused before their rows are built. For each: the time the engine thread is held (median of
// three, each import into a freshly opened day and its grid), the peak resident memory during
// the import and the live heap with the imported day open, and the resident memory and live
// heap once the day's tab is closed. The catalog finds every code as a song row as wide as a
// station's songs table (64 columns), as the database hands rows out.
namespace playlist_import_figures {

using nuv::catalog::RowMap;

class ImportCatalog : public nuv::catalog::memory::MemoryCatalog {
public:
    std::string folder;
    std::string type;

    ImportCatalog() = default;
    // Its area reads this object's settings: a copy would read the original's.
    ImportCatalog(const ImportCatalog&) = delete;
    ImportCatalog& operator=(const ImportCatalog&) = delete;

    nuv::catalog::DailyPlaylists& daily_playlists() override { return playlists_; }

private:
    // The import's settings and lookups.
    class Playlists final : public nuv::catalog::DailyPlaylists {
    public:
        explicit Playlists(const ImportCatalog& owner) : owner_(owner) {}
        std::optional<nuv::catalog::PlaylistImportSettings> playlist_import_settings(std::string_view) override {
            nuv::catalog::PlaylistImportSettings settings;
            settings.path = owner_.folder;
            settings.import_type = owner_.type;
            settings.channel = "RDX";
            return settings;
        }
        nuv::catalog::CatalogResult<std::vector<RowMap>> find_by_keys(std::string_view, nuv::catalog::TableRef table,
                                                                      const nuv::catalog::ElementKeys& keys,
                                                                      bool) override {
            std::vector<RowMap> rows;
            if (table != nuv::catalog::TableRef("songs")) return rows;
            for (std::size_t i = 0; i < keys.codes.size(); ++i)
                rows.push_back(song(static_cast<std::int64_t>(i) + 1, keys.codes[i]));
            return rows;
        }
        // One row per distinct id, as an IN list of the database answers.
        nuv::catalog::CatalogResult<std::vector<RowMap>> playlist_element_refs(
            std::string_view table, std::span<const std::int64_t> ids) override {
            std::vector<RowMap> rows;
            if (table.find("songs") == std::string_view::npos) return rows;
            std::set<std::int64_t> distinct(ids.begin(), ids.end());
            for (const std::int64_t id : distinct) rows.push_back(song(id, "C101"));
            return rows;
        }

    private:
        const ImportCatalog& owner_;
    };

    static RowMap song(std::int64_t id, std::string_view code) {
        RowMap row{{"id", std::to_string(id)},
                   {"channel", "RDX"},
                   {"code", std::string(code)},
                   {"title", "Notte d'estate sul mare"},
                   {"artist", "Orchestra Aurora"},
                   {"category", "ROCK"},
                   {"duration", "214000"},
                   {"markin", "500"},
                   {"markout", "212000"},
                   {"filename", "\\\\server\\music\\Orchestra Aurora - Notte d'estate sul mare.mp3"}};
        for (int column = 0; row.size() < 64; ++column) row.emplace(fmt::format("field_{:02}", column), "1");
        return row;
    }

    Playlists playlists_{*this};
};

std::string repeated(std::size_t lines, std::string_view line, std::string_view end = "\r\n") {
    std::string text;
    text.reserve(lines * (line.size() + end.size()));
    for (std::size_t i = 0; i < lines; ++i) {
        text += line;
        text += end;
    }
    return text;
}

void write_file(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

void reset_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// The day opened in a tab with its grid of 109 columns, as the browser shows it: the import
// rebuilds the grid too.
std::uint64_t open_day(Engine& engine, const std::string& session) {
    run(engine, R"({"cmd": "open_schedule", "date": "2024-01-08"})", session);
    const std::uint64_t sheet = engine.tabs.empty() ? 0 : engine.tabs.rbegin()->first;
    run(engine, fmt::format(R"({{"cmd": "open_grid", "table": "SCHEDULE", "suffix": "", "parent": {}}})", sheet), session);
    return sheet;
}

void close_day(Engine& engine, const std::string& session, std::uint64_t sheet) {
    run(engine, fmt::format(R"({{"cmd": "close_element", "sheet": {}}})", sheet), session);
}

struct Case {
    std::string kind;     // what the row says
    std::string type;     // ImportPlaylist_Type
    std::string file;     // the day's file name
    std::string text;
    std::string members;  // of the command
    std::string prepare;  // a COMPLETE text the day takes first (ONLYSONG's placeholders), or empty
};

void run_figures() {
    auto catalog = std::make_unique<ImportCatalog>();
    ImportCatalog& settings = *catalog;
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / fmt::format("nuv-bench-plimport-{}", ::getpid());
    std::filesystem::create_directories(folder);
    settings.folder = folder.string() + "/";
    nuv::engine::StartConfig config;
    config.catalog = std::move(catalog);
    Engine engine(std::move(config), nuv::engine::Clock::now());
    run(engine, R"({"cmd": "set_channel", "channel": "RDX"})");
    const std::string session = engine.sessions.empty() ? std::string() : engine.sessions.begin()->first;

    const std::size_t bound = nuv::schedule::editing::kMaxRows;
    const std::string song_line = "SONG\tC101\tNotte d'estate sul mare\tOrchestra Aurora";
    const std::vector<Case> cases = {
        {fmt::format("kind 0: {} lines \"C101\" (the bound)", bound), "", "08-01-24.txt", repeated(bound, "C101"),
         R"(, "mode": "replace")", ""},
        {fmt::format("COMPLETE: {} SONG lines (the bound)", bound), "COMPLETE", "20240108.sch",
         repeated(bound, song_line), "", ""},
        {fmt::format("ONLYSONG: {} SONG lines into {} placeholders", bound, bound), "ONLYSONG", "20240108.sch",
         repeated(bound, song_line), "", repeated(bound, "NOTE\t*EXTERNAL SONG*")},
        {"kind 0: 100,000 lines \"C101\"", "", "08-01-24.txt", repeated(100'000, "C101", "\n"),
         R"(, "mode": "replace")", ""},
        {"COMPLETE: 100,000 SONG lines", "COMPLETE", "20240108.sch", repeated(100'000, song_line), "", ""},
        {"ONLYSONG: 100,000 SONG lines into the placeholders", "ONLYSONG", "20240108.sch",
         repeated(100'000, song_line), "", repeated(bound, "NOTE\t*EXTERNAL SONG*")},
        {"kind 0: 3,000,000 lines \"C101\" (15 MiB)", "", "08-01-24.txt", repeated(3'000'000, "C101", "\n"),
         R"(, "mode": "replace")", ""},
    };

    std::printf("\n\"schedule_import\" of a playlist file into an open day (at most %zu rows a day)\n", bound);
    std::printf("%-56s %8s %9s %9s %9s %9s %9s  %s\n", "file", "size", "engine", "peak", "day open", "closed",
                "closed", "reply");
    std::printf("%-56s %8s %9s %9s %9s %9s %9s\n", "", "(KiB)", "(ms)", "resident", "heap", "resident", "heap");
    for (const Case& c : cases) {
        std::vector<double> times;
        Outcome last;
        double peak = 0;
        double open_heap = 0;
        double closed_resident = 0;
        double closed_heap = 0;
        for (int i = 0; i < nuv::bench::runs(3); ++i) {
            malloc_trim(0);
            const long before_open = nuv::bench::memory_kib("VmRSS");
            const double heap_before_open = heap_mib();
            const std::uint64_t sheet = open_day(engine, session);
            if (!c.prepare.empty()) {
                settings.type = "COMPLETE";
                write_file(folder / "20240108.sch", c.prepare);
                run(engine, fmt::format(R"({{"cmd": "schedule_import", "sheet": {}}})", sheet), session);
            }
            settings.type = c.type;
            write_file(folder / c.file, c.text);
            malloc_trim(0);
            const long before = nuv::bench::memory_kib("VmRSS");
            const double heap_before = heap_mib();
            reset_peak();
            last = run(engine, fmt::format(R"({{"cmd": "schedule_import", "sheet": {}{}}})", sheet, c.members), session);
            times.push_back(last.milliseconds);
            peak = std::max(peak, (nuv::bench::memory_kib("VmHWM") - before) / 1024.0);
            open_heap = heap_mib() - heap_before;
            close_day(engine, session, sheet);
            closed_resident = (nuv::bench::memory_kib("VmRSS") - before_open) / 1024.0;
            closed_heap = heap_mib() - heap_before_open;
        }
        std::sort(times.begin(), times.end());
        std::printf("%-56s %8.0f %9.1f %+9.1f %+9.1f %+9.1f %+9.1f  %s\n", c.kind.c_str(), c.text.size() / 1024.0,
                    times[times.size() / 2], peak, open_heap, closed_resident, closed_heap, last.result.c_str());
    }
    std::printf("(MiB: the peak resident memory during the import and the live heap with the day open, over their\n"
                " levels just before it; the resident memory and live heap once the day's tab is closed, over their\n"
                " levels before the day was opened; the engine time is the median of three)\n");
    std::filesystem::remove_all(folder);
}

}  // namespace playlist_import_figures

// "import" and "export_playlists" at their bounds, on a MariaDB schema of the benchmark's own
// (100,000 songs, a channel with 31 days of 500 rows) and a shared folder in the temporary
// folder, the engine on its own thread with its tick as the server runs it. For each request
// its round trip (median of three; the engine thread is held that long, no other client being
// served meanwhile), the resident memory after it against the level before, and its reply.
// The import of the largest list (10,000 files of 4 KiB, copied into the songs) is followed
// to its end as the web client follows it ("import_status" every 500 ms), while another
// client sends a request every 50 ms: the longest round trip of each, the first request after
// the end (the open grid of the songs is read again) and the status of the ended job with its
// 10,000 lines. Beside them, the requests past the bounds ("import" of 20,000 and 40,000
// names, 2,000 entries of a day with rows, 20,000 empty days), refused before any work.
// Skipped without a database (scripts/bench abuse starts one).
namespace job_request_figures {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* kSchema = "nuv_bench_abuse_jobs";
constexpr int kSongs = 100'000;
constexpr int kDayRows = 500;
constexpr int kDays = 31;
constexpr int kImportFiles = 10'000;

double ms_since(Clock::time_point started) {
    return std::chrono::duration<double, std::milli>(Clock::now() - started).count();
}

// One request: its round trip and its reply.
struct Timed {
    double milliseconds = 0;
    std::string reply;
};

Timed timed(nuv::engine::EngineHandle& engine, const std::string& text) {
    const Clock::time_point started = Clock::now();
    std::string reply = nuv::bench::ask_engine_thread(engine, text).value_or("no reply");
    return {ms_since(started), std::move(reply)};
}

std::string short_text(std::string text) {
    if (text.size() > 70) text.resize(70);
    return text;
}

// The rows of each day from the first: song rows, a note every tenth.
std::string day_rows_sql() {
    const int length = 86'400'000 / kDayRows;
    return fmt::format(
        "INSERT INTO zn_playlist (Channel, DT_Element, Position, Table_Element, ID_Element, Id_Id, ChannelDB, Title, "
        "Note, Duration, OnAirDuration, RunTime, RunTimeEnd, MarkOut, ClockBeginHour, ID_Filter, Segment) "
        "SELECT 'RAD', DATE_ADD('2025-03-01', INTERVAL d.seq - 1 DAY), p.seq, "
        "IF(p.seq % 10 = 0, 'NOTE', 'zn_songs'), IF(p.seq % 10 = 0, 0, 1 + (p.seq * 197 + d.seq) % {3}), "
        "CONCAT(d.seq, '-', p.seq), IF(p.seq % 10 = 0, '', 'RAD'), CONCAT('Riga ', p.seq), IF(p.seq % 10 = 0, 'Saluti', ''), "
        "{0}, {0}, (p.seq - 1) * {0}, p.seq * {0}, {0}, ((p.seq - 1) * {0} DIV 3600000) * 3600000, 0, 0 "
        "FROM seq_1_to_{1} p, seq_1_to_{2} d",
        length, kDayRows, kDays, kSongs);
}

std::string day_of(int offset) {
    const nuv::domain::Date date = nuv::domain::add_days(nuv::domain::Date{2025, 3, 1}, offset);
    return fmt::format("{:04}-{:02}-{:02}", date.year, date.month, date.day);
}

std::string export_command(std::size_t count, const std::function<std::string(std::size_t)>& date) {
    return R"({"cmd": "export_playlists", "days": [)" + list(count, [&](std::size_t i) {
        return fmt::format(R"({{"channel": "RAD", "date": "{}"}})", date(i));
    }) + "]}";
}

void print_row(const std::string& kind, std::size_t bytes, double engine_ms, long base_kib, const std::string& reply) {
    std::printf("%-66s %9.0f %9.1f %+10.1f  %s\n", kind.c_str(), bytes / 1024.0, engine_ms,
                (nuv::bench::memory_kib("VmRSS") - base_kib) / 1024.0, short_text(reply).c_str());
}

// The schema's rows and the files of the import; false, with the reason on the standard
// error, when something failed.
bool prepare(nuv::db::Connection& admin, const fs::path& media, const std::vector<std::string>& files) {
    const auto sql = [&](const std::string& text) { return nuv::bench::run_statement(admin, text); };
    const bool filled =
        sql("INSERT INTO zn_channel (ID, Acronym, Name, Type, LengthFormat) VALUES (1, 'RAD', 'Radio', 0, 0)") &&
        sql(fmt::format("INSERT INTO zn_source (ID, Name, Type, Path) VALUES (1, 'Archivio', 0, '{}')", media.string())) &&
        sql(fmt::format("INSERT INTO zn_songs (ID, Channel, Code, Title, Artist, Source, Filename, Duration) SELECT seq, "
                        "'RAD', CONCAT('S', seq), CONCAT('Canzone ', seq), CONCAT('Artista ', seq % 3000), '1', "
                        "CONCAT(seq, '.mp3'), 210000 FROM seq_1_to_{}",
                        kSongs)) &&
        sql(day_rows_sql()) && sql("ANALYZE TABLE zn_playlist, zn_songs");
    if (!filled) return false;
    std::error_code error;
    fs::create_directories(media, error);
    if (!files.empty()) fs::create_directories(fs::path(files.front()).parent_path(), error);
    const std::string content(4096, 'x');
    for (const std::string& file : files) std::ofstream(file) << content;
    return !error;
}

// The import of the largest list, followed to its end.
void import_largest(nuv::engine::EngineHandle& engine, const std::string& command, long base) {
    const Clock::time_point began = Clock::now();
    const Timed started = timed(engine, command);
    print_row("import: 10,000 files (the start and its first slice)", command.size(), started.milliseconds, base,
              started.reply);
    std::atomic<bool> done = false;
    double longest_other = 0;
    std::thread other([&] {
        while (!done) {
            longest_other = std::max(longest_other, timed(engine, R"({"cmd": "tools_options"})").milliseconds);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    double longest_status = 0;
    Timed status;
    do {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        status = timed(engine, R"({"cmd": "import_status"})");
        longest_status = std::max(longest_status, status.milliseconds);
    } while (status.reply.find("\"running\":true") != std::string::npos);
    done = true;
    other.join();
    print_row("import: the longest import_status while the job ran", 0, longest_status, base,
              fmt::format("the job took {:.1f} s", ms_since(began) / 1000.0));
    print_row("import: the longest request of another client meanwhile", 0, longest_other, base, "tools_options");
    const Timed next = timed(engine, R"({"cmd": "tools_options"})");
    print_row("import: the next request (the songs grid read again)", 0, next.milliseconds, base, next.reply);
    const Timed last = timed(engine, R"({"cmd": "import_status"})");
    const std::size_t imported = last.reply.find("\"imported\"");
    print_row("import_status: the ended job's 10,000 lines", 0, last.milliseconds, base,
              fmt::format("{} KiB: {}", last.reply.size() / 1024,
                          imported == std::string::npos ? last.reply : last.reply.substr(imported)));
}

void run_figures() {
    const std::optional<nuv::bench::BenchServer> server = nuv::bench::BenchServer::from_environment("abuse");
    if (!server) {
        std::printf("\n\"import\" and \"export_playlists\": no database, skipped\n");
        return;
    }
    const fs::path shared = nuv::bench::bench_shared_folder("abuse");
    std::vector<std::string> files;
    for (int n = 0; n < kImportFiles; ++n) files.push_back((shared / "in" / fmt::format("brano{:05}.mp3", n)).string());
    std::optional<nuv::db::Connection> admin = nuv::bench::create_bench_schema(*server, kSchema);
    const auto finish = [&] {
        admin.reset();
        nuv::bench::drop_bench_schema(*server, kSchema);
        std::error_code ignored;
        fs::remove_all(shared, ignored);
    };
    auto catalog = admin && prepare(*admin, shared / "media", files) ? nuv::bench::open_bench_catalog(*server, kSchema)
                                                                      : nullptr;
    if (!catalog) {
        std::fprintf(stderr, "import and export_playlists: the schema could not be prepared\n");
        return finish();
    }
    nuv::engine::StartConfig config;
    config.catalog = std::move(catalog);
    config.site = nuv::engine::Site{shared, "bench", std::nullopt, "0123456789ABCDEF0123456789ABCDEF", "", std::nullopt};
    nuv::engine::EngineThread host = nuv::engine::start_engine_thread(std::move(config));
    const std::uint64_t grid =
        nuv::bench::number_in(timed(host.handle, R"({"cmd": "open_grid", "table": "songs"})").reply, "grid");

    malloc_trim(0);
    const long base = nuv::bench::memory_kib("VmRSS");
    std::printf("\n\"import\" and \"export_playlists\" on MariaDB (%d songs, %d days of %d rows), the songs grid open: "
                "%.0f MiB resident\n\n",
                kSongs, kDays, kDayRows, base / 1024.0);
    std::printf("%-66s %9s %9s %10s  %s\n", "request", "message", "engine", "resident", "reply");
    std::printf("%-66s %9s %9s %10s\n", "", "(KiB)", "(ms)", "(MiB, +)");

    const auto import_command = [&](const std::vector<std::string>& names, int run) {
        return fmt::format(R"({{"cmd": "import", "grid": {}, "files": [{}], "source": 1, "subfolder": "run{}"}})", grid,
                           list(names.size(), [&](std::size_t i) { return "\"" + names[i] + "\""; }), run);
    };
    import_largest(host.handle, import_command(files, 1), base);

    const auto names = [&](std::size_t count) {
        std::vector<std::string> out;
        for (std::size_t i = 0; i < count; ++i) out.push_back((shared / "in" / fmt::format("nome{}.mp3", i)).string());
        return out;
    };
    const std::string busy_day = day_of(0);
    const auto empty_day = [](std::size_t i) { return day_of(400 + static_cast<int>(i)); };
    const std::vector<std::pair<std::string, std::string>> requests = {
        {"export_playlists: 31 entries of one day of 500 rows", export_command(kDays, [&](std::size_t) { return busy_day; })},
        {"export_playlists: 31 empty days", export_command(kDays, empty_day)},
        {"export_playlists: 31 days of 500 rows",
         export_command(kDays, [](std::size_t i) { return day_of(static_cast<int>(i)); })},
        {"refused: import of 20,000 names", import_command(names(20'000), 2)},
        {"refused: import of 40,000 names", import_command(names(40'000), 3)},
        {"refused: export_playlists of 2,000 entries of a day of 500 rows",
         export_command(2'000, [&](std::size_t) { return busy_day; })},
        {"refused: export_playlists of 20,000 empty days", export_command(20'000, empty_day)},
    };
    for (const auto& [kind, command] : requests) {
        std::vector<double> times;
        Timed one;
        for (int i = 0; i < nuv::bench::runs(3); ++i) {
            one = timed(host.handle, command);
            times.push_back(one.milliseconds);
        }
        std::sort(times.begin(), times.end());
        print_row(kind, command.size(), times[times.size() / 2], base, one.reply);
    }
    std::printf("peak resident: %.0f MiB\n", nuv::bench::memory_kib("VmHWM") / 1024.0);
    host.handle.stop();
    host.thread.join();
    finish();
}

}  // namespace job_request_figures

int main() {
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    constexpr std::size_t kSongs = 100'000;
    auto demo = nuv::catalog::memory::build_demo_catalog(kSongs);
    if (!demo) {
        std::fprintf(stderr, "demo catalog: %s\n", demo.error().message().c_str());
        return 1;
    }
    nuv::engine::StartConfig config;
    config.catalog = std::make_unique<nuv::catalog::memory::MemoryCatalog>(std::move(*demo));
    Engine engine(std::move(config), nuv::engine::Clock::now());
    const Outcome opened = run(engine, R"({"cmd": "open_grid", "table": "songs"})");
    if (!engine.open_grids.contains(1)) {
        std::fprintf(stderr, "open_grid: %s\n", opened.result.c_str());
        return 1;
    }
    std::vector<std::string> columns;
    for (const auto& column : engine.open_grids.at(1).data->schema.columns) columns.push_back(column.name);
    const std::string every_column = list(columns.size(), [&](std::size_t i) {
        return fmt::format(R"({{"column": "{}", "descending": {}}})", columns[i], i % 2 ? "true" : "false");
    });
    const std::string view_columns = list(columns.size(), [&](std::size_t i) {
        return fmt::format(R"({{"name": "{}", "display_index": {}, "width": 0, "visible": true}})", columns[i], i);
    });
    // Wildcard patterns at their longest, each star a new run to match.
    std::string pattern;
    while (pattern.size() < 1000) pattern += "*e";
    const std::string ids = list(kSongs, [](std::size_t i) { return std::to_string(i + 1); });
    const std::string short_pattern = pattern.substr(0, 100);
    const std::string like_terms =
        list(99, [&](std::size_t) { return R"(["like", "Title", ")" + short_pattern + R"("])"; });

    struct Request {
        const char* kind;
        std::string command;
    };
    const std::vector<Request> requests = {
        {"query: sort by every column", R"({"cmd": "query", "grid": 1, "query": {"sort": [)" + every_column + "]}}"},
        {"query: filter of 1,000 characters, 500 stars",
         R"({"cmd": "query", "grid": 1, "query": {"sort": [{"column": "Title"}], "filter": ")" + pattern + R"("}})"},
        {"query: search of 1,000 characters, 500 stars",
         R"({"cmd": "query", "grid": 1, "query": {"sort": [{"column": "Title"}], "search": ")" + pattern + R"("}})"},
        {"query: 99 patterns of 100 characters, 50 stars, in one Or",
         R"({"cmd": "query", "grid": 1, "query": {"extra": {"op": "or", "any": [)" + like_terms + "]}}}"},
        {"query: 10 patterns of 1,000 characters, 500 stars, in one Or",
         R"({"cmd": "query", "grid": 1, "query": {"extra": {"op": "or", "any": [)" +
             list(10, [&](std::size_t) { return R"(["like", "Title", ")" + pattern + R"("])"; }) + "]}}}"},
        {"query: In of 100,000 values",
         R"({"cmd": "query", "grid": 1, "query": {"fixed": [["in", "ID", [)" + ids + "]]]}}"},
        {"query: 100,000 kept ids", R"({"cmd": "query", "grid": 1, "query": {"keep_ids": [)" + ids + "]}}"},
        {"query: 100,000 selected ids", R"({"cmd": "query", "grid": 1, "query": {}, "selected": [)" + ids + "]}"},
        {"ids: every row", R"(["ids", 1])"},
        {"rows: 2,000", R"(["rows", 1, 0, 2000])"},
        {"export: every row, every column",
         R"({"cmd": "export", "grid": 1, "view": {"columns": [)" + view_columns + "]}}"},
        {"delete: 100,000 ids (matched, then refused by the read-only catalog)",
         R"({"cmd": "delete", "grid": 1, "ids": [)" + ids + "]}"},
        {"refused: 30,000 sort keys",
         R"({"cmd": "query", "grid": 1, "query": {"sort": [)" +
             list(30'000, [](std::size_t) { return std::string(R"({"column": "Title"})"); }) + "]}}"},
        {"refused: filter of 40 MB",
         R"({"cmd": "query", "grid": 1, "query": {"filter": ")" + std::string(40u << 20, 'a') + R"("}})"},
        {"refused: delete of 900,000 ids",
         R"({"cmd": "delete", "grid": 1, "ids": [)" + list(900'000, [](std::size_t i) { return std::to_string(i); }) +
             "]}"},
    };

    malloc_trim(0);
    const long base = nuv::bench::memory_kib("VmRSS");
    const double base_heap = heap_mib();
    std::printf("demonstration catalog of %zu songs, one grid open: %.0f MiB resident\n\n", kSongs, base / 1024.0);
    std::printf("%-66s %9s %9s %10s %10s  %s\n", "request", "message", "engine", "resident", "heap", "reply");
    std::printf("%-66s %9s %9s %10s %10s\n", "", "(KiB)", "(ms)", "(MiB, +)", "(MiB, +)");
    for (const Request& request : requests) {
        std::vector<double> times;
        Outcome last;
        for (int i = 0; i < nuv::bench::runs(3); ++i) {
            last = run(engine, request.command);
            times.push_back(last.milliseconds);
        }
        std::sort(times.begin(), times.end());
        const long resident = nuv::bench::memory_kib("VmRSS");
        std::printf("%-66s %9.0f %9.1f %+10.1f %+10.1f  %s\n", request.kind, request.command.size() / 1024.0, times[times.size() / 2],
                    (resident - base) / 1024.0, heap_mib() - base_heap, last.result.c_str());
    }
    // A client that opens grid after grid in one session: the session keeps its bound. On a
    // catalog without users a change of channel gives a session.
    run(engine, R"({"cmd": "set_channel", "channel": "RDX"})");
    const std::string session = engine.sessions.empty() ? std::string() : engine.sessions.begin()->first;
    const auto started = std::chrono::steady_clock::now();
    for (int i = 0; i < 20'000; ++i) run(engine, R"({"cmd": "open_grid", "table": "songs"})", session);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("\n20,000 open_grid in one session: %.1f s, %zu grids kept, resident %+.1f MiB\n", seconds,
                engine.open_grids.size(), (nuv::bench::memory_kib("VmRSS") - base) / 1024.0);
    std::printf("peak resident: %.0f MiB\n", nuv::bench::memory_kib("VmHWM") / 1024.0);
    playlist_import_figures::run_figures();
    job_request_figures::run_figures();
    return 0;
}
