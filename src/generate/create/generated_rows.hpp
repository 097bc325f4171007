#pragma once
// The day a fill builds, entry by entry: the rows the day keeps, one place per clock element
// still to fill, and the small operations that make and replace those entries. Each entry's
// summary (what the rule checks compare candidates with) sits at the same index in a vector
// of its own, so that every check reads the day as it stands without copying it.

#include "catalog/daily/daily_row.hpp"
#include "catalog/tables/row_map.hpp"
#include "generate/history/candidate_history.hpp"
#include "generate/params/generate_error.hpp"
#include "generate/rules/rule_context.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::generate {

struct GenerationPlan;
struct PlanClock;
struct PlanElement;

namespace create {

// A clock element of the plan: the placement's index in the plan's clocks and the element's
// index in that placement.
struct ElementOrigin {
    std::size_t clock = 0;
    std::size_t element = 0;

    friend auto operator<=>(const ElementOrigin&, const ElementOrigin&) = default;
};

// One place of the day being filled.
struct DayEntry {
    std::optional<ElementOrigin> origin;  // none: a row the day had before the run
    catalog::DailyRow row;
    bool done = false;  // final; an entry not done when the fill ends leaves no row

    friend bool operator==(const DayEntry&, const DayEntry&) = default;
};

// An entry with its summary, as made before it takes its place in the day.
struct NewEntry {
    DayEntry entry;
    RowSummary summary;
};

// The day in day order: summaries[i] is the summary of entries[i], always.
struct DayEntries {
    std::vector<DayEntry> entries;
    std::vector<RowSummary> summaries;

    std::size_t size() const { return entries.size(); }
    void push_back(NewEntry entry);
    void insert(std::size_t at, NewEntry entry);
};

// The generation mark of the rows made for a placement: "{template}_{clock}_{template row}".
std::string generation_mark(const PlanClock& placement);

// Rows copied from a block, and the rows standing for one, carry their mark with " B" after
// it, once: the keep-existing pass and the refreshes tell them from rows a slot chose.
bool marks_block_row(std::string_view mark);
void mark_block_row(std::string& mark);

// The summary of a row: its table word, its element's values with the row's title and
// category put in, and its marks (the element's own unless the user changed the row or it
// has no element values), its id, filter, clock begin and time.
RowSummary row_summary(const catalog::DailyRow& row);

// The unfilled entry of a clock element: an empty row with the placement's generation mark
// and begin and the element's time; the summary of an open slot, whose table text is the
// table of the element's filter (empty when the plan lacks the filter), or the element's
// table word when it has no filter.
NewEntry slot_entry(const GenerationPlan& plan, const PlanClock& placement, const PlanElement& element,
                    std::size_t clock, std::size_t element_index);

// Puts the rows made for the entry at `index` in its place, each a done entry of that clock
// element with its summary, and answers the index after them. No rows: the entry stays as it
// is and the answer is the next index. Refused, with the day as it was, when the entries
// would pass the bound of a day's rows (editing::kMaxRows; an entry not filled yet counts as
// a row).
GenerateResult<std::size_t> replace_entry(DayEntries& day, std::size_t index, std::size_t clock, std::size_t element,
                                          std::vector<catalog::DailyRow> rows);

// Sets the key to the text, unless `force` is false and the map has the key already.
void put_mark(catalog::RowMap& row, std::string_view key, std::string text, bool force);

// Four characters "1" or "0", one per flag, in argument order.
std::string flags_text(bool first, bool second, bool third, bool fourth);

// The plays of announces (table "announces" in any ASCII case), in their order.
std::vector<HistoryEntry> announce_plays(std::span<const HistoryEntry> plays);

}  // namespace create
}  // namespace nuv::generate
