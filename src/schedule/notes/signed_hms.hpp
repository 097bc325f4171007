#pragma once
// Signed clock times as the note texts write them: "00:05:00", or "-00:15:00" for an offset
// before the time it counts from. The note forms write and read them, and so do the
// readers of the playout systems' files.

#include <cstdint>
#include <string>
#include <string_view>

namespace nuv::schedule {

// HH:MM:SS of the time modulo one day; a negative time is "-" and HH:MM:SS of its absolute
// value modulo one day. Milliseconds are dropped.
std::string format_signed_hms(std::int64_t time);

struct SignedHms {
    std::int64_t time = 0;   // milliseconds
    std::string_view rest;   // the text after the time's eight bytes, a view into the input
};

// The time at the start of the text: an optional "-", then hours, minutes and seconds from
// byte positions 1-2, 4-5 and 7-8 (separators are never looked at), each read with vb_val
// and counting 0 when it lies beyond the text or would cut a UTF-8 character. The rest is
// empty when the text is shorter than the time or the time's end falls inside a character.
SignedHms parse_signed_hms(std::string_view text);

}  // namespace nuv::schedule
