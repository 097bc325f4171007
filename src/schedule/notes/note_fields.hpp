#pragma once
// Note rows carry their whole meaning in one text: a kind word in capitals and its pieces
// (STOPSET 00:00:10 00:05:00 R M2, BREAK h0930 A, ANNOUNCE /S:3 "/F:Title"...). These are
// the readers that every document, the generator and the playout formats apply to them.
// None fails: a malformed text gives what the fixed byte positions read, and a position
// inside a multi-byte character reads as missing.

#include <cstdint>
#include <string>
#include <string_view>

namespace nuv::schedule {

enum class SpotTiming : std::uint8_t { Time = 0, Generic = 1, Label = 2 };

// A note's start and end as times of day (ms), when its resolved text holds a readable
// time; start and end are left as they were otherwise.
void note_time_of_day(std::string_view note, std::int64_t base_time, std::int64_t& start, std::int64_t& end);

// Whether an ADVSPACE, BREAK or CLOCKEVENTS note (or a bare parameter) carries a time, nothing
// or a label.
SpotTiming note_timing_kind(std::string_view note);

// A packed HHMMSSmmm number as milliseconds; the sign is dropped and the fields have no
// range limit (75 minutes count as 75 minutes). Saturates rather than wraps.
std::int64_t packed_time_to_ms(std::int64_t packed);

namespace notes {

// The note with its relative times (a last word "R") made times of day from the base time,
// and its "A" mark dropped: TIMESET 00:10:00 R at 10:00 gives TIMESET 10:10:00. A time before
// midnight of the base day stays at 00:00:00 rather than wrapping to the evening before.
std::string resolve_note_times(std::string_view note, std::int64_t base_time);

// The value of the switch /X of an ANNOUNCE note ("/S" gives "3" of /S:3, "/F" gives Title of
// "/F:Title"); empty when the note has none. Keys match in any ASCII case.
std::string note_switch_value(std::string_view note, std::string_view key);

}  // namespace notes

}  // namespace nuv::schedule
