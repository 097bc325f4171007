#include "schedule/daily/daily_model.hpp"

#include "domain/text.hpp"
#include "schedule/timing/start_times.hpp"

#include <algorithm>
#include <chrono>
#include <unordered_set>
#include <utility>

namespace nuv::schedule::daily {

namespace daily_model {

// The day's date counted in days, 1 January of year 1 being day 1.
std::int64_t day_number(const domain::Date& date) {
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
    for (int shift = 60; shift >= 0; shift -= 4) out += digits[(value >> shift) & 0xF];
}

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
        if (row.key.empty() || !seen.insert(domain::ascii_lower(row.key)).second) {
            row.key = new_row_key(day);
            seen.insert(row.key);
        }
    }
    if (!day.rows.empty()) day.rows[day.rows.size() - 1].chain = false;
    day.modified = true;
    recompute_start_times(day);
}

void recompute_start_times(DailyPlaylist& day) {
    const std::span<catalog::DailyRow> rows = day.rows.mutable_rows();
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
    const std::uint64_t second =
        (static_cast<std::uint64_t>(daily_model::day_number(day.date)) << 32) | (count * 0x9E3779B1ULL);
    std::string key;
    key.reserve(32);
    daily_model::hex16(first, key);
    daily_model::hex16(second, key);
    return key;
}

std::size_t push_undo(DailyPlaylist& day, std::string label) {
    return day.undo.push(std::move(label), day.rows.snapshot());
}

bool undo(DailyPlaylist& day, std::int64_t steps) {
    std::optional<std::vector<catalog::DailyRow>> rows = day.undo.undo(steps);
    if (!rows) return false;
    day.rows.restore(std::move(*rows));
    day.modified = !day.undo.at_saved();
    recompute_start_times(day);
    return true;
}

UndoLabels undo_labels(const DailyPlaylist& day) { return {day.undo.undo_labels(), day.undo.redo_labels()}; }

std::vector<std::size_t> row_indices(const DailyPlaylist& day, std::span<const RowId> ids) {
    return day.rows.positions(ids);
}

ChainGroup chain_group(std::span<const catalog::DailyRow> rows, std::size_t index) {
    ChainGroup group{index, index};
    while (group.first > 0 && rows[group.first - 1].chain) --group.first;
    while (group.last + 1 < rows.size() && rows[group.last].chain) ++group.last;
    return group;
}

bool is_note_other_than_time_signal(const catalog::DailyRow& row) {
    return row.table_element == "NOTE" && !row.note.starts_with("TIMESIGNAL");
}

bool is_stopset_note(const catalog::DailyRow& row) { return row.note.starts_with("STOPSET "); }

bool can_suspend(const DailyPlaylist& day, std::size_t index) {
    const std::span<const catalog::DailyRow> rows = day.rows.rows();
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
    if (group.last > group.first)
        for (std::size_t i = group.first; i <= group.last; ++i)
            if (is_stopset_note(rows[i])) return false;
    return adjustable_allowed_for_row(rows[index]);
}

}  // namespace nuv::schedule::daily
