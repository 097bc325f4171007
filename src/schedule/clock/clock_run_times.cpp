/*
 * Works out where each row of a clock starts and keeps the marks behind those times up to date.
 * timing_items turns the rows into items with the same indices, the shared computation changes
 * those items in place, and recompute_times copies marks back for auto voice over rows before it
 * sums the played lengths.
 */
#include "schedule/clock/clock_run_times.hpp"

#include "catalog/tables/table_kinds.hpp"
#include "domain/saturating.hpp"
#include "schedule/timing/start_times.hpp"

#include <algorithm>
#include <span>

namespace nuv::schedule::clock {

using domain::sat_add;
using domain::sat_sub;

namespace {

bool is_liner_or_voice_over(std::int64_t mode) { return mode >= 1 && mode <= 6; }

}  // namespace

std::vector<TimingItem> timing_items(const ClockRows& clock) {
    std::vector<TimingItem> items;
    items.reserve(clock.rows.size());
    for (const ClockElement& row : clock.rows.rows()) {
        TimingItem item;
        item.table_element = row.table_element.text();
        item.note = row.note;
        item.title = row.title;
        item.duration = row.duration;
        item.chain = row.chain;
        // Rows without a table are handled like notes here.
        if (!row.table_element.empty() &&
            catalog::element_table_class(row.table_element) != catalog::TableClass::Note) {
            set_item_marks(item, row.marks);
        } else {
            // A note's row keeps only its length: its other marks mean nothing on air.
            item.mark_in = row.marks.markin;
            item.mark_out = row.marks.markout;
        }
        // Tests the item's mode, not the row's, so a mode left on a note row has no effect. A song
        // with duration 180 and mark-out 0 gets mark-out 180.
        if (!is_liner_or_voice_over(item.execution_mode) && item.mark_out == 0 && item.duration > 0)
            item.mark_out = item.duration;
        items.push_back(std::move(item));
    }
    return items;
}

void recompute_times(ClockRows& clock) {
    std::vector<TimingItem> items = timing_items(clock);
    runtime::compute_start_times(clock.correction, items, 0, 0);

    std::span<ClockElement> rows = clock.rows.mutable_rows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        catalog::MarkFields& marks = rows[i].marks;
        // Must run before the sum below, which uses these marks; what was computed for rows of
        // other modes is dropped.
        if (marks.executionmode != catalog::ModeAutoVoiceOver) continue;
        marks.markin = items[i].on_air_mark_in;
        marks.markout = items[i].on_air_mark_out;
        marks.mixin = items[i].mix_in;
        marks.mixout = items[i].mix_out;
    }

    std::int64_t run_time = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        ClockElement& row = rows[i];
        row.position = static_cast<std::int64_t>(2 * (i + 1));
        // Set before the row's own length is added. Lengths 30 and 180, a background row, then 20
        // start at 0, 30, 210 and 210.
        row.run_time = run_time;
        const std::int64_t mode = row.marks.executionmode;
        if (mode == catalog::ModeBackground) continue;
        if (!is_liner_or_voice_over(mode) && row.marks.markout == 0 && row.duration > 0)
            row.marks.markout = row.duration;
        // A mark-in past the mark-out counts as 0, so the clock never runs backwards: marks 50 and
        // 20 add nothing.
        run_time = sat_add(run_time, std::max<std::int64_t>(sat_sub(row.marks.markout, row.marks.markin), 0));
    }
    // A move or a deletion can leave a chained row at the end, where there is no next row to join.
    if (!rows.empty()) rows.back().chain = false;
}

}  // namespace nuv::schedule::clock
