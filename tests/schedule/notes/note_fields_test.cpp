// The readers of note texts: relative times resolved, times of day, spot kinds, packed times
// and announce switches.
#include "schedule/notes/note_fields.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace nuv::schedule {
namespace {

// A time marked R is added to the base, in milliseconds since midnight, and one marked A stands as
// written; either way the marker is dropped and what follows it stays. 23:55 (86'100'000) plus ten
// minutes wraps to 00:05:00, while 00:05 less ten minutes is held at 00:00:00. BREAK answers in
// its hHHMM shape even when the note spells 01:30. A note with neither marker, a label or a
// lower-case word comes back unchanged.
TEST(NoteFields, ResolveNoteTimes) {
    const struct {
        const char* note;
        std::int64_t base;
        const char* resolved;
    } cases[] = {
        {"TIMESET 00:10:00 R", 36'000'000, "TIMESET 10:10:00"},
        {"TIMESET -00:10:00 R", 300'000, "TIMESET 00:00:00"},
        {"ADVSPACE 00:10:00 R", 86'100'000, "ADVSPACE 00:05:00"},
        {"BREAK h0130 R", 36'000'000, "BREAK h1130"},
        {"BREAK h-0015 R", 36'000'000, "BREAK h0945"},
        {"BREAK 01:30 R", 0, "BREAK h0130"},
        {"STOPSET 00:00:10 00:05:00 R M2", 36'000'000, "STOPSET 10:00:10 10:05:00 M2"},
        {"STOPSET 10:00:00 10:05:00 A M1", 12'345, "STOPSET 10:00:00 10:05:00 M1"},
        {"CLOCKEVENTS 00:30:00 R", 36'000'000, "CLOCKEVENTS 10:30:00"},
        {"CLOCKEVENTS 10:30:00 A", 0, "CLOCKEVENTS 10:30:00"},
        {"CLOCKEVENTS 10:30:00 A X", 0, "CLOCKEVENTS 10:30:00 X"},
        {"BREAK lMorning", 5, "BREAK lMorning"},
        {"WAITUSER", 5, "WAITUSER"},
        {"BREAK", 5, "BREAK"},
        {"Benvenuti al mattino", 5, "Benvenuti al mattino"},
        {"TIMESET 10:00:00", 5, "TIMESET 10:00:00"},
        {"stopset 00:00:10 00:05:00 R", 5, "stopset 00:00:10 00:05:00 R"},
        // A base of the largest time and a huge offset saturate instead of wrapping.
        {"TIMESET 99:99:99 R", std::numeric_limits<std::int64_t>::max(), "TIMESET 07:12:55"},
        {"TIMESET -99:99:99 R", std::numeric_limits<std::int64_t>::min(), "TIMESET 00:00:00"},
    };
    for (const auto& c : cases) EXPECT_EQ(notes::resolve_note_times(c.note, c.base), c.resolved) << c.note;
}

TEST(NoteFields, NoteTimeOfDay) {
    const struct {
        const char* note;
        // A note with one time gives it as both start and end; relative times are resolved against
        // the base first, so 00:10:00 R on 36'000'000 gives 36'600'000.
        std::int64_t base, start, end;
    } cases[] = {
        {"STOPSET 10:00:00 10:05:00 M2", 0, 36'000'000, 36'300'000},
        {"BREAK h0930", 0, 34'200'000, 34'200'000},
        {"TIMESET 00:10:00 R", 36'000'000, 36'600'000, 36'600'000},
        {"CLOCKEVENTS", 0, -1, -2},
        {"WAITUSER", 0, -1, -2},
        // A piece that would cut "è" stops the reading; what was read stays.
        {"TIMESET 1\xC3\xA8:00:00", 0, -1, -2},
        {"STOPSET 10:00:00 1\xC3\xA8:05:00", 0, 36'000'000, 36'000'000},
        {"ADVSPACE \xF0\x9F\x8E\xB5", 0, -1, -2},
    };
    for (const auto& c : cases) {
        // Two different starting values, neither of them a time of day, show whether the reader
        // left an output untouched.
        std::int64_t start = -1, end = -2;
        note_time_of_day(c.note, c.base, start, end);
        EXPECT_EQ(start, c.start) << c.note;
        EXPECT_EQ(end, c.end) << c.note;
    }
}

// Only the lower-case h makes a BREAK time, so H0930 is a label. A one-digit hour also falls back
// to a label, but the separators may be dots.
TEST(NoteFields, NoteTimingKind) {
    const struct {
        const char* note;
        SpotTiming kind;
    } cases[] = {
        {"BREAK", SpotTiming::Generic},         {"BREAK h0930 A", SpotTiming::Time},
        {"BREAK H0930", SpotTiming::Label},     {"BREAK lMorning", SpotTiming::Label},
        {"ADVSPACE 10:00:00 A", SpotTiming::Time}, {"ADVSPACE -00:05:00 R", SpotTiming::Time},
        {"ADVSPACE Spot", SpotTiming::Label},   {"ADVSPACE ", SpotTiming::Generic},
        {"CLOCKEVENTS 1:00:00 A", SpotTiming::Label}, {"ADVSPACE 10.00.00", SpotTiming::Time},
        {"ADVSPACE 1\xC3\xA8:00:00", SpotTiming::Label},
    };
    for (const auto& c : cases) EXPECT_EQ(note_timing_kind(c.note), c.kind) << c.note;
}

// The decimal digits are HHMMSSmmm: 93'000'000 is 09 30 00 000, hence 34'200'000 ms. The sign is
// ignored, and of a longer number the leading nine digits count: 1'234'567'890 reads as
// 12:34:56.789.
TEST(NoteFields, PackedTimeToMs) {
    EXPECT_EQ(packed_time_to_ms(93'000'000), 34'200'000);
    EXPECT_EQ(packed_time_to_ms(-93'000'000), 34'200'000);
    EXPECT_EQ(packed_time_to_ms(123), 123);
    EXPECT_EQ(packed_time_to_ms(1'234'567'890), 45'296'789);
    EXPECT_EQ(packed_time_to_ms(0), 0);
    // The smallest number has no positive counterpart: its digits are read all the same.
    EXPECT_EQ(packed_time_to_ms(std::numeric_limits<std::int64_t>::min()), packed_time_to_ms(922'337'203));
    EXPECT_EQ(packed_time_to_ms(std::numeric_limits<std::int64_t>::max()), packed_time_to_ms(922'337'203));
}

TEST(NoteFields, NoteSwitchValue) {
    // Quotes wrap the whole switch, name included, and a quote inside them is doubled: the last
    // one reads "/D:Il ""Duo""" once unescaped.
    const char* announce = "ANNOUNCE /S:3 /K:1 \"/F:Title\" \"/D:Il \"\"Duo\"\"\"";
    EXPECT_EQ(notes::note_switch_value(announce, "/S"), "3");
    EXPECT_EQ(notes::note_switch_value(announce, "/f"), "Title");
    EXPECT_EQ(notes::note_switch_value(announce, "/D"), "Il \"Duo\"");
    EXPECT_EQ(notes::note_switch_value(announce, "/G"), "");
    // Names match in either case and the first match wins.
    EXPECT_EQ(notes::note_switch_value("ANNOUNCE /s:2 /S:5", "/S"), "2");
    // A switch has to begin a word; one in the middle of x/S:1 is not found.
    EXPECT_EQ(notes::note_switch_value("ANNOUNCE x/S:1", "/S"), "");
    // A quote left open runs to the end of the note.
    EXPECT_EQ(notes::note_switch_value("ANNOUNCE \"/G:Pop rock", "/G"), "Pop rock");
}

}  // namespace
}  // namespace nuv::schedule
