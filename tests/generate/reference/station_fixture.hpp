#pragma once
// A station made up from a seed, as SQL for the harness's schema (prefix "zn", channel "R1"):
// songs and announces with artists, packets and validity, filters (one of filters among
// them, two with one condition), rules of the six types, clocks with rule elements, RULEOFF
// notes and a replacement chain, a week template, transmitted rows and stored days around
// the generated one. The same seed and sizes give the same SQL.
#include "domain/date.hpp"

#include <cstdint>
#include <string>

namespace nuv::generate::reference {

struct StationSize {
    std::int64_t songs = 300;
    std::int64_t announces = 60;
    std::int64_t artists = 60;          // the artist names of songs and announces, drawn evenly
    std::int64_t filters = 8;           // besides the filter of filters and the twin
    std::int64_t filter_rows_min = 20;  // rows a filter selects, about
    std::int64_t filter_rows_max = 150;
    std::int64_t clocks_per_day = 6;
    std::int64_t slots_per_clock = 5;
    std::int64_t transmitted_days = 20;  // before the generated day
    std::int64_t rows_per_day = 24;      // transmitted and stored rows per day
    std::int64_t stored_days_before = 2;  // stored days before the generated one
    std::int64_t stored_days = 5;         // stored days after the generated one
    // Clocks also place what is not a filter: fixed songs (one of them missing, one changed
    // by the user), programs with and without segments, a show with its episodes, blocks
    // copied and mirrored from the same and an earlier day, ANNOUNCE notes, time signals,
    // ADVSPACE and RULEOFF notes.
    bool whole_day = false;
};

// The day the station's template is generated for: a Monday.
inline constexpr domain::Date kStationDay{2024, 3, 4};
inline constexpr std::int64_t kStationTemplate = 1;
// With whole_day: a template whose day starts at 06:00 and ends at 03:00 the next morning.
inline constexpr std::int64_t kNightTemplate = 2;

std::string station_sql(const StationSize& size, std::uint64_t seed);

}  // namespace nuv::generate::reference
