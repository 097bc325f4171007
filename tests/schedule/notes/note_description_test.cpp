// The label and description a grid shows for a note row.
#include "schedule/notes/note_description.hpp"

#include <gtest/gtest.h>

namespace nuv::schedule {
namespace {

// Passes text through unchanged, so the table below can state the plain English words.
std::string as_is(std::string_view text) { return std::string(text); }

TEST(NoteDescription, DescribeNote) {
    const std::optional<domain::Date> may_day = domain::Date{2024, 5, 1};
    // The keyword is matched as a prefix, not as a whole word: "BREAKFAST" is a Break described as
    // "FAST". A title without a known keyword is a plain Note described by its own text.
    const struct {
        const char* title;
        // The label follows the title, but a break or advertising space can take its details from
        // here: "BREAK" with "BREAK H0930" gives "Generic 09:30:00". After H, digits that cannot
        // be read count as 00:00:00.
        const char* note;
        // Start time in milliseconds that relative times are added to, with -1 for none. At
        // 36'000'000, which is 10:00, "h0130 R" becomes 11:30 and "h-0015 R" becomes 09:45. The
        // result is a time of day, so the R is dropped; without a base the offset is shown as
        // written and keeps its R.
        std::int64_t base;
        // Shown in parentheses after breaks and advertising spaces; the last case shows that an
        // announcement ignores it.
        std::optional<domain::Date> date;
        const char* label;
        // For a stop set, M0 and M2 add a phrase in brackets, while an unknown number such as M9
        // adds nothing. Text that does not have the expected form is shown as it stands. In an
        // announcement STRING0 and STRING21 are not known fields, so their brackets are left out,
        // and "string07" is shown as "String07".
        const char* description;
    } cases[] = {
        {"WAITUSER", "", -1, {}, "Wait User", ""},
        {"VOICEOVER Hello", "", -1, {}, "Voice Over", "Hello"},
        {"RULEOFF 12", "", -1, {}, "Disable rule", "12"},
        {"Hello world", "", -1, {}, "Note", "Hello world"},
        {"BREAKFAST", "", -1, {}, "Break", "FAST"},
        {"STOPSET 10:00:00 10:05:00 R M2", "", -1, {}, "Stop Set",
         "STOPSET 10:00:00 -> 10:05:00 R [Ignore sequence with delay]"},
        {"STOPSET 10:00:00 10:05:00 R M9", "", -1, {}, "Stop Set", "STOPSET 10:00:00 -> 10:05:00 R"},
        {"STOPSET 00:00:10 00:05:00 R M2", "", 36'000'000, {}, "Stop Set",
         "STOPSET 10:00:10 -> 10:05:00 [Ignore sequence with delay]"},
        {"STOPSET -00:01:00 -00:00:30 R M0", "", -1, {}, "Stop Set",
         "STOPSET -00:01:00 -> -00:00:30 R [Keep sequence with delay]"},
        {"STOPSET 10:00:00 A M5", "", -1, {}, "Stop Set", "STOPSET 10:00:00 A M5"},
        {"STOPSET", "", -1, {}, "Stop Set", "STOPSET "},
        // A piece that would cut "è" leaves the text as it is.
        {"STOPSET 10:00:0\u00e8 10:05:00 M1", "", -1, {}, "Stop Set", "STOPSET 10:00:0\u00e8 10:05:00 M1"},
        {"TIMESET 00:10:00 R", "", -1, {}, "Time Set", "TIMESET 00:10:00 R"},
        {"TIMESET 00:10:00 R", "", 36'000'000, {}, "Time Set", "TIMESET 10:10:00"},
        {"TIMESET 10:00:0\u00e8", "", -1, {}, "Time Set", "TIMESET 10:00:0\u00e8"},
        {"TIMESET", "", -1, {}, "Time Set", "TIMESET "},
        {"CLOCKEVENTS 10:30:00 A", "", -1, {}, "Clock events", "10:30:00"},
        {"CLOCKEVENTS 00:30:00 R", "", -1, {}, "Clock events", "00:30:00 R"},
        {"CLOCKEVENTS 10:30:0\U0001F3B5 A", "", -1, {}, "Clock events", "10:30:0\U0001F3B5 A"},
        {"BREAK h0130 R", "BREAK h0130 R", -1, {}, "Break", "BREAK 01:30 R"},
        {"BREAK h-0015 R", "BREAK h-0015 R", -1, {}, "Break", "BREAK -00:15 R"},
        {"BREAK h0130 R", "BREAK h0130 R", 36'000'000, {}, "Break", "BREAK 11:30"},
        {"BREAK h0130 R", "BREAK h0130 R", 36'000'000, may_day, "Break", "BREAK 11:30 (2024-05-01)"},
        {"BREAK h-0015 R", "BREAK h-0015 R", 36'000'000, {}, "Break", "BREAK 09:45"},
        {"BREAK", "BREAK H0930", -1, {}, "Break", "Generic 09:30:00"},
        {"BREAK", "", -1, {}, "Break", "Generic"},
        {"BREAK", "", -1, may_day, "Break", "Generic (2024-05-01)"},
        {"BREAK", "BREAK H\U0001F3B5", -1, {}, "Break", "Generic 00:00:00"},
        {"BREAK", "BREAK H1\u00e8", -1, {}, "Break", "Generic 00:00:00"},
        {"BREAK lMorning", "", -1, {}, "Break", "lMorning"},
        {"BREAK x", "BREAK LMorning", -1, {}, "Break", "BREAK Morning"},
        {"ADVSPACE", "ADVSPACE H1200", -1, {}, "Advertising Space", "Generic 12:00:00"},
        {"ADVSPACE 00:10:00 R", "", 36'000'000, may_day, "Advertising Space", "10:10:00 (2024-05-01)"},
        {"ADVSPACE Spot", "", -1, {}, "Advertising Space", "Spot"},
        {R"(ANNOUNCE /S:3 /K:0 "/F:title" "/G:Rock")", "", -1, {}, "Announces", "3 [Title] Group : Rock"},
        {R"(ANNOUNCE /S:3 "/F:STRING5")", "", -1, {}, "Announces", "3 [String5]"},
        {R"(ANNOUNCE /S:3 "/F:string07")", "", -1, {}, "Announces", "3 [String07]"},
        {R"(ANNOUNCE /S:3 "/F:STRING21")", "", -1, {}, "Announces", "3"},
        {R"(ANNOUNCE /S:3 "/F:STRING0")", "", -1, {}, "Announces", "3"},
        {R"(ANNOUNCE /S:2 "/F:song-refrain" "/D:Intro" "/C:Pop")", "", -1, {}, "Announces",
         "2 [Song refrain] Intro Category : Pop"},
        {R"(ANNOUNCE "/D:Intro")", "", -1, may_day, "Announces", "Intro"},
    };
    for (const auto& c : cases) {
        const NoteDescription got = notes::describe_note(c.title, c.note, c.base, c.date, as_is);
        // Title and note are both printed on failure, since several cases share a title.
        EXPECT_EQ(got.label, c.label) << c.title << " / " << c.note;
        EXPECT_EQ(got.description, c.description) << c.title << " / " << c.note;
    }
}

// The display names and fixed words go through the caller's translation; times and the
// note's own words do not.
TEST(NoteDescription, TranslatesNamesAndWords) {
    // Wrapping each translated text in angle brackets shows exactly which parts went through the
    // translation, and that none did so twice.
    const Translate marked = [](std::string_view text) { return "<" + std::string(text) + ">"; };
    // In the announcement the field name and the words Group and Category are translated one by
    // one, while "Rock" and "Pop" come from the note and stay bare. The same holds for the times
    // of the stop set and for the text of a plain note.
    const struct {
        const char* title;
        const char* label;
        const char* description;
    } cases[] = {
        {"STOPSET 10:00:00 10:05:00 R M2", "<Stop Set>", "STOPSET 10:00:00 -> 10:05:00 R [<Ignore sequence with delay>]"},
        {"BREAK", "<Break>", "<Generic>"},
        {R"(ANNOUNCE /S:3 "/F:GROUPNAME" "/G:Rock" "/C:Pop")", "<Announces>", "3 [<Group>] <Group> : Rock <Category> : Pop"},
        {"Hello", "<Note>", "Hello"},
    };
    for (const auto& c : cases) {
        const NoteDescription got = notes::describe_note(c.title, "", -1, std::nullopt, marked);
        EXPECT_EQ(got.label, c.label) << c.title;
        EXPECT_EQ(got.description, c.description) << c.title;
    }
}

}  // namespace
}  // namespace nuv::schedule
