#pragma once
// Programs and shows in a day: a program plays as its segments, one row each; a show plays as
// its own clock, with the episode that its episode schedule names for the day put in place of
// the clock's "SEGMENT #n" notes. Everything read here was loaded by the fill beforehand.

#include "catalog/clocks/clock_records.hpp"
#include "catalog/daily/daily_row.hpp"
#include "catalog/tables/row_map.hpp"
#include "domain/date.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace nuv::generate {

struct FillOptions;

namespace create {

struct FillState;

// The segment rows of each program, by program id, in their stored order.
using ProgramSegments = std::unordered_map<std::int64_t, std::vector<catalog::RowMap>>;
// Rows grouped by an id, in their stored (or stated) order.
using RowsById = std::unordered_map<std::int64_t, std::vector<catalog::RowMap>>;

// One element of a show's clock, with the row it names (empty when there is none).
struct ShowClockElement {
    catalog::ClockElementRecord element;
    catalog::RowMap row;
};

// What the shows of a day need, loaded once per fill.
struct ShowData {
    std::string prefix;  // the catalog's table prefix
    // Channels whose episodes may be placed: the channel serving the episodes, then the
    // common channel ("") when the channel uses it.
    std::vector<std::string> episode_channels;
    std::unordered_map<std::int64_t, std::vector<ShowClockElement>> show_clocks;  // by show id
    RowsById schedules;  // by episode schedule: its rows by "scheduled", then "position"
    std::unordered_map<std::int64_t, std::string> schedule_names;  // by episode schedule
    RowsById episodes;          // by show id
    RowsById episode_segments;  // by episode id
};

// A row of an expanded show with the row whose validity decides whether it stays: the
// element's, the program's for its segments, the episode's for its segments; empty for notes.
struct ExpandedRow {
    catalog::DailyRow row;
    catalog::RowMap owner_row;
};

// A show's rows and the pick of its episode schedule they used.
struct ShowExpansion {
    std::vector<ExpandedRow> rows;
    std::int64_t used_index = 0;
};

// The rows of a program in the slot, one per segment, each recorded as played; the first keeps
// the slot's key. None when the program has no segments.
std::optional<std::vector<catalog::DailyRow>> program_rows(FillState& fill, const catalog::DailyRow& slot,
                                                           const catalog::RowMap& program);

// "{unscheduled} (programs_segment) {title caption} : {title} {id caption} : {id}".
std::string program_missing_text(const FillOptions& labels, const catalog::RowMap& program);

// The rows of a show in the slot of clock element (clock, element): the episode that the
// element's schedule picks next, its rows valid at their running times from the element's
// time, each recorded as played; or one message note when the schedule has nothing for the
// day. Moves the schedule's pick on either way.
std::vector<catalog::DailyRow> show_rows(FillState& fill, std::size_t clock, std::size_t element,
                                         const catalog::DailyRow& slot, const catalog::RowMap& show);

}  // namespace create

namespace show {

using create::ProgramSegments;
using create::ShowData;
using create::ShowExpansion;

// The show's clock with the picked episode's segments in it. `requested` counts from 1; past
// the episodes scheduled for the day it starts again at 1.
ShowExpansion expand_show_segments(const ShowData& data, const catalog::RowMap& show, std::int64_t schedule,
                                   std::int64_t requested, const domain::Date& day,
                                   const ProgramSegments& program_segments);

// The row of one segment of an episode: the episode's values with the segment's own media,
// marks and title over them.
catalog::DailyRow episode_segment_row(std::string_view prefix, const catalog::RowMap& episode,
                                      const catalog::RowMap& segment);

// The episode numbers the schedule rows give the day, in their order.
std::vector<std::int64_t> scheduled_episode_numbers(std::span<const catalog::RowMap> schedule,
                                                    const domain::Date& day);

// The episodes of that number on one of the channels (ASCII case ignored), in their order.
std::vector<catalog::RowMap> matching_episodes(std::span<const catalog::RowMap> episodes, std::int64_t number,
                                               std::span<const std::string> channels);

}  // namespace show
}  // namespace nuv::generate
