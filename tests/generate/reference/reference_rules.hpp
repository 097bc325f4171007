#pragma once
// A second, deliberately plain reading of the rule checks of a generation run, for the
// identity tests and the generator's benchmark only: every play holds its own copy of its
// element's row, every text the checks compare is worked out again each time it is needed,
// and the separation and offset tests walk the whole selection of a constraint. It shares
// nothing with src/generate but the records it is given (a row's field values and validity
// dates are read again in reference_readings), so a fault in the production checks shows as
// a difference.
#include "catalog/tables/row_map.hpp"
#include "domain/date.hpp"
#include "generate/history/candidate_history.hpp"
#include "generate/plan/plan_records.hpp"
#include "generate/rules/rule_context.hpp"

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nuv::generate::reference {

// One play, its row copied.
struct ReferencePlay {
    std::string table;
    catalog::RowMap row;
    std::int64_t id = 0;
    std::int64_t time_ms = 0;
    std::int64_t day_offset = 0;
    domain::Date date;
};

using ElementId = std::pair<std::string, std::int64_t>;

struct ReferenceContext {
    const GenerationPlan* plan = nullptr;
    const CandidateHistory* history = nullptr;  // its maps; the plays are copied below
    std::vector<ReferencePlay> plays;
    std::vector<std::vector<std::uint64_t>> stamps;  // one list per candidate set
    std::map<std::pair<std::int64_t, std::size_t>, std::vector<std::size_t>> selection_plays;
    std::map<ElementId, std::size_t> latest_play;
    std::map<ElementId, std::int64_t> placed_count;
    std::int64_t boundary_ms = 0;
    std::map<ElementId, std::vector<std::string>> artist_cache;
    std::uint64_t rng_state = 1;
    // The ids of the sets of a filter and table, gathered on first use (a search of the sets'
    // lists for every play would take hours on a station's year).
    mutable std::map<std::pair<std::int64_t, std::string>, std::set<std::int64_t>> filter_ids;
    // The run's rows as maps, by the row they were made of (held, so that no other row takes
    // its address), made on first use.
    mutable std::map<const StoredRow*, std::pair<SharedRow, catalog::RowMap>> maps;
};

// The row as a map, made once per context.
const catalog::RowMap& row_map(const ReferenceContext& context, const SharedRow& row);

// The history must outlive the context (its artist links and packets are read in place).
ReferenceContext build_context(const GenerationPlan& plan, const CandidateHistory& history, std::uint64_t seed);
SlotChoice check_candidate(ReferenceContext& context, const SlotRequest& request, std::vector<std::string>& log);
void record_play(ReferenceContext& context, std::string_view table, std::int64_t id, const catalog::RowMap& row,
                 std::int64_t time_ms);
// |x| as hours (not wrapped), minutes and seconds.
std::string hms_text(std::int64_t ms);

}  // namespace nuv::generate::reference
