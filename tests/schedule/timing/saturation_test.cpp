// A day of rows whose marks are 1e30, the largest and the smallest 64-bit values computes
// without wrapping: the test build's UndefinedBehaviorSanitizer stops the run at the first
// overflow, and every played length stays at 0 or above.
#include "schedule/daily/daily_row.hpp"
#include "schedule/timing/start_times.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace nuv::schedule {
namespace saturation_test {

constexpr std::int64_t max64 = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t min64 = std::numeric_limits<std::int64_t>::min();

// The first two texts lie far outside the 64-bit range, so the conversion in element_info_from_row
// is exercised too. The last two are ordinary values, which mix plain marks with extreme ones.
const char* const extremes[] = {"1e30", "-1e30", "9223372036854775807", "-9223372036854775808", "0", "180000"};
const char* const mark_columns_read[] = {"duration", "markin",  "markout",   "intro",        "outtro",      "mixin",
                                         "mixout",   "refrainin", "refrainout", "shortmarkin", "shortmarkout"};

// Builds 60 rows: for each of the ten execution modes four songs, one STOPSET and one TIMESET.
std::vector<catalog::DailyRow> extreme_day() {
    std::vector<catalog::DailyRow> rows;
    std::size_t pick = 0;
    for (int mode = 0; mode <= 9; ++mode) {
        for (int variant = 0; variant < 4; ++variant) {
            catalog::RowMap element;
            // pick runs on from row to row. With 11 columns and 6 values each row starts one value
            // earlier than the row before it, at index 0, then 5, then 4, so within six rows each
            // column has met each value.
            for (const char* column : mark_columns_read) element[column] = extremes[pick++ % std::size(extremes)];
            element["executionmode"] = std::to_string(mode);
            element["ignoremark"] = std::to_string(variant);
            catalog::DailyRow row = element_info_from_row("ch1_songs", element);
            // Variant 0 is both suspended and adjustable, variant 1 is not suspended, variant 2 is
            // not adjustable and variant 3 adds the chain.
            row.suspended = variant != 1;
            row.adjustable = variant != 2;
            row.chain = variant == 3;
            // A row with errors becomes an excluded item, so one such row lies among the counted
            // ones.
            row.errors = mode == 4 && variant == 0;
            row.clock_begin_hour = variant == 1 ? max64 : min64;
            rows.push_back(std::move(row));
        }
        catalog::DailyRow stop;
        stop.table_element = "NOTE";
        // The M suffix gives each stop set its own correction mode. Modes 8 and 9 wrap round to M0
        // and M1.
        stop.note = "STOPSET 10:00:00 10:05:00 M" + std::to_string(mode % 8);
        stop.chain = mode % 3 == 0;
        rows.push_back(stop);
        catalog::DailyRow timeset = stop;
        timeset.note = mode % 2 == 0 ? "TIMESET 99:99:99 R" : "TIMESET -99:99:99 R";
        // A relative TIMESET adds its time to the clock's begin hour. The positive time is paired
        // with the largest hour and the negative one with the smallest, so both push towards the
        // nearer limit.
        timeset.clock_begin_hour = mode % 2 == 0 ? max64 : min64;
        timeset.chain = false;
        rows.push_back(timeset);
    }
    return rows;
}

TEST(TimingSaturation, ExtremeMarksComputeWithoutWrapping) {
    const std::vector<catalog::DailyRow> day = extreme_day();
    const std::vector<TimingItem> items = runtime_items(day);
    // 81,000,000 is 22:30:00, an evening start. The other values put the first row at zero or at
    // the edges of the range.
    for (const std::int64_t initial : {std::int64_t{0}, std::int64_t{81'000'000}, max64, min64, max64 - 1}) {
        for (std::int64_t mode = 0; mode <= 8; ++mode) {
            for (const bool truncate_intro : {false, true}) {
                // compute_start_times writes into the items it is given, so each of the 90 runs
                // needs a fresh copy.
                std::vector<TimingItem> computed = items;
                runtime::compute_start_times({mode, truncate_intro}, computed, 0, initial);
                for (std::size_t k = 0; k < computed.size(); ++k)
                    ASSERT_GE(computed[k].on_air_duration, 0) << "row " << k << " mode " << mode << " initial " << initial;
            }
        }
    }
}

TEST(TimingSaturation, ExtremeItemsInEveryMode) {
    // Items made directly, beyond what vb_clng can give: the smallest value in every field.
    std::vector<TimingItem> items;
    for (std::uint8_t mode = 0; mode <= 9; ++mode) {
        for (const std::int64_t value : {min64, max64}) {
            TimingItem item;
            item.table_element = "ch1_songs";
            item.duration = item.mark_in = item.intro = item.mix_in = item.short_mark_in = item.refrain_in = value;
            // The ends take the opposite extreme of the starts. A plain mark_out - mark_in would
            // then be the largest value minus the smallest, or the reverse, and neither fits in 64
            // bits.
            const std::int64_t other = value == min64 ? max64 : min64;
            item.mark_out = item.outtro = item.mix_out = item.short_mark_out = item.refrain_out = other;
            item.execution_mode = mode;
            item.suspended = item.adjustable = true;
            items.push_back(item);
        }
        TimingItem stop;
        stop.table_element = "NOTE";
        // This window ends before it begins on the clock, so it spans midnight.
        stop.note = "STOPSET 23:59:59 00:00:01 M" + std::to_string(mode % 8);
        items.push_back(stop);
    }
    for (const std::int64_t initial : {max64, min64, std::int64_t{1}}) {
        std::vector<TimingItem> computed = items;
        runtime::compute_start_times({6, true}, computed, 0, initial);
        for (const TimingItem& item : computed) ASSERT_GE(item.on_air_duration, 0);
        // No result is checked here: the call passes when the sanitizer finds no overflow while
        // the late flags are set.
        runtime::mark_late_rows(computed, initial);
    }
}

}  // namespace saturation_test
}  // namespace nuv::schedule
