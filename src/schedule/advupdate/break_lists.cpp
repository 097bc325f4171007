#include "schedule/advupdate/break_lists.hpp"

#include "catalog/tables/row_readers.hpp"
#include "domain/saturating.hpp"
#include "schedule/notes/note_fields.hpp"

namespace nuv::schedule::advupdate {

std::optional<std::int64_t> break_key_time(std::string_view key) {
    if (!key.starts_with('h')) return std::nullopt;
    // "h0930" is the packed 093000000 (HHMMSSmmm) with its seconds and milliseconds left out.
    return packed_time_to_ms(domain::sat_mul(catalog::vb_val(key.substr(1)), 100'000));
}

std::vector<BreakList> append_next_day_spots(std::vector<BreakList> day, std::vector<BreakList> next_day,
                                             const domain::Date& date, std::int64_t day_start) {
    if (day_start <= 0) return day;
    const domain::Date next = domain::next_day(date);
    for (BreakList& list : next_day) day.push_back(std::move(list));
    for (BreakList& list : day) {
        const std::optional<std::int64_t> time = break_key_time(list.key);
        if (!time) continue;
        // The date's early hours belong to the broadcast day before; the next day's hours from
        // the day start on belong to the broadcast day after.
        if ((*time >= day_start && list.date == next) || (*time < day_start && list.date == date)) list.used = true;
    }
    return day;
}

}  // namespace nuv::schedule::advupdate
