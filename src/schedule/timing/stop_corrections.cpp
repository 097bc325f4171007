#include "schedule/timing/stop_corrections.hpp"

#include "catalog/tables/row_readers.hpp"
#include "domain/saturating.hpp"
#include "schedule/timing/best_combination.hpp"
#include "schedule/timing/fixed_times.hpp"
#include "schedule/timing/timing_terms.hpp"

#include <algorithm>
#include <vector>

namespace nuv::schedule::runtime {

using catalog::vb_val;

using namespace terms;
using domain::sat_add;
using domain::sat_sub;

namespace {

// A suspended row's chain group, which is dropped or kept whole.
struct Group {
    std::size_t first;
    std::size_t last;
    std::int64_t length;  // on-air durations when the stop was reached
};

std::int64_t held_between(std::int64_t value, std::int64_t low, std::int64_t high) {
    return std::min(std::max(value, low), high);
}

class Correction {
public:
    Correction(std::span<TimingItem> items, const LateStop& late)
        : items_(items), late_(late), late_start_(sat_sub(late.running_time, late.window_start)),
          late_end_(sat_sub(late.running_time, late.window_end)), first_touched_(late.stop) {
        for (std::size_t k = late.first; k < late.stop; ++k) {
            if (!is_counted(items[k]) || !items[k].suspended) continue;
            if (!groups_.empty() && k <= groups_.back().last) continue;
            Group group{std::max(chain_first(items, k), late.first), std::min(chain_last(items, k), late.stop - 1), 0};
            for (std::size_t r = group.first; r <= group.last; ++r)
                group.length = sat_add(group.length, items[r].on_air_duration);
            groups_.push_back(group);
        }
    }

    void drop_by_mode() {
        switch (late_.mode) {
        case 0:  // back, up to the first group longer than the lateness
            for (std::size_t g = groups_.size(); g-- > 0 && late_end_ > 0;) {
                if (groups_[g].length > late_start_) break;
                drop(g);
            }
            break;
        case 1:
        case 3:  // back, every group with a length; then put back what arrives early
            for (std::size_t g = groups_.size(); g-- > 0 && late_end_ > 0;)
                if (groups_[g].length >= 1) drop(g);
            if (dropped_.size() > 1) restore_from(dropped_.size() - 2);
            break;
        case 2:  // back, only the groups no longer than the lateness
            for (std::size_t g = groups_.size(); g-- > 0 && late_end_ > 0;)
                if (groups_[g].length <= late_start_) drop(g);
            break;
        case 4:
        case 5:
            drop_forward();
            if (late_.mode == 5 && dropped_.size() > 1) restore_from(dropped_.size() - 1);
            break;
        case 6:
        case 7:
            if (late_end_ > 0) drop_best_combination();
            break;
        default:
            break;
        }
    }

    // Adjustable rows lose their end down to their outro point, and with `truncate_intro`
    // their start up to their intro point, walking back from the stop.
    void shorten(bool truncate_intro) {
        for (std::size_t k = late_.stop; k-- > late_.first && late_end_ > 0;) {
            TimingItem& item = items_[k];
            if (!is_counted(item) || !item.adjustable || item.on_air_duration <= 0) continue;
            const std::int64_t outro = held_between(item.outtro, item.mark_in, item.mark_out);
            const std::int64_t end_room = std::max<std::int64_t>(0, sat_sub(item.mark_out, outro));
            const std::int64_t end_cut = std::min({end_room, late_end_, item.on_air_duration});
            const std::int64_t new_end = late_end_ > end_room ? outro : sat_sub(item.mark_out, late_end_);
            const std::int64_t late_left = sat_sub(late_end_, end_cut);
            const std::int64_t length_left = sat_sub(item.on_air_duration, end_cut);
            std::int64_t start_cut = 0;
            std::int64_t new_start = item.mark_in;
            if (late_left > 0 && length_left > 0 && truncate_intro) {
                const std::int64_t intro = held_between(item.intro, item.mark_in, item.mark_out);
                const std::int64_t start_room = std::max<std::int64_t>(0, sat_sub(intro, item.mark_in));
                start_cut = std::min({start_room, late_left, length_left});
                new_start = late_left > start_room ? intro : sat_add(item.mark_in, late_left);
            }
            const std::int64_t cuts = sat_add(end_cut, start_cut);
            if (cuts <= 0) continue;
            item.on_air_mark_in = start_cut > 0 ? new_start : item.mark_in;
            item.on_air_mark_out = new_end;
            item.on_air_duration = sat_sub(item.on_air_duration, cuts);
            late_end_ = sat_sub(late_end_, cuts);
            touch(k);
        }
    }

    // The corrected rows one after the other, then the stop's start.
    std::int64_t retime() {
        for (std::size_t k = first_touched_; k < late_.stop; ++k) {
            TimingItem& item = items_[k];
            if (k > first_touched_) {
                const auto fixed = timeset_time(item);
                item.run_time = fixed ? *fixed : items_[k - 1].run_time_end;
            }
            item.run_time_end = sat_add(item.run_time, item.on_air_duration);
        }
        const TimingItem& stop = items_[late_.stop];
        const std::int64_t reached = late_.stop > 0 ? items_[late_.stop - 1].run_time_end : stop.run_time;
        return std::max(late_.window_start, reached);
    }

private:
    void touch(std::size_t row) { first_touched_ = std::min(first_touched_, row); }

    void drop(std::size_t g) {
        const Group& group = groups_[g];
        for (std::size_t r = group.first; r <= group.last; ++r) {
            items_[r].on_air_mark_in = 0;
            items_[r].on_air_mark_out = 0;
            items_[r].on_air_duration = 0;
        }
        late_start_ = sat_sub(late_start_, group.length);
        late_end_ = sat_sub(late_end_, group.length);
        dropped_.push_back(g);
        touch(group.first);
    }

    void restore(std::size_t g) {
        const Group& group = groups_[g];
        for (std::size_t r = group.first; r <= group.last; ++r) {
            TimingItem& item = items_[r];
            if (!is_counted(item)) {
                item.on_air_duration = 0;
                continue;
            }
            item.on_air_mark_in = (item.ignore_mark & 2) != 0 ? 0 : item.mark_in;
            // As the timing plays it: a row without a mark-out plays to the end of its file. Taken
            // as 0, the row would play nothing while its length went back on the lateness.
            item.on_air_mark_out = (item.ignore_mark & 1) != 0 || item.mark_out == 0 ? item.duration : item.mark_out;
            item.on_air_duration = std::max<std::int64_t>(0, sat_sub(item.on_air_mark_out, item.on_air_mark_in));
        }
        late_start_ = sat_add(late_start_, group.length);
        late_end_ = sat_add(late_end_, group.length);
    }

    // A schedule that now arrives before the window start takes dropped groups back, from the
    // dropped group at `from` towards the first dropped, as long as it still ends in time.
    void restore_from(std::size_t from) {
        for (std::size_t d = from + 1; d-- > 0 && late_start_ < 0;) {
            const std::size_t g = dropped_[d];
            if (sat_add(late_end_, groups_[g].length) <= 0) restore(g);
        }
    }

    // Forward from the previous stop: a group goes when the schedule would still end after the
    // window with all the remaining groups gone, or would not arrive before its start.
    void drop_forward() {
        std::int64_t remaining = 0;
        for (const Group& group : groups_) remaining = sat_add(remaining, group.length);
        std::int64_t dropped = 0;
        for (std::size_t g = 0; g < groups_.size() && late_start_ > 0; ++g) {
            const std::int64_t length = groups_[g].length;
            bool goes = false;
            if (length > 0) {
                const std::int64_t arrival = sat_sub(sat_sub(late_.running_time, dropped), remaining);
                goes = (late_end_ >= 1 && sat_add(length, arrival) > late_.window_end) ||
                       arrival >= late_.window_start;
                if (late_.mode == 4 && length > late_start_) goes = false;
            }
            remaining = sat_sub(remaining, length);
            if (goes) {
                drop(g);
                dropped = sat_add(dropped, length);
            }
        }
    }

    void drop_best_combination() {
        std::vector<std::int64_t> lengths;
        const std::size_t count = std::min(groups_.size(), best_combination_groups);
        lengths.reserve(count);
        for (std::size_t g = 0; g < count; ++g) lengths.push_back(groups_[g].length);
        const std::uint32_t kept = best_combination(lengths, late_start_, late_end_, late_.mode);
        for (std::size_t g = 0; g < count; ++g)
            if (((kept >> g) & 1U) == 0) drop(g);
    }

    std::span<TimingItem> items_;
    const LateStop& late_;
    std::int64_t late_start_;
    std::int64_t late_end_;
    std::size_t first_touched_;
    std::vector<Group> groups_;
    std::vector<std::size_t> dropped_;  // in the order they went
};

}  // namespace

std::int64_t stop_correction_mode(const TimingItem& stop_row, const TimeCorrection& correction) {
    const std::string_view note = stop_row.note;
    if (note.size() >= 7 && note.starts_with("STOPSET")) {
        const auto m = note.find(" M");
        if (m != std::string_view::npos) return vb_val(note.substr(m + 2));
    }
    return correction.mode;
}

std::int64_t correct_late_stop(std::span<TimingItem> items, const LateStop& late, bool truncate_intro) {
    Correction correction(items, late);
    correction.drop_by_mode();
    correction.shorten(truncate_intro);
    return correction.retime();
}

}  // namespace nuv::schedule::runtime
