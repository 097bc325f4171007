#pragma once
// The opening of a day's fill: the places of the day laid out in day order (the rows the run
// keeps, then the elements of every active placement inserted where their clock begins), and
// everything the filling reads from the catalog loaded before the first slot is filled, each
// kind once: the fixed elements' current rows, the programs' segments and the shows' clocks,
// schedules and episodes, the lengths of time signals and the rows that blocks copy from
// earlier days. Loading first keeps the slots' work free of catalog reads, and a catalog that
// fails ends the fill before anything is filled.

#include "catalog/daily/daily_row.hpp"
#include "generate/params/generate_error.hpp"

#include <cstdint>
#include <span>
#include <vector>

namespace nuv::catalog {
class Catalog;
}

namespace nuv::generate {
struct GenerationPlan;
}

namespace nuv::generate::create {

struct DayEntries;
struct FillState;

// The day's places: each existing row a done entry, in the order given; then, for one row to
// recalculate, the first element of the first active placement put back where that row stood;
// otherwise every element of every active placement (rules elements left out) as an unfilled
// entry before the first entry whose clock begins no earlier, times before the day start
// counting as the next day's. A placement that keeps its existing rows adds nothing: its
// placeholders (not those of copied blocks, nor of filters outside the selection) become the
// unfilled entries of the placement's first elements of their filter, one element each.
// Refused when the existing rows and the new entries would pass the bound of a day's rows
// (editing::kMaxRows).
GenerateResult<DayEntries> lay_out_day(const GenerationPlan& plan, std::vector<catalog::DailyRow> existing,
                                       std::span<const std::int64_t> selection);

// Loads into the fill what its unfilled entries need: fixed-element rows by table word and
// id, program segments, show data, time-signal lengths by category (none on a channel of
// Type 2) and block sources by place. The first catalog read that fails is the answer.
GenerateResult<void> load_element_data(catalog::Catalog& catalog, FillState& fill);

}  // namespace nuv::generate::create
