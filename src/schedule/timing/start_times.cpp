#include "schedule/timing/start_times.hpp"

#include "catalog/tables/table_kinds.hpp"
#include "domain/saturating.hpp"
#include "schedule/timing/stop_corrections.hpp"
#include "schedule/timing/timing_terms.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

namespace nuv::schedule::runtime {

using enum catalog::ExecutionMode;

using namespace terms;
using domain::sat_add;
using domain::sat_sub;

namespace {

// A day that starts before 22:00 keeps the stop sets of its first rows on the same day.
constexpr std::int64_t late_evening = 79'200'000;

std::int64_t initial_time_of(std::span<const TimingItem> items, std::int64_t given) {
    if (given != 0) return given;
    const auto first_counted = std::find_if(items.begin(), items.end(), is_counted);
    if (first_counted == items.end() || !is_stopset_row(*first_counted)) return 0;
    std::int64_t start = 0, end = 0;
    note_fixed_time(items, first_counted - items.begin(), start, end);
    return start;
}

// Whether the window of a stop set seen from row `row` lies on the day the list starts;
// otherwise it is the next day's (a day that starts in the evening reaches its night).
bool window_on_same_day(std::size_t row, std::int64_t window_end, std::int64_t initial) {
    return row == 0 || window_end >= initial || (row < 8 && initial < late_evening);
}

struct Window {
    std::int64_t start;
    std::int64_t end;
};

Window stop_window(std::size_t row, std::int64_t start, std::int64_t end, std::int64_t initial) {
    Window window{start, end};
    if (!window_on_same_day(row, end, initial)) window = {sat_add(start, day_ms), sat_add(end, day_ms)};
    if (window.end < window.start) window.end = sat_add(window.end, day_ms);
    return window;
}

void clear_stop_flags(TimingItem& item) {
    item.adjustable = false;
    item.suspended = false;
}

// Rows that may never be shortened or dropped: notes other than time signals, and every row
// of a chain that holds a STOPSET or runs to the end of the list.
void clear_fixed_rows_flags(std::span<TimingItem> items, std::size_t first) {
    const std::size_t count = items.size();
    for (std::size_t k = first; k < count; ++k)
        if (items[k].table_element == "NOTE" && !items[k].note.starts_with("TIMESIGNAL")) clear_stop_flags(items[k]);
    const auto clear_group = [&](std::size_t from, std::size_t to) {
        if (to == from) return;
        for (std::size_t k = std::max(from, first); k <= to; ++k) clear_stop_flags(items[k]);
    };
    for (std::size_t k = first; k < count; ++k) {
        if (!is_stopset_row(items[k])) continue;
        const std::size_t last = chain_last(items, k);
        clear_group(chain_first(items, k), last);
        k = last;
    }
    if (count > 0 && items[count - 1].chain) clear_group(chain_first(items, count - 1), count - 1);
}

void apply_ignored_marks(std::span<TimingItem> items, std::size_t first) {
    for (std::size_t k = first; k < items.size(); ++k) {
        TimingItem& item = items[k];
        if ((item.ignore_mark & 2) != 0) item.mark_in = item.intro = 0;
        if ((item.ignore_mark & 1) != 0) item.mark_out = item.outtro = item.duration;
    }
}

// Ten seconds of a refrain without its own end: from the middle between the refrain and the
// end of the file, computed in double precision and rounded to even.
std::int64_t refrain_middle_end(const TimingItem& item) {
    const std::int64_t end_point = item.mark_out != 0 ? item.mark_out : item.duration;
    const double in = static_cast<double>(item.refrain_in);
    const double middle = in + (static_cast<double>(end_point) - in) * 0.5 + 10000.0;
    return domain::saturating_trunc(std::nearbyint(middle));
}

// Times row `row` from the running time and returns the running time after it.
std::int64_t time_row(std::span<TimingItem> items, std::size_t row, std::int64_t running) {
    TimingItem& item = items[row];
    const auto fixed = timeset_time(item);
    const std::int64_t start = fixed ? *fixed : running;
    item.position = sat_add(domain::sat_mul(static_cast<std::int64_t>(row), 2), 2);
    std::int64_t from = 0;
    std::int64_t to = 0;
    const auto whole = [&] {
        from = item.mark_in;
        to = item.mark_out != 0 ? item.mark_out : item.duration;
    };
    if (is_counted(item)) {
        switch (item.execution_mode) {
        case ModeLinerIntro:
        case ModeLinerBeginOrIntro:
        case ModeLinerIntroNoOverwrite:
        case ModeLinerBeginOrIntroNoOverwrite:
        case ModeAutoVoiceOver:
            from = item.on_air_mark_in;
            to = item.on_air_mark_out;
            break;
        case ModeBackground:  // plays under the others and takes no time
            from = to = item.mark_in;
            item.mix_in = item.mix_out = 0;
            break;
        case ModeShortMark:
            if (item.short_mark_out == 0) {
                whole();
            } else {
                from = item.short_mark_in;
                to = item.short_mark_out;
            }
            break;
        case ModeRefrain:
            if (item.refrain_out == 0) {
                to = refrain_middle_end(item);
                from = std::max<std::int64_t>(0, sat_sub(to, 10000));
            } else {
                from = item.refrain_in;
                to = item.refrain_out;
            }
            break;
        default:
            whole();
            break;
        }
    }
    item.on_air_mark_in = from;
    item.on_air_mark_out = to;
    item.on_air_duration = std::max<std::int64_t>(0, sat_sub(to, from));
    const std::int64_t end = sat_add(start, item.on_air_duration);
    item.run_time = start;
    item.run_time_end = end;
    if (item.execution_mode != ModeDefault) {
        // Shown over the neighbours; the running time does not include the widening.
        item.run_time = std::max<std::int64_t>(0, sat_sub(start, item.mix_in));
        item.run_time_end = sat_add(end, item.mix_out);
    }
    return end;
}

class Walk {
public:
    Walk(const TimeCorrection& correction, std::span<TimingItem> items, std::size_t first, std::int64_t initial)
        : correction_(correction), items_(items), first_(first), initial_(initial),
          running_(first > 0 ? items[first - 1].run_time_end : initial), start_running_(running_) {
        if (first > 0) current_stop_ = first - 1;
    }

    void run() {
        const std::size_t count = items_.size();
        const std::size_t restart_limit = 8 * count + 8;
        std::size_t restarts = 0;
        for (std::size_t i = first_; i < count;) {
            const bool counted = is_counted(items_[i]);
            if (counted && restarts < restart_limit) {
                if (const auto liner = position_liner(items_, i, first_)) {
                    ++restarts;
                    running_ = running_before(*liner);
                    i = *liner;
                    continue;
                }
            }
            if (counted) detect_stop(i);
            if (current_stop_ == i) stop_rule(i);
            running_ = time_row(items_, i, running_);
            ++i;
        }
    }

private:
    // Where a liner's row starts when the walk goes back to it: the end of the row before,
    // without that row's widening. At the walk's first row, the time the walk started from.
    std::int64_t running_before(std::size_t liner) const {
        if (liner == first_) return start_running_;
        const TimingItem& before = items_[liner - 1];
        return before.execution_mode != ModeDefault ? sat_sub(before.run_time_end, before.mix_out)
                                                    : before.run_time_end;
    }

    void detect_stop(std::size_t i) {
        if (current_stop_ && *current_stop_ >= i) return;
        // Inside a chain the next stop is looked for from its last row.
        if (current_stop_ && i < chain_last(items_, i)) return;
        if (current_stop_) {
            const std::size_t stop = *current_stop_;
            const std::size_t last = chain_last(items_, stop);
            const bool heads_chain = chain_first(items_, stop) == stop && last > stop;
            previous_stop_ = heads_chain ? last : stop;
        }
        const std::size_t stopset = note_fixed_time(items_, static_cast<std::int64_t>(i), note_start_, note_end_);
        std::int64_t moved_start = note_start_;
        std::int64_t moved_end = note_end_;
        current_stop_ = stop_group_start(items_, stopset, moved_start, moved_end);
        window_start_ = moved_start;
    }

    void stop_rule(std::size_t i) {
        const Window window = stop_window(i, window_start_, note_end_, initial_);
        if (running_ <= window.start) {
            running_ = window.start;  // an early schedule waits for its stop set
            return;
        }
        const LateStop late{previous_stop_ ? *previous_stop_ + 1 : first_, i, running_, window.start, window.end,
                            stop_correction_mode(items_[i], correction_)};
        running_ = correct_late_stop(items_, late, correction_.truncate_intro);
    }

    const TimeCorrection& correction_;
    std::span<TimingItem> items_;
    std::size_t first_;
    std::int64_t initial_;
    std::int64_t running_;
    std::int64_t start_running_;
    std::optional<std::size_t> current_stop_;
    std::optional<std::size_t> previous_stop_;
    // The last STOPSET's times as written, and its start moved back over its chain.
    std::int64_t note_start_ = 0;
    std::int64_t note_end_ = 0;
    std::int64_t window_start_ = 0;
};

}  // namespace

void compute_start_times(const TimeCorrection& correction, std::span<TimingItem> items, std::size_t first_index,
                         std::int64_t initial_time) {
    if (items.empty()) return;
    const std::size_t first = std::min(first_index, items.size());
    clear_fixed_rows_flags(items, first);
    const std::int64_t initial = initial_time_of(items, initial_time);
    apply_ignored_marks(items, first);
    Walk(correction, items, first, initial).run();
    mark_late_rows(items, initial);
}

void mark_late_rows(std::span<TimingItem> items, std::int64_t initial_time) {
    const std::int64_t initial = initial_time_of(items, initial_time);
    for (TimingItem& item : items) item.late = false;
    std::int64_t start = 0, end = 0;
    std::size_t range_first = 0;
    for (std::size_t stopset = note_fixed_time(items, 0, start, end); stopset < items.size();
         stopset = note_fixed_time(items, static_cast<std::int64_t>(stopset + 1), start, end)) {
        for (std::size_t r = range_first; r <= stopset; ++r) {
            // The first row is not taken as a row of its stop set's own day: the first row of a
            // day starting at 22:30 before a stop set at 00:30 ends in the night's window, and
            // would otherwise be flagged late against the morning's. Row 1 decides as row 0
            // would in every other case.
            const Window window = stop_window(std::max<std::size_t>(r, 1), start, end, initial);
            if (items[r].run_time_end > window.end) items[r].late = true;
        }
        // Rows chained after the STOPSET belong to no range.
        range_first = std::max(range_first, chain_last(items, stopset) + 1);
    }
}

}  // namespace nuv::schedule::runtime
