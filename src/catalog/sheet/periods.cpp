/*
 * Turns a schedule period into the JSON of the sheet and checks the JSON that comes back. The
 * check goes through start, end, their order, days, times and priority, and stops at the first
 * failure, so one message is reported at a time. Times travel as "HH:MM" text but are held as
 * hours * 100 + minutes, and both directions must agree on that form.
 */
#include "catalog/sheet/periods.hpp"

#include "catalog/sheet/json_reading.hpp"
#include "db/sql_text.hpp"
#include "domain/text.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace nuv::catalog::sheet {

namespace {

using domain::JsonValue;

JsonValue date_json(const std::optional<domain::Date>& date) {
    if (!date) return JsonValue::null();
    return JsonValue::string(db::format_date(*date));
}

SheetResult<domain::Date> period_date(const JsonValue& object, std::string_view name, std::string_view label,
                                      std::uint64_t index) {
    // A missing member, null, a value that is not a string and a text that does not parse as a
    // date all end in the same message.
    const JsonValue* member = json_member(object, name);
    const std::string* text = member ? member->if_string() : nullptr;
    const auto date = text ? parse_sheet_date(domain::trim_white_space(*text)) : std::nullopt;
    if (!date) return fail(fmt::format("Programmazione {}: {} mancante o non valida", index, label));
    return *date;
}

// "H:M" within the day as hours * 100 + minutes.
std::optional<std::int64_t> time_of_day(std::string_view text) {
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const auto hours = decimal_integer(text.substr(0, colon));
    const auto minutes = decimal_integer(text.substr(colon + 1));
    if (!hours || !minutes || *hours < 0 || *hours > 23 || *minutes < 0 || *minutes > 59) return std::nullopt;
    // "08:30" gives 830 and "23:59" gives 2359, so these numbers sort in the order of the day.
    return *hours * 100 + *minutes;
}

SheetResult<std::vector<std::int64_t>> period_times(const JsonValue& object, std::uint64_t index) {
    std::vector<std::int64_t> times;
    const JsonValue* member = json_member(object, "times");
    const auto* items = member ? member->if_array() : nullptr;
    // No "times" member, or one that is not an array, counts as no times and is not an error.
    if (!items) return times;
    for (const JsonValue& item : *items) {
        const std::string* text = item.if_string();
        const std::string_view trimmed = text ? domain::trim_white_space(*text) : std::string_view();
        // Items that are not strings become the empty text above, so they are skipped like blank
        // ones.
        if (trimmed.empty()) continue;
        const auto time = time_of_day(trimmed);
        if (!time) return fail(fmt::format("Programmazione {}: l'orario {} deve essere HH:MM", index, trimmed));
        // Midnight is dropped before the search for duplicates, so sending 00:00 twice is not an
        // error.
        if (*time == 0) continue;
        if (std::find(times.begin(), times.end(), *time) != times.end())
            return fail(fmt::format("Programmazione {}: l'orario {} è già inserito", index, trimmed));
        times.push_back(*time);
    }
    std::sort(times.begin(), times.end());
    return times;
}

}  // namespace

JsonValue period_to_json(const SchedulePeriod& period) {
    JsonValue::Array days;
    for (bool day : period.days) days.push_back(JsonValue::boolean(day));
    JsonValue::Array times;
    // The reverse of time_of_day: 830 splits into 830 / 100 = 8 and 830 % 100 = 30, shown as
    // "08:30".
    for (std::int64_t time : period.times)
        times.push_back(JsonValue::string(fmt::format("{:02}:{:02}", time / 100, time % 100)));
    return JsonValue::object({
        {"start", date_json(period.date_start)},
        {"end", date_json(period.date_end)},
        {"days", JsonValue::array(std::move(days))},
        {"times", JsonValue::array(std::move(times))},
        {"priority", JsonValue::integer(period.priority)},
    });
}

SheetResult<SchedulePeriod> validate_schedule_periods(const JsonValue& object, std::uint64_t index) {
    SchedulePeriod period;
    period.date_start = NUV_TRY(period_date(object, "start", "data di inizio", index));
    period.date_end = NUV_TRY(period_date(object, "end", "data di fine", index));
    if (*period.date_start > *period.date_end)
        return fail(fmt::format("Programmazione {}: la data di inizio non può essere dopo la fine", index));
    // Days not sent keep the value a new SchedulePeriod gives them; items past the seventh are
    // ignored.
    if (const JsonValue* days = json_member(object, "days")) {
        if (const auto* items = days->if_array())
            for (std::size_t day = 0; day < period.days.size() && day < items->size(); ++day)
                period.days[day] = json_true(&(*items)[day]);
    }
    period.times = NUV_TRY(period_times(object, index));
    period.priority = kDefaultPriority;
    // A whole number held to 0..9, however large: only fractions and other types fall back.
    if (const JsonValue* priority = json_member(object, "priority")) {
        if (priority->if_negative()) period.priority = 0;
        // The limit is applied while the number is still unsigned, so a huge value becomes 9 and
        // cannot wrap to a negative one: 12 gives 9.
        if (const auto* positive = priority->if_unsigned()) period.priority = std::min<std::uint64_t>(*positive, 9);
    }
    return period;
}

}  // namespace nuv::catalog::sheet
