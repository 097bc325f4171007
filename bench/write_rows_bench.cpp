// A grid window of 2,000 rows of 20 cells (a "rows" outcome, what every scroll of a grid
// asks for) written as the WebSocket sends it (members sorted by name) and as the HTTP
// endpoint sends it (declaration order), against nlohmann-json serialising the same value
// tree, and building that tree from the records and serialising it. At the end it prints
// how the medians compare.
//
// Each is measured twice: with the allocator as it comes, and with a heap that keeps its
// pages (mmap and trim thresholds raised). A reply is a megabyte that grows by doubling;
// as glibc comes, that memory is often returned to the kernel after each reply and faulted
// in again by the next one, which costs more than the writing itself and falls on one side
// or the other by the chance of the heap's layout.

#include "bench_support.hpp"

#include "domain/date_time.hpp"
#include "domain/value.hpp"
#include "protocol/json/date_text.hpp"
#include "protocol/replies/reply_writer.hpp"

#include <nlohmann/json.hpp>

#include <malloc.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using nuv::domain::Value;
using namespace nuv::protocol;

constexpr std::size_t kRows = 2'000;
constexpr std::size_t kCells = 20;

Rows window() {
    std::mt19937 random(2024);
    Rows rows;
    rows.offset = 10'000;
    for (std::size_t r = 0; r < kRows; ++r) {
        const auto id = static_cast<std::int64_t>(10'000 + r);
        RowOut row;
        row.id = Value::integer(id);
        for (std::size_t c = 0; c < kCells; ++c) {
            const auto n = static_cast<std::int64_t>(random() % 1'000'000);
            switch (c % 10) {
            case 0: row.cells.push_back(Value::integer(id)); break;
            case 1: row.cells.push_back(Value::text("Canzone numero " + std::to_string(n))); break;
            case 2: row.cells.push_back(Value::text("Artista \xC3\xA8 " + std::to_string(n % 997))); break;
            case 3: row.cells.push_back(Value::integer(n * 7)); break;  // a length
            case 4: row.cells.push_back(Value::date_time({2024, 3, 9, 14, 5, static_cast<std::uint8_t>(n % 60), 0}));
                break;
            case 5: row.cells.push_back(Value::boolean(n % 2 == 0)); break;
            case 6: row.cells.push_back(Value::real(static_cast<double>(n) / 8)); break;
            case 7: row.cells.push_back(Value::null()); break;
            case 8: row.cells.push_back(Value::text("C:\\Media\\" + std::to_string(n) + ".mp3")); break;
            default: row.cells.push_back(Value::text("")); break;
            }
            row.text.push_back(row.cells.back().to_text());
        }
        row.outside = r % 50 == 0;
        if (r % 7 == 0) row.back = "#FFE0E0";
        rows.rows.push_back(std::move(row));
    }
    return rows;
}

const CommandResult& reply() {
    static const CommandResult result = window();
    return result;
}

nlohmann::json cell_json(const Value& value) {
    switch (value.kind()) {
    case Value::Kind::Null: return nullptr;
    case Value::Kind::Bool: return *value.if_bool();
    case Value::Kind::Int: return *value.if_int();
    case Value::Kind::Float: return *value.if_float();
    case Value::Kind::DateTime: return format_iso_date_time(*value.if_date_time());
    case Value::Kind::Text: return *value.if_text();
    }
    return nullptr;
}

// The reply's value tree as nlohmann-json holds it (objects are sorted maps).
nlohmann::json reply_tree(const Rows& rows) {
    nlohmann::json list = nlohmann::json::array();
    for (const RowOut& row : rows.rows) {
        nlohmann::json out;
        out["id"] = cell_json(row.id);
        nlohmann::json cells = nlohmann::json::array();
        for (const Value& cell : row.cells) cells.push_back(cell_json(cell));
        out["cells"] = std::move(cells);
        out["text"] = row.text;
        if (row.outside) out["outside"] = true;
        if (row.back) out["back"] = *row.back;
        if (row.fore) out["fore"] = *row.fore;
        list.push_back(std::move(out));
    }
    nlohmann::json ok;
    ok["type"] = "rows";
    ok["offset"] = rows.offset;
    ok["rows"] = std::move(list);
    nlohmann::json result;
    result["Ok"] = std::move(ok);
    return result;
}

const Rows& rows_of_reply() { return *reply()->form.get_if<Rows>(); }

// The tree is held for the whole run, by every benchmark alike, and each benchmark holds
// the text it writes while its loop runs, so that the heap stands alike for all of them.
const nlohmann::json& held_tree() {
    static const nlohmann::json tree = reply_tree(rows_of_reply());
    return tree;
}

std::string written(OutputForm form) {
    JsonWriter writer(form);
    write_reply_result(writer, reply());
    return writer.text();
}

void prepare(benchmark::State& state) {
    if (state.range(0) != 0) {
        mallopt(M_MMAP_THRESHOLD, 32 << 20);
        mallopt(M_TRIM_THRESHOLD, 64 << 20);
    }
    benchmark::DoNotOptimize(&held_tree());
}

void report_bytes(benchmark::State& state, std::size_t bytes) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["reply_bytes"] = static_cast<double>(bytes);
}

void write_form(benchmark::State& state, OutputForm form) {
    prepare(state);
    const std::string held = written(form);
    nuv::bench::AllocationReport report(state);
    for (auto _ : state) {
        JsonWriter writer(form);
        write_reply_result(writer, reply());
        benchmark::DoNotOptimize(writer.text().data());
    }
    report_bytes(state, held.size());
}

void BM_WebSocketForm(benchmark::State& state) { write_form(state, OutputForm::Tree); }
void BM_HttpForm(benchmark::State& state) { write_form(state, OutputForm::Text); }

void BM_NlohmannDump(benchmark::State& state) {
    prepare(state);
    const std::string held = held_tree().dump();
    if (held != written(OutputForm::Tree)) state.SkipWithError("nlohmann-json writes another text");
    nuv::bench::AllocationReport report(state);
    for (auto _ : state) {
        std::string text = held_tree().dump();
        benchmark::DoNotOptimize(text.data());
    }
    report_bytes(state, held.size());
}

void BM_NlohmannBuildAndDump(benchmark::State& state) {
    prepare(state);
    const std::string held = held_tree().dump();
    nuv::bench::AllocationReport report(state);
    for (auto _ : state) {
        std::string text = reply_tree(rows_of_reply()).dump();
        benchmark::DoNotOptimize(text.data());
    }
    report_bytes(state, held.size());
}

// The allocator as it comes first, since raising the thresholds cannot be undone.
#define NUV_WRITE_ROWS_BENCH(name, kept_heap)                                                            \
    BENCHMARK(name)->ArgName("kept_heap")->Arg(kept_heap)->Unit(benchmark::kMillisecond)->Repetitions(nuv::bench::runs(9)) \
        ->ReportAggregatesOnly(true)

NUV_WRITE_ROWS_BENCH(BM_WebSocketForm, 0);
NUV_WRITE_ROWS_BENCH(BM_HttpForm, 0);
NUV_WRITE_ROWS_BENCH(BM_NlohmannDump, 0);
NUV_WRITE_ROWS_BENCH(BM_NlohmannBuildAndDump, 0);
NUV_WRITE_ROWS_BENCH(BM_WebSocketForm, 1);
NUV_WRITE_ROWS_BENCH(BM_HttpForm, 1);
NUV_WRITE_ROWS_BENCH(BM_NlohmannDump, 1);
NUV_WRITE_ROWS_BENCH(BM_NlohmannBuildAndDump, 1);

// The console's report, keeping each benchmark's median real time for the comparison.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.aggregate_name == "median") medians[run.run_name.function_name + "/" + run.run_name.args] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> medians;
};

void print_ratios(const std::map<std::string, double>& medians) {
    for (const char* heap : {"kept_heap:0", "kept_heap:1"}) {
        const auto median = [&](const std::string& name) {
            const auto found = medians.find(name + "/" + heap);
            return found == medians.end() ? 0.0 : found->second;
        };
        const double ws = median("BM_WebSocketForm"), http = median("BM_HttpForm");
        const double dump = median("BM_NlohmannDump"), build = median("BM_NlohmannBuildAndDump");
        if (ws <= 0 || http <= 0) continue;
        std::printf("%s: nlohmann-json dump / WebSocket form = %.2f, / HTTP form = %.2f; "
                    "nlohmann-json build and dump / WebSocket form = %.2f\n",
                    heap, dump / ws, dump / http, build / ws);
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    print_ratios(reporter.medians);
    benchmark::Shutdown();
    return 0;
}
