#include "generate/create/generated_rows.hpp"

#include "generate/plan/plan_records.hpp"

namespace nuv::generate::create {

void DayEntries::push_back(NewEntry entry) {
    entries.push_back(std::move(entry.entry));
    summaries.push_back(std::move(entry.summary));
}

void DayEntries::insert(std::size_t at, NewEntry entry) {
    entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(at), std::move(entry.entry));
    summaries.insert(summaries.begin() + static_cast<std::ptrdiff_t>(at), std::move(entry.summary));
}

std::string generation_mark(const PlanClock&) { return {}; }
bool marks_block_row(std::string_view) { return false; }
void mark_block_row(std::string&) {}
RowSummary row_summary(const catalog::DailyRow&) { return {}; }
NewEntry slot_entry(const GenerationPlan&, const PlanClock&, const PlanElement&, std::size_t, std::size_t) {
    return {};
}
std::size_t replace_entry(DayEntries&, std::size_t index, std::size_t, std::size_t, std::vector<catalog::DailyRow>) {
    return index + 1;
}
void put_mark(catalog::RowMap&, std::string_view, std::string, bool) {}
std::string flags_text(bool, bool, bool, bool) { return {}; }
std::vector<HistoryEntry> announce_plays(std::span<const HistoryEntry>) { return {}; }

}  // namespace nuv::generate::create
