// What the costliest request of each kind that the grid bounds still allow costs the server:
// the time the engine thread is held by it (no other client is served meanwhile) and the
// process's resident memory and live heap right after it, against their levels before the
// first request (the resident figure also holds what the allocator and the grid's scratch
// cache keep of freed blocks for the next request), on
// the demonstration catalog of 100,000 songs. Beside them, what the refused requests of the
// same kinds cost (30,000 sort keys, a 40 MB filter, 900,000 ids), to show that a refusal
// comes before the work. The heap is set up as program start sets it (mallopt), so that
// memory goes back to the kernel as it does in the server. Figures only: median of three
// runs of each request; a program of its own (scripts/bench abuse).

#include "bench_support.hpp"

#include "catalog/daily/playlist_import.hpp"
#include "catalog/memory/demo_catalog.hpp"
#include "engine/core/engine.hpp"
#include "engine/host/gate.hpp"
#include "protocol/commands/command_handle.hpp"
#include "protocol/json/json_writer.hpp"
#include "protocol/replies/result_handle.hpp"
#include "schedule/daily/daily_model.hpp"

#include <fmt/format.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>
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

    std::optional<nuv::catalog::PlaylistImportSettings> playlist_import_settings(std::string_view) override {
        nuv::catalog::PlaylistImportSettings settings;
        settings.path = folder;
        settings.import_type = type;
        settings.channel = "RDX";
        return settings;
    }
    nuv::catalog::CatalogResult<std::vector<RowMap>> find_by_keys(std::string_view, std::string_view table,
                                                                  const nuv::catalog::ElementKeys& keys,
                                                                  bool) override {
        std::vector<RowMap> rows;
        if (table != "songs") return rows;
        for (std::size_t i = 0; i < keys.codes.size(); ++i) rows.push_back(song(static_cast<std::int64_t>(i) + 1, keys.codes[i]));
        return rows;
    }
    // One row per distinct id, as an IN list of the database answers.
    nuv::catalog::CatalogResult<std::vector<RowMap>> playlist_element_refs(std::string_view table,
                                                                           std::span<const std::int64_t> ids) override {
        std::vector<RowMap> rows;
        if (table.find("songs") == std::string_view::npos) return rows;
        std::set<std::int64_t> distinct(ids.begin(), ids.end());
        for (const std::int64_t id : distinct) rows.push_back(song(id, "C101"));
        return rows;
    }

private:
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

    const std::size_t bound = nuv::schedule::DailyPlaylist::kMaxRows;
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
        for (int i = 0; i < 3; ++i) {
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
                    times[1], peak, open_heap, closed_resident, closed_heap, last.result.c_str());
    }
    std::printf("(MiB: the peak resident memory during the import and the live heap with the day open, over their\n"
                " levels just before it; the resident memory and live heap once the day's tab is closed, over their\n"
                " levels before the day was opened; the engine time is the median of three)\n");
    std::filesystem::remove_all(folder);
}

}  // namespace playlist_import_figures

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
        for (int i = 0; i < 3; ++i) {
            last = run(engine, request.command);
            times.push_back(last.milliseconds);
        }
        std::sort(times.begin(), times.end());
        const long resident = nuv::bench::memory_kib("VmRSS");
        std::printf("%-66s %9.0f %9.1f %+10.1f %+10.1f  %s\n", request.kind, request.command.size() / 1024.0, times[1],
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
    return 0;
}
