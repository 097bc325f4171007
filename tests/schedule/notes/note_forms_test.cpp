// Note forms both ways: the dialog's form checked and made the note's text, the stored text
// read back into a form, the kinds each editor offers, and the signed times they write.
#include "schedule/daily/note_row.hpp"
#include "schedule/notes/note_form_reader.hpp"
#include "schedule/notes/note_kinds.hpp"
#include "schedule/notes/note_text.hpp"
#include "schedule/notes/signed_hms.hpp"

#include "protocol/edits/note_form.hpp"
#include "protocol/json/json_writer.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace nuv::schedule {
namespace {

using protocol::NoteForm;
using protocol::Spot;

// The extremes check that negating, range checks and formatting do not overflow: int64_min has no
// positive counterpart.
constexpr std::int64_t int64_min = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t int64_max = std::numeric_limits<std::int64_t>::max();

// Forms are compared as JSON text, so one comparison covers the kind and its fields, and a failure
// prints both forms in full.
std::string json(const NoteForm& form) {
    protocol::JsonWriter writer;
    protocol::OutlinedCodec<NoteForm>::write(writer, form);
    return writer.text();
}

// Joins the kinds in the order they are offered, so the comparison also fixes that order. A
// description has no keyword, hence the entry that starts with "=".
std::string words(const std::vector<NoteKindEntry>& kinds) {
    std::string out;
    for (const NoteKindEntry& kind : kinds) out += std::string(kind.word) + "=" + std::string(kind.name) + ";";
    return out;
}

// The first flag takes away the two block kinds and the announces, the second adds the voice over.
// From the full 12, the first flag set and the second clear leave 12 - 3 - 1 = 8; both set give 9
// and both clear give 11.
TEST(NoteForms, NoteKinds) {
    const auto clock = note_kinds(false, true);
    // The size is asserted before the words, so a missing or extra kind stops the test with a
    // plain count.
    ASSERT_EQ(clock.size(), 12u);
    EXPECT_EQ(words(clock),
              "=Description;STOPSET=Stop Set;TIMESET=Time Set;TIMESIGNAL=Time Signal;ADVSPACE=Advertising Space;"
              "BREAK=Break;WAITUSER=Wait User;VOICEOVER=Voice Over;BLOCKBEGIN=Block Begin;BLOCKEND=Block End;"
              "ANNOUNCE=Announces;CLOCKEVENTS=Clock events;");
    const auto day = note_kinds(true, false);
    ASSERT_EQ(day.size(), 8u);
    EXPECT_EQ(words(day),
              "=Description;STOPSET=Stop Set;TIMESET=Time Set;TIMESIGNAL=Time Signal;ADVSPACE=Advertising Space;"
              "BREAK=Break;WAITUSER=Wait User;CLOCKEVENTS=Clock events;");
    EXPECT_EQ(note_kinds(true, true).size(), 9u);
    EXPECT_EQ(note_kinds(false, false).size(), 11u);
}

// Without a correction the form carries no mode of its own, and the text then has no M part. That
// differs from correction 0, which is a mode and survives the round trip as 0.
NoteForm stop_set(std::int64_t start, std::int64_t end, bool relative, std::optional<std::int64_t> correction = {}) {
    return {NoteForm::StopSet{start, end, relative, correction}};
}
// Spots are taken by value and moved into the form; the length is in milliseconds and 0 unless the
// case is about it.
NoteForm break_at(Spot spot, std::int64_t length = 0) { return {NoteForm::Break{std::move(spot), length}}; }
NoteForm adv_at(Spot spot, std::int64_t length = 0) { return {NoteForm::AdvSpace{std::move(spot), length}}; }
// Milliseconds since midnight, or a signed distance from the base when relative.
Spot at(std::int64_t time, bool relative) { return {Spot::Time{time, relative}}; }
Spot labelled(std::string text) { return {Spot::Label{std::move(text)}}; }
NoteForm clock_events(std::int64_t time, bool relative, std::int64_t length = 0) {
    return {NoteForm::ClockEvents{time, relative, length}};
}

// Checks run in a fixed order, and the first failure names the field in its message. The start of
// a stop set comes before its end, so -2 and -1 complain about the start; a break's length comes
// before its time. A time must lie strictly between -86'400'000 and 86'400'000, and that range is
// checked before the sign: -86'400'000 is a wrong format even where a smaller negative would be
// refused as negative.
TEST(NoteForms, TextFromForm) {
    const struct {
        const char* name;
        // Negative times pass only when relative, and for clock events not even then. Correction
        // modes run from 0 to 5. Milliseconds are cut toward zero, so -600'999 is written
        // -00:10:00, and a break drops its seconds too: 5'430'000 becomes h0130. An announce step
        // of 0 is written as /S:1, empty announce texts get no switch, and a field ending in
        // -REFRAIN leaves out description, group and category.
        NoteForm form;
        // The same two flags as in note_kinds: a form whose kind the editor does not offer is
        // refused, even when its fields are sound. An empty voice over is accepted, whereas a
        // block name made of blanks is refused after trimming.
        bool schedule, voice_over;
        std::string expected;  // "ok <text>" or "error <message>"
        // The text of a time signal is the bare word; its category travels beside the text in the
        // result and would be lost if the caller kept the text alone.
        std::string category = {};
        // The length too is carried beside the text, so the same text can go with different
        // lengths.
        std::int64_t length = 0;
    } cases[] = {
        {"stop set with its mode", stop_set(0, 300'000, false, 2), false, false, "ok STOPSET 00:00:00 00:05:00 A M2"},
        {"stop set in the channel's mode", stop_set(0, 300'000, false), false, false, "ok STOPSET 00:00:00 00:05:00 A"},
        {"stop set, last mode", stop_set(0, 300'000, false, 5), true, false, "ok STOPSET 00:00:00 00:05:00 A M5"},
        {"stop set, mode 6", stop_set(0, 300'000, false, 6), false, false, "error modo di correzione non valido"},
        {"stop set, negative mode", stop_set(0, 300'000, false, -1), false, false,
         "error modo di correzione non valido"},
        {"stop set before its base", stop_set(-60'000, 0, true), false, false, "ok STOPSET -00:01:00 00:00:00 R"},
        {"absolute stop set before midnight", stop_set(-60'000, 0, false), false, false,
         "error Inizio: non può essere negativo"},
        {"start after end", stop_set(600'000, 300'000, false), false, false,
         "error Inizio: non può essere dopo la fine"},
        {"start of a day", stop_set(86'400'000, 86'400'000, false), false, false,
         "error Inizio: il formato deve essere HH:MM:SS"},
        {"start a day before", stop_set(-86'400'000, 0, true), false, false,
         "error Inizio: il formato deve essere HH:MM:SS"},
        {"smallest start", stop_set(int64_min, 0, true), false, false, "error Inizio: il formato deve essere HH:MM:SS"},
        {"end of a day", stop_set(0, 86'400'000, false), false, false, "error Fine: il formato deve essere HH:MM:SS"},
        {"absolute negative end", stop_set(-2, -1, false), false, false, "error Inizio: non può essere negativo"},
        {"time set", {NoteForm::TimeSet{36'000'000, false}}, true, false, "ok TIMESET 10:00:00 A"},
        {"relative time set before its base", {NoteForm::TimeSet{-600'999, true}}, true, false,
         "ok TIMESET -00:10:00 R"},
        {"absolute negative time set", {NoteForm::TimeSet{-600'000, false}}, true, false,
         "error Ora: non può essere negativo"},
        {"time signal", {NoteForm::TimeSignal{"Segnale"}}, true, false, "ok TIMESIGNAL", "Segnale"},
        {"break before its base", break_at(at(-900'000, true)), false, false, "ok BREAK h-0015 R"},
        {"break at a time", break_at(at(5'400'000, false), 30'000), false, false, "ok BREAK h0130 A", "", 30'000},
        {"break seconds dropped", break_at(at(5'430'000, false)), false, false, "ok BREAK h0130 A"},
        {"break at a label", break_at(labelled("Morning")), false, false, "ok BREAK lMorning"},
        {"generic break", break_at({Spot::Generic{}}), false, false, "ok BREAK"},
        {"absolute negative break", break_at(at(-1, false)), false, false, "error Ora: non può essere negativo"},
        {"break length checked first", break_at(at(-1, false), -1), false, false,
         "error Lunghezza: non può essere negativo"},
        {"space at a label", adv_at(labelled("Morning"), 60'000), true, false, "ok ADVSPACE Morning", "", 60'000},
        {"generic space", adv_at({Spot::Generic{}}), true, false, "ok ADVSPACE"},
        {"relative space", adv_at(at(-600'000, true)), true, false, "ok ADVSPACE -00:10:00 R"},
        {"space of a day", adv_at({Spot::Generic{}}, 86'400'000), true, false,
         "error Lunghezza: il formato deve essere HH:MM:SS"},
        {"clock events", clock_events(36'000'000, false, 60'000), false, false, "ok CLOCKEVENTS 10:00:00 A", "",
         60'000},
        {"clock events before their base", clock_events(-1000, true), false, false,
         "error Ora: non può essere negativo"},
        {"clock events of a day", clock_events(86'400'000, true), false, false,
         "error Ora: il formato deve essere HH:MM:SS"},
        {"clock events a day before", clock_events(-86'400'000, true), false, false,
         "error Ora: il formato deve essere HH:MM:SS"},
        {"clock events of negative length", clock_events(0, false, -5), false, false,
         "error Lunghezza: non può essere negativo"},
        {"description trimmed", {NoteForm::Description{"  Hello ", 5000}}, true, false, "ok Hello", "", 5000},
        {"description trimmed of Unicode blanks", {NoteForm::Description{"\u00A0Caffè\u2003", 0}}, true, false,
         "ok Caffè"},
        {"description of a day", {NoteForm::Description{"x", 86'400'000}}, true, false,
         "error Lunghezza: il formato deve essere HH:MM:SS"},
        {"wait user", {NoteForm::WaitUser{}}, true, false, "ok WAITUSER"},
        {"empty voice over", {NoteForm::VoiceOver{""}}, true, true, "ok VOICEOVER "},
        {"voice over not offered", {NoteForm::VoiceOver{"Ciao"}}, false, false,
         "error questo tipo di nota non si usa qui"},
        {"block begin", {NoteForm::BlockBegin{"  Mattina presto "}}, false, false, "ok BLOCKBEGIN Mattina presto"},
        {"block end without name", {NoteForm::BlockEnd{" \t"}}, false, false,
         "error Nome del blocco: campo obbligatorio"},
        {"block in the day", {NoteForm::BlockBegin{"Mattina"}}, true, true, "error questo tipo di nota non si usa qui"},
        {"announce", {NoteForm::Announce{0, true, "Ti\"tle", "Intro", "", ""}}, false, false,
         R"(ok ANNOUNCE /S:1 /K:1 "/F:Ti""tle" "/D:Intro")"},
        {"announce of a refrain", {NoteForm::Announce{3, false, "Song-REFRAIN", "Intro", "Rock", "Pop"}}, false, false,
         R"(ok ANNOUNCE /S:3 /K:0 "/F:Song-REFRAIN")"},
        {"announce of filters only", {NoteForm::Announce{2, false, "", "", "Rock n Roll", "Pop"}}, false, false,
         R"(ok ANNOUNCE /S:2 /K:0 "/G:Rock n Roll" "/C:Pop")"},
        {"announce in the day", {NoteForm::Announce{1, false, "Title", "", "", ""}}, true, true,
         "error questo tipo di nota non si usa qui"},
    };
    for (const auto& c : cases) {
        const auto result = notes::note_text_from_form(c.form, c.schedule, c.voice_over);
        // The text is read only from a success and the error only from a refusal; the prefix keeps
        // a refusal from passing for a note with the same words.
        EXPECT_EQ(result ? "ok " + result->text : "error " + result.error(), c.expected) << c.name;
        // A refusal has no category or length to compare.
        if (!result) continue;
        EXPECT_EQ(result->category, c.category) << c.name;
        EXPECT_EQ(result->length, c.length) << c.name;
    }
}

// Reading refuses none of these notes: what matches no kind becomes a description, as do the cut
// word TIMESIGNA and a bare BLOCKBEGIN. Missing or odd parts get defaults. A missing marker means
// absolute, mode M7 gives no correction, and h09 has 0 minutes. STOPSET with one time ends where
// it starts, but in "10:00:00 A" the A stands where the end is looked for and reads as 0. Clock
// events before their base are held at 0, while other relative times keep their sign.
TEST(NoteForms, FormFromText) {
    const struct {
        const char* note;
        // The title is read in place of an empty note. When the note has text it wins:
        // "Buongiorno" with the title WAITUSER stays a description.
        const char* title;
        // A bare ANNOUNCE gets the field Artist, but once it has switches a missing /F leaves the
        // field empty. Step 0 is raised to 1, and /K:2 does not count as skip.
        std::string expected;
    } cases[] = {
        {"STOPSET 10:00:00 10:05:00 R M3", "",
         R"({"kind":"stop_set","start":36000000,"end":36300000,"relative":true,"correction":3})"},
        {"STOPSET 10:00:00 10:05:00 A M7", "",
         R"({"kind":"stop_set","start":36000000,"end":36300000,"relative":false,"correction":null})"},
        {"STOPSET 10:00:00", "", R"({"kind":"stop_set","start":36000000,"end":36000000,"relative":false,"correction":null})"},
        {"STOPSET 10:00:00 A", "", R"({"kind":"stop_set","start":36000000,"end":0,"relative":false,"correction":null})"},
        {"STOPSET -00:01:00 00:00:00 R", "",
         R"({"kind":"stop_set","start":-60000,"end":0,"relative":true,"correction":null})"},
        // The seconds' piece would cut "è": it reads 0, and the end is not looked for inside it.
        {"STOPSET 10:00:0\u00e8 10:05:00", "",
         R"({"kind":"stop_set","start":36000000,"end":36000000,"relative":false,"correction":null})"},
        {"TIMESET -00:10:00 R", "", R"({"kind":"time_set","time":-600000,"relative":true})"},
        {"BREAK h0930 A", "", R"({"kind":"break","spot":{"type":"time","time":34200000,"relative":false},"length":30000})"},
        {"BREAK h-0015 R", "", R"({"kind":"break","spot":{"type":"time","time":-900000,"relative":true},"length":30000})"},
        {"BREAK h09", "", R"({"kind":"break","spot":{"type":"time","time":32400000,"relative":false},"length":30000})"},
        // "è" fills the minutes' two bytes: it reads 0, and the R after it counts.
        {"BREAK h09\u00e8 R", "", R"({"kind":"break","spot":{"type":"time","time":32400000,"relative":true},"length":30000})"},
        {"BREAK lMorning", "", R"({"kind":"break","spot":{"type":"label","text":"Morning"},"length":30000})"},
        {"BREAK Morning", "", R"({"kind":"break","spot":{"type":"label","text":"Morning"},"length":30000})"},
        {"BREAK", "", R"({"kind":"break","spot":{"type":"generic"},"length":30000})"},
        {"BREAK H0930", "", R"({"kind":"break","spot":{"type":"label","text":"H0930"},"length":30000})"},
        {"ADVSPACE 00:10:00 R", "",
         R"({"kind":"adv_space","spot":{"type":"time","time":600000,"relative":true},"length":30000})"},
        {"ADVSPACE -00:10:00 R", "",
         R"({"kind":"adv_space","spot":{"type":"time","time":-600000,"relative":true},"length":30000})"},
        {"ADVSPACE 10:00", "", R"({"kind":"adv_space","spot":{"type":"label","text":"10:00"},"length":30000})"},
        {"ADVSPACE \U0001F3B5 Jingle", "",
         R"({"kind":"adv_space","spot":{"type":"label","text":"🎵 Jingle"},"length":30000})"},
        {"ADVSPACE", "", R"({"kind":"adv_space","spot":{"type":"generic"},"length":30000})"},
        {"CLOCKEVENTS -00:10:00 R", "", R"({"kind":"clock_events","time":0,"relative":true,"length":30000})"},
        {"ANNOUNCE", "", R"({"kind":"announce","step":1,"skip":false,"field":"Artist","description":"","group":"","category":""})"},
        {"ANNOUNCE /S:0 /K:2", "", R"({"kind":"announce","step":1,"skip":false,"field":"","description":"","group":"","category":""})"},
        {R"(ANNOUNCE /S:4 /K:1 "/F:Title" "/D:Buon ""giorno""" "/G:Rock" "/C:Pop")", "",
         R"({"kind":"announce","step":4,"skip":true,"field":"Title","description":"Buon \"giorno\"","group":"Rock","category":"Pop"})"},
        {"", "TIMESIGNAL", R"({"kind":"time_signal","category":"Segnale"})"},
        {"TIMESIGNA", "", R"({"kind":"description","text":"TIMESIGNA","length":30000})"},
        {"BLOCKBEGIN", "", R"({"kind":"description","text":"BLOCKBEGIN","length":30000})"},
        {"BLOCKBEGIN  Mattina", "", R"({"kind":"block_begin","text":"Mattina"})"},
        {"BLOCKEND\u00e8", "", R"({"kind":"block_end","text":"è"})"},
        {"VOICEOVER  Ciao", "", R"({"kind":"voice_over","text":"Ciao"})"},
        {"", "WAITUSER", R"({"kind":"wait_user"})"},
        {"Buongiorno", "WAITUSER", R"({"kind":"description","text":"Buongiorno","length":30000})"},
        {"", "", R"({"kind":"description","text":"","length":30000})"},
    };
    // The length and category are handed to every case, but show up only in the kinds that hold
    // them: "Segnale" appears in a time signal and not in an announce, whose category comes from
    // /C.
    for (const auto& c : cases)
        EXPECT_EQ(json(macros::note_form_from_text(c.note, c.title, 30'000, "Segnale")), c.expected) << c.note;
}

// Every kind, in the form the reader gives back, survives being written and read again.
TEST(NoteForms, RoundTrips) {
    // These forms hold nothing the writer would change, or the trip could not end where it began:
    // names are trimmed, break times are whole minutes, and the refrain announce has no other
    // texts. A break at 34'230'000, for example, would come back as 34'200'000. A new kind needs
    // an entry here, since nothing checks the list against note_kinds.
    const NoteForm forms[] = {
        {NoteForm::Description{"Buongiorno a tutti, è lunedì 🎵", 12'000}},
        stop_set(36'000'000, 36'300'000, false, 0),
        stop_set(-60'000, 0, true),
        stop_set(0, 86'399'000, true, 5),
        {NoteForm::TimeSet{36'000'000, false}},
        {NoteForm::TimeSet{-600'000, true}},
        {NoteForm::TimeSignal{"Segnale orario"}},
        adv_at({Spot::Generic{}}, 60'000),
        adv_at(at(-600'000, true), 60'000),
        adv_at(at(43'200'000, false), 60'000),
        adv_at(labelled("Spot del mattino"), 60'000),
        break_at({Spot::Generic{}}, 90'000),
        break_at(at(-900'000, true), 90'000),
        break_at(at(34'200'000, false), 90'000),
        break_at(labelled("Morning"), 90'000),
        {NoteForm::WaitUser{}},
        {NoteForm::VoiceOver{"Ciao a tutti"}},
        {NoteForm::BlockBegin{"Mattina presto"}},
        {NoteForm::BlockEnd{"Mattina presto"}},
        {NoteForm::Announce{3, true, "Title", "Il \"meglio\"", "Rock n Roll", "Pop"}},
        {NoteForm::Announce{1, false, "SONG-REFRAIN", "", "", ""}},
        clock_events(37'800'000, true, 120'000),
        clock_events(0, false, 0),
    };
    for (const NoteForm& form : forms) {
        // Clear and set are the flags under which all twelve kinds are offered; any other pair
        // would refuse some of these forms.
        const auto text = notes::note_text_from_form(form, false, true);
        // The message, and with it error(), is evaluated only when the check fails, so it is not
        // read from a successful result.
        ASSERT_TRUE(text) << json(form) << ": " << text.error();
        // Length and category are not in the text, so they are passed back from the result. The
        // title is empty, which leaves the text as the only source of the kind.
        EXPECT_EQ(json(macros::note_form_from_text(text->text, "", text->length, text->category)), json(form))
            << text->text;
    }
}

// Writing wraps at 24 hours and cuts milliseconds: 90'061'000 is 25:01:01 and is written 01:01:01.
// The sign is kept even when what remains is zero, so a whole day before the base gives -00:00:00.
TEST(NoteForms, SignedHms) {
    const struct {
        std::int64_t time;
        const char* text;
    } written[] = {
        {0, "00:00:00"},           {999, "00:00:00"},        {90'061'000, "01:01:01"},
        {-900'000, "-00:15:00"},   {-86'400'000, "-00:00:00"}, {int64_max, "07:12:55"},
        {int64_min, "-07:12:55"},
    };
    for (const auto& c : written) EXPECT_EQ(format_signed_hms(c.time), c.text) << c.time;

    // Reading does not check ranges: 99:99:99 is 99 hours, 99 minutes and 99 seconds, or
    // 362'439'000 ms. The seconds may be missing, and a lone "1" reads as 0, not as one hour.
    const struct {
        const char* text;
        std::int64_t time;
        // What follows the time, its leading blank included; callers look there for the marker. It
        // is empty when the text ends with the time or earlier.
        const char* rest;
    } read[] = {
        {"-00:15:00 R", -900'000, " R"},
        {"10:30", 37'800'000, ""},
        {"1", 0, ""},
        {"10:00:00\u00e8", 36'000'000, "è"},
        {"10:00:0\u00e8 R", 36'000'000, ""},  // the rest would start inside "è"
        {"99:99:99", 362'439'000, ""},
    };
    for (const auto& c : read) {
        const SignedHms parsed = parse_signed_hms(c.text);
        EXPECT_EQ(parsed.time, c.time) << c.text;
        EXPECT_EQ(parsed.rest, c.rest) << c.text;
    }
}

// Positions count bytes. Blanks at the position are skipped, and one beyond the end, such as 9 in
// the eight bytes of BLOCKEND, gives an empty text instead of failing.
TEST(NoteForms, TextAfter) {
    EXPECT_EQ(text_after("BLOCKEND   Sera", 8), "Sera");
    EXPECT_EQ(text_after("BLOCKEND", 9), "");
    EXPECT_EQ(text_after("\u00e8x", 1), "");  // inside "è"
    EXPECT_TRUE(starts_with_blockbegin("BLOCKBEGIN x"));
    // The word must end there: BLOCKBEGINx is an ordinary text that merely starts with the same
    // letters.
    EXPECT_FALSE(starts_with_blockbegin("BLOCKBEGINx"));
}

// The note's text fills both the title and the note of the row, so a change to one has to keep the
// other in step.
TEST(NoteForms, DailyNoteRow) {
    const catalog::DailyRow row = daily::note_row(NoteText{"ADVSPACE Morning", "", 60'000});
    EXPECT_EQ(row.table_element, "NOTE");
    EXPECT_EQ(row.title, "ADVSPACE Morning");
    EXPECT_EQ(row.note, "ADVSPACE Morning");
    // The length is stored as the mark-out and not as the duration: a 60 s note still has duration
    // 0, and code that needs its length must read the mark.
    EXPECT_EQ(row.marks.markout, 60'000);
    EXPECT_EQ(row.duration, 0);
    EXPECT_TRUE(row.key.empty() && row.channel.empty() && row.category.empty());
    // A note row stands for no catalogue element, so the pointer is null and has to be checked
    // before use.
    EXPECT_EQ(row.element, nullptr);
    // The category is the one of the note, empty for other kinds as checked above.
    EXPECT_EQ(daily::note_row(NoteText{"TIMESIGNAL", "Segnale", 0}).category, "Segnale");
}

}  // namespace
}  // namespace nuv::schedule
