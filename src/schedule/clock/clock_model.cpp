/*
 * Builds clock rows from catalog rows, notes, blocks and switched-off rules, and converts them to
 * and from the form the catalog stores. A stored clock enters through load_rows, where each record
 * gets its catalog row and derive_element_fields fills in what the record lacks; element_records
 * cuts the rows back to records for saving. After the save, set_stored_ids writes ids back by
 * index, so the rows must still stand in the order element_records saw.
 */
#include "schedule/clock/clock_model.hpp"

#include "catalog/tables/row_readers.hpp"
#include "catalog/tables/table_kinds.hpp"
#include "domain/text.hpp"
#include "schedule/notes/note_text.hpp"

#include <string>
#include <utility>

namespace nuv::schedule::clock {

using catalog::row_int;
using catalog::row_text;

namespace {

ClockElement empty_row(const catalog::RowTable& table, std::string_view channel) {
    ClockElement element;
    element.table_element = table;
    element.channel = std::string(channel);
    return element;
}

}  // namespace

bool is_note_row(const ClockElement& row) { return row.table_element.text() == "NOTE"; }

bool is_time_signal(const ClockElement& row) { return is_note_row(row) && row.note.starts_with("TIMESIGNAL"); }

// Goes by the note field, not the title: a note row with an empty note counts as plain too.
bool is_plain_note(const ClockElement& row) { return is_note_row(row) && !row.note.starts_with("TIMESIGNAL"); }

ClockElement element_from_row(const catalog::RowTable& table, catalog::RowMap row, std::string_view channel) {
    ClockElement element = empty_row(table, channel);
    element.id_element = row_int(row, "id");
    if (table.is("rules")) {
        element.title = row_text(row, "description");
    } else if (table.is("filters")) {
        element.title = row_text(row, "description");
        element.category = row_text(row, "category");
        element.groupname = row_text(row, "groupname");
        element.duration = row_int(row, "averagelength");
        // The mark-out is set because recompute_times adds mark-out minus mark-in, not the
        // duration: an average length of 200 with mark-in 0 moves the next row 200 later.
        element.marks.markout = element.duration;
    } else if (table.is("automation")) {
        element.title = row_text(row, "name");
        element.category = row_text(row, "category");
        element.groupname = row_text(row, "groupname");
    } else if (table.is("compositions")) {
        element.title = row_text(row, "description");
        element.duration = row_int(row, "duration");
        element.category = row_text(row, "category");
        element.groupname = row_text(row, "groupname");
        element.marks.markout = element.duration;
    } else if (table.is("manual_playlist")) {
        element.title = row_text(row, "description");
        element.duration = row_int(row, "duration");
        element.marks.markout = element.duration;
    } else {
        // Takes any table not named above, so a new kind of table with other columns needs its own
        // branch before this one.
        element.category = row_text(row, "category");
        element.duration = row_int(row, "duration");
        element.filename = row_text(row, "filename");
        element.fileaudio = row_text(row, "fileaudio");
        element.radio_fileaudio = row_text(row, "radiofileaudio");
        element.groupname = row_text(row, "groupname");
        element.marks.markin = row_int(row, "markin");
        element.marks.markout = row_int(row, "markout");
        element.title = row_text(row, "title");
        element.artist = row_text(row, "artist");
        element.marks.volume = row_int(row, "volume");
        element.marks.executionmode = row_int(row, "executionmode");
        element.segment = row_int(row, "segment");
        element.id_episode_schedule = row_int(row, "idepisodeschedule");
    }
    // Moved in after the last read of `row` and before the derivation, which returns at once when
    // the element has no catalog row.
    element.row = std::move(row);
    derive_element_fields(element);
    return element;
}

ClockElement note_element(const NoteText& note, std::string_view channel) {
    ClockElement element = empty_row("NOTE", channel);
    element.title = note.text;
    element.note = note.text;
    element.category = note.category;
    // The length goes into the mark-out because the clock's times are computed from the marks; a
    // note of length 30 with mark-in 0 adds 30.
    element.marks.markout = note.length;
    return element;
}

ClockElement block_element(std::string_view table, std::string_view name, std::int64_t block_type,
                           std::int64_t block_days, std::string_view channel) {
    ClockElement element = empty_row(table, channel);
    element.title = std::string(name);
    element.block_type = block_type;
    element.block_days = block_days;
    return element;
}

// Title and note hold the same text, so rule 12 gives "RULEOFF 12" in both, and the row counts as
// a plain note.
ClockElement rule_off_element(std::int64_t rule_id, std::string_view channel) {
    ClockElement element = empty_row("NOTE", channel);
    element.title = "RULEOFF " + std::to_string(rule_id);
    element.note = element.title;
    return element;
}

// Tables without a branch here, such as rules and manual_playlist, keep what the record holds. The
// title is read again for filters alone; a song keeps its stored title even if the catalog's has
// changed since.
void derive_element_fields(ClockElement& element) {
    if (!element.row) return;
    const catalog::RowMap& row = *element.row;
    const catalog::RowTable& table = element.table_element;
    if (table.is("filters")) {
        element.title = row_text(row, "description");
        element.category = row_text(row, "category");
        element.groupname = row_text(row, "groupname");
        element.filter_table = row_text(row, "table_element");
    } else if (table.is("automation") || table.is("compositions")) {
        element.groupname = row_text(row, "groupname");
        element.category = row_text(row, "category");
    } else if (table.is("dcp") || table.is("songs") || table.is("clips") || table.is("voiceover") ||
               table.is("announces") || table.is("commercials")) {
        element.artist = row_text(row, "artist");
        element.groupname = row_text(row, "groupname");
        element.category = row_text(row, "category");
        // Marks the user changed survive a reload. To get the catalog's marks back, the flag has
        // to be cleared before this runs, as toggle_modified_by_user does.
        if (!element.modified_by_user) element.marks = catalog::mark_fields(row);
    }
}

void load_rows(ClockRows& clock, std::vector<catalog::ClockElementRow> stored) {
    std::vector<ClockElement> rows;
    rows.reserve(stored.size());
    for (catalog::ClockElementRow& pair : stored) {
        ClockElement element;
        // Assigns the stored part alone; artist, group name, filter table and row id keep their
        // initial values until the steps below.
        static_cast<catalog::ClockElementRecord&>(element) = std::move(pair.element);
        element.row = std::move(pair.row);
        derive_element_fields(element);
        rows.push_back(std::move(element));
    }
    clock.rows.replace_all(std::move(rows));
}

std::vector<catalog::ClockElementRecord> element_records(const ClockRows& clock) {
    std::vector<catalog::ClockElementRecord> records;
    records.reserve(clock.rows.size());
    // Copies just the record part of the row on purpose: artist, group name, filter table, row id
    // and catalog row are not saved, and load_rows supplies them again.
    for (const ClockElement& element : clock.rows.rows()) records.push_back(element);
    return records;
}

void set_stored_ids(ClockRows& clock, std::span<const std::int64_t> ids) {
    std::span<ClockElement> rows = clock.rows.mutable_rows();
    // Stops at the shorter of the two: 3 ids for 5 rows set rows 0 to 2, and surplus ids are
    // ignored.
    for (std::size_t i = 0; i < ids.size() && i < rows.size(); ++i) rows[i].id = ids[i];
}

}  // namespace nuv::schedule::clock
