#pragma once
// The fill of one generation run: the plan of a day, its candidates and play history, and the
// rows the day keeps become the rows of the whole day, in day order, with a log for every
// filter slot. Fixed elements are read afresh and tested for their dates, months and hours,
// programs and shows expand into their segments, blocks copy the rows of a block made earlier,
// and every filter slot gets the first candidate its rules allow, or a placeholder row that
// says why. The fill reads the catalog and never writes it; start times are the caller's.

#include "catalog/daily/daily_row.hpp"
#include "generate/history/candidate_history.hpp"
#include "generate/params/generate_error.hpp"
#include "generate/params/log_lines.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace nuv::catalog {
class Catalog;
}

namespace nuv::generate {

struct GenerationPlan;

// What a run does with a filter slot that no candidate fills.
enum class RetryMode : std::uint8_t {
    Disabled = 0,   // the slot stays a placeholder
    Automatic = 1,  // tried once more at once, the unimportant rules left out
    Ask = 2,        // the AskRetry callback decides, once per run
};

// Asked, while the mode is Ask, each time a filter slot finds no candidate: true tries the
// slot again without the unimportant rules (and the run goes on Automatic), false keeps the
// failure (and the run goes on Disabled). Answers at once; it never waits for a user.
using AskRetry = std::function<bool()>;

struct FillOptions {
    std::vector<std::int64_t> filters;  // filled only these filters; empty: every filter
    std::string unscheduled = "_UNSCHEDULED";  // first word of every placeholder's label
    std::string hour_not_enabled = "Hour not enabled";
    std::string month_not_enabled = "Month not enabled";
    std::string validity_not_enabled = "Validity range not enabled";
    std::string title_caption = "Title";
    std::string id_caption = "ID";
    RetryMode retry = RetryMode::Disabled;
    // Each slot log keeps only about its first bytes (LogLines::keep_at_most), 0 all of them:
    // what a store keeps of a log of thousands of tries, without holding every slot's whole.
    std::size_t log_bytes = 0;
};

// The log of one filter slot, under the key of the row made for it.
struct SlotLog {
    std::string key;
    LogLines lines;

    friend bool operator==(const SlotLog&, const SlotLog&) = default;
};

struct FilledDay {
    std::vector<catalog::DailyRow> rows;  // the day, numbered 2, 4, 6, ...
    std::vector<SlotLog> slot_logs;       // in the order the slots were tried
    RetryMode retry = RetryMode::Disabled;  // the mode the run ended with
};

namespace create {

// Fills the day. `existing` are the rows the run keeps, in day order; `seed` is the random
// state as load_candidates left it (never 0): it starts the rule checks' shuffles and the
// rows' random keys. The first catalog read that fails ends the fill with its error and
// nothing else.
GenerateResult<FilledDay> fill_day(catalog::Catalog& catalog, const GenerationPlan& plan, CandidateHistory history,
                                   std::vector<catalog::DailyRow> existing, const FillOptions& options,
                                   const AskRetry& ask_retry, std::uint64_t seed);

}  // namespace create

}  // namespace nuv::generate
