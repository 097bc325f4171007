#include "schedule/advupdate/commercial_merge.hpp"

#include "catalog/tables/row_readers.hpp"
#include "catalog/tables/table_kinds.hpp"
#include "domain/saturating.hpp"
#include "domain/text.hpp"
#include "schedule/advupdate/intermissions.hpp"
#include "schedule/daily/daily_row.hpp"
#include "schedule/notes/message_title.hpp"
#include "schedule/notes/note_fields.hpp"

#include <fmt/format.h>

#include <optional>

namespace nuv::schedule::advupdate {

using catalog::DailyRow;

namespace {

constexpr std::int64_t kDay = catalog::day_ms;

bool is_break_text(std::string_view text) { return text.starts_with("ADVSPACE") || text.starts_with("BREAK"); }

bool is_note_row(const DailyRow& row) {
    return catalog::element_table_class(row.table_element) == catalog::TableClass::Note;
}

bool is_spot_row(const DailyRow& row, const MergeContext& context) {
    return row.table_element.is(context.commercials_table.prefix(), "commercials") && row.note.starts_with("ADVSPACE ");
}

// A row of the night after midnight (its clock begins before the day start) belongs to the
// next calendar day.
bool in_next_day(const DailyRow& row, const MergeContext& context) {
    return context.day_start > 0 && row.clock_begin_hour < context.day_start;
}

domain::Date row_date(const DailyRow& row, const MergeContext& context) {
    return in_next_day(row, context) ? domain::next_day(context.date) : context.date;
}

std::int64_t note_start(std::string_view text, std::int64_t base) {
    std::int64_t start = 0;
    std::int64_t end = 0;
    note_time_of_day(text, base, start, end);
    return start;
}

// How far a row starts from a list's time; a list of the next day, or a row of the night,
// reads that time on the next day.
std::int64_t distance(const DailyRow& row, const BreakList& list, std::int64_t time, const MergeContext& context) {
    using domain::sat_abs;
    using domain::sat_add;
    using domain::sat_sub;
    if (context.day_start > 0 && (list.date != context.date || in_next_day(row, context))) {
        if (row.run_time >= kDay) return sat_abs(sat_sub(sat_sub(row.run_time, kDay), time));
        return sat_abs(sat_sub(sat_add(time, kDay), row.run_time));
    }
    return sat_abs(sat_sub(row.run_time, time));
}

// The list a note at a fixed time asks for, "h" and its hours and minutes.
std::string time_key(std::int64_t time) {
    std::string hhmm = catalog::time_of_day_hhmm(time);
    return "h" + hhmm.substr(0, 2) + hhmm.substr(3, 2);
}

// The list a labelled note asks for: "l" and the text after "ADVSPACE " (nine bytes, also cut
// from BREAK notes). A cut inside a character names no list.
std::string label_key(std::string_view text) {
    std::string_view label;
    if (text.size() < 9 || !catalog::byte_piece(text, 9, text.size() - 9, label)) return {};
    return "l" + std::string(label);
}

// The free timed list nearest to the row, the first of equally near ones.
std::optional<std::size_t> nearest_free_list(const DailyRow& row, const std::vector<BreakList>& lists,
                                             const MergeContext& context) {
    std::optional<std::size_t> chosen;
    std::int64_t best = 0;
    for (std::size_t i = 0; i < lists.size(); ++i) {
        const std::optional<std::int64_t> time = break_key_time(lists[i].key);
        if (lists[i].used || !time) continue;
        const std::int64_t d = distance(row, lists[i], *time, context);
        if (!chosen || d < best) {
            chosen = i;
            best = d;
            if (d == 0) break;
        }
    }
    return chosen;
}

// Phase 1: every break note gets the date it belongs to (once: a date set by hand or by an
// earlier merge stays), and the spot rows of the previous merge go.
bool date_notes_and_remove_spots(std::vector<DailyRow>& rows, const MergeContext& context) {
    for (DailyRow& row : rows) {
        if (row.table_element.text() != "NOTE" || !is_break_text(catalog::note_or_title(row)) || row.break_date) continue;
        row.break_date = context.date;
        if (context.day_start <= 0) continue;
        if (row.clock_begin_hour < context.day_start) row.break_date = domain::next_day(context.date);
        else set_break_date(row, context.date, context.day_start);
    }
    return std::erase_if(rows, [&](const DailyRow& row) { return is_spot_row(row, context); }) > 0;
}

// Phase 2: each break note takes the list it names; notes without a parameter take the
// nearest list still free, once every named note has taken its own.
bool notes_take_lists(std::vector<DailyRow>& rows, std::vector<BreakList>& lists, const MergeContext& context,
                      const NewRowKey& new_key) {
    bool changed = false;
    bool untimed_seen = false;
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1 && !untimed_seen) break;
        for (std::size_t j = 0; j < rows.size(); ++j) {
            const DailyRow& row = rows[j];
            domain::Date date = row_date(row, context);
            const bool next_possible = context.day_start > 0 && date == context.date;
            const std::string_view text = catalog::note_or_title(row);
            if (!is_note_row(row) || !is_break_text(text)) continue;
            std::string key;
            switch (note_timing_kind(text)) {
            case SpotTiming::Time: {
                if (pass == 1) continue;
                const std::int64_t time = note_start(text, row.clock_begin_hour);
                key = time_key(time);
                if (next_possible && time < context.day_start) date = domain::next_day(context.date);
                break;
            }
            case SpotTiming::Label: {
                if (pass == 1) continue;
                key = label_key(text);
                const std::int64_t start = row.run_time > kDay ? row.run_time - kDay : row.run_time;
                if (next_possible && start < context.day_start) date = domain::next_day(context.date);
                break;
            }
            case SpotTiming::Generic: {
                if (pass == 0) {
                    untimed_seen = true;
                    continue;
                }
                const std::optional<std::size_t> nearest = nearest_free_list(row, lists, context);
                if (!nearest) continue;
                key = lists[*nearest].key;
                if (next_possible && *break_key_time(key) < context.day_start) date = domain::next_day(context.date);
                break;
            }
            }
            if (key.empty()) continue;
            if (text.starts_with("ADVSPACE")) {
                rows[j].break_date = date;
                const std::size_t added = insert_break_spots(rows, j, key, date, lists, context, new_key);
                j += added;
                changed = changed || added > 0;
            } else {
                // The spots of a BREAK play outside the day's rows: its list is only taken.
                for (BreakList& list : lists) {
                    if (list.key == key && list.date == date) {
                        list.used = true;
                        break;
                    }
                }
            }
        }
    }
    return changed;
}

// Where a new note for a list at `time` goes: before the row that starts nearest to it, after
// the rows that start before it.
std::size_t unassigned_position(const std::vector<DailyRow>& rows, const BreakList& list, std::int64_t time,
                                const MergeContext& context) {
    if (rows.empty()) return 0;
    std::size_t t = rows[0].run_time <= time ? 1 : 0;
    std::int64_t best = distance(rows[0], list, time, context);
    if (rows.size() > 1 && best != 0) {
        for (std::size_t i = 1; i < rows.size(); ++i) {
            const std::int64_t d = distance(rows[i], list, time, context);
            if (d < best) {
                t = i;
                best = d;
                if (d == 0) break;
            } else if (rows[i].run_time < time) {
                t = i;
            }
        }
    }
    if (t < rows.size() && is_note_row(rows[t])) {
        const DailyRow& row = rows[t];
        const std::string_view text = catalog::note_or_title(row);
        // A stop set or a break fixed at or before the list's time stays in front of it.
        bool after = text.starts_with("STOPSET") && note_start(text, row.clock_begin_hour) <= time;
        if (is_break_text(row.note) && note_timing_kind(row.note) == SpotTiming::Time &&
            note_start(row.note, row.clock_begin_hour) < time)
            after = true;
        if (after) ++t;
    }
    return t;
}

// Phase 3: the timed lists that no note took get a new ADVSPACE note at their time.
void place_unassigned(std::vector<DailyRow>& rows, std::vector<BreakList>& lists, const MergeContext& context,
                      const NewRowKey& new_key) {
    for (std::size_t l = 0; l < lists.size(); ++l) {
        const std::optional<std::int64_t> time = break_key_time(lists[l].key);
        if (lists[l].used || !time) continue;
        std::size_t at = unassigned_position(rows, lists[l], *time, context);
        lists[l].used = true;
        while (at < rows.size() && is_spot_row(rows[at], context)) ++at;
        DailyRow note;
        note.key = new_key();
        note.table_element = "NOTE";
        note.title = "ADVSPACE " + catalog::time_of_day_hhmmss(*time);
        note.note = note.title;
        note.break_date = lists[l].date;
        if (at > 0) {
            note.clock_begin_hour = rows[at - 1].clock_begin_hour;
            note.run_time = rows[at - 1].run_time_end;
        } else if (!rows.empty()) {
            note.clock_begin_hour = rows[0].clock_begin_hour;
            note.run_time = rows[0].run_time;
        }
        rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(at), std::move(note));
        // The list was marked used above: insert_break_spots looks lists up whatever their flag.
        const std::string key = lists[l].key;
        const domain::Date date = lists[l].date;
        insert_break_spots(rows, at, key, date, lists, context, new_key);
    }
}

}  // namespace

bool merge_commercials(std::vector<DailyRow>& rows, std::vector<BreakList>& lists, const MergeContext& context,
                       const NewRowKey& new_key) {
    bool changed = date_notes_and_remove_spots(rows, context);
    if (notes_take_lists(rows, lists, context, new_key)) changed = true;
    if (context.insert_unassigned) {
        const std::size_t before = rows.size();
        place_unassigned(rows, lists, context, new_key);
        if (rows.size() != before) changed = true;
    }
    if (drop_duplicate_intermissions(rows)) changed = true;
    return changed;
}

std::size_t insert_break_spots(std::vector<DailyRow>& rows, std::size_t note, std::string_view key,
                               const domain::Date& date, std::vector<BreakList>& lists, const MergeContext& context,
                               const NewRowKey& new_key) {
    BreakList* list = nullptr;
    for (BreakList& candidate : lists) {
        if (candidate.key == key && candidate.date == date) {
            list = &candidate;
            break;
        }
    }
    if (list == nullptr || note >= rows.size()) return 0;
    list->used = true;
    if (rows[note].key.empty()) rows[note].key = new_key();
    const DailyRow& head = rows[note];
    std::vector<DailyRow> spots;
    spots.reserve(list->spots.size());
    for (const BreakSpot& spot : list->spots) {
        const auto found = spot.commercial_id > 0 ? context.commercials.find(spot.commercial_id)
                                                  : context.commercials.end();
        DailyRow row;
        if (found != context.commercials.end()) {
            row = element_info_from_row(context.commercials_table, found->second);
        } else {
            // The gap stays visible in the day, named by the spot the filler listed.
            row.table_element = context.commercials_table;
            row.title = notes::message_title(fmt::format("{} {} ({})", context.not_found_label, spot.code, spot.title));
            row.errors = true;
        }
        row.clock_begin_hour = head.clock_begin_hour;
        row.run_time = head.run_time;
        row.note = "ADVSPACE " + std::string(key);
        row.spot_type = static_cast<std::int64_t>(spot.kind);
        row.certificate = spot.certificate;
        row.break_date = list->date;
        row.key = fmt::format("{}{:03}", head.key, spots.size() + 1);
        spots.push_back(std::move(row));
    }
    const std::size_t added = spots.size();
    rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(note + 1), std::make_move_iterator(spots.begin()),
                std::make_move_iterator(spots.end()));
    return added;
}

}  // namespace nuv::schedule::advupdate
