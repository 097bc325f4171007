// Inputs that one file or one client message can make large: a settings section of many
// keys, a device-manager command of many steps, commands files of many commands and a setup
// form whose field holds an object of many members. Each runs at N and 2N (the files at 4N
// too); the time must grow linearly with the input: "per_item" stays about the same, but
// for the memory caches, which the larger inputs outgrow (the fitted complexity is printed
// as "BigO").

#include "bench_support.hpp"

#include "catalog/setup/form_values.hpp"
#include "config/devmgr_lists.hpp"
#include "config/settings_doc.hpp"
#include "domain/json_value.hpp"

#include <fmt/format.h>

#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace devmgr = nuv::config::devmgr;
using nuv::domain::JsonValue;

// A folder of its own for the files a benchmark writes, removed at the end.
class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "nuv-bench.XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    ~ScratchFolder() {
        std::error_code error;
        std::filesystem::remove_all(path_, error);
    }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// The time per key, step, command or member beside the total: constant when the work is
// linear in the input.
void report_per_item(benchmark::State& state) {
    state.SetComplexityN(state.range(0));
    state.counters["per_item"] = benchmark::Counter(static_cast<double>(state.range(0)),
                                                    benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// A settings document whose one section holds `keys` different keys (about 20 bytes each).
std::string section_of_keys(std::int64_t keys) {
    std::string xml = "<Settings><general>";
    for (std::int64_t i = 0; i < keys; ++i) xml += fmt::format("<K{0}>v{0}</K{0}>", i);
    xml += "</general></Settings>";
    return xml;
}

void BM_ReadSectionOfManyKeys(benchmark::State& state) {
    const std::string xml = section_of_keys(state.range(0));
    nuv::bench::AllocationReport report(state);
    for (auto _ : state) {
        auto doc = nuv::config::SettingsDoc::from_xml(xml);
        benchmark::DoNotOptimize(doc);
    }
    report_per_item(state);
    state.counters["bytes"] = static_cast<double>(xml.size());
}

devmgr::TagDetail application_step(std::int64_t n) {
    devmgr::TagDetail step;
    step.enabled = true;
    step.key = "app";
    step.application_arguments = fmt::format("--cue {}", n);
    return step;
}

std::optional<devmgr::DeviceKind> application_device(std::string_view) { return devmgr::DeviceKind::Application; }

// One command of N steps written over the file of the previous iteration, as the engine
// writes an edited command back.
void BM_WriteCommandOfManySteps(benchmark::State& state) {
    std::vector<devmgr::Tag> tags(1);
    tags[0].id = "A1";
    tags[0].description = "Apertura";
    for (std::int64_t n = 0; n < state.range(0); ++n) tags[0].details.push_back(application_step(n));
    const ScratchFolder folder;
    const auto path = folder / "Tag.xml";
    // Every timed write reads the file of the same command first.
    if (!devmgr::write_commands(path.parent_path(), path, tags, application_device)) state.SkipWithError("write_commands failed");
    nuv::bench::AllocationReport report(state);
    for (auto _ : state) {
        if (!devmgr::write_commands(path.parent_path(), path, tags, application_device)) state.SkipWithError("write_commands failed");
    }
    report_per_item(state);
}

// N commands of one step each: every step is matched to its command by name.
void BM_ReadCommandsWithSteps(benchmark::State& state) {
    std::vector<devmgr::Tag> tags(static_cast<std::size_t>(state.range(0)));
    for (std::size_t n = 0; n < tags.size(); ++n) {
        tags[n].id = fmt::format("T{}", n);
        tags[n].details.push_back(application_step(static_cast<std::int64_t>(n)));
    }
    const ScratchFolder folder;
    const auto path = folder / "Tag.xml";
    if (!devmgr::write_commands(path.parent_path(), path, tags, application_device)) state.SkipWithError("write_commands failed");
    nuv::bench::AllocationReport report(state);
    for (auto _ : state) {
        auto list = devmgr::read_commands(path.parent_path(), path, [] { return std::string(); });
        benchmark::DoNotOptimize(list);
    }
    report_per_item(state);
}

// One text field submitted as an object of N members (its stored text is the object's JSON).
void BM_FormFieldOfManyMembers(benchmark::State& state) {
    nuv::domain::JsonValue::Object members;
    for (std::int64_t n = 0; n < state.range(0); ++n)
        members.push_back({fmt::format("m{}", n), JsonValue::integer(n)});
    const JsonValue form = JsonValue::object({{"Description", JsonValue::object(std::move(members))}});
    nuv::catalog::setup::FieldDef field;
    field.kind = nuv::catalog::setup::FieldKind::Text;
    field.name = "Description";
    const std::vector<nuv::catalog::setup::FieldDef> fields = {field};
    nuv::bench::AllocationReport report(state);
    for (auto _ : state) {
        auto values = nuv::catalog::setup::form_values(fields, form, {});
        benchmark::DoNotOptimize(values);
    }
    report_per_item(state);
}

BENCHMARK(BM_ReadSectionOfManyKeys)->Apply(nuv::bench::sizes<80'000, 160'000>)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_WriteCommandOfManySteps)->Apply(nuv::bench::sizes<40'000, 80'000, 160'000>)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_ReadCommandsWithSteps)->Apply(nuv::bench::sizes<20'000, 40'000, 80'000>)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_FormFieldOfManyMembers)->Apply(nuv::bench::sizes<80'000, 160'000>)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace
