// The day documents of a channel's commercial schedule, which a commercial's save rewrites on
// the engine thread: 3,000 scheduling periods over the 48 half-hour breaks of the day, every
// period current for the 20 days written (a quarter of them on weekdays only). The
// argument is the number of breaks each period lists: 1 (the periods spread over the breaks,
// about 2,700 commercials a day) and 4 (about 10,800 a day). Figures: the texts of the files
// as a save writes them (the bytes written per call as a counter), and the same documents
// built as settings documents, without and with their text.

#include "bench_support.hpp"

#include "catalog/commsched/schedule_documents.hpp"

#include <random>
#include <string>
#include <vector>

namespace {

using nuv::catalog::CommercialScheduleRecord;
namespace commsched = nuv::catalog::commsched;

constexpr nuv::domain::Date kFirstDay{2026, 12, 14};

std::vector<CommercialScheduleRecord> periods(std::int64_t breaks_per_period) {
    std::mt19937 random(48);
    std::vector<CommercialScheduleRecord> rows;
    rows.reserve(3000);
    for (int i = 0; i < 3000; ++i) {
        CommercialScheduleRecord row;
        row.channel = i % 10 == 0 ? "" : "TV1";
        row.sched_id = i + 1;
        row.commercial = 10'000 + i;
        row.priority = static_cast<std::int64_t>(random() % 3);
        row.start = nuv::domain::DateTime{2026, 12, 1, 0, 0, 0, 0};
        row.end = nuv::domain::DateTime{2027, 1, 31, 0, 0, 0, 0};
        row.days = i % 4 == 0 ? "1111100" : "1111111";
        const std::size_t first_break = random() % 48;
        for (std::int64_t b = 0; b < breaks_per_period; ++b) {
            const std::size_t slot = (first_break + static_cast<std::size_t>(b)) % 48;
            if (!row.times.empty()) row.times += ' ';
            row.times += std::to_string(slot / 2 * 100 + slot % 2 * 30);
        }
        row.group_name = i % 7 == 0 ? "ADVBANNER" : "Category " + std::to_string(random() % 20);
        row.title = "Commercial " + std::to_string(i);
        row.artist = "Customer " + std::to_string(i % 300);
        row.code = "ADV" + std::to_string(100'000 + i);
        row.filename = "spots\\ADV" + std::to_string(100'000 + i) + ".mp4";
        row.source_path = "D:\\Media\\Commercials";
        row.mark_out = 30'000;
        row.volume = i % 5 == 0 ? -3 : 0;
        row.crop_l = i % 11 == 0 ? 8 : 0;
        rows.push_back(std::move(row));
    }
    return rows;
}

const commsched::ExportGroup kGroup{"TV1", {"TV1"}};

// What a commercial's save runs: the texts of the files.
void BM_DayDocuments(benchmark::State& state) {
    const std::vector<CommercialScheduleRecord> rows = periods(state.range(0));
    nuv::bench::AllocationReport report(state);
    std::size_t bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        commsched::write_day_schedule_text({&kGroup, 1}, rows, "TV1", kFirstDay,
                                           [&](const commsched::DayScheduleText& file) {
                                               if (file.text && *file.text) bytes += (*file.text)->size();
                                               return true;
                                           });
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["kib_written"] = static_cast<double>(bytes) / 1024;
}

// The same documents built as settings documents, and then their text: the readable form
// the texts are checked against.
void BM_DayDocumentsAsSettings(benchmark::State& state) {
    const std::vector<CommercialScheduleRecord> rows = periods(state.range(0));
    nuv::bench::AllocationReport report(state);
    for (auto _ : state) {
        auto files = commsched::write_day_schedule({&kGroup, 1}, rows, "TV1", kFirstDay);
        benchmark::DoNotOptimize(files.data());
    }
}

void BM_DayDocumentsAsSettingsWithTheirText(benchmark::State& state) {
    const std::vector<CommercialScheduleRecord> rows = periods(state.range(0));
    nuv::bench::AllocationReport report(state);
    std::size_t bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        for (const auto& file : commsched::write_day_schedule({&kGroup, 1}, rows, "TV1", kFirstDay))
            if (file.document) bytes += file.document->to_xml().size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["kib_written"] = static_cast<double>(bytes) / 1024;
}

BENCHMARK(BM_DayDocuments)->Apply(nuv::bench::sizes<1, 4>)->Unit(benchmark::kMillisecond)->Repetitions(nuv::bench::runs(5))->ReportAggregatesOnly(true);
BENCHMARK(BM_DayDocumentsAsSettings)
    ->Apply(nuv::bench::sizes<1, 4>)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(nuv::bench::runs(5))
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_DayDocumentsAsSettingsWithTheirText)
    ->Apply(nuv::bench::sizes<1, 4>)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(nuv::bench::runs(5))
    ->ReportAggregatesOnly(true);

}  // namespace
