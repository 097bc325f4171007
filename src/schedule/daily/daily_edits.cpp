#include "schedule/daily/daily_edits.hpp"

#include "catalog/tables/row_readers.hpp"
#include "catalog/tables/row_table.hpp"
#include "catalog/tables/table_kinds.hpp"
#include "catalog/tables/table_traits.hpp"
#include "domain/saturating.hpp"
#include "domain/text.hpp"
#include "schedule/daily/generation_mark.hpp"

#include <algorithm>
#include <utility>

namespace nuv::schedule::daily {

using catalog::TableKind;

namespace daily_edits {
namespace {

// The clock a row entering at `at` belongs to: that of the row before it, or of the first row
// when it goes in at the top; 0 in an empty day.
std::int64_t clock_at(const DailyPlaylist& day, std::size_t at) {
    if (day.rows.empty()) return 0;
    return day.rows[at == 0 ? 0 : std::min(at, day.rows.size()) - 1].clock_begin_hour;
}

// Whether a copied row goes into this day: a day takes another channel's rows only when they
// belong to no channel.
auto goes_into(const DailyPlaylist& day, std::string_view source_channel) {
    const bool same_channel = domain::equals_ascii_ci(source_channel, day.channel);
    return [same_channel](const catalog::DailyRow& row) { return same_channel || row.channel.empty(); };
}

// Prepares each pasted copy as a new row of this day, in the clock `clock`.
auto as_pasted(DailyPlaylist& day, std::int64_t clock) {
    return [&day, clock](catalog::DailyRow& row) {
        row.id = 0;
        row.key = new_row_key(day);
        row.break_date.reset();
        row.clock_begin_hour = clock;
    };
}

// A new NOTE row with the text as title and note, in the clock given, everything else empty.
catalog::DailyRow note_of(DailyPlaylist& day, std::string text, std::int64_t clock) {
    catalog::DailyRow row;
    row.table_element = "NOTE";
    row.title = text;
    row.note = std::move(text);
    row.key = new_row_key(day);
    row.clock_begin_hour = clock;
    return row;
}

// Whether a refreshed row is what the day stored before: the element's catalog row is shown,
// never stored, and so are the texts of the rows that show their element's.
bool stored_alike(const catalog::DailyRow& now, catalog::DailyRow was) {
    was.element = now.element;
    // The day's table keeps these texts empty for a row that shows its element's.
    if (const auto table = now.table_element.table(); table && (*table)->has(catalog::TableTrait::ElementTexts)) {
        was.title = now.title;
        was.category = now.category;
        was.filename = now.filename;
        was.fileaudio = now.fileaudio;
    }
    return now == was;
}

// A note that is not a time signal, or a row that may not be suspended, keeps neither flag in
// a chain group; other rows of the group follow its suspension.
void follow_group(DailyPlaylist& day, std::size_t index, bool suspended) {
    catalog::DailyRow& row = day.rows[index];
    if (is_note_other_than_time_signal(row) || !can_suspend(day, index)) {
        row.adjustable = false;
        row.suspended = false;
    } else {
        row.suspended = suspended;
    }
}

}  // namespace

}  // namespace daily_edits

editing::Bounded<std::vector<RowId>> insert_rows(DailyPlaylist& day, std::size_t at, std::vector<catalog::DailyRow> rows) {
    if (rows.empty()) return std::vector<RowId>();
    NUV_TRY(day.rows.room_for(rows.size()));
    at = editing::clamp_position(at, day.rows.size());
    const std::int64_t clock = at > 0 ? day.rows[at - 1].clock_begin_hour : 0;
    // A break note's date depends on where it starts: until the times are computed, it starts
    // where the row before it ends.
    const std::int64_t start = at > 0 ? day.rows[at - 1].run_time_end : 0;
    for (catalog::DailyRow& row : rows) {
        row.id = 0;
        row.key = new_row_key(day);
        row.clock_begin_hour = clock;
        row.run_time = start;
        set_break_date(row, day.date, day.initial_time);
        row.run_time = 0;
    }
    std::vector<RowId> ids = NUV_TRY(day.rows.insert(at, std::move(rows)));
    finish_edit(day);
    return ids;
}

bool replace_row(DailyPlaylist& day, RowId id, catalog::DailyRow row) {
    const catalog::DailyRow* old = day.rows.find(id);
    if (old == nullptr) return false;
    row.id = old->id;
    row.adjustable = old->adjustable;
    row.suspended = old->suspended;
    row.chain = old->chain;
    row.key = !old->key.empty() && old->key.size() <= 32 ? old->key : new_row_key(day);
    row.clock_begin_hour = old->clock_begin_hour;
    if (row.id_shows == 0) row.id_shows = old->id_shows;
    if (row.id_episode == 0) row.id_episode = old->id_episode;
    if (row.episodes_number == 0) row.episodes_number = old->episodes_number;
    // A note put in place of a slot generation left unfilled keeps the slot's text.
    if (old->errors && catalog::element_table_class(row.table_element) == catalog::TableClass::Note)
        row.note = old->note;
    row.run_time = old->run_time;
    set_break_date(row, day.date, day.initial_time);
    day.rows.replace(id, std::move(row));
    finish_edit(day);
    return true;
}

bool move_rows(DailyPlaylist& day, std::span<const RowId> ids, std::size_t at) {
    if (!day.rows.move(ids, at)) return false;
    finish_edit(day);
    return true;
}

std::vector<catalog::DailyRow> delete_rows(DailyPlaylist& day, std::span<const RowId> ids) {
    std::vector<catalog::DailyRow> removed = day.rows.remove(ids);
    if (!removed.empty()) finish_edit(day);
    return removed;
}

std::vector<catalog::DailyRow> copy_rows(const DailyPlaylist& day, std::span<const RowId> ids) { return day.rows.copy(ids); }

editing::Bounded<std::vector<RowId>> paste_rows(DailyPlaylist& day, const std::vector<catalog::DailyRow>& copied,
                                                std::string_view source_channel, std::size_t at) {
    at = editing::clamp_position(at, day.rows.size());
    std::vector<RowId> ids =
        NUV_TRY(day.rows.paste(at, copied, daily_edits::goes_into(day, source_channel),
                               daily_edits::as_pasted(day, daily_edits::clock_at(day, at))));
    if (!ids.empty()) finish_edit(day);
    return ids;
}

editing::Bounded<std::vector<RowId>> substitute_rows(DailyPlaylist& day, std::span<const RowId> ids,
                                                     const std::vector<catalog::DailyRow>& copied,
                                                     std::string_view source_channel) {
    const std::vector<std::size_t> selected = day.rows.positions(ids);
    if (selected.empty()) return std::vector<RowId>();
    const std::int64_t clock = day.rows[selected.back()].clock_begin_hour;
    std::optional<std::vector<RowId>> pasted =
        NUV_TRY(day.rows.substitute(ids, copied, editing::SubstituteAt::AfterLastSelected,
                                    daily_edits::goes_into(day, source_channel), daily_edits::as_pasted(day, clock)));
    finish_edit(day);
    return pasted ? std::move(*pasted) : std::vector<RowId>{};
}

bool toggle_adjustable(DailyPlaylist& day, RowId id) {
    const auto index = day.rows.index_of(id);
    if (!index || !can_suspend(day, *index) || !can_adjust(day, *index)) return false;
    day.rows[*index].adjustable = !day.rows[*index].adjustable;
    finish_edit(day);
    return true;
}

bool toggle_suspended(DailyPlaylist& day, RowId id) {
    const auto index = day.rows.index_of(id);
    if (!index || !can_suspend(day, *index)) return false;
    catalog::DailyRow& row = day.rows[*index];
    row.suspended = !row.suspended;
    const bool suspended = row.suspended;
    // A chain group is dropped or kept whole.
    const ChainGroup group = chain_group(day.rows.rows(), *index);
    for (std::size_t i = group.first; i <= group.last; ++i) {
        if (i == *index) continue;
        catalog::DailyRow& other = day.rows[i];
        if (is_note_other_than_time_signal(other)) {
            other.adjustable = false;
            other.suspended = false;
        } else {
            other.suspended = suspended;
        }
    }
    finish_edit(day);
    return true;
}

bool toggle_chain(DailyPlaylist& day, RowId id) {
    const auto index = day.rows.index_of(id);
    if (!index || *index + 1 == day.rows.size()) return false;
    day.rows[*index].chain = !day.rows[*index].chain;
    // The group as it now stands follows its first row's suspension.
    const ChainGroup group = chain_group(day.rows.rows(), *index);
    const bool suspended = day.rows[group.first].suspended;
    for (std::size_t i = group.first + 1; i <= group.last; ++i)
        if (i != *index) daily_edits::follow_group(day, i, suspended);
    finish_edit(day);
    return true;
}

bool toggle_modified_by_user(DailyPlaylist& day, RowId id) {
    if (!day.rows.flip(id, &catalog::DailyRow::modified_by_user)) return false;
    finish_edit(day);
    return true;
}

bool toggle_ignore_hour_month(DailyPlaylist& day, RowId id) {
    catalog::DailyRow* row = day.rows.find(id);
    if (row == nullptr) return false;
    row->check_bit ^= 1;
    finish_edit(day);
    return true;
}

Result<bool, std::string> set_execution_mode(DailyPlaylist& day, RowId id, std::uint8_t mode) {
    catalog::DailyRow* row = day.rows.find(id);
    if (row == nullptr) return false;
    const catalog::ExecutionModes allowed = catalog::daily_row_execution_modes(row->table_element);
    if (std::find(allowed.begin(), allowed.end(), mode) == allowed.end())
        return fail(std::string("modalità di esecuzione non permessa per questa riga"));
    if (row->marks.executionmode == mode) return false;
    row->marks.executionmode = mode;
    row->modified_by_user = true;
    finish_edit(day);
    return true;
}

editing::Bounded<std::optional<RowId>> insert_stopset(DailyPlaylist& day, RowId id) {
    const auto index = day.rows.index_of(id);
    if (!index) return std::optional<RowId>();
    NUV_TRY(day.rows.room_for(1));
    const catalog::DailyRow& row = day.rows[*index];
    const std::int64_t start = row.run_time;
    std::string text = "STOPSET " + catalog::time_of_day_hhmmss(start) + " " +
                       catalog::time_of_day_hhmmss(domain::sat_add(start, 1000));
    std::vector<catalog::DailyRow> note;
    note.push_back(daily_edits::note_of(day, std::move(text), row.clock_begin_hour));
    const RowId note_id = NUV_TRY(day.rows.insert(*index, std::move(note))).front();
    finish_edit(day);
    return std::optional(note_id);
}

editing::Bounded<std::optional<RowId>> align_day(DailyPlaylist& day, std::int64_t time) {
    if (day.rows.empty()) return std::optional<RowId>();
    catalog::DailyRow& first = day.rows[0];
    if (domain::sat_abs(domain::sat_sub(first.run_time, time)) <= 999) return std::optional<RowId>();
    std::string text = "TIMESET " + catalog::time_of_day_hhmmss(time);
    RowId timeset = first.row_id;
    if (first.note.starts_with("TIMESET ")) {
        first.title = text;
        first.note = std::move(text);
    } else {
        NUV_TRY(day.rows.room_for(1));
        std::vector<catalog::DailyRow> note;
        note.push_back(daily_edits::note_of(day, std::move(text), first.clock_begin_hour));
        timeset = NUV_TRY(day.rows.insert(0, std::move(note))).front();
    }
    finish_edit(day);
    return std::optional(timeset);
}

bool refresh_rows(DailyPlaylist& day, const ElementRowLookup& lookup) {
    const std::vector<catalog::DailyRow> before = day.rows.snapshot();
    for (catalog::DailyRow& row : day.rows.mutable_rows()) {
        if (row.errors || row.id_element == 0 || catalog::table_kind(row.table_element) == TableKind::Note) continue;
        std::shared_ptr<const catalog::RowMap> current = lookup(row);
        if (!current) continue;
        catalog::DailyRow fresh = element_info_from_row(row.table_element, std::move(current));
        const catalog::RowTable& table = row.table_element;
        if (table.is("compositions") || table.is("manual_playlist")) {
            row.title = std::move(fresh.title);
            row.duration = fresh.duration;
            row.marks.markout = fresh.duration;
            if (!fresh.category.empty()) row.category = std::move(fresh.category);
        } else if (table.is("automation")) {
            row.title = std::move(fresh.title);
        } else {
            // The user's marks and length stand until the user gives them back.
            if (!row.modified_by_user) {
                row.marks = fresh.marks;
                row.duration = fresh.duration;
            }
            row.title = std::move(fresh.title);
            row.filename = std::move(fresh.filename);
            row.fileaudio = std::move(fresh.fileaudio);
            // A generated row holds its generation mark where other rows hold the element's
            // radio file: the mark is what the row is recalculated and edited by.
            if (!is_generation_mark(row.radiofileaudio)) row.radiofileaudio = std::move(fresh.radiofileaudio);
            row.segment = fresh.segment;
        }
        row.element = std::move(fresh.element);
    }
    // The marks the start times correct (a shortened row's mark-out) are compared as the
    // computation leaves them.
    recompute_start_times(day);
    const std::span<const catalog::DailyRow> after = day.rows.rows();
    const bool changed =
        !std::equal(after.begin(), after.end(), before.begin(), before.end(), daily_edits::stored_alike);
    if (changed) finish_edit(day);
    return changed;
}

}  // namespace nuv::schedule::daily
