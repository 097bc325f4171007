/*
 * Turns a note into a day's row; fields not set here keep the defaults of catalog::DailyRow.
 */
#include "schedule/daily/note_row.hpp"

#include "schedule/notes/note_text.hpp"

namespace nuv::schedule::daily {

catalog::DailyRow note_row(const NoteText& note) {
    catalog::DailyRow row;
    row.table_element = "NOTE";
    row.title = note.text;
    row.note = note.text;
    row.category = note.category;
    row.marks.markout = note.length;
    return row;
}

}  // namespace nuv::schedule::daily
