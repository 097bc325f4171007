#pragma once
// How the schedule view reads an open day: its rows in time with the holes between them,
// where the day starts and ends and how much of it is free, and where a row of a clock hour
// goes in.

#include "catalog/daily/day_records.hpp"
#include "domain/date_time.hpp"
#include "schedule/daily/daily_model.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <variant>
#include <vector>

namespace nuv::schedule::daily {

// A row of the day, by its position.
struct RowSlot {
    std::size_t index = 0;

    friend bool operator==(const RowSlot&, const RowSlot&) = default;
};

// A hole in the schedule: nothing plays from `start` for `length` ms. It belongs to the clock
// of the slot before it.
struct GapSlot {
    std::int64_t start = 0;
    std::int64_t length = 0;
    std::int64_t clock_begin_hour = 0;

    friend bool operator==(const GapSlot&, const GapSlot&) = default;
};

using DaySlot = std::variant<RowSlot, GapSlot>;

// The rows in order with a gap wherever the next slot starts later than the schedule reached.
// The schedule reached is where the slot before ends, or, when rows pulled back by a fixed
// time overlap it, where the run of slots ending later than it began; a slot pulled back
// before the one looked at stands in for it when it ends no earlier.
std::vector<DaySlot> rows_by_start(const DailyPlaylist& day);

inline constexpr std::int64_t kDayLength = 86'400'000;

// Where the day's programme starts and ends, and the time it leaves missing. The one
// computation of these figures: the save of an open day, the generator's saved day and the
// editor's information bar all take them from here.
struct DaySpan {
    std::int64_t first_start = 0;  // the first row's start
    std::int64_t last_end = 0;     // the last row's end
    // The parts above zero of: the time before the first start; the span less the rows'
    // lengths on air (what the rows leave unfilled, overlaps counted against it); the time
    // after the last end until midnight.
    std::int64_t free_time = 0;

    friend bool operator==(const DaySpan&, const DaySpan&) = default;
};

// An empty day is free from midnight to midnight.
DaySpan day_span(const DailyPlaylist& day);

// The whole day as the catalog stores it: its channel, rows, span and day start, saved by
// `updater` at `now`. The record reads the day's rows in place: the day must outlive it.
catalog::PlaylistSave day_save(const DailyPlaylist& day, std::string_view updater, const domain::DateTime& now);

// Where a row of the clock beginning at `clock_begin_hour` goes when `wanted` is asked for:
// among the rows of that clock (from its first row to after its last), else before the first
// row of a later clock, else at the end.
std::size_t insert_position_for_time(const DailyPlaylist& day, std::int64_t clock_begin_hour, std::size_t wanted);

}  // namespace nuv::schedule::daily
