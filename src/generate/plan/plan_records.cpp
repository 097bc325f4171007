/*
 * Builds, looks up and compares the records of a generation plan. Rows read from the catalog pass
 * through ElementRows, which hands out shared pointers so that equal rows of one element are held
 * once, and candidate sets and whole plans are then compared by content rather than by pointer.
 */
#include "generate/plan/plan_records.hpp"

#include "catalog/tables/row_readers.hpp"

#include <algorithm>
#include <array>

namespace nuv::generate {

namespace plan {
catalog::ChannelRefSummary channel_summary(const ChannelSummary& channel) {
    catalog::ChannelRefSummary summary;
    summary.acronym = channel.acronym;
    summary.refs.reserve(channel.table_channels.size());
    for (const catalog::TableChannel& ref : channel.table_channels) summary.refs.emplace_back(ref.table, ref.channel);
    summary.use_common_channel = channel.use_common_channel;
    return summary;
}
}  // namespace plan

namespace {
// The position is the stored code and the array's size is the bound in rule_type_of: 0 to 5
// convert, while -1 and 6 give none.
constexpr std::array<std::string_view, 6> kRuleTypeNames = {"Minimum separation", "Offset", "Sequence",
                                                            "Range",              "Step",   "% Selection"};
}  // namespace

std::optional<RuleType> rule_type_of(std::int64_t code) {
    if (code < 0 || code >= static_cast<std::int64_t>(kRuleTypeNames.size())) return std::nullopt;
    return static_cast<RuleType>(code);
}

ElementRow ElementRows::hold(std::string_view table, StoredRow row) {
    auto held_table = tables_.find(table);
    if (held_table == tables_.end()) held_table = tables_.emplace(std::string(table), RowsById{}).first;
    // A new id gets a null slot here, filled below. The id must be read before the row is moved
    // from.
    ElementRow& held = held_table->second[row_int(row, "id")];
    if (held && *held == row) return held;
    auto made = std::make_shared<const StoredRow>(std::move(row));
    // A row that differs from the held one goes back to its caller but never replaces it: if id 7
    // is read with title A and then with title B, find still returns A.
    if (!held) held = made;
    return made;
}

ElementRow ElementRows::find(std::string_view table, std::int64_t id) const {
    const auto held_table = tables_.find(table);
    if (held_table == tables_.end()) return nullptr;
    const auto held = held_table->second.find(id);
    return held == held_table->second.end() ? nullptr : held->second;
}

std::size_t ElementRows::size() const {
    std::size_t count = 0;
    for (const auto& [table, rows] : tables_) count += rows.size();
    return count;
}

bool operator==(const CandidateSet& a, const CandidateSet& b) {
    // Two null rows are equal, and a null never equals a row; the pointer comparison settles both
    // cases without a dereference.
    const auto same_row = [](const ElementRow& x, const ElementRow& y) { return x && y ? *x == *y : x == y; };
    return a.table == b.table && a.condition == b.condition &&
           std::equal(a.rows.begin(), a.rows.end(), b.rows.begin(), b.rows.end(), same_row) && a.ids == b.ids &&
           a.rules == b.rules && a.filter_id == b.filter_id && a.begin == b.begin && a.end == b.end &&
           a.uses == b.uses;
}

// Written by hand, so a field added to GenerationPlan is ignored until it is listed here.
bool operator==(const GenerationPlan& a, const GenerationPlan& b) {
    return a.channel == b.channel && a.prefix == b.prefix && a.template_name == b.template_name &&
           a.template_rules == b.template_rules && a.clocks == b.clocks && a.filters == b.filters &&
           a.queries == b.queries && a.candidate_sets == b.candidate_sets && a.log == b.log &&
           a.recalc_index == b.recalc_index && a.recalc_row == b.recalc_row && a.filter_map == b.filter_map &&
           a.day_start == b.day_start && a.element_ids == b.element_ids && a.rules == b.rules && a.date == b.date;
}

}  // namespace nuv::generate
