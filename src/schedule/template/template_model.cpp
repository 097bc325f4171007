/*
 * Holds a week's clock rows in one RowList and edits them there, with a few read-only queries by
 * day beside the edits. Rows that enter are put at the end of the list and then sorted by day and
 * begin hour, so a newcomer lands behind the rows already at its hour. The queries lean on that
 * order: next_begin takes a day's last row as its latest, and same_begin_groups compares
 * neighbours only. Callers name rows by row id, because a sort can move a row to another position.
 */
#include "schedule/template/template_model.hpp"

#include "domain/saturating.hpp"

#include <algorithm>
#include <utility>

namespace nuv::schedule::templates {

namespace {

// Day then begin hour; stable, so rows equal in both keep the order in which they entered.
void sort_template_rows(TemplateRows& rows) {
    // Both comparisons are strict, so rows of equal day and hour count as equal and the stable
    // sort leaves them in place.
    std::ranges::stable_sort(rows.rows.mutable_rows(), [](const TemplateRow& left, const TemplateRow& right) {
        if (left.day_of_week != right.day_of_week) return left.day_of_week < right.day_of_week;
        return left.begin_hour < right.begin_hour;
    });
}

TemplateRow row_of_clock(std::int64_t day, std::int64_t begin_hour, const ClockSummary& clock) {
    TemplateRow row;
    row.day_of_week = day;
    row.begin_hour = begin_hour;
    row.id_clock = clock.id;
    row.clock_name = clock.name;
    row.clock_note = clock.note;
    row.clock_duration = clock.duration;
    return row;
}

// A pasted copy is a new row of the day.
auto pasted_on(std::int64_t day) {
    // The day is captured by value because the lambda outlives this call. The begin hour is not
    // touched, so a copy may share its hour with a row already on that day.
    return [day](TemplateRow& row) {
        row.id = 0;
        row.day_of_week = day;
    };
}

bool every_row(const TemplateRow&) { return true; }

}  // namespace

// The stored rows may come in any order; this first sort sets up the order the later calls rely
// on.
TemplateRows load_rows(std::vector<TemplateRow> stored) {
    TemplateRows rows;
    rows.rows.replace_all(std::move(stored));
    sort_template_rows(rows);
    return rows;
}

// The pointers lead into the list's own storage: use them before the next edit, since a sort or a
// removal can put another row behind them.
std::vector<const TemplateRow*> day_rows(const TemplateRows& rows, std::int64_t day) {
    std::vector<const TemplateRow*> found;
    for (const TemplateRow& row : rows.rows.rows())
        if (row.day_of_week == day) found.push_back(&row);
    return found;
}

std::int64_t next_begin(const TemplateRows& rows, std::int64_t day) {
    // The list is sorted, so the day's last row in list order is its latest.
    const std::vector<TemplateRow>& all = rows.rows.rows();
    // The latest begin decides, not the latest end: with rows at 0 lasting 7'200'000 and at
    // 3'600'000 lasting 1'800'000, the result is 5'400'000.
    const auto last = std::ranges::find_if(all.rbegin(), all.rend(),
                                           [day](const TemplateRow& row) { return row.day_of_week == day; });
    return last == all.rend() ? 0 : domain::sat_add(last->begin_hour, last->clock_duration);
}

editing::Bounded<std::vector<editing::RowId>> add_clocks(TemplateRows& rows, std::int64_t day,
                                                         std::span<const ClockSummary> clocks) {
    // Asked before any row is built, so a refusal costs nothing and leaves the list alone.
    NUV_TRY(rows.rows.room_for(clocks.size()));
    std::int64_t begin = next_begin(rows, day);
    std::vector<TemplateRow> added;
    added.reserve(clocks.size());
    for (const ClockSummary& clock : clocks) {
        added.push_back(row_of_clock(day, begin, clock));
        // From 0, clocks of 3'600'000 and 1'800'000 ms begin at 0 and 3'600'000.
        begin = domain::sat_add(begin, clock.duration);
    }
    // The ids are taken before the sort, which is why they follow the order of the clocks and not
    // that of the list.
    std::vector<editing::RowId> ids = NUV_TRY(rows.rows.insert(rows.rows.size(), std::move(added)));
    sort_template_rows(rows);
    return ids;
}

// Neither sort key changes here. A clock of another length does not shift the day's later rows, so
// a gap or an overlap can follow.
bool replace_clock(TemplateRows& rows, editing::RowId id, const ClockSummary& clock) {
    TemplateRow* row = rows.rows.find(id);
    if (row == nullptr) return false;
    row->id_clock = clock.id;
    row->clock_name = clock.name;
    row->clock_note = clock.note;
    row->clock_duration = clock.duration;
    return true;
}

Result<void, std::string> set_begin_hour(TemplateRows& rows, editing::RowId id, std::int64_t begin_hour) {
    // Tested before the lookup, so an hour above the limit is reported even when the id is
    // unknown.
    if (begin_hour > kMaxBeginHour) return fail(std::string("Ora: al più 48:00:00"));
    TemplateRow* row = rows.rows.find(id);
    if (row == nullptr) return fail(std::string("riga non trovata"));
    row->begin_hour = begin_hour;
    // After the sort `row` may point at a different row; it must not be used past this line.
    sort_template_rows(rows);
    return {};
}

void delete_rows(TemplateRows& rows, std::span<const editing::RowId> ids) { rows.rows.remove(ids); }

std::vector<TemplateRow> copy_rows(const TemplateRows& rows, std::span<const editing::RowId> ids) {
    return rows.rows.copy(ids);
}

editing::Bounded<std::vector<editing::RowId>> paste_rows(TemplateRows& rows, std::int64_t day,
                                                         std::span<const TemplateRow> copied) {
    std::vector<editing::RowId> ids = NUV_TRY(rows.rows.paste(rows.rows.size(), copied, every_row, pasted_on(day)));
    sort_template_rows(rows);
    return ids;
}

editing::Bounded<std::vector<editing::RowId>> substitute_rows(TemplateRows& rows, std::span<const editing::RowId> ids,
                                                              std::int64_t day, std::span<const TemplateRow> copied) {
    // Deleting and pasting are one call on the list, so a refused paste does not cost the selected
    // rows.
    const std::optional<std::vector<editing::RowId>> pasted =
        NUV_TRY(rows.rows.substitute(ids, copied, editing::SubstituteAt::End, every_row, pasted_on(day)));
    if (!pasted) return paste_rows(rows, day, copied);  // nothing selected: a paste
    sort_template_rows(rows);
    return *pasted;
}

// Day 1 counts in slot 0 and day 7 in slot 6; a row with another day is left out, as it would
// index outside the array.
std::array<std::int64_t, 7> day_counts(const TemplateRows& rows) {
    std::array<std::int64_t, 7> counts{};
    for (const TemplateRow& row : rows.rows.rows())
        if (row.day_of_week >= 1 && row.day_of_week <= 7) ++counts[static_cast<std::size_t>(row.day_of_week - 1)];
    return counts;
}

// Each pass takes one run of equal neighbours, so unsorted rows would split a group. Hours 0, 5,
// 5, 9 of one day give runs of 1, 2 and 1 rows, and only the middle one becomes a group. The
// pointers lead into the caller's span.
std::vector<std::vector<const TemplateRow*>> same_begin_groups(std::span<const TemplateRow> rows) {
    std::vector<std::vector<const TemplateRow*>> groups;
    for (std::size_t first = 0; first < rows.size();) {
        std::size_t end = first + 1;
        while (end < rows.size() && rows[end].day_of_week == rows[first].day_of_week &&
               rows[end].begin_hour == rows[first].begin_hour)
            ++end;
        if (end - first > 1) {
            std::vector<const TemplateRow*>& group = groups.emplace_back();
            for (std::size_t at = first; at < end; ++at) group.push_back(&rows[at]);
        }
        first = end;
    }
    return groups;
}

}  // namespace nuv::schedule::templates
