// Arbitrary bytes as the texts, names and numbers of a reply. The writers must never fail:
// both forms must read back as JSON (valid UTF-8 included) holding the same values, the
// tree form with its members in name order. The bytes are also the rows of a day, whose
// problems must come in the order of the day whatever the times and lengths.

#include "protocol/json/json_reader.hpp"
#include "protocol/replies/reply_writer.hpp"
#include "schedule/daily/day_figures.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace nuv::protocol;
using namespace nuv::schedule::daily;

// The value with every object's members sorted by name (a repeated name keeps the last).
JsonValue sorted(const JsonValue& value) {
    if (const auto* items = value.if_array()) {
        JsonValue::Array out;
        for (const auto& item : *items) out.push_back(sorted(item));
        return JsonValue::array(std::move(out));
    }
    if (const auto* members = value.if_object()) {
        JsonValue::Object out;
        for (const auto& member : *members) out.push_back({member.name, sorted(member.value)});
        std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
        JsonValue::Object unique;
        for (std::size_t i = 0; i < out.size(); ++i)
            if (i + 1 == out.size() || out[i + 1].name != out[i].name) unique.push_back(std::move(out[i]));
        return JsonValue::object(std::move(unique));
    }
    return value;
}

std::string written(const CommandResult& result, OutputForm form) {
    JsonWriter writer(form);
    write_reply_result(writer, result);
    return writer.text();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::size_t half = size / 2;
    double number = 0;
    std::memcpy(&number, bytes.data(), std::min(size, sizeof number));
    float small = 0;
    std::memcpy(&small, bytes.data(), std::min(size, sizeof small));

    outcome::MediaEdit edit;
    edit.values = {{bytes.substr(0, half), JsonValue::string(bytes.substr(half))}, {bytes, JsonValue::real(number)}};
    edit.notes = {bytes};
    RowOut row{nuv::domain::Value::text(bytes), {nuv::domain::Value::real(number)}, {bytes}, true, bytes, std::nullopt};

    const std::string label = bytes.substr(0, 16);
    std::vector<DayRow> rows;
    for (std::size_t at = 0; at + 17 <= size; at += 17) {
        DayRow day_row;
        std::memcpy(&day_row.start, data + at, sizeof day_row.start);
        std::memcpy(&day_row.length, data + at + 8, sizeof day_row.length);
        day_row.unfilled = data[at + 16] & 1;
        day_row.key = static_cast<std::int64_t>(at);
        day_row.description = label;
        rows.push_back(day_row);
    }
    ScheduleState day;
    DaySpan span;
    std::memcpy(&span.free_time, data, std::min(size, sizeof span.free_time));
    set_day_figures(day, span, rows, label);
    if (day.missing_time != span.free_time || day.count != rows.size()) std::abort();
    for (std::size_t i = 1; i < day.problems.size(); ++i)
        if (day.problems[i].run_time < day.problems[i - 1].run_time) std::abort();

    for (const CommandResult& result : {CommandResult(edit), CommandResult(Rows{size, {row}}), CommandResult(day),
                                        CommandResult(nuv::fail(CommandError::invalid(bytes)))}) {
        const auto text = parse_json(written(result, OutputForm::Text));
        const auto tree = parse_json(written(result, OutputForm::Tree));
        if (!text || !tree || !(sorted(*text) == *tree)) std::abort();
    }
    JsonWriter text(OutputForm::Text), tree(OutputForm::Tree);
    text.real(small);
    tree.real(small);
    if (!parse_json(text.text()) || !parse_json(tree.text())) std::abort();
    return 0;
}
