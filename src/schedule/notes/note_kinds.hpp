#pragma once
// The kinds of note a user may add through the note form, in the order the form lists them.
// The clock editor offers the blocks and announcements, which only clocks can expand; the
// daily schedule does not. Voice-over notes are offered only where the channel has them.

#include <string_view>
#include <vector>

namespace nuv::schedule {

struct NoteKindEntry {
    std::string_view word;  // the note's first word; empty for a description
    std::string_view name;  // English display name; callers translate it
};

// schedule: the daily schedule (true) or the clock editor (false).
std::vector<NoteKindEntry> note_kinds(bool schedule, bool voice_over);

// Whether the kind word is among note_kinds(schedule, voice_over).
bool note_kind_offered(std::string_view word, bool schedule, bool voice_over);

}  // namespace nuv::schedule
