#pragma once
// A plain second reading of the play history of a run's candidates, for the identity tests
// and the generator's benchmark only: each play gets a copy of its element's row, the plays of
// a candidate never played are asked of the catalog one element at a time, and every lookup is
// a walk of a list.
#include "catalog/daily/daily_row.hpp"
#include "domain/date_time.hpp"
#include "domain/result.hpp"
#include "generate/history/candidate_history.hpp"
#include "generate/params/generate_error.hpp"
#include "generate/plan/plan_records.hpp"

#include <cstdint>
#include <span>

namespace nuv::catalog {
class DailyPlaylists;
class GenerationData;
}

namespace nuv::generate::reference {

// How the last plays of candidates never played are asked: one element at a time (each
// statement aggregates the channel's whole playlist and transmitted tables, minutes for a
// station's thousands of such candidates), or one statement per table as the generator does.
enum class LastPlaysBy : std::uint8_t { Element, Table };

// `random` is the run's xorshift64* state, advanced once per Assumed play.
Result<CandidateHistory, GenerateError> load_candidates(catalog::DailyPlaylists& playlists,
                                                        catalog::GenerationData& generation,
                                                        const GenerationPlan& plan,
                                                        std::span<const catalog::DailyRow> day_rows,
                                                        const domain::DateTime& now, std::uint64_t& random,
                                                        LastPlaysBy last_plays_by = LastPlaysBy::Element);

// The history with only the artist links the rules read: a song's own artists and its own
// artist text. The links to the texts of other songs that share an artist are read by no rule,
// and the generator keeps none of them.
CandidateHistory links_read_by_rules(CandidateHistory history);

}  // namespace nuv::generate::reference
