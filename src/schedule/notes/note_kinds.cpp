/*
 * Keeps the note kinds in one ordered table that answers both which kinds to list and whether a
 * given word may be used. Both functions decide through is_offered, so the list and the check
 * agree for the same two flags.
 */
#include "schedule/notes/note_kinds.hpp"

namespace nuv::schedule {

namespace {

enum class Offered { Always, VoiceOver, ClockOnly };

struct KindRow {
    NoteKindEntry entry;
    Offered offered;
};

// Row order is the order of the returned list.
constexpr KindRow kind_rows[] = {
    {{"", "Description"}, Offered::Always},
    {{"STOPSET", "Stop Set"}, Offered::Always},
    {{"TIMESET", "Time Set"}, Offered::Always},
    {{"TIMESIGNAL", "Time Signal"}, Offered::Always},
    {{"ADVSPACE", "Advertising Space"}, Offered::Always},
    {{"BREAK", "Break"}, Offered::Always},
    {{"WAITUSER", "Wait User"}, Offered::Always},
    {{"VOICEOVER", "Voice Over"}, Offered::VoiceOver},
    {{"BLOCKBEGIN", "Block Begin"}, Offered::ClockOnly},
    {{"BLOCKEND", "Block End"}, Offered::ClockOnly},
    {{"ANNOUNCE", "Announces"}, Offered::ClockOnly},
    {{"CLOCKEVENTS", "Clock events"}, Offered::Always},
};

bool is_offered(Offered offered, bool schedule, bool voice_over) {
    switch (offered) {
        case Offered::Always: return true;
        case Offered::VoiceOver: return voice_over;
        case Offered::ClockOnly: return !schedule;
    }
    return false;
}

}  // namespace

std::vector<NoteKindEntry> note_kinds(bool schedule, bool voice_over) {
    std::vector<NoteKindEntry> kinds;
    for (const KindRow& row : kind_rows)
        if (is_offered(row.offered, schedule, voice_over)) kinds.push_back(row.entry);
    return kinds;
}

bool note_kind_offered(std::string_view word, bool schedule, bool voice_over) {
    // A description is found through its empty word and is therefore accepted everywhere; a word
    // without a row is refused.
    for (const KindRow& row : kind_rows)
        if (row.entry.word == word) return is_offered(row.offered, schedule, voice_over);
    return false;
}

}  // namespace nuv::schedule
