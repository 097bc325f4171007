#pragma once
// A plain second reading of the plan of a day, for the identity tests and the generator's
// benchmark only: every candidate row is a copy of its own, every list is searched from its
// start. `existing` are the day's rows: a recalculated row is taken out of them (and put back
// when it cannot be recalculated).
#include "generate/params/generate_error.hpp"
#include "generate/plan/plan_records.hpp"

#include <cstdint>
#include <span>
#include <vector>

#include "catalog/daily/daily_row.hpp"

namespace nuv::catalog {
class Catalog;
struct ClockRecord;
}  // namespace nuv::catalog

namespace nuv::generate::reference {

GenerateResult<GenerationPlan> build_plan(catalog::Catalog& catalog, const PlanRequest& request,
                                          std::vector<catalog::DailyRow>& existing);

// The clock a placement of `clock_id` at that date and time plays, its replacement chain
// walked in a loop (a chain may be longer than any stack allows).
std::int64_t clock_chain(const domain::DateTime& at, std::span<const catalog::ClockRecord> clocks,
                         std::int64_t clock_id);

}  // namespace nuv::generate::reference
