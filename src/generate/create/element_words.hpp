#pragma once

// How the fill of a day reads a clock element's table and note: the table's word without
// the channel, compared without case, and the note tables (no table at all counts as one)
// whose text is the note, or the title when the note is empty. The day's entries and the
// fill of its slots read clock elements alike.

#include "catalog/clocks/clock_records.hpp"
#include "catalog/tables/table_kinds.hpp"
#include "domain/text.hpp"

#include <string_view>

namespace nuv::generate::create {

inline std::string_view table_word(std::string_view table) { return catalog::table_without_channel(table); }

inline bool word_is(std::string_view table, std::string_view word) {
    return domain::equals_ascii_ci(table_word(table), word);
}

inline bool is_note_table(std::string_view table) {
    return table.empty() || catalog::element_table_class(table) == catalog::TableClass::Note;
}

inline std::string_view note_text(const catalog::ClockElementRecord& element) {
    return element.note.empty() ? std::string_view(element.title) : std::string_view(element.note);
}

}  // namespace nuv::generate::create
