#include "schedule/timing/timing_item.hpp"

#include "catalog/tables/row_readers.hpp"
#include "schedule/daily/daily_row.hpp"

namespace nuv::schedule {

using catalog::row_int;

std::vector<TimingItem> runtime_items(std::span<const DailyRow> rows) {
    std::vector<TimingItem> items;
    items.reserve(rows.size());
    for (const DailyRow& row : rows) {
        TimingItem item;
        item.table_element = row.table_element;
        item.note = row.note;
        item.title = row.title;
        item.ignore_mark = row.element ? row_int(*row.element, "ignoremark") : 0;
        item.duration = row.duration;
        item.mark_in = row.marks.markin;
        item.mark_out = row.marks.markout;
        item.intro = row.marks.intro;
        item.outtro = row.marks.outtro;
        item.mix_in = row.marks.mixin;
        item.mix_out = row.marks.mixout;
        item.short_mark_in = row.marks.shortmarkin;
        item.short_mark_out = row.marks.shortmarkout;
        item.refrain_in = row.marks.refrainin;
        item.refrain_out = row.marks.refrainout;
        item.base_time = row.clock_begin_hour;
        item.excluded = row.errors;
        item.adjustable = row.adjustable;
        item.suspended = row.suspended;
        item.chain = row.chain;
        const std::int64_t mode = row.marks.executionmode;
        item.execution_mode = mode >= 1 && mode <= 9 ? static_cast<std::uint8_t>(mode) : 0;
        items.push_back(std::move(item));
    }
    return items;
}

}  // namespace nuv::schedule
