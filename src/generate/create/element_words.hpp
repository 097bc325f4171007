#pragma once

// How the fill of a day reads a clock element's table and note: the table's word (its own
// name as the clock stores it), the table it names, and the note tables (no table at all
// counts as one) whose text is the note, or the title when the note is empty. The day's
// entries and the fill of its slots read clock elements alike.

#include "catalog/clocks/clock_records.hpp"
#include "catalog/tables/table_kinds.hpp"

#include <string_view>

namespace nuv::generate::create {

inline std::string_view table_word(const catalog::RowTable& table) { return table.own_name(); }

inline bool word_is(const catalog::RowTable& table, catalog::TableRef word) { return table.is(word); }

inline bool is_note_table(const catalog::RowTable& table) {
    return table.empty() || catalog::element_table_class(table) == catalog::TableClass::Note;
}

inline std::string_view note_text(const catalog::ClockElementRecord& element) {
    return element.note.empty() ? std::string_view(element.title) : std::string_view(element.note);
}

}  // namespace nuv::generate::create
