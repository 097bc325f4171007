#pragma once
// A note form made the note's text: the clock editor and the daily schedule check what the
// user typed into the note dialog and store the text that every reader of notes
// understands (STOPSET 00:00:00 00:05:00 A M2, BREAK h-0015 R, ANNOUNCE /S:1 /K:0 ...).

#include "domain/result.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace nuv::protocol {
struct NoteForm;
}

namespace nuv::schedule {

struct NoteText {
    std::string text;
    std::string category;     // the time signal's category; empty for every other kind
    std::int64_t length = 0;  // ms: the form's length for descriptions, spaces, breaks and clock events
};

// A time of the form: within one day either way; a negative one only as an offset (relative).
// The message names the field by its label ("Inizio", "Fine", "Ora").
std::optional<std::string> check_time_field(std::string_view label, std::int64_t time, bool relative);

// A length: from 0 to less than one day ("Lunghezza").
std::optional<std::string> check_length_field(std::int64_t length);

namespace notes {

// The note of the form, or the first check it fails as the Italian text shown to the user.
// schedule: the daily schedule (true) or the clock editor (false); voice_over: whether the
// channel offers voice-over notes. Only the kinds that note_kinds lists for these are taken.
Result<NoteText, std::string> note_text_from_form(const protocol::NoteForm& form, bool schedule, bool voice_over);

}  // namespace notes

}  // namespace nuv::schedule
