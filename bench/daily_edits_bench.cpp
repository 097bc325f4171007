// A channel's day in memory, as the daily schedule editor works on it: a 400-row day over six
// element tables with a stop set and a time signal every hour, and 1,000 edits of the kinds a
// user makes (flags, chains, moves, modes, inserts and deletes), each ending as the editor's
// do: the start times computed again and the undo snapshot pushed. Reported: the median and
// 95th percentile of one edit with its snapshot (and the snapshot's own median), the heap the
// day's rows take and the heap its 31 snapshots hold.
//
// Then the memory of the largest day, 10,000 rows, with 100 such edits pushed on its undo list:
// the heap the day alone takes, the heap its history holds and the history's own count of its
// bytes, against the 31 whole copies of the day that a history of full snapshots held, made
// in the same run. Two days: one of 10,000 distinct elements, and one of 500 rows pasted over
// and over to 10,000, whose copies share their elements' catalog rows.

#include "bench_support.hpp"

#include "schedule/daily/daily_edits.hpp"
#include "schedule/daily/daily_model.hpp"
#include "schedule/editing/row_bound.hpp"

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

using nuv::catalog::RowMap;
using nuv::schedule::DailyPlaylist;
using nuv::catalog::DailyRow;
using nuv::schedule::editing::RowId;
namespace daily = nuv::schedule::daily;

constexpr const char* kTables[] = {"ZN_songs", "ZN_clips", "ZN_commercials", "ZN_voiceover", "ZN_announces",
                                   "ZN_programs"};

// A catalog row of an element as the catalog reads it: some forty columns, the 22 marks among
// them.
RowMap element_row(std::int64_t id, std::int64_t length, std::mt19937& random) {
    RowMap row;
    const auto text = [&](const char* prefix) { return std::string(prefix) + " " + std::to_string(random() % 100'000); };
    row["id"] = std::to_string(id);
    row["channel"] = "ZN";
    row["title"] = text("Titolo dell'elemento");
    row["artist"] = text("Artista");
    row["album"] = text("Album");
    row["category"] = text("Categoria");
    row["filename"] = text("C:\\Media\\Archivio\\file") + ".mp3";
    row["fileaudio"] = "";
    row["radiofileaudio"] = "";
    row["duration"] = std::to_string(length);
    row["year"] = "1998";
    row["note"] = "";
    row["code"] = text("COD");
    row["segment"] = "0";
    row["ignoremark"] = "0";
    row["validfrom"] = "2024-01-01 00:00:00";
    row["validto"] = "2030-12-31 00:00:00";
    row["lastplayed"] = "2024-03-04 17:12:00";
    for (const auto& column : nuv::catalog::mark_columns) row[std::string(column.column)] = "0";
    row["markin"] = "500";
    row["markout"] = std::to_string(length - 1'000);
    row["intro"] = "8000";
    row["outtro"] = std::to_string(length - 10'000);
    return row;
}

DailyRow note_row(std::string text) {
    DailyRow row;
    row.table_element = "NOTE";
    row.title = text;
    row.note = std::move(text);
    return row;
}

// Hours of a stop set, a time signal and 15 elements of the six tables, cut at `size` rows
// (24 hours make 408).
std::vector<DailyRow> full_day(std::size_t size = 400) {
    std::mt19937 random(38);
    std::vector<DailyRow> rows;
    std::int64_t id = 1;
    for (int hour = 0; rows.size() < size; ++hour) {
        char stopset[64];
        std::snprintf(stopset, sizeof stopset, "STOPSET %02d:00:00 %02d:05:00", hour, hour);
        rows.push_back(note_row(stopset));
        rows.push_back(note_row("TIMESIGNAL "));
        for (int k = 0; k < 15; ++k) {
            const char* table = kTables[(hour + k) % std::size(kTables)];
            const std::int64_t length = 150'000 + static_cast<std::int64_t>(random() % 120'000);
            DailyRow row = nuv::schedule::element_info_from_row(table, element_row(id++, length, random));
            row.clock_begin_hour = (hour % 24) * 3'600'000LL;
            row.suspended = k % 5 == 3;
            row.adjustable = k % 4 == 1;
            rows.push_back(std::move(row));
        }
    }
    rows.resize(size, rows.back());
    return rows;
}

// The rows as a stored day has them: each with its key.
std::vector<DailyRow> stored(std::vector<DailyRow> rows) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        char key[40];
        std::snprintf(key, sizeof key, "%016zx%016zx", static_cast<std::size_t>(i * 0x9E3779B97F4A7C15ULL), i);
        rows[i].key = key;
    }
    return rows;
}

// The edit number n of the run, on the rows the day has then.
void edit(DailyPlaylist& day, int n, std::vector<RowId>& inserted) {
    const std::size_t size = day.rows.size();
    const RowId id = day.rows[(static_cast<std::size_t>(n) * 37) % size].row_id;
    switch (n % 8) {
        case 0: daily::toggle_chain(day, id); break;
        case 1: daily::toggle_suspended(day, id); break;
        case 2: {
            const RowId other = day.rows[(static_cast<std::size_t>(n) * 37 + 3) % size].row_id;
            daily::move_rows(day, std::vector<RowId>{id, other}, (static_cast<std::size_t>(n) * 11) % size);
            break;
        }
        case 3: (void)daily::set_execution_mode(day, id, n % 16 == 3 ? 0 : 8); break;
        case 4: inserted = daily::insert_rows(day, (static_cast<std::size_t>(n) * 13) % size, {day.rows[size / 2]}).value(); break;
        case 5: daily::delete_rows(day, inserted); break;
        case 6: daily::toggle_modified_by_user(day, id); break;
        default: daily::toggle_adjustable(day, id); break;
    }
}

// The bytes of live blocks, those of the heap and those mapped on their own (a large vector).
std::size_t heap_in_use() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

void BM_EditWithSnapshot400Rows(benchmark::State& state) {
    const std::vector<DailyRow> rows = full_day();
    std::vector<double> micros;
    std::vector<double> snapshot_micros;
    double snapshots_kib = 0;
    double snapshot_bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        DailyPlaylist day = daily::new_day({2024, 3, 5}, "ZN", 0, 0, true);
        const std::size_t before = heap_in_use();
        daily::replace_all_rows(day, rows);
        // The rows and the first snapshot: two copies of the day.
        const std::size_t loaded = heap_in_use() - before;
        std::vector<RowId> inserted;
        micros.clear();
        micros.reserve(1'000);
        snapshot_micros.clear();
        snapshot_micros.reserve(1'000);
        state.ResumeTiming();
        for (int n = 0; n < 1'000; ++n) {
            const auto start = std::chrono::steady_clock::now();
            edit(day, n, inserted);
            const auto edited = std::chrono::steady_clock::now();
            daily::push_undo(day, "modifica " + std::to_string(n));
            const auto end = std::chrono::steady_clock::now();
            micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
            snapshot_micros.push_back(std::chrono::duration<double, std::micro>(end - edited).count());
        }
        state.PauseTiming();
        // The day and its 31 snapshots; less the rows themselves, what the history holds.
        const std::size_t held = heap_in_use() - before;
        snapshots_kib = static_cast<double>(held - loaded / 2) / 1024.0;
        snapshot_bytes = static_cast<double>(loaded) / 2;
        benchmark::DoNotOptimize(day.rows.rows().data());
        state.ResumeTiming();
    }
    std::sort(micros.begin(), micros.end());
    std::sort(snapshot_micros.begin(), snapshot_micros.end());
    state.counters["edit_median_us"] = micros[micros.size() / 2];
    state.counters["edit_p95_us"] = micros[micros.size() * 95 / 100];
    // Of which the copy of the day into its snapshot.
    state.counters["snapshot_median_us"] = snapshot_micros[snapshot_micros.size() / 2];
    state.counters["snapshots"] = 31;
    state.counters["history_kib"] = snapshots_kib;
    state.counters["day_kib"] = snapshot_bytes / 1024.0;
}

BENCHMARK(BM_EditWithSnapshot400Rows)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(nuv::bench::runs(3));

double mib(std::size_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

// The largest day with 100 edits on its undo list: 9,999 rows, and the row each insert of
// the edits adds for a step. Argument 0: distinct elements; 1: 500 rows pasted over and over,
// their copies sharing the elements' catalog rows.
void BM_UndoMemory10000Rows(benchmark::State& state) {
    constexpr std::size_t kRows = nuv::schedule::editing::kMaxRows - 1;
    constexpr int kEdits = 100;
    const bool pasted = state.range(0) == 1;
    std::vector<double> micros;
    std::vector<double> push_micros;
    double copy_micros = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::size_t start = heap_in_use();
        std::vector<DailyRow> rows = full_day(pasted ? 500 : kRows);
        for (std::size_t i = 0; pasted && rows.size() < kRows; ++i) rows.push_back(rows[i]);
        rows = stored(std::move(rows));
        // The day alone: its rows and the catalog rows of their elements.
        const std::size_t day_bytes = heap_in_use() - start;
        DailyPlaylist day = daily::new_day({2024, 3, 5}, "ZN", 0, 0, true);
        daily::replace_all_rows(day, std::move(rows));
        std::vector<RowId> inserted;
        micros.clear();
        push_micros.clear();
        state.ResumeTiming();
        for (int n = 0; n < kEdits; ++n) {
            const auto begin = std::chrono::steady_clock::now();
            edit(day, n, inserted);
            const auto edited = std::chrono::steady_clock::now();
            daily::push_undo(day, "modifica " + std::to_string(n));
            const auto end = std::chrono::steady_clock::now();
            micros.push_back(std::chrono::duration<double, std::micro>(end - begin).count());
            push_micros.push_back(std::chrono::duration<double, std::micro>(end - edited).count());
        }
        state.PauseTiming();
        const std::size_t with_history = heap_in_use() - start;
        state.counters["day_mib"] = mib(day_bytes);
        state.counters["history_mib"] = mib(with_history - day_bytes);
        state.counters["history_counted_mib"] = mib(day.undo.held_bytes());
        state.counters["steps_counted_mib"] = mib(day.undo.step_bytes());
        state.counters["snapshots"] = static_cast<double>(day.undo.count());
        state.counters["kept_rows"] = static_cast<double>(day.undo.kept_rows());
        // The baseline: 31 whole copies of the day, as full snapshots held them, and the time
        // of one such copy.
        {
            const std::size_t before_copies = heap_in_use();
            const auto begin = std::chrono::steady_clock::now();
            std::vector<std::vector<DailyRow>> copies(1, day.rows.rows());
            copy_micros = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - begin).count();
            copies.resize(DailyPlaylist::kSnapshots, copies.front());
            state.counters["whole_copies_mib"] = mib(heap_in_use() - before_copies);
            benchmark::DoNotOptimize(copies.data());
        }
        state.ResumeTiming();
    }
    std::sort(micros.begin(), micros.end());
    std::sort(push_micros.begin(), push_micros.end());
    state.counters["edit_median_us"] = micros[micros.size() / 2];
    // Of which the snapshot, against the copy of the day that a full snapshot took.
    state.counters["push_median_us"] = push_micros[push_micros.size() / 2];
    state.counters["whole_copy_us"] = copy_micros;
}

BENCHMARK(BM_UndoMemory10000Rows)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
