// A channel's day in the daily scheduler, end to end through the engine as the browser drives
// it: "open_schedule" of a stored day of 400 rows (its rows and elements read, the day's
// record lock taken, the model and its start times, the figures and problems), then the grid
// "SCHEDULE" of 109 columns opened on the tab and its first page of 200 rows; a "schedule_edit"
// that moves one row and the "undo" of it, each followed by the grid's query and first page as
// the page asks for them; and "save_schedule" of the edited day (400 rows, the status row, the
// log line) with its query and page. Each command is read from its JSON text, gated,
// dispatched and written as the HTTP endpoint writes it.
//
// Figures per step: the median and 90th percentile of the command alone and of the whole
// step (the command with the grid requests that follow it), and the statements the server
// executed for the step (its "Questions"). The day's elements come from six tables (songs,
// clips, commercials, voice-overs, announces and programme segments, whose programmes are
// read too), a note every tenth row, one clock an hour; the day before runs past midnight.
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
using nuv::bench::number_in;
using Clock = std::chrono::steady_clock;

constexpr const char* kSchema = "nuv_bench_schedule_day";
constexpr const char* kDay = "2025-03-10";
constexpr int kRowsADay = 400;
constexpr int kElements = 2'000;  // of each table
constexpr int kRounds = 40;       // steps per repetition

std::optional<BenchServer> g_server;
std::optional<nuv::db::Connection> g_admin;
std::unique_ptr<nuv::engine::Engine> g_engine;
std::filesystem::path g_shared;
std::uint64_t g_request = 0;

// Every time measured, by benchmark and name, over all repetitions: the summary after the runs.
std::map<std::string, std::vector<double>> g_samples;

std::string run(std::string_view text) { return nuv::bench::run_engine_command(*g_engine, g_request, text); }

bool answered(const std::string& reply) { return reply.rfind(R"({"Ok")", 0) == 0; }

// Channel RAD with its elements, 24 clocks and the day: row p (from 1) is a note every tenth
// row, else an element of one of the six tables; 210 s each, in the clock of its hour. No
// users, so that the engine answers commands without a session, on the catalog's channel.
bool prepare() {
    g_server = BenchServer::from_environment("schedule_day");
    if (!g_server) return false;
    g_admin = nuv::bench::create_bench_schema(*g_server, kSchema);
    if (!g_admin) return false;
    const auto run_sql = [&](const std::string& sql) { return nuv::bench::run_statement(*g_admin, sql); };
    bool filled =
        run_sql("INSERT INTO zn_channel (ID, Acronym, Name, Type, LengthFormat) VALUES (1, 'RAD', 'Radio', 0, 0)") &&
        run_sql("INSERT INTO zn_clock_list (ID, Channel, Name, Duration) SELECT seq, 'RAD', CONCAT('Ora ', seq), "
                "3600000 FROM seq_1_to_24");
    for (const char* table : {"songs", "clips", "commercials", "voiceover", "announces"})
        filled = filled && run_sql(fmt::format("INSERT INTO zn_{} (ID, Channel, Code, Title, Category, Filename, "
                                               "Duration, MarkOut) SELECT seq, 'RAD', CONCAT('C', seq), "
                                               "CONCAT('{} ', seq), 'CAT', CONCAT(seq, '.mp3'), 210000, 210000 "
                                               "FROM seq_1_to_{}",
                                               table, table, kElements));
    for (const char* table : {"songs", "commercials", "announces"})
        filled = filled && run_sql(fmt::format("UPDATE zn_{} SET Artist = CONCAT('Artista ', ID % 300)", table));
    for (const char* table : {"songs", "clips", "commercials"})
        filled = filled && run_sql(fmt::format("UPDATE zn_{} SET Intro = 5000", table));
    filled = filled &&
             run_sql(fmt::format("INSERT INTO zn_programs (ID, Channel, Title, Category, GroupName) SELECT seq, "
                                 "'RAD', CONCAT('Programma ', seq), 'TALK', 'MATTINA' FROM seq_1_to_{}",
                                 kElements / 4)) &&
             run_sql(fmt::format("INSERT INTO zn_programs_segment (ID, ID_Element, Segment, Title, Duration) SELECT "
                                 "seq, 1 + seq % {}, 1, CONCAT('Parte ', seq), 210000 FROM seq_1_to_{}",
                                 kElements / 4, kElements)) &&
             run_sql(fmt::format(
                 "INSERT INTO zn_playlist (Channel, DT_Element, Position, Table_Element, ID_Element, Id_Id, "
                 "ChannelDB, Title, Note, Filename, Duration, RunTime, RunTimeEnd, MarkIn, MarkOut, Intro, "
                 "ClockBeginHour, RadioFileaudio) SELECT 'RAD', '{0}', p.seq, IF(p.seq % 10 = 0, 'NOTE', "
                 "ELT(1 + p.seq % 6, 'zn_songs', 'zn_clips', 'zn_commercials', 'zn_voiceover', 'zn_announces', "
                 "'zn_programs_segment')), IF(p.seq % 10 = 0, 0, 1 + (p.seq * 7) % {1}), MD5(p.seq), "
                 "IF(p.seq % 10 = 0, '', 'RAD'), IF(p.seq % 10 = 0, 'Saluti', CONCAT('Riga ', p.seq)), "
                 "IF(p.seq % 10 = 0, 'Saluti', ''), CONCAT(p.seq, '.mp3'), 210000, (p.seq - 1) * 210000, "
                 "p.seq * 210000, 0, 210000, 5000, ((p.seq - 1) * 210000 DIV 3600000) * 3600000, "
                 "CONCAT('3_', 1 + (p.seq - 1) * 210000 DIV 3600000, '_', p.seq) FROM seq_1_to_{2} p",
                 kDay, kElements, kRowsADay)) &&
             run_sql(fmt::format("INSERT INTO zn_playlist_status (Channel, DT_Element, MissingTime, RuntimeStart, "
                                 "RuntimeEnd, RuntimeStartDay, LastUpdate) VALUES ('RAD', DATE_SUB('{0}', INTERVAL 1 "
                                 "DAY), 0, 0, 86700000, 0, NOW()), ('RAD', '{0}', 2400000, 0, 84000000, 0, NOW())",
                                 kDay)) &&
             run_sql("ANALYZE TABLE zn_playlist, zn_playlist_status");
    if (!filled) return false;
    auto catalog = nuv::bench::open_bench_catalog(*g_server, kSchema, nuv::catalog::ChannelScope::channel("RAD"));
    if (!catalog) return false;
    g_shared = nuv::bench::bench_shared_folder("schedule");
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

// The times of the requests of a step by name, and the statements of the steps.
class StepTimes {
public:
    StepTimes(benchmark::State& state, std::string bench) : state_(state), bench_(std::move(bench)) {}

    // Runs the command timed under `name`; false (the benchmark skipped with the reply)
    // when it is not answered Ok or the answer holds `refused`.
    bool timed(const std::string& name, std::string_view command, std::string* reply = nullptr,
               std::string_view refused = {}) {
        const auto started = Clock::now();
        std::string answer = run(command);
        const auto ended = Clock::now();
        step_ += std::chrono::duration<double, std::milli>(ended - started).count();
        millis_[name].push_back(std::chrono::duration<double, std::milli>(ended - started).count());
        if (!answered(answer) || (!refused.empty() && answer.find(refused) != std::string::npos)) {
            state_.SkipWithError(answer.substr(0, 300).c_str());
            return false;
        }
        if (reply) *reply = std::move(answer);
        return true;
    }
    void begin_step() {
        step_ = 0;
        statements_before_ = nuv::bench::statements_executed(*g_admin);
    }
    void end_step(const std::string& name) {
        millis_[name].push_back(step_);
        // Less the statement that read the count before.
        statements_ += nuv::bench::statements_executed(*g_admin) - statements_before_ - 1;
        ++steps_;
    }
    // The median and p90 of each name as the benchmark's counters, and the statements a step.
    void report() {
        for (auto& [name, millis] : millis_) {
            if (millis.empty()) continue;
            std::vector<double>& pooled = g_samples[bench_ + " " + name];
            pooled.insert(pooled.end(), millis.begin(), millis.end());
            std::sort(millis.begin(), millis.end());
            state_.counters[name + "_median_ms"] = millis[millis.size() / 2];
            state_.counters[name + "_p90_ms"] = millis[millis.size() * 9 / 10];
        }
        if (steps_ > 0)
            state_.counters["statements"] = static_cast<double>(statements_) / static_cast<double>(steps_);
    }

private:
    benchmark::State& state_;
    std::string bench_;
    std::map<std::string, std::vector<double>> millis_;
    double step_ = 0;
    std::int64_t statements_before_ = 0;
    std::int64_t statements_ = 0;
    std::int64_t steps_ = 0;
};

std::string open_command() { return fmt::format(R"({{"cmd": "open_schedule", "date": "{}"}})", kDay); }
std::string grid_command(std::uint64_t sheet) {
    return fmt::format(R"({{"cmd": "open_grid", "table": "SCHEDULE", "suffix": "", "parent": {}}})", sheet);
}
std::string rows_command(std::uint64_t grid) {
    return fmt::format(R"({{"cmd": "rows", "grid": {}, "offset": 0, "limit": 200}})", grid);
}
std::string query_command(std::uint64_t grid) {
    return fmt::format(R"({{"cmd": "query", "grid": {}, "query": {{"sort": [], "filter": null, "search": null}}, )"
                       R"("seek": null, "selected": []}})",
                       grid);
}
std::string edit_command(std::uint64_t sheet, std::string_view edit) {
    return fmt::format(R"({{"cmd": "schedule_edit", "sheet": {}, "edit": {}}})", sheet, edit);
}
std::string close_command(std::uint64_t sheet) { return fmt::format(R"({{"cmd": "close_element", "sheet": {}}})", sheet); }

// The grid's requests after a command that changed the day, as the page sends them.
bool requery(StepTimes& times, std::uint64_t grid) {
    return times.timed("query", query_command(grid)) && times.timed("rows", rows_command(grid));
}

// A tab of the day with its grid, held for the edits and saves.
struct OpenTab {
    std::uint64_t sheet = 0;
    std::uint64_t grid = 0;
};

std::optional<OpenTab> open_tab(benchmark::State& state) {
    const std::string opened = run(open_command());
    OpenTab tab{number_in(opened, "sheet"), 0};
    const std::string grid = run(grid_command(tab.sheet));
    tab.grid = number_in(grid, "grid");
    if (!answered(opened) || !answered(grid) || opened.find("\"locked_by\"") != std::string::npos) {
        state.SkipWithError((opened + grid).substr(0, 300).c_str());
        return std::nullopt;
    }
    return tab;
}

// "open_schedule" with the lock of the day, the grid on the tab and its first page; the tab is
// closed again, its lock given back, outside the timing.
void BM_OpenDay(benchmark::State& state) {
    StepTimes times(state, "open");
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            state.PauseTiming();
            times.begin_step();
            state.ResumeTiming();
            std::string opened;
            std::string grid;
            if (!times.timed("open_schedule", open_command(), &opened, "\"locked_by\"")) return;
            const std::uint64_t sheet = number_in(opened, "sheet");
            if (!times.timed("open_grid", grid_command(sheet), &grid)) return;
            if (!times.timed("rows", rows_command(number_in(grid, "grid")))) return;
            state.PauseTiming();
            times.end_step("step");
            run(close_command(sheet));
            state.ResumeTiming();
        }
    }
    times.report();
}

// A row moved from the morning to the evening, the grid asked again, then the move undone and
// the grid asked again: the day is the stored one after each pair.
void BM_MoveAndUndo(benchmark::State& state) {
    const std::optional<OpenTab> tab = open_tab(state);
    if (!tab) return;
    StepTimes times(state, "edit");
    const std::string move = edit_command(tab->sheet, R"({"op": "move", "keys": [42], "at": 300})");
    const std::string undo = edit_command(tab->sheet, R"({"op": "undo", "steps": 1})");
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            state.PauseTiming();
            times.begin_step();
            state.ResumeTiming();
            std::string moved;
            if (!times.timed("move", move, &moved) || !requery(times, tab->grid)) return;
            state.PauseTiming();
            times.end_step("move_step");
            if (moved.find(R"("undo":["Move"])") == std::string::npos) {
                state.SkipWithError(("the row did not move: " + moved.substr(0, 300)).c_str());
                return;
            }
            times.begin_step();
            state.ResumeTiming();
            if (!times.timed("undo", undo) || !requery(times, tab->grid)) return;
            state.PauseTiming();
            times.end_step("undo_step");
            state.ResumeTiming();
        }
    }
    run(close_command(tab->sheet));
    times.report();
}

// "save_schedule" of the day after one move (made outside the timing), with the grid asked
// again: the 400 rows, the status row and the log line written.
void BM_SaveDay(benchmark::State& state) {
    const std::optional<OpenTab> tab = open_tab(state);
    if (!tab) return;
    StepTimes times(state, "save");
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            state.PauseTiming();
            const std::string move =
                edit_command(tab->sheet, fmt::format(R"({{"op": "move", "keys": [{}], "at": {}}})", 1 + round % 300,
                                                     round % 2 == 0 ? 350 : 10));
            if (!answered(run(move))) {
                state.SkipWithError("the move before the save failed");
                return;
            }
            times.begin_step();
            state.ResumeTiming();
            if (!times.timed("save_schedule", fmt::format(R"({{"cmd": "save_schedule", "sheet": {}}})", tab->sheet)) ||
                !requery(times, tab->grid))
                return;
            state.PauseTiming();
            times.end_step("step");
            state.ResumeTiming();
        }
    }
    run(close_command(tab->sheet));
    times.report();
}

// The goals of the day's steps, each against the whole step as the browser runs it.
struct Goal {
    const char* what;
    const char* command;  // the command's own samples
    const char* step;     // the whole step's samples
    double goal_ms;
};
constexpr Goal kGoals[] = {
    {"open (open_schedule, open_grid, first rows)", "open open_schedule", "open step", 60},
    {"move (schedule_edit, query, first rows)", "edit move", "edit move_step", 15},
    {"undo (schedule_edit, query, first rows)", "edit undo", "edit undo_step", 15},
    {"save (save_schedule, query, first rows)", "save save_schedule", "save step", 200},
};

double percentile(std::vector<double> millis, std::size_t percent) {
    if (millis.empty()) return 0;
    std::sort(millis.begin(), millis.end());
    return millis[millis.size() * percent / 100];
}

// Every repetition's samples together, beside the goals.
void print_summary() {
    std::printf("\n%-46s %10s %10s %10s %10s %8s\n", "step (ms, all repetitions)", "cmd med", "cmd p90", "step med",
                "step p90", "goal");
    for (const Goal& goal : kGoals) {
        const std::vector<double>& command = g_samples[goal.command];
        const std::vector<double>& step = g_samples[goal.step];
        if (step.empty()) continue;
        std::printf("%-46s %10.2f %10.2f %10.2f %10.2f %8.0f\n", goal.what, percentile(command, 50),
                    percentile(command, 90), percentile(step, 50), percentile(step, 90), goal.goal_ms);
    }
}

BENCHMARK(BM_OpenDay)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(nuv::bench::runs(3));
BENCHMARK(BM_MoveAndUndo)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(nuv::bench::runs(3));
BENCHMARK(BM_SaveDay)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(nuv::bench::runs(3));

}  // namespace

// The benchmark's own main: it fills the database before the runs, prints the summary and
// drops the schema after them.
int main(int argc, char** argv) {
    return nuv::bench::run_with_database(argc, argv, prepare, finish, nullptr, print_summary);
}
