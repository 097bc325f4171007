/*
 * Keeps an open day consistent around its edits: finish_edit repairs row keys and the last chain
 * flag and then has the start times computed, push_undo records the result, and undo puts a
 * recorded state back and computes the times anew. The timing engine works on a separate list of
 * items, whose results are copied back into the rows by index. Snapshots hold no start times, so
 * restored rows need that computation before their times mean anything. The chain and note
 * predicates at the end change nothing; they decide which flags an edit may set.
 */
#include "schedule/daily/daily_model.hpp"

#include "domain/text.hpp"
#include "schedule/timing/start_times.hpp"

#include <algorithm>
#include <chrono>
#include <unordered_set>
#include <utility>

namespace nuv::schedule::daily {

namespace daily_model {
namespace {

// The day's date counted in days, 1 January of year 1 being day 1.
std::int64_t day_number(const domain::Date& date) {
    // 719163 is what 1 January 1970 counts as here, so it shifts a count that has that date as 0.
    return domain::day_number(date) + 719163;
}

// The UTC clock in nanoseconds since 1970; 0 before it.
std::uint64_t utc_nanoseconds() {
    const auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    return now.count() < 0 ? 0 : static_cast<std::uint64_t>(now.count());
}

void hex16(std::uint64_t value, std::string& out) {
    static constexpr char digits[] = "0123456789abcdef";
    // Starts at the top four bits and keeps leading zeros, so the length is fixed at 16: 0x1F
    // gives fourteen zeros and then "1f".
    for (int shift = 60; shift >= 0; shift -= 4) out += digits[(value >> shift) & 0xF];
}

}  // namespace

}  // namespace daily_model

DailyPlaylist new_day(const domain::Date& date, std::string channel, std::int64_t initial_time,
                      std::int64_t correction_mode, bool truncate_intro) {
    DailyPlaylist day;
    day.channel = std::move(channel);
    day.correction = TimeCorrection{correction_mode, truncate_intro};
    day.initial_time = initial_time;
    day.date = date;
    return day;
}

std::size_t replace_all_rows(DailyPlaylist& day, std::vector<catalog::DailyRow> rows) {
    day.rows.replace_all(std::move(rows));
    recompute_start_times(day);
    day.undo.clear();
    // The snapshot has to be pushed before mark_saved, which ties the saved state to the snapshot
    // the history then stands at.
    const std::size_t first = push_undo(day, "");
    mark_saved(day);
    return first;
}

void mark_saved(DailyPlaylist& day) {
    day.modified = false;
    day.undo.mark_saved();
}

void finish_edit(DailyPlaylist& day) {
    std::unordered_set<std::string> seen;
    seen.reserve(day.rows.size());
    for (catalog::DailyRow& row : day.rows.mutable_rows()) {
        // The first row with a key keeps it and later ones are renamed: with "AB" followed by
        // "ab", the second row gets a new key. An empty key short-circuits the test and so never
        // enters the set.
        if (row.key.empty() || !seen.insert(domain::ascii_lower(row.key)).second) {
            row.key = new_row_key(day);
            seen.insert(row.key);
        }
    }
    // Without the guard, size() - 1 would wrap around on an empty day.
    if (!day.rows.empty()) day.rows[day.rows.size() - 1].chain = false;
    day.modified = true;
    recompute_start_times(day);
}

void recompute_start_times(DailyPlaylist& day) {
    const std::span<catalog::DailyRow> rows = day.rows.mutable_rows();
    // Items and rows correspond by index, so the row list must keep its size and order until the
    // loop below has copied the results. The flags and marks are written back too, which means a
    // correction made by the computation replaces what the row held.
    std::vector<TimingItem> items = runtime_items(rows);
    runtime::compute_start_times(day.correction, items, 0, day.initial_time);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        catalog::DailyRow& row = rows[i];
        const TimingItem& item = items[i];
        row.adjustable = item.adjustable;
        row.suspended = item.suspended;
        row.marks.markin = item.mark_in;
        row.marks.markout = item.mark_out;
        row.marks.intro = item.intro;
        row.marks.outtro = item.outtro;
        row.marks.mixin = item.mix_in;
        row.marks.mixout = item.mix_out;
        row.position = item.position;
        row.run_time = item.run_time;
        row.run_time_end = item.run_time_end;
        row.on_air_mark_in = item.on_air_mark_in;
        row.on_air_mark_out = item.on_air_mark_out;
        row.on_air_duration = item.on_air_duration;
        row.late = item.late;
    }
}

std::string new_row_key(DailyPlaylist& day) {
    const std::uint64_t count = ++day.key_counter;
    const std::uint64_t first = (count * 0x9E3779B97F4A7C15ULL) ^ daily_model::utc_nanoseconds();
    // Multiplying by an odd constant maps different counts to different low 32 bits, and the
    // shifted date leaves those bits alone. Two keys from one counter therefore differ even when
    // the clock reads the same, for the first 2^32 keys.
    const std::uint64_t second =
        (static_cast<std::uint64_t>(daily_model::day_number(day.date)) << 32) | (count * 0x9E3779B1ULL);
    std::string key;
    key.reserve(32);
    daily_model::hex16(first, key);
    daily_model::hex16(second, key);
    return key;
}

namespace {

// What recompute_start_times writes into a row and never reads from it.
struct StartTimes {
    std::int64_t position = 0;
    std::int64_t run_time = 0;
    std::int64_t run_time_end = 0;
    std::int64_t on_air_mark_in = 0;
    std::int64_t on_air_mark_out = 0;
    std::int64_t on_air_duration = 0;
    bool late = false;
};

// The row's start times, taken out of it (left 0).
StartTimes take_start_times(catalog::DailyRow& row) {
    // The values are matched to the fields of StartTimes by position, so both orders must stay the
    // same; two swapped integers would still compile.
    StartTimes times{row.position, row.run_time, row.run_time_end, row.on_air_mark_in,
                     row.on_air_mark_out, row.on_air_duration, row.late};
    row.position = row.run_time = row.run_time_end = 0;
    row.on_air_mark_in = row.on_air_mark_out = row.on_air_duration = 0;
    row.late = false;
    return times;
}

// Must write back each field that take_start_times clears, or pushing a snapshot would leave that
// field at 0 in the live day.
void put_start_times(catalog::DailyRow& row, const StartTimes& times) {
    row.position = times.position;
    row.run_time = times.run_time;
    row.run_time_end = times.run_time_end;
    row.on_air_mark_in = times.on_air_mark_in;
    row.on_air_mark_out = times.on_air_mark_out;
    row.on_air_duration = times.on_air_duration;
    row.late = times.late;
}

}  // namespace

// Every undo computes the start times again, so a snapshot keeps the rows without them: an
// edit that moves the times of every later row (an insert near the top) then leaves those rows
// shared with the snapshot before instead of copying the rest of the day.
std::size_t push_undo(DailyPlaylist& day, std::string label) {
    const std::span<catalog::DailyRow> rows = day.rows.mutable_rows();
    std::vector<StartTimes> times;
    times.reserve(rows.size());
    // The times leave the live rows only for the duration of the push. The same span is used
    // afterwards to put them back by index, so nothing in between may add, remove or reorder rows.
    for (catalog::DailyRow& row : rows) times.push_back(take_start_times(row));
    const std::size_t index = day.undo.push(std::move(label), day.rows.rows());
    for (std::size_t i = 0; i < rows.size(); ++i) put_start_times(rows[i], times[i]);
    return index;
}

std::size_t push_undo(DailyPlaylist& day, std::string label, std::vector<std::string>& notes) {
    const std::size_t index = push_undo(day, std::move(label));
    if (const std::size_t dropped = day.undo.dropped_for_memory(); dropped > 0)
        notes.push_back(editing::undo_steps_dropped(dropped));
    return index;
}

editing::RowMeasure measure_row(const catalog::DailyRow& row) {
    editing::RowMeasure measure;
    // Texts held directly by the row count as its own bytes. A new string field of the row has to
    // be added to this list to be counted in the history's size.
    for (const std::string* text : {&row.key, &row.table_element.text(), &row.channel, &row.title, &row.category, &row.note,
                                    &row.filename, &row.fileaudio, &row.radiofileaudio, &row.certificate})
        measure.own += editing::text_bytes(*text);
    if (row.element) {
        // The map's address identifies the shared part: rows holding the same element map report
        // the same pointer.
        measure.shared = row.element.get();
        measure.shared_bytes = editing::row_map_bytes(*row.element);
    }
    return measure;
}

bool undo(DailyPlaylist& day, std::int64_t steps) {
    std::optional<std::vector<catalog::DailyRow>> rows = day.undo.undo(steps);
    if (!rows) return false;
    day.rows.restore(std::move(*rows));
    // Set from the history's new position instead of through finish_edit, which would mark the day
    // modified even when it lands on the saved snapshot.
    day.modified = !day.undo.at_saved();
    recompute_start_times(day);
    return true;
}

UndoLabels undo_labels(const DailyPlaylist& day) { return {day.undo.undo_labels(), day.undo.redo_labels()}; }

std::vector<std::size_t> row_indices(const DailyPlaylist& day, std::span<const RowId> ids) {
    return day.rows.positions(ids);
}

ChainGroup chain_group(std::span<const catalog::DailyRow> rows, std::size_t index) {
    // A row's chain flag links it to the row after it. With flags false, true, true, false, index
    // 2 gives the group 1 to 3: row 1 chains into it, and row 3 is reached but does not chain
    // further. The index must be within the rows.
    ChainGroup group{index, index};
    while (group.first > 0 && rows[group.first - 1].chain) --group.first;
    while (group.last + 1 < rows.size() && rows[group.last].chain) ++group.last;
    return group;
}

bool is_note_other_than_time_signal(const catalog::DailyRow& row) {
    return row.table_element.text() == "NOTE" && !row.note.starts_with("TIMESIGNAL");
}

// The table is not checked, only the note's text, and the trailing space is part of the match.
bool is_stopset_note(const catalog::DailyRow& row) { return row.note.starts_with("STOPSET "); }

bool can_suspend(const DailyPlaylist& day, std::size_t index) {
    const std::span<const catalog::DailyRow> rows = day.rows.rows();
    // The range test comes first so that the row is not read when the index is past the end.
    if (index >= rows.size() || is_note_other_than_time_signal(rows[index])) return false;
    const ChainGroup group = chain_group(rows, index);
    for (std::size_t i = group.first; i <= group.last; ++i)
        if (is_stopset_note(rows[i])) return false;
    return true;
}

bool can_adjust(const DailyPlaylist& day, std::size_t index) {
    const std::span<const catalog::DailyRow> rows = day.rows.rows();
    if (index >= rows.size() || is_note_other_than_time_signal(rows[index])) return false;
    const ChainGroup group = chain_group(rows, index);
    // A row standing alone skips the STOPSET test here, unlike in can_suspend, and is judged by
    // adjustable_allowed_for_row only.
    if (group.last > group.first)
        for (std::size_t i = group.first; i <= group.last; ++i)
            if (is_stopset_note(rows[i])) return false;
    return adjustable_allowed_for_row(rows[index]);
}

}  // namespace nuv::schedule::daily
