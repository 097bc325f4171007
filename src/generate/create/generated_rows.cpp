/*
 * Builds the entries of a day being filled and derives from each row the summary that stands
 * beside it. slot_entry makes the open place of a clock element, and replace_entry later swaps
 * that place for the finished rows, which it summarises through row_summary. Entries and summaries
 * are two parallel vectors, so whatever changes the day here changes both at the same index. The
 * rest are small helpers for generation marks and their block suffix, element values, flag text
 * and announce plays.
 */
#include "generate/create/generated_rows.hpp"

#include "catalog/tables/table_kinds.hpp"
#include "catalog/tables/table_ref.hpp"
#include "domain/text.hpp"
#include "generate/plan/plan_records.hpp"
#include "schedule/editing/row_bound.hpp"

#include <fmt/format.h>

#include <iterator>
#include <memory>

namespace nuv::generate::create {

namespace {

// The leading space belongs to the suffix: a mark "3_7_12" becomes "3_7_12 B".
constexpr std::string_view kBlockMark = " B";

}  // namespace

void DayEntries::push_back(NewEntry entry) {
    entries.push_back(std::move(entry.entry));
    summaries.push_back(std::move(entry.summary));
}

// `at` may equal size(), which appends; anything larger is out of range for both vectors. Entries
// from `at` on move up by one, so an index kept from before the call may point at the wrong entry.
void DayEntries::insert(std::size_t at, NewEntry entry) {
    entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(at), std::move(entry.entry));
    summaries.insert(summaries.begin() + static_cast<std::ptrdiff_t>(at), std::move(entry.summary));
}

std::string generation_mark(const PlanClock& placement) {
    return fmt::format("{}_{}_{}", placement.template_id, placement.clock_id, placement.template_row_id);
}

bool marks_block_row(std::string_view mark) { return mark.ends_with(kBlockMark); }

void mark_block_row(std::string& mark) {
    // A row copied from a block may carry the suffix already; the test keeps a second copy from
    // adding another.
    if (!marks_block_row(mark)) mark += kBlockMark;
}

RowSummary row_summary(const catalog::DailyRow& row) {
    RowSummary summary;
    summary.table = std::string(row.table_element.own_name());
    summary.table_text = summary.table;
    // Works on a copy, so the row's own element values stay as they are. An empty title or
    // category of the row does not wipe the one the element brought.
    catalog::RowMap values = row.element ? *row.element : catalog::RowMap{};
    if (!row.title.empty()) values.insert_or_assign("title", row.title);
    if (!row.category.empty()) values.insert_or_assign("category", row.category);
    // The element's own marks describe the element; a row the user changed, or one without
    // element values, is described by its own.
    const bool force = row.modified_by_user || !row.element;
    // With markin "0" in the element and 500 in the row, the summary keeps "0" for an untouched
    // row and takes "500" for one the user changed.
    put_mark(values, "markin", std::to_string(row.marks.markin), force);
    put_mark(values, "markout", std::to_string(row.marks.markout), force);
    put_mark(values, "duration", std::to_string(row.duration), force);
    summary.row = make_row(std::move(values));
    summary.id = row.id_element;
    summary.filter_id = row.id_filter;
    summary.clock_begin = row.clock_begin_hour;
    summary.time_ms = row.run_time;
    summary.placed = true;
    summary.placeholder = row.errors;
    return summary;
}

NewEntry slot_entry(const GenerationPlan& plan, const PlanClock& placement, const PlanElement& element,
                    std::size_t clock, std::size_t element_index) {
    NewEntry made;
    RowSummary& summary = made.summary;
    if (element.filter) {
        summary.filter_id = *element.filter;
        if (const auto filter = plan.filter_map.find(*element.filter); filter != plan.filter_map.end())
            summary.table_text = filter->second.table_element;
    } else {
        summary.table_text = std::string(element.element.table_element.own_name());
    }
    summary.clock_begin = placement.begin;
    summary.time_ms = element.element.run_time;

    catalog::DailyRow& row = made.entry.row;
    row.radiofileaudio = generation_mark(placement);
    row.clock_begin_hour = placement.begin;
    row.run_time = element.element.run_time;
    made.entry.origin = ElementOrigin{clock, element_index};
    return made;
}

GenerateResult<std::size_t> replace_entry(DayEntries& day, std::size_t index, std::size_t clock, std::size_t element,
                                          std::vector<catalog::DailyRow> rows) {
    if (rows.empty()) return index + 1;
    // Tested before anything moves, so a refusal leaves the day intact. The replaced entry gives
    // up its place: 3 rows put into a day of 10 entries make 12, not 13.
    if (!schedule::editing::rows_fit(day.size(), rows.size(), 1)) return fail(GenerateError::too_many_rows());
    const std::size_t count = rows.size();
    std::vector<DayEntry> entries;
    std::vector<RowSummary> summaries;
    entries.reserve(count);
    summaries.reserve(count);
    for (catalog::DailyRow& row : rows) {
        // The summary has to be taken first, because the next line moves the row away.
        summaries.push_back(row_summary(row));
        entries.push_back(DayEntry{ElementOrigin{clock, element}, std::move(row), true});
    }
    // The first row takes over the open place and the others go in right behind it, so later
    // entries shift by count - 1. Three rows at index 5 fill 5, 6 and 7, and the answer is 8.
    day.entries[index] = std::move(entries.front());
    day.summaries[index] = std::move(summaries.front());
    const auto at = static_cast<std::ptrdiff_t>(index + 1);
    day.entries.insert(day.entries.begin() + at, std::make_move_iterator(entries.begin() + 1),
                       std::make_move_iterator(entries.end()));
    day.summaries.insert(day.summaries.begin() + at, std::make_move_iterator(summaries.begin() + 1),
                         std::make_move_iterator(summaries.end()));
    return index + count;
}

// A missing key is added whatever `force` says; the flag only decides whether a value already
// there is overwritten.
void put_mark(catalog::RowMap& row, std::string_view key, std::string text, bool force) {
    if (const auto found = row.find(key); found != row.end()) {
        if (force) found->second = std::move(text);
        return;
    }
    row.emplace(std::string(key), std::move(text));
}

std::string flags_text(bool first, bool second, bool third, bool fourth) {
    std::string text;
    // (true, false, false, true) gives "1001".
    for (const bool flag : {first, second, third, fourth}) text += flag ? '1' : '0';
    return text;
}

std::vector<HistoryEntry> announce_plays(std::span<const HistoryEntry> plays) {
    std::vector<HistoryEntry> found;
    for (const HistoryEntry& play : plays)
        if (catalog::TableRef::named(play.table) == catalog::TableRef("announces")) found.push_back(play);
    return found;
}

}  // namespace nuv::generate::create
