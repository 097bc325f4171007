#pragma once
// The tests of the six rule types. Each looks at one candidate for one constraint of one rule
// and gives no violation or the text that says why the candidate is refused; the slot's log
// shows that text. Arithmetic on rule values saturates: a rule may hold any 64-bit number.

#include "generate/rules/rule_context.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace nuv::generate {
struct PlanRule;
struct RuleConstraint;
}  // namespace nuv::generate

namespace nuv::generate::rules {

// The rows of the day a slot's scan found for one candidate and constraint, so that a test
// reads them instead of comparing the candidate with every row: the rows holding the
// candidate's element (placed, of its table, the same for the constraint; the slot left
// out), ascending; and for a selection, which rows it counts (counts_for_selection) and how
// many.
struct DayMatches {
    std::span<const std::uint32_t> same;
    std::span<const char> counted;
    std::int64_t counted_rows = 0;
};

// What a test looks at: the slot, the candidate, the rule and its constraint (index k in the
// rule), and whether the candidate is in the constraint's selection; the rows of the day
// found for it when the slot's scan found them, else the test compares every row.
struct RuleTest {
    RuleContext& context;
    const SlotRequest& request;
    const Candidate& candidate;
    const PlanRule& rule;
    const RuleConstraint& constraint;
    std::size_t index = 0;
    bool member = false;
    const DayMatches* day = nullptr;
};

// Whether a "% Selection" test counts the row of the day (the slot's own aside): in the
// rule's scope, and admitted by the constraint's apply-to for the slot's filter.
bool counts_for_selection(const PlanRule& rule, const RuleConstraint& constraint, const SlotRequest& request,
                          const RowSummary& row);

// Whether the test of the constraint's rule type compares the candidate with the rows of the
// day (and so may be given DayMatches).
bool compares_day_rows(const RuleConstraint& constraint);

// The test of the constraint's rule type; none for a type outside 0 to 5.
std::optional<std::string> run_rule_test(const RuleTest& test);

// "Range = ...": the candidate is outside the selection.
std::optional<std::string> range_test(const RuleTest& test);
// "% Selection (Exceed max) = ...": the element's share of the rows in scope reaches the cap.
std::optional<std::string> selection_test(const RuleTest& test);
// "Minimum separation (Time|Days|Number) = ...": the element is too close to a row of the day
// or a play.
std::optional<std::string> separation_test(const RuleTest& test);
// "Sequence (...)": too many of the element in a row, or too few others between two runs.
std::optional<std::string> sequence_test(const RuleTest& test);
// "Step = ...": the field moves too far from the nearest placed row.
std::optional<std::string> step_test(const RuleTest& test);
// "Offset = ...": the element played at nearly the same time of day on a near day. Each side
// of the slot is looked at nearest first, its plays too (those after the slot earliest first).
std::optional<std::string> offset_test(const RuleTest& test);

// |x| milliseconds as "{:02}:{:02}:{:02}", hours not wrapped at 24 (90,061,000 gives
// 25:01:01, -61,000 gives 00:01:01; the smallest 64-bit value has its exact magnitude).
std::string hms_text(std::int64_t ms);

// "Offset = {} / {}" with the nearer of |delta| and |delta + one day| and the distance, then
// " [Days={}]" or " [Days={} Number={}]" by the distance type.
std::string offset_text(const RuleConstraint& constraint, std::int64_t delta);

}  // namespace nuv::generate::rules
