#include "generate/create/fill_day.hpp"

#include "catalog/catalog.hpp"
#include "generate/plan/generation_plan.hpp"

namespace nuv::generate::create {

// Placeholder until the fill lands: the day keeps its rows.
GenerateResult<FilledDay> fill_day(catalog::Catalog&, const GenerationPlan&, CandidateHistory,
                                   std::vector<catalog::DailyRow> existing, const FillOptions& options, const AskRetry&,
                                   std::uint64_t) {
    FilledDay day;
    day.rows = std::move(existing);
    day.retry = options.retry;
    return day;
}

}  // namespace nuv::generate::create
