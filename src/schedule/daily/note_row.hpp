#pragma once
// The day's row of a note made through the note form of the daily schedule.

#include "schedule/daily/daily_row.hpp"

namespace nuv::schedule {

struct NoteText;

namespace daily {

// A NOTE row whose title and note are the note's text; its length is kept as the mark out
// (the row's duration stays 0: the start-time computation reads a note's length there).
catalog::DailyRow note_row(const NoteText& note);

}  // namespace daily

}  // namespace nuv::schedule
