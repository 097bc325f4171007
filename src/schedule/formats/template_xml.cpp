/*
 * Writes a template's week rows as a settings document, lists the clocks they use and reads a
 * typed begin hour. Both row functions go through one sorted view, so the clocks come out in the
 * order in which the document first names them. The digit reader shares no state with them.
 */
#include "schedule/formats/template_xml.hpp"

#include <algorithm>
#include <string>
#include <unordered_set>

namespace nuv::schedule {

namespace {

// The rows in the order the playout system reads them: by day, then begin hour, equal rows in
// their given order.
std::vector<const catalog::TemplateRow*> template_rows_in_day_order(std::span<const catalog::TemplateRow> rows) {
    // The pointers lead into the caller's rows, so the result must not outlive them.
    std::vector<const catalog::TemplateRow*> ordered;
    ordered.reserve(rows.size());
    for (const catalog::TemplateRow& row : rows) ordered.push_back(&row);
    // Stability matters beyond looks: when two rows with the same day and hour name a clock
    // differently, the given order decides which name template_clocks keeps.
    std::ranges::stable_sort(ordered, [](const catalog::TemplateRow* left, const catalog::TemplateRow* right) {
        if (left->day_of_week != right->day_of_week) return left->day_of_week < right->day_of_week;
        return left->begin_hour < right->begin_hour;
    });
    return ordered;
}

}  // namespace

namespace exports {

config::SettingsDoc template_xml(std::int64_t id, std::string_view name, std::span<const catalog::TemplateRow> rows) {
    config::SettingsDoc document;
    config::SettingsSection header("Header");
    header.set("id", std::to_string(id));
    header.set("name", std::string(name));
    document.add_section(std::move(header));

    std::size_t number = 0;
    for (const catalog::TemplateRow* row : template_rows_in_day_order(rows)) {
        config::SettingsSection section("row" + std::to_string(++number));
        section.set("id", std::to_string(row->id));
        section.set("clockid", std::to_string(row->id_clock));
        section.set("clockname", row->clock_name);
        section.set("dayofweek", std::to_string(row->day_of_week));
        section.set("beginhour", std::to_string(row->begin_hour));
        document.add_section(std::move(section));
    }
    return document;
}

std::vector<TemplateClock> template_clocks(std::span<const catalog::TemplateRow> rows) {
    std::vector<TemplateClock> clocks;
    std::unordered_set<std::int64_t> seen;
    // The insert succeeds only at a clock's first row; a later row is dropped even when it spells
    // the name differently.
    for (const catalog::TemplateRow* row : template_rows_in_day_order(rows))
        if (seen.insert(row->id_clock).second) clocks.push_back({row->id_clock, row->clock_name});
    return clocks;
}

}  // namespace exports

namespace templates {

std::optional<std::int64_t> parse_begin_digits(std::string_view text) {
    std::int64_t value = 0;
    int digits = 0;
    for (const char c : text) {
        // Separators and signs are skipped, so "9:30" and "-930" both read as 930. Leading zeros
        // do count towards the six digits.
        if (c < '0' || c > '9') continue;
        // Seven digits already fail: stop before the number could grow further.
        if (++digits > 6) return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (digits == 0) return std::nullopt;
    // 93000 splits into 0 seconds, 30 minutes and 9 hours, which gives 34,200,000 ms.
    const std::int64_t seconds = value % 100;
    const std::int64_t minutes = value / 100 % 100;
    const std::int64_t hours = value / 10000;
    // The bound is checked on the packed number: 480000 passes and 480001 does not.
    if (seconds >= 60 || minutes >= 60 || value > 480000) return std::nullopt;
    return hours * 3'600'000 + minutes * 60'000 + seconds * 1'000;
}

}  // namespace templates

}  // namespace nuv::schedule
