/*
 * Turns a day's rows into the items the start-time computation works on. Each row gives one item
 * at the same index, so results can be matched back by position; the result fields are left at
 * their defaults for the computation to fill.
 */
#include "schedule/timing/timing_item.hpp"

#include "catalog/tables/row_readers.hpp"
#include "schedule/daily/daily_row.hpp"

namespace nuv::schedule {

using catalog::row_int;

void set_item_marks(TimingItem& item, const catalog::MarkFields& marks) {
    item.mark_in = marks.markin;
    item.mark_out = marks.markout;
    item.intro = marks.intro;
    item.outtro = marks.outtro;
    item.mix_in = marks.mixin;
    item.mix_out = marks.mixout;
    item.short_mark_in = marks.shortmarkin;
    item.short_mark_out = marks.shortmarkout;
    item.refrain_in = marks.refrainin;
    item.refrain_out = marks.refrainout;
    const std::int64_t mode = marks.executionmode;
    // The range test comes before the cast to eight bits: a stored 257 would otherwise wrap to 1
    // and pass for a real mode.
    item.execution_mode = mode >= 1 && mode <= 9 ? static_cast<std::uint8_t>(mode) : 0;
}

std::vector<TimingItem> runtime_items(std::span<const catalog::DailyRow> rows) {
    std::vector<TimingItem> items;
    items.reserve(rows.size());
    for (const catalog::DailyRow& row : rows) {
        TimingItem item;
        item.table_element = row.table_element.text();
        item.note = row.note;
        item.title = row.title;
        // A row without an element gets 0, which ignores neither of its marks.
        item.ignore_mark = row.element ? row_int(*row.element, "ignoremark") : 0;
        item.duration = row.duration;
        set_item_marks(item, row.marks);
        item.base_time = row.clock_begin_hour;
        item.excluded = row.errors;
        item.adjustable = row.adjustable;
        item.suspended = row.suspended;
        item.chain = row.chain;
        items.push_back(std::move(item));
    }
    return items;
}

}  // namespace nuv::schedule
