#pragma once
// The judge of a generation run: which row of a slot's candidate set to place. Candidates are
// ordered (least placed in this run, then least recently played, then the set's rotation),
// the first share of them shuffled, and the first that breaks none of the slot's rules wins;
// every try and every refusal goes to the slot's log.

#include "catalog/tables/row_map.hpp"
#include "generate/history/candidate_history.hpp"
#include "generate/params/log_lines.hpp"
#include "generate/rules/rule_context.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::generate {
struct GenerationPlan;
}

namespace nuv::generate::rules {

// The run's working state, built once before the first slot: the history taken over, a
// rotation per candidate set, each element's latest play, the plays of every constraint's
// selection, and what the checks read of every candidate row and play. `seed` is the run's
// random state as the history left it (never 0). The plan must outlive the context.
RuleContext build_context(const GenerationPlan& plan, CandidateHistory history, std::uint64_t seed);

// The row of the request's candidate set to place, or none; appends the slot's log lines.
// Advances the context's random state when it shuffles and fills its artist cache.
SlotChoice check_candidate(RuleContext& context, const SlotRequest& request, LogLines& log);

// Records a placed element as a play of the generated day at the time, so that later slots
// see it; `row` is the element's row.
void record_play(RuleContext& context, std::string_view table, std::int64_t id, SharedRow row,
                 std::int64_t time_ms);

// How many of `count` ordered candidates a shuffle of `percent` per cent mixes: the share
// rounded to the nearest whole number, ties to even, held to 0 and the largest count.
std::uint64_t shuffle_count(std::size_t count, std::int64_t percent);

}  // namespace nuv::generate::rules
