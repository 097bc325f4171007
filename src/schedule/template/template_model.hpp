#pragma once
// The weekly template being edited: which clock runs from which hour on each day of the week.
// The template editor owns one TemplateRows per open template; its rows are the catalog's own
// week rows (TemplateRow), keyed by row id. The list stays sorted by (day, begin hour) with a
// stable sort, so rows of equal day and hour keep the order in which they entered; every
// operation that adds rows or changes a begin hour sorts again. Nothing here touches the
// database: the editor stores the whole week after each change.

#include "catalog/clocks/template_records.hpp"
#include "domain/result.hpp"
#include "schedule/editing/row_clipboard.hpp"
#include "schedule/editing/row_list.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace nuv::schedule {

using catalog::ClockSummary;
using catalog::TemplateRow;

// An open template's rows, with the counter of row ids.
struct TemplateRows {
    editing::RowList<TemplateRow> rows{editing::RowDocument::Template};
};

// Per session, the rows last copied or cut in any of its template tabs.
using TemplateClipboard = editing::RowClipboard<TemplateRow>;

namespace templates {

// The latest begin hour the editor accepts: 48:00:00.
inline constexpr std::int64_t kMaxBeginHour = 172'800'000;

// A new list of the stored rows, row ids from 1, sorted.
TemplateRows load_rows(std::vector<TemplateRow> stored);
// The rows of the day, in list order (so by begin hour).
std::vector<const TemplateRow*> day_rows(const TemplateRows& rows, std::int64_t day);
// Where a clock added to the day would begin: the day's last row's begin hour plus its
// clock's length (saturating), 0 for a day without rows.
std::int64_t next_begin(const TemplateRows& rows, std::int64_t day);
// One row per clock on the day, one after the other from next_begin (no 48-hour limit); the
// new row ids in the order of the clocks. Refused, with nothing changed, past the bound of row
// documents (editing/row_bound.hpp), as paste_rows and substitute_rows are.
editing::Bounded<std::vector<editing::RowId>> add_clocks(TemplateRows& rows, std::int64_t day,
                                                         std::span<const ClockSummary> clocks);
// The row takes the clock (id, name, note, length); its day and begin hour stay, the list is
// not sorted again. False when no row has the id.
bool replace_clock(TemplateRows& rows, editing::RowId id, const ClockSummary& clock);
// "Ora: al più 48:00:00" above 48:00:00 (exactly 48:00:00 passes), "riga non trovata" for an
// unknown row id; otherwise the row takes the hour and the list is sorted. Nothing changes
// on a failure.
Result<void, std::string> set_begin_hour(TemplateRows& rows, editing::RowId id, std::int64_t begin_hour);
// Removes the rows with those ids; unknown ids are ignored.
void delete_rows(TemplateRows& rows, std::span<const editing::RowId> ids);
// Copies of the rows with those ids, in list order, unchanged.
std::vector<TemplateRow> copy_rows(const TemplateRows& rows, std::span<const editing::RowId> ids);
// Copies of the copied rows on the day, with their clocks and begin hours, stored id 0; sorted.
// The new row ids in the order of the copied rows.
editing::Bounded<std::vector<editing::RowId>> paste_rows(TemplateRows& rows, std::int64_t day,
                                                         std::span<const TemplateRow> copied);
// The rows with those ids deleted (unknown ids ignored), then the copied rows pasted on the day.
editing::Bounded<std::vector<editing::RowId>> substitute_rows(TemplateRows& rows, std::span<const editing::RowId> ids,
                                                              std::int64_t day, std::span<const TemplateRow> copied);
// How many rows each day 1 to 7 has.
std::array<std::int64_t, 7> day_counts(const TemplateRows& rows);

// Of rows in the model's order (by day, then begin hour), those that begin at one hour of
// one day with another row: one group per day and hour, in that order. The model keeps such rows (they keep the order in which
// they entered), but a daily playlist tells its clocks apart by their begin hour: the rows
// of the group's clocks make one clock there.
std::vector<std::vector<const TemplateRow*>> same_begin_groups(std::span<const TemplateRow> rows);

}  // namespace templates

}  // namespace nuv::schedule
