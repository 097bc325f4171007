/*
 * Builds a day's row from a catalog row and answers small questions about such rows. The table
 * decides which columns are read, and the catalog map stays with the row as its element. Title and
 * category are then read from that element first and from the row's own fields after, while a row
 * flagged with errors skips its element. Dating a break works from the note, clock hour and run
 * time the row already carries, so those must be set beforehand.
 */
#include "schedule/daily/daily_row.hpp"

#include "catalog/tables/row_readers.hpp"
#include "catalog/tables/table_ref.hpp"
#include "domain/text.hpp"
#include "schedule/notes/note_fields.hpp"

#include <optional>

namespace nuv::schedule {

using catalog::row_int;
using catalog::row_text;
using catalog::TableKind;
using catalog::table_kind;
using catalog::mark_fields;

catalog::DailyRow element_info_from_row(const catalog::RowTable& table, catalog::RowMap row) {
    return element_info_from_row(table, std::make_shared<const catalog::RowMap>(std::move(row)));
}

// The pointer is dereferenced at once, so it must not be null.
catalog::DailyRow element_info_from_row(const catalog::RowTable& table, std::shared_ptr<const catalog::RowMap> shared) {
    const catalog::RowMap& row = *shared;
    catalog::DailyRow daily;
    daily.table_element = table;
    daily.channel = row_text(row, "channel");
    daily.id_element = row_int(row, "id");
    if (table.is("automation")) {
        daily.title = row_text(row, "name");
    } else if (table.is("compositions") || table.is("manual_playlist")) {
        daily.title = row_text(row, "description");
        daily.duration = row_int(row, "duration");
        // These tables take no marks from the catalog row: the mark out is the full duration.
        daily.marks.markout = daily.duration;
        if (table.is("compositions")) daily.category = row_text(row, "category");
        // Drops the channel read above, so rows of these two tables carry none.
        daily.channel.clear();
    } else {
        daily.title = row_text(row, "title");
        daily.category = row_text(row, "category");
        daily.filename = row_text(row, "filename");
        daily.fileaudio = row_text(row, "fileaudio");
        daily.radiofileaudio = row_text(row, "radiofileaudio");
        daily.duration = row_int(row, "duration");
        daily.marks = mark_fields(row);
        daily.segment = row_int(row, "segment");
        if (table.is("shows_episodes_segment")) {
            daily.id_episode = row_int(row, "id_element");
            daily.id_shows = row_int(row, "id_shows");
            daily.episodes_number = row_int(row, "episodesnumber");
        } else if (table.is("programs_segment")) {
            daily.id_episode = row_int(row, "id_element");
        }
    }
    daily.element = std::move(shared);
    return daily;
}

bool is_titled_element_table(const catalog::RowTable& table) {
    // The first test guards the dereference: a reference whose table() yields nothing counts as
    // untitled.
    return table.table() && (*table.table())->has(catalog::TableTrait::ElementTitle);
}

std::string daily_row_title(const catalog::DailyRow& row) {
    if (!row.errors && row.element && is_titled_element_table(row.table_element)) {
        const catalog::RowTable& table = row.table_element;
        const std::string_view column = table.is("compositions") ? "description" : table.is("automation") ? "name" : "title";
        std::string title = row_text(*row.element, column);
        if (!title.empty()) return title;
    }
    return row.title;
}

std::string daily_row_category(const catalog::DailyRow& row) {
    if (row.element && !row.errors && table_kind(row.table_element) != TableKind::Note) {
        std::string category = row_text(*row.element, "category");
        // Unlike the title, an empty category of a titled element is returned as it is; only other
        // tables fall back to the row's own.
        if (!category.empty() || is_titled_element_table(row.table_element)) return category;
    }
    return row.category;
}

bool adjustable_allowed_for_row(const catalog::DailyRow& row) {
    if (row.table_element.text() == "NOTE" && !row.note.starts_with("TIMESIGNAL")) return false;
    return !row.table_element.is("manual_playlist") && !row.table_element.is("compositions");
}

void set_break_date(catalog::DailyRow& row, const domain::Date& date, std::int64_t day_start) {
    // Other rows keep the break date they had.
    if (!row.note.starts_with("BREAK") && !row.note.starts_with("ADVSPACE")) return;
    row.break_date = date;
    std::int64_t time = 0;
    if (note_timing_kind(row.note) == SpotTiming::Time) {
        std::int64_t end = 0;
        note_time_of_day(row.note, row.clock_begin_hour, time, end);
    } else {
        // Run times past midnight go on counting, so 90,000,000 ms becomes 3,600,000 (01:00). With
        // a day start of 21,600,000 (06:00) that break falls on the next date.
        time = row.run_time > 86'400'000 ? row.run_time - 86'400'000 : row.run_time;
    }
    if (day_start > 0 && time < day_start) row.break_date = domain::next_day(date);
}

}  // namespace nuv::schedule
