#pragma once
// A stored note read back into the note dialog's form, so that the user edits its fields
// rather than its text. Any text reads as some form: one that fits no kind is a description.

#include <cstdint>
#include <string>
#include <string_view>

namespace nuv::protocol {
struct NoteForm;
}

namespace nuv::schedule {

// Whether the text starts with BLOCKBEGIN and a blank.
bool starts_with_blockbegin(std::string_view text);

// The text from byte `position` (counted from 0) on, without leading white space; empty
// when the position lies beyond the text or inside a UTF-8 character.
std::string text_after(std::string_view text, std::size_t position);

namespace macros {

// The form of a note row from its note column; the title is read in its place when the note
// is empty (rows written before the note column was filled). The length (the row's mark out)
// goes to the kinds that have one, the category to a time signal.
protocol::NoteForm note_form_from_text(std::string_view note, std::string_view title, std::int64_t length,
                                       std::string_view category);

}  // namespace macros

}  // namespace nuv::schedule
