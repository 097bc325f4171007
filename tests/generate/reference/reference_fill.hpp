#pragma once
// A plain second reading of the fill of a day, for the identity tests only: the day is a list
// of places worked through one by one, every rule check gets a fresh copy of the whole day,
// every lookup is a walk of a list or a search of a map, and nothing is shared with
// src/generate/create but the contract's records (options, slot logs, the filled day). The
// rule checks are those of reference_rules, so a fault anywhere in the production fill shows
// as a difference of rows, keys or slot logs.
#include "catalog/daily/daily_row.hpp"
#include "catalog/tables/row_map.hpp"
#include "domain/date.hpp"
#include "generate/create/fill_day.hpp"
#include "generate/history/candidate_history.hpp"
#include "generate/params/generate_error.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace nuv::catalog {
class Catalog;
}

namespace nuv::generate {
struct GenerationPlan;
}

namespace nuv::generate::reference {

// Faults the identity tests plant in the reference, to show that they see each kind of
// difference: a row's random key, a chosen announce, a slot log's line order.
enum class Planted : std::uint8_t {
    None,
    ExtraKeyDraw,        // one more draw of the row-key state before the first filter slot
    AnnounceNotRecent,   // a chosen announce does not become the most recent one
    ResultLineLast,      // the result line of a slot log comes last
};

// The whole fill: the same arguments and the same answer as create::fill_day.
GenerateResult<FilledDay> fill_day(catalog::Catalog& catalog, const GenerationPlan& plan,
                                   const CandidateHistory& history, std::vector<catalog::DailyRow> existing,
                                   const FillOptions& options, const AskRetry& ask_retry, std::uint64_t seed,
                                   Planted planted = Planted::None);

// What two fills may differ in and still be the same day: nothing, but the element rows are
// compared by what they hold (the production fill shares them, the reference copies them).
// Empty when the rows are the same; else the first difference, named by row and field.
std::string first_row_difference(const std::vector<catalog::DailyRow>& production,
                                 const std::vector<catalog::DailyRow>& reference);

}  // namespace nuv::generate::reference
