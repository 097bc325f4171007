#pragma once
// The input and output of the start-time computation that a channel's day, a clock and a
// manual playlist share: each document turns its rows into timing items, computes, and copies
// the results back into its rows.
//
// Times and lengths are signed 64-bit milliseconds; a time of day counts from midnight of the
// day being computed and goes past 86,400,000 after the next midnight. Marks come from
// vb_clng, which saturates, so every sum of them here saturates too.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace nuv::catalog {
struct DailyRow;
struct MarkFields;
}  // namespace nuv::catalog

namespace nuv::schedule {

struct TimingItem {
    std::string table_element;
    std::string note;
    std::string title;  // read by the note readers when `note` is empty
    std::int64_t ignore_mark = 0;  // bit 1: ignore the mark-out; bit 2: ignore the mark-in
    std::int64_t duration = 0;     // length of the media file
    std::int64_t mark_in = 0;      // 0: not set
    std::int64_t mark_out = 0;     // 0: not set
    std::int64_t intro = 0;
    std::int64_t outtro = 0;
    // How far the shown start lies before the row's slot and the shown end after it; the
    // liner rules set them.
    std::int64_t mix_in = 0;
    std::int64_t mix_out = 0;
    std::int64_t short_mark_in = 0;
    std::int64_t short_mark_out = 0;
    std::int64_t refrain_in = 0;
    std::int64_t refrain_out = 0;
    std::int64_t base_time = 0;  // base of the row's relative note times
    // Results.
    std::int64_t position = 0;  // 2 × index + 2
    std::int64_t run_time = 0;  // shown start
    std::int64_t run_time_end = 0;
    std::int64_t on_air_mark_in = 0;  // the part of the media that plays
    std::int64_t on_air_mark_out = 0;
    std::int64_t on_air_duration = 0;  // the time the row adds to the running time
    bool excluded = false;    // takes no time, never a stop or a fixed time
    bool adjustable = false;  // may be shortened to meet a stop set
    bool suspended = false;   // may be dropped to meet a stop set
    bool chain = false;       // chained to the next row
    bool late = false;        // result: ends after the window of its stop set
    std::uint8_t execution_mode = 0;  // 1-9 as stored, anything else 0

    friend bool operator==(const TimingItem&, const TimingItem&) = default;
};

// The channel's stop-set settings: the correction mode of STOPSET notes that carry none, and
// whether adjustable rows may also lose their start, as far as their intro.
struct TimeCorrection {
    std::int64_t mode = 0;
    bool truncate_intro = false;
};

// Takes a row's marks (mark-in and mark-out, intro, outtro, mix, short mark and refrain
// points) and its execution mode when it lies between 1 and 9 (else 0): what every document
// hands the computation from its rows' mark fields.
void set_item_marks(TimingItem& item, const catalog::MarkFields& marks);

// One item per row of a day, in order; the result fields start at 0.
std::vector<TimingItem> runtime_items(std::span<const catalog::DailyRow> rows);

}  // namespace nuv::schedule
