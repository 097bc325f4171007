#include "schedule/daily/day_slots.hpp"

#include "domain/saturating.hpp"

#include <algorithm>

namespace nuv::schedule::daily {

using domain::sat_add;
using domain::sat_sub;

namespace day_slots {
namespace {

// A slot while the walk runs: a gap starts where the schedule got to and ends where the next
// slot starts.
struct TimedSlot {
    DaySlot slot;
    std::int64_t start = 0;
    std::int64_t end = 0;
    std::int64_t clock_begin_hour = 0;
};

// Where the slot at i really starts: rows after it that a fixed time pulled back before it,
// and that do not end before it does, start the schedule earlier; the last of them counts.
std::int64_t next_start(const std::vector<TimedSlot>& slots, std::size_t i) {
    std::int64_t start = slots[i].start;
    for (std::size_t j = i + 1; j < slots.size() && slots[j].start < slots[i].start; ++j)
        if (slots[j].end >= slots[i].end) start = slots[j].start;
    return start;
}

// Where the schedule got to after slot k: its end, unless the slots just before it end later
// (k overlaps them), then the end of the earliest of that run.
std::int64_t reached_end(const std::vector<TimedSlot>& slots, std::size_t k) {
    if (k == 0 || slots[k - 1].end <= slots[k].end) return slots[k].end;
    std::size_t m = k - 1;
    while (m > 0 && slots[m - 1].end > slots[k].end) --m;
    return slots[m].end;
}

}  // namespace

}  // namespace day_slots

std::vector<DaySlot> rows_by_start(const DailyPlaylist& day) {
    std::vector<day_slots::TimedSlot> slots;
    slots.reserve(day.rows.size());
    for (std::size_t i = 0; i < day.rows.size(); ++i) {
        const catalog::DailyRow& row = day.rows[i];
        slots.push_back({RowSlot{i}, row.run_time, row.run_time_end, row.clock_begin_hour});
    }
    for (std::size_t i = 1; i < slots.size(); ++i) {
        const std::size_t k = i - 1;
        const std::int64_t next = day_slots::next_start(slots, i);
        const std::int64_t reached = day_slots::reached_end(slots, k);
        if (next <= reached) continue;
        const std::int64_t clock = slots[k].clock_begin_hour;
        // The slot looked at moves to i + 1 and is looked at again after the gap: nothing
        // more opens before it.
        slots.insert(slots.begin() + static_cast<std::ptrdiff_t>(i),
                     {GapSlot{reached, sat_sub(next, reached), clock}, reached, next, clock});
    }
    std::vector<DaySlot> result;
    result.reserve(slots.size());
    for (day_slots::TimedSlot& slot : slots) result.push_back(slot.slot);
    return result;
}

DaySpan day_span(const DailyPlaylist& day) {
    if (day.rows.empty()) return {0, 0, kDayLength};
    DaySpan span;
    span.first_start = day.rows[0].run_time;
    span.last_end = day.rows[day.rows.size() - 1].run_time_end;
    std::int64_t on_air = 0;
    for (const catalog::DailyRow& row : day.rows.rows()) on_air = sat_add(on_air, row.on_air_duration);
    std::int64_t free_time = std::max<std::int64_t>(span.first_start, 0);
    const std::int64_t unfilled = sat_sub(sat_sub(span.last_end, span.first_start), on_air);
    if (unfilled > 0) free_time = sat_add(free_time, unfilled);
    if (span.last_end < kDayLength) free_time = sat_add(free_time, kDayLength - span.last_end);
    span.free_time = free_time;
    return span;
}

std::size_t insert_position_for_time(const DailyPlaylist& day, std::int64_t clock_begin_hour, std::size_t wanted) {
    const std::vector<catalog::DailyRow>& rows = day.rows.rows();
    std::size_t first = rows.size();
    std::size_t last = rows.size();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].clock_begin_hour != clock_begin_hour) continue;
        if (first == rows.size()) first = i;
        last = i;
    }
    if (first < rows.size()) return std::clamp(wanted, first, last + 1);
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].clock_begin_hour > clock_begin_hour) return i;
    return rows.size();
}

catalog::PlaylistSave day_save(const DailyPlaylist& day, std::string_view updater, const domain::DateTime& now) {
    const DaySpan span = day_span(day);
    catalog::PlaylistSave save;
    save.channel = day.channel;
    save.rows = day.rows.rows();
    save.updater = updater;
    save.runtime_start = span.first_start;
    save.runtime_end = span.last_end;
    save.missing_time = span.free_time;
    save.runtime_start_day = day.initial_time;
    save.day = day.date;
    save.last_update = now;
    return save;
}

}  // namespace nuv::schedule::daily
