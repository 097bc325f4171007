/*
 * Recognises block rows, finds the day whose block such a row mirrors, and lays that day's rows
 * end to end from the block row's start. The source date links the last two steps: it is found by
 * counting back through the block's begin notes, then used to fill date placeholders in file
 * names. Each copied row's original time must be read before its new start overwrites it.
 */
#include "schedule/dayexport/mirrored_blocks.hpp"

#include "catalog/tables/table_kinds.hpp"
#include "domain/saturating.hpp"
#include "schedule/dayexport/date_patterns.hpp"

#include <algorithm>
#include <string>

namespace nuv::schedule {

bool daily_row_is_block(const catalog::DailyRow& row) {
    return row.block_type == 2 && catalog::is_blocks_table(row.table_element);
}

// Counts distinct dates backwards. For the 10th with notes on the 12th, 10th, 8th and 5th, block
// days 0 gives the 10th, -1 the 8th and -2 the 5th; -3 gives none. Notes of the name that exist
// only on other dates give none for day 0.
std::optional<domain::Date> dayexport::block_source_date(std::span<const catalog::BlockBeginNote> notes,
                                                         std::string_view name, std::int64_t block_days,
                                                         const domain::Date& date) {
    const std::string head = "BLOCKBEGIN " + std::string(name);
    bool any = false;
    std::int64_t counter = 0;
    std::optional<domain::Date> previous;  // the date of the note looked at just before
    for (const catalog::BlockBeginNote& note : notes) {
        if (note.title != head) continue;
        any = true;
        // Later days are passed over without being counted. A repeated note on one date counts
        // once, which works only because the notes are ordered and equal dates stand together.
        if (note.day > date || (previous && note.day == *previous)) continue;
        const bool later_date = previous.has_value();
        previous = note.day;
        if (note.day == date) {
            if (later_date) ++counter;
            if (block_days + counter == 0) return date;
        } else {
            if (block_days == -(counter + 1)) return note.day;
            ++counter;
        }
    }
    if (!any && block_days == 0) return date;
    return std::nullopt;
}

namespace mirrored_blocks {
namespace {

constexpr std::int64_t kDayMs = 86'400'000;
// A start far beyond any day (a saturated sum) stays within the calendar.
constexpr std::int64_t kReach = 3'660 * kDayMs;

// The row's moment on the day it comes from.
domain::DateTime moment(const domain::Date& date, std::int64_t run_time) {
    const std::int64_t ms = std::clamp(run_time, -kReach, kReach);
    std::int64_t seconds = ms / 1000;
    std::int64_t fraction = ms % 1000;
    // Division truncates toward zero, so a negative time borrows a second: -1500 ms becomes -2
    // seconds plus 500 ms, keeping the nanoseconds non-negative.
    if (fraction < 0) {
        fraction += 1000;
        --seconds;
    }
    domain::DateTime at = domain::add_seconds(domain::DateTime{date.year, date.month, date.day, 0, 0, 0, 0}, seconds);
    at.nanosecond = static_cast<std::uint32_t>(fraction * 1'000'000);
    return at;
}

}  // namespace
}  // namespace mirrored_blocks

std::vector<catalog::DailyRow> dayexport::retime_block_rows(const catalog::DailyRow& block, std::vector<catalog::DailyRow> rows,
                                                   const domain::Date& source_date, const FileNameReader& file_name) {
    std::int64_t start = block.run_time;
    std::size_t position = 0;
    for (catalog::DailyRow& row : rows) {
        ++position;
        // This must come before run_time is replaced below, since placeholders follow the row's
        // time on its source day, not its new place.
        const domain::DateTime at = mirrored_blocks::moment(source_date, row.run_time);
        // The reader is called while the row still has its source values; it must hold a callable,
        // as an empty std::function throws.
        const std::string name = file_name(row).value_or(row.filename);
        row.filename = expand_date_placeholders(name, at);
        row.key = block.key + "-" + std::to_string(position);
        row.clock_begin_hour = block.clock_begin_hour;
        row.block_days = block.block_days;
        row.block_type = block.block_type;
        row.block_date = block.block_date;
        row.run_time = start;
        // Rows follow each other by on-air duration, so gaps in the source day vanish: from
        // 3,600,000 with durations 200,000 and 180,000, the rows start at 3,600,000 and 3,800,000.
        // The saturating sum keeps huge durations from overflowing.
        start = domain::sat_add(start, row.on_air_duration);
    }
    return rows;
}

}  // namespace nuv::schedule
