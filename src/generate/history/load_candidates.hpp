#pragma once
// The play history of a run's candidates, read once before the first slot is filled.

#include "catalog/daily/daily_row.hpp"
#include "domain/date.hpp"
#include "domain/date_time.hpp"
#include "domain/result.hpp"
#include "generate/history/candidate_history.hpp"
#include "generate/params/generate_error.hpp"

#include <cstdint>
#include <span>

namespace nuv::catalog {
class DailyPlaylists;
class GenerationData;
}

namespace nuv::generate {

struct GenerationPlan;
class RandomState;

// The plays of the plan's candidate elements (songs, clips, programs, voiceover, announces,
// dcp): the channel's transmitted and planned plays within look_back_days on both sides of the
// plan's date (never that date's own playlist), the twelve latest of each element, a LastPlay
// (never from the date's stored rows that `day_rows` does not keep: those are being replaced)
// or, failing that, an Assumed play for every candidate without one, then the songs' artists
// and the channel's artist and song packets. The catalog is asked per table and kind of play,
// never per element. `now` is the run's local date and time; `random` advances once per
// Assumed play, so that the same state and catalog give the same history. The first catalog
// failure ends it with Database.
//
// A window beyond the storable dates (a rule asking for millions of days) is capped: its
// first and last day stop at 0001-01-01 and 9999-12-31, look_back_days keeps the rules' value.
Result<CandidateHistory, GenerateError> load_candidates(catalog::DailyPlaylists& playlists,
                                                        catalog::GenerationData& generation,
                                                        const GenerationPlan& plan,
                                                        std::span<const catalog::DailyRow> day_rows,
                                                        const domain::DateTime& now, RandomState& random);

namespace history {

// The days looked at around the generated day: 90, or the largest max_days of a Minimum
// separation in days, max_number of an Offset in days or max_days of an Offset in days and
// numbers, when larger.
std::int64_t look_back_days(const GenerationPlan& plan);

// The date of an Assumed play: now less 1825 days, plus the draw modulo 86,399 seconds.
domain::Date assumed_play_date(const domain::DateTime& now, std::uint64_t draw);

}  // namespace history

}  // namespace nuv::generate
