#pragma once
// The plan of a day, the first step of every generation run: the channel, the week
// template's placements of the day in time order (each clock after its replacement chain),
// the elements of the placements to generate, the filters, rules and candidate rows they
// need, and the plan's log for the user. Or, for one row to recalculate, that row alone as
// the one element of its placement.

#include "catalog/clocks/clock_records.hpp"
#include "catalog/daily/daily_row.hpp"
#include "domain/date_time.hpp"
#include "generate/params/generate_error.hpp"
#include "generate/plan/plan_records.hpp"

#include <cstdint>
#include <span>
#include <vector>

namespace nuv::catalog {
class Catalog;
}

namespace nuv::generate::plan {

// The plan of the request. `existing` are the day's rows as stored: a recalculated row is
// taken out of them (and put back when it cannot be recalculated). "canale {} non trovato"
// for a channel the catalog does not know, "template {} non trovato" for a missing template,
// a catalog failure as it is.
GenerateResult<GenerationPlan> build_plan(catalog::Catalog& catalog, const PlanRequest& request,
                                          std::vector<catalog::DailyRow>& existing);

// The clock that a placement of clock `clock_id` at that date and time plays: the clock
// whose name the clock's ReplaceName gives (its placeholders expanded for the date and time,
// names compared in Unicode lower case), and so on along the chain. A replacement that is
// not among the clocks ends the chain at the clock that names it, and one that leads back to
// a clock already met ends it at the clock before that replacement. An id not among the
// clocks comes back unchanged. Walked in a loop: a chain may pass any number of clocks.
std::int64_t clock_chain(const domain::DateTime& at, std::span<const catalog::ClockRecord> clocks,
                         std::int64_t clock_id);

// Fills element_ids: the ids of the elements of the active placements, by table word in
// ASCII lower case, each once, first seen first; blocks, notes and ids not above 0 left out.
void index_elements(GenerationPlan& plan);

}  // namespace nuv::generate::plan
