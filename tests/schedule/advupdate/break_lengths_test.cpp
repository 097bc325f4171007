// The lengths of break and clock-event notes and of media rows whose marks are ignored, from
// the spots and files that will play; the spots a commercials schedule plans for a day.
#include "schedule/advupdate/break_lengths.hpp"

#include "catalog/tables/row_map.hpp"
#include "config/settings_doc.hpp"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nuv::schedule::break_lengths_test {
namespace {

using advupdate::BreakLengthContext;
using advupdate::BreakList;
using advupdate::BreakSpot;
using advupdate::ClockEventItem;
using advupdate::SpotKind;
using catalog::DailyRow;

// The weekday matters to the day masks further down, and kNext must stay the day right after it
// for the night cases.
constexpr domain::Date kDate{2025, 1, 15};  // a Wednesday
constexpr domain::Date kNext{2025, 1, 16};
// Times and lengths are in milliseconds.
constexpr std::int64_t kHour = 3'600'000;
constexpr std::int64_t kMinute = 60'000;

// Media answered from tables: lengths by file (source 0 unless given), files that exist, the
// clock events of each moment asked for.
class TableMedia : public advupdate::SpotMedia {
public:
    // A pair that is not in the map stands for a file of unknown length. The same name can have
    // another length under another source, as a.wav does.
    std::map<std::pair<std::string, std::int64_t>, std::int64_t> lengths;
    // Kept apart from the lengths, because whether a list counts depends on a file existing, while
    // what a spot adds depends on its length.
    std::set<std::string> existing;
    std::vector<ClockEventItem> events;
    // When set, each request for clock events fails with this error.
    std::optional<catalog::CatalogError> events_error;
    // Records the moments asked for, so a test can check how a note's time became a date and time.
    std::vector<domain::DateTime> moments;

    // Names match exactly, letter case included, so LIST.Xml is not found although list.xml is.
    std::optional<std::int64_t> media_length(std::string_view file, std::int64_t source) override {
        const auto it = lengths.find({std::string(file), source});
        if (it == lengths.end()) return std::nullopt;
        return it->second;
    }
    bool media_exists(std::string_view file, std::int64_t) override { return existing.contains(std::string(file)); }
    // The moment is recorded before the error is returned, so failed requests are logged too.
    catalog::CatalogResult<std::vector<ClockEventItem>> clock_events(const domain::DateTime& moment) override {
        moments.push_back(moment);
        if (events_error) return fail(*events_error);
        return events;
    }
};

// The lengths differ from one another, so an expected total shows which file was measured.
// gone.wav, missing.wav and day.xml are in neither table: their length is unknown and they do not
// exist.
TableMedia standard_media() {
    TableMedia media;
    media.lengths = {{{"a.wav", 0}, 45'000}, {{"b.wav", 0}, 40'000}, {{"short.wav", 0}, 20'000},
                     {{"list.xml", 0}, 50'000}, {{"a.wav", 7}, 12'000}, {{"jingle.wav", 0}, 3'000}};
    media.existing = {"a.wav", "b.wav", "short.wav", "list.xml", "jingle.wav"};
    return media;
}

// The kind is left at its default, which the list tests below treat as a commercial; source stays
// unset too and is assigned afterwards where a case needs it.
BreakSpot spot(std::string file, std::string fileaudio, std::int64_t markin, std::int64_t markout,
               std::int64_t ignoremark, std::string area = "1") {
    BreakSpot s;
    s.code = "X";
    s.file = std::move(file);
    s.fileaudio = std::move(fileaudio);
    s.markin = markin;
    s.markout = markout;
    s.ignoremark = ignoremark;
    s.area = std::move(area);
    return s;
}

// The day start is 0 and the date kDate unless a test changes them. The default areas accept "1"
// and "0", the latter being what a spot without an area counts as.
BreakLengthContext context_with(std::vector<BreakList> lists, std::vector<std::string> areas = {"1", "0"}) {
    return BreakLengthContext{std::move(areas), 0, std::move(lists), kDate};
}

TEST(BreakLengths, WhatOneSpotAdds) {
    struct Case {
        const char* what;
        BreakSpot spot;
        std::int64_t expected;
    };
    // ignoremark acts as two bits: 1 drops the mark out, 2 the mark in. For a.wav of 45,000 with
    // marks 1,000 and 30,000, the values 0 to 3 give 29,000, 44,000, 30,000 and 45,000. A mark out
    // of 0 means none. With a fileaudio the shorter sound decides: min(45,000, 40,000) - 1,000 =
    // 39,000. If the fileaudio's length is unknown the spot adds 0 even with a mark out, and a
    // negative result becomes 0.
    const std::vector<Case> cases{
        {"marks: out minus in", spot("a.wav", "", 1'000, 30'000, 0), 29'000},
        {"mark out ignored: the file's length minus in", spot("a.wav", "", 1'000, 30'000, 1), 44'000},
        {"mark in ignored", spot("a.wav", "", 1'000, 30'000, 2), 30'000},
        {"both ignored", spot("a.wav", "", 1'000, 30'000, 3), 45'000},
        {"no mark out: the file", spot("a.wav", "", 1'000, 0, 0), 44'000},
        {"the file of its source", [] { BreakSpot s = spot("a.wav", "", 0, 0, 0); s.source = 7; return s; }(), 12'000},
        {"in after out adds nothing", spot("a.wav", "", 31'000, 30'000, 0), 0},
        {"fileaudio of unknown length, with a mark out", spot("a.wav", "gone.wav", 0, 30'000, 0), 0},
        {"fileaudio of unknown length, without a mark out", spot("a.wav", "gone.wav", 0, 0, 0), 0},
        {"a shorter fileaudio plays to its end", spot("a.wav", "short.wav", 1'000, 30'000, 0), 19'000},
        {"a longer fileaudio stops at the mark out", spot("a.wav", "b.wav", 1'000, 30'000, 0), 29'000},
        {"the shorter of file and fileaudio", spot("a.wav", "b.wav", 1'000, 0, 0), 39'000},
        {"a fileaudio without a file", spot("", "b.wav", 0, 0, 0), 40'000},
        {"an XML file: its length, marks aside", spot("list.xml", "", 1'000, 30'000, 0), 50'000},
        {"an XML name in any case", spot("LIST.Xml", "", 1'000, 30'000, 0), 0},  // unknown length
        {"no file and no marks", spot("", "", 0, 0, 0), 0},
        {"an area not accepted", spot("a.wav", "", 1'000, 30'000, 0, "2"), 0},
        {"no area is area 0", spot("a.wav", "", 1'000, 30'000, 0, ""), 29'000},
    };
    for (const Case& c : cases) {
        TableMedia media = standard_media();
        // A commercial with an existing file, in an area of its own, makes the list count.
        const BreakLengthContext context =
            context_with({{"h0930", {spot("a.wav", "", 0, 0, 0, "9"), c.spot}, kDate, false}});
        // Area 9 is not accepted, so the companion spot adds no time and the total is that of the
        // case's spot alone.
        EXPECT_EQ(advupdate::break_length("BREAK h0930", 0, context, media), c.expected) << c.what;
    }
    // Areas compare exactly: the settings' "1, 2" split at its comma accepts " 2", not "2".
    TableMedia media = standard_media();
    // No companion is needed here, since the spot itself is a commercial whose file exists.
    const std::vector<BreakList> area_two{{"h0930", {spot("a.wav", "", 1'000, 30'000, 0, "2")}, kDate, false}};
    EXPECT_EQ(advupdate::break_length("BREAK h0930", 0, context_with(area_two, {"1", " 2"}), media), 0);
    EXPECT_EQ(advupdate::break_length("BREAK h0930", 0, context_with(area_two, {"1", "2"}), media), 29'000);
}

// The second word of the note is the key of its list: `h` with four digits for a time, or `l` with
// a label. A list counts only if it is not yet used and at least one of its commercials has an
// existing file or fileaudio.
TEST(BreakLengths, WhichListABreakTakes) {
    const std::vector<BreakSpot> spots{spot("a.wav", "", 0, 10'000, 0)};
    // An opener is not a commercial: its file exists, but that alone cannot make a list count.
    // Once a commercial does, the opener's length is added as well.
    BreakSpot jingle_only = spot("jingle.wav", "", 0, 3'000, 0);
    jingle_only.kind = SpotKind::Opener;
    // In lMorning the total is 20,000 + 3,000 = 23,000. In h1200 the file is missing, but b.wav
    // exists and lasts 40,000, so the mark out at 30,000 decides. The flag at the end marks a list
    // as already used.
    const std::vector<BreakList> lists{
        {"h0930", spots, kDate, false},
        {"lMorning", {spot("a.wav", "", 0, 20'000, 0), jingle_only}, kDate, false},
        {"h1000", spots, kDate, true},
        {"h1100", {jingle_only, spot("missing.wav", "", 0, 10'000, 0)}, kDate, false},
        {"h1200", {spot("missing.wav", "b.wav", 0, 30'000, 0)}, kDate, false},
    };
    struct Case {
        const char* note;
        std::int64_t reference;
        // Nothing means the note is not a break with a usable key; 0 means it is one, but no time
        // can be found for it. refresh_lengths depends on the difference: it leaves the first kind
        // of row alone and writes the 0 into the second.
        std::optional<std::int64_t> expected;
    };
    // For `BREAK h0030 R` the reference of 9 hours is added to 00:30, which gives 09:30 and so the
    // list h0930.
    const std::vector<Case> cases{
        {"BREAK h0930", 0, 10'000},
        {"BREAK h0930 A", 0, 10'000},
        {"BREAK h0030 R", 9 * kHour, 10'000},  // relative to its clock
        {"break h0930", 0, 0},                 // lists are named in one letter case
        {"BREAK lMorning", 0, 23'000},         // every kind of spot counts
        {"BREAK h1000", 0, 0},                 // its list is already used
        {"BREAK h1100", 0, 0},                 // no commercial has a file, only a jingle
        {"BREAK h1200", 0, 30'000},            // the commercial's fileaudio exists
        {"BREAK h1300", 0, 0},                 // no list
        {"BREAK", 0, std::nullopt},
        {"BREAK 09:30", 0, std::nullopt},
        {"ADVSPACE 09:30:00", 0, std::nullopt},
    };
    for (const Case& c : cases) {
        TableMedia media = standard_media();
        EXPECT_EQ(advupdate::break_length(c.note, c.reference, context_with(lists), media), c.expected) << c.note;
    }
    TableMedia media = standard_media();
    EXPECT_EQ(advupdate::break_length("BREAK h0930", 0, context_with(lists, {}), media), 0) << "no area accepted";
    EXPECT_EQ(advupdate::break_length("BREAK h0930", 0, context_with({}), media), 0) << "no lists";
    // Without lists the answer here is 0, but refresh_lengths must not write it; a later test
    // checks that such notes keep their lengths.
    BreakLengthContext without{{"1"}, 0, std::nullopt, kDate};
    EXPECT_EQ(advupdate::break_length("BREAK h0930", 0, without, media), 0) << "lists not gathered";
}

TEST(BreakLengths, ANightBreakTakesTheNextDaysList) {
    // Every list has a length of its own, so the result tells which one was taken. The h0930 list
    // of the next day comes before that of the date, so taking the first match would be noticed.
    const std::vector<BreakList> lists{
        {"h0200", {spot("a.wav", "", 0, 1'000, 0)}, kDate, false},
        {"h0930", {spot("a.wav", "", 0, 2'000, 0)}, kNext, false},
        {"h0930", {spot("a.wav", "", 0, 3'000, 0)}, kDate, false},
        {"h0200", {spot("a.wav", "", 0, 4'000, 0)}, kNext, false},
        {"lNight", {spot("a.wav", "", 0, 5'000, 0)}, kDate, false},
        {"lNight", {spot("a.wav", "", 0, 6'000, 0)}, kNext, false},
    };
    BreakLengthContext context = context_with(lists);
    // With a day that starts at 06:00, 02:00 falls in the night after it and takes the list of the
    // 16th, 4,000. 09:30 is past the start and takes that of the 15th, 3,000.
    context.day_start = 6 * kHour;
    TableMedia media = standard_media();
    EXPECT_EQ(advupdate::break_length("BREAK h0200", 0, context, media), 4'000);
    EXPECT_EQ(advupdate::break_length("BREAK h0930", 0, context, media), 3'000);
    EXPECT_EQ(advupdate::break_length("BREAK lNight", 0, context, media), 5'000);  // no time: the date's
    // With a day start of 0 the lists' dates play no part: h0930 gives 2,000 from the next day's
    // list, because that one comes first.
    context.day_start = 0;  // the calendar day: the first list of the key
    EXPECT_EQ(advupdate::break_length("BREAK h0200", 0, context, media), 1'000);
    EXPECT_EQ(advupdate::break_length("BREAK h0930", 0, context, media), 2'000);
}

// The element's details hold numbers as text, so both values are written as strings.
std::shared_ptr<const catalog::RowMap> details(std::int64_t ignoremark, std::int64_t source = 0) {
    auto map = std::make_shared<catalog::RowMap>();
    (*map)["ignoremark"] = std::to_string(ignoremark);
    (*map)["source"] = std::to_string(source);
    return map;
}

// The marks stay at their defaults and the source is 0. The duration is the value the row holds
// before the refresh, usually a wrong one, so that a change can be seen.
DailyRow media_row(std::string table, std::string filename, std::int64_t ignoremark, std::int64_t duration) {
    DailyRow row;
    row.table_element = std::move(table);
    row.filename = std::move(filename);
    row.element = details(ignoremark);
    row.duration = duration;
    return row;
}

// The mark out is set as well as the duration because a refresh of a break note writes both.
DailyRow note_row(std::string note, std::int64_t duration = 0, std::int64_t markout = 0) {
    DailyRow row;
    row.table_element = "NOTE";
    row.note = std::move(note);
    row.duration = duration;
    row.marks.markout = markout;
    return row;
}

// The catalog's prefix: its media tables are the rows' songs and commercials.
constexpr std::string_view kPrefix = "zn";

TEST(BreakLengths, RefreshedRows) {
    // The last three fields describe the state after the call: whether a change was reported, and
    // the row's duration and mark out.
    struct Case {
        const char* what;
        DailyRow row;
        bool changed;
        std::int64_t duration;
        std::int64_t markout;
    };
    // Mode 6 has the same effect as ignored marks, even though ignoremark is 0.
    DailyRow by_mode = media_row("zn_songs", "a.wav", 0, 1);
    by_mode.marks.executionmode = 6;
    DailyRow with_fileaudio = media_row("zn_songs", "a.wav", 1, 1);
    with_fileaudio.fileaudio = "b.wav";
    DailyRow xml_fileaudio = media_row("zn_songs", "a.wav", 1, 1);
    xml_fileaudio.fileaudio = "x.XML";
    DailyRow of_source = media_row("zn_songs", "a.wav", 1, 1);
    of_source.element = details(1, 7);
    // A row with errors set is skipped, although its file could be measured as 45,000.
    DailyRow failed = media_row("zn_songs", "a.wav", 1, 1);
    failed.errors = true;
    // The note text is empty here, so the break is read from the title.
    DailyRow titled = note_row("");
    titled.title = "BREAK h0930";
    // A media row gets only a new duration, a break note gets the duration and an equal mark out.
    // A change is reported only if a value really differs: a note already at 10,000 with a mark
    // out of 0 still counts as changed, while `BREAK h1300` at 0 and 0 does not. A media file that
    // cannot be measured leaves the old length, unlike a break without a list, which is set to 0.
    const std::vector<Case> cases{
        {"marks ignored: the file's length", media_row("zn_songs", "a.wav", 1, 1), true, 45'000, 0},
        {"table names in any case", media_row("ZN_Commercials", "a.wav", 2, 1), true, 45'000, 0},
        {"execution mode 6", by_mode, true, 45'000, 0},
        {"the shorter of file and fileaudio", with_fileaudio, true, 40'000, 0},
        {"the file of its source", of_source, true, 12'000, 0},
        {"already right", media_row("zn_songs", "a.wav", 1, 45'000), false, 45'000, 0},
        {"no file measured: the length stays", media_row("zn_songs", "gone.wav", 1, 5), false, 5, 0},
        {"marks kept", media_row("zn_songs", "a.wav", 0, 1), false, 1, 0},
        {"not a media table", media_row("zn_programs", "a.wav", 1, 1), false, 1, 0},
        {"a media table of another catalog", media_row("ch1_songs", "a.wav", 1, 1), false, 1, 0},
        {"an XML file keeps its length", media_row("zn_songs", "day.xml", 1, 1), false, 1, 0},
        {"an XML fileaudio too", xml_fileaudio, false, 1, 0},
        {"a row generation left unfilled", failed, false, 1, 0},
        {"a break note: its list's length", note_row("BREAK h0930", 1, 1), true, 10'000, 10'000},
        {"its text in the title", titled, true, 10'000, 10'000},
        {"a length of 0 already there", note_row("BREAK h1300", 0, 0), false, 0, 0},
        {"a length of 0 replaces another", note_row("BREAK h1300", 7, 7), true, 0, 0},
        {"a mark out missing", note_row("BREAK h0930", 10'000, 0), true, 10'000, 10'000},
        {"a break note of another form", note_row("BREAK", 7, 7), false, 7, 7},
        {"another note", note_row("TIMESET 10:00:00", 7, 7), false, 7, 7},
        {"notes are NOTE exactly", [] { DailyRow r = note_row("BREAK h0930"); r.table_element = "Note"; return r; }(),
         false, 0, 0},
    };
    for (const Case& c : cases) {
        TableMedia media = standard_media();
        // The rows are altered in place, so each case works on a copy.
        std::vector<DailyRow> rows{c.row};
        const BreakLengthContext context = context_with({{"h0930", {spot("a.wav", "", 0, 10'000, 0)}, kDate, false}});
        const auto changed = advupdate::refresh_lengths(rows, kPrefix, context, media);
        ASSERT_TRUE(changed.has_value()) << c.what;
        EXPECT_EQ(*changed, c.changed) << c.what;
        EXPECT_EQ(rows[0].duration, c.duration) << c.what;
        EXPECT_EQ(rows[0].marks.markout, c.markout) << c.what;
    }
}

TEST(BreakLengths, WithoutListsBreakNotesKeepTheirLengths) {
    TableMedia media = standard_media();
    std::vector<DailyRow> rows{note_row("BREAK h0930", 7, 7), media_row("zn_songs", "a.wav", 1, 1)};
    const BreakLengthContext context{{"1"}, 0, std::nullopt, kDate};
    // The change reported comes from the song alone; the break note stays at 7 instead of dropping
    // to 0.
    EXPECT_EQ(advupdate::refresh_lengths(rows, kPrefix, context, media).value(), true);
    EXPECT_EQ(rows[0].duration, 7);
    EXPECT_EQ(rows[1].duration, 45'000);
}

TEST(BreakLengths, ClockEventsAddTheirBreaksAndFiles) {
    TableMedia media = standard_media();
    // Each item holds two texts, a file, its length, and the marks in and out. An ordinary file
    // adds out minus in, and neither its own 9,000 nor the 3,000 known for jingle.wav is used.
    // Only the XML playlist adds the item's length, and a mark out of 0 adds nothing.
    media.events = {
        {"BREAK h0930", "", "", 0, 0, 0},
        {"", "", "jingle.wav", 9'000, 0, 5'000},   // a jingle from 0 to 5000
        {"", "", "day.xml", 8'000, 0, 0},          // an XML playlist: its length
        {"", "", "other.wav", 8'000, 0, 0},        // no mark out: nothing
        {"", "", "late.wav", 8'000, 6'000, 5'000}, // in after out: nothing
    };
    std::vector<DailyRow> rows{note_row("CLOCKEVENTS 09:30:00")};
    const BreakLengthContext context = context_with({{"h0930", {spot("a.wav", "", 0, 10'000, 0)}, kDate, false}});
    EXPECT_EQ(advupdate::refresh_lengths(rows, kPrefix, context, media).value(), true);
    // The break's list gives 10,000, the jingle 5,000 and the playlist 8,000, 23,000 in all; the
    // other two items add nothing.
    EXPECT_EQ(rows[0].duration, 10'000 + 5'000 + 8'000);
    EXPECT_EQ(rows[0].marks.markout, rows[0].duration);
    // The events are read once for the note, at the context's date joined with the time in the
    // note.
    ASSERT_EQ(media.moments.size(), 1U);
    EXPECT_EQ(media.moments[0], (domain::DateTime{2025, 1, 15, 9, 30, 0, 0}));

    // A break named by its second text; without lists breaks add nothing, files still do.
    media.events = {{"", "BREAK h0930", "", 0, 0, 0}, {"", "", "jingle.wav", 0, 1'000, 5'000}};
    // The row is built anew because the call before has already changed its length.
    rows = {note_row("CLOCKEVENTS 09:30:00")};
    EXPECT_EQ(advupdate::refresh_lengths(rows, kPrefix, context, media).value(), true);
    EXPECT_EQ(rows[0].duration, 10'000 + 4'000);
    rows = {note_row("CLOCKEVENTS 09:30:00")};
    // Unlike a plain break note, which keeps its length when there are no lists, a clock-events
    // note is still rewritten, with the files alone: 5,000 - 1,000 = 4,000.
    const BreakLengthContext without{{"1"}, 0, std::nullopt, kDate};
    EXPECT_EQ(advupdate::refresh_lengths(rows, kPrefix, without, media).value(), true);
    EXPECT_EQ(rows[0].duration, 4'000);
}

TEST(BreakLengths, AFailedClockEventReadIsPassedOn) {
    TableMedia media = standard_media();
    media.events_error = catalog::CatalogError::database("gone away");
    std::vector<DailyRow> rows{note_row("CLOCKEVENTS 09:30:00", 7, 7)};
    const auto changed = advupdate::refresh_lengths(rows, kPrefix, context_with({}), media);
    ASSERT_FALSE(changed.has_value());
    EXPECT_EQ(changed.error().message(), "database: gone away");
    // The note keeps its old length when its events cannot be read.
    EXPECT_EQ(rows[0].duration, 7);
}

// This check is broader than break_length: a bare `BREAK` has no key and so no length, yet it
// counts here, and so does `CLOCKEVENTS` without a time.
TEST(BreakLengths, DaysWithBreakNotes) {
    DailyRow failed = note_row("BREAK h0930");
    failed.errors = true;
    DailyRow titled = note_row("");
    titled.title = "CLOCKEVENTS";
    struct Case {
        const char* what;
        std::vector<DailyRow> rows;
        bool expected;
    };
    // Only note rows are looked at, so a song whose file is called BREAK.wav does not count, and a
    // row with errors is skipped just as it is during a refresh.
    const std::vector<Case> cases{
        {"a break note", {note_row("ADVSPACE 09:30:00"), note_row("BREAK")}, true},
        {"a clock-events note in the title", {titled}, true},
        {"in any letter case, as the lengths read them", {note_row("Break h0930")}, true},
        {"too short", {note_row("CLOCKEVENT")}, false},
        {"unfilled rows do not count", {failed}, false},
        {"notes only", {media_row("zn_songs", "BREAK.wav", 0, 0)}, false},
        {"no rows", {}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(advupdate::has_break_notes(c.rows), c.expected) << c.what;
}

using Pairs = std::vector<config::SettingsSection::Pair>;

// Each row becomes a section of its own, named row1, row2 and so on, in the order given.
config::SettingsDoc schedule(std::vector<Pairs> rows) {
    config::SettingsDoc doc;
    int n = 0;
    for (Pairs& pairs : rows) doc.add_section(config::SettingsSection("row" + std::to_string(++n), std::move(pairs)));
    return doc;
}

// Each list as "key date: code..." with the date as its day of the month.
std::vector<std::string> described(const std::vector<BreakList>& lists) {
    // Prints only key, day and codes, which is enough to check how spots are grouped and ordered;
    // a list without spots ends at its colon.
    std::vector<std::string> out;
    for (const BreakList& list : lists) {
        std::string line = list.key + " " + std::to_string(list.date.day) + ":";
        for (const BreakSpot& s : list.spots) line += " " + s.code;
        out.push_back(line);
    }
    return out;
}

TEST(BreakLengths, TheCommercialsSchedulePlansSpots) {
    struct Case {
        const char* what;
        std::vector<Pairs> rows;
        domain::Date date;
        std::int64_t day_start;
        std::vector<std::string> expected;
    };
    // The mask has one character per weekday, beginning with Monday, so `0000011` allows Saturday
    // and Sunday. Times are hours and minutes run together: 930 becomes the key h0930.
    const Pairs weekend{{"datestart", "20250101"}, {"dateend", "20250131"}, {"days", "0000011"},
                        {"time", "930 1800"}, {"code", "W"}};
    const Pairs next_day_only{{"datestart", "20250116"}, {"dateend", "20250116"}, {"time", "200 700"}, {"code", "N"}};
    // A time before the day start is tested against the next date: with a start at 06:00, 200 on
    // the 15th becomes h0200 of the 16th, and a row valid only on the 16th yields that spot but
    // not its 700. In ` 930  930 +1000 -0 x` empty pieces and x are dropped, signs are accepted,
    // and the repeated 930 plans the spot twice. Setting names match in any letter case. A row
    // whose date is missing, in another form or not in the calendar, such as 20250230, plans
    // nothing.
    const std::vector<Case> cases{
        {"Saturday", {weekend}, {2025, 1, 18}, 0, {"h0930 18: W", "h1800 18: W"}},
        {"Sunday", {weekend}, {2025, 1, 19}, 0, {"h0930 19: W", "h1800 19: W"}},
        {"Wednesday", {weekend}, kDate, 0, {}},
        {"after the last day", {weekend}, {2025, 2, 1}, 0, {}},
        {"the night of the next day", {next_day_only}, kDate, 6 * kHour, {"h0200 16: N"}},
        {"without a day start the next day is not this one", {next_day_only}, kDate, 0, {}},
        {"a time before the day start is the next day's",
         {{{"datestart", "20250115"}, {"dateend", "20250131"}, {"time", "200 700"}, {"code", "F"}}},
         kDate,
         6 * kHour,
         {"h0200 16: F", "h0700 15: F"}},
        {"every day without days; pieces apart and repeated",
         {{{"datestart", "20250115"}, {"dateend", "20250115"}, {"time", " 930  930 +1000 -0 x"}, {"code", "A"}},
          {{"DateStart", "20250110"}, {"DATEEND", "20250120"}, {"Time", "930"}, {"code", "B"}}},
         kDate,
         0,
         {"h0930 15: A A B", "h1000 15: A", "h0000 15: A A"}},
        {"unreadable dates are passed over",
         {{{"datestart", "2025-01-15"}, {"dateend", "20250115"}, {"time", "930"}, {"code", "A"}},
          {{"datestart", "20250115"}, {"time", "930"}, {"code", "B"}},
          {{"datestart", "20250230"}, {"dateend", "20250301"}, {"time", "930"}, {"code", "C"}}},
         kDate,
         0,
         {}},
        {"a mask too short has no Wednesday",
         {{{"datestart", "20250101"}, {"dateend", "20250131"}, {"days", "11"}, {"time", "930"}, {"code", "A"}}},
         kDate,
         0,
         {}},
    };
    for (const Case& c : cases) {
        std::vector<BreakList> lists;
        // Spots are added to whatever the vector already holds, so each case starts with an empty
        // one.
        advupdate::commercials_schedule_spots(schedule(c.rows), c.date, c.day_start, lists);
        EXPECT_EQ(described(lists), c.expected) << c.what;
    }
}

TEST(BreakLengths, ScheduledSpotsJoinTheDaysLists) {
    // Two lists share a key and differ only in date, so the spot has to be matched on both.
    std::vector<BreakList> lists{{"h0930", {spot("f.wav", "", 0, 0, 0)}, kDate, false},
                                 {"h0930", {}, kNext, false}};
    const config::SettingsDoc doc = schedule({{{"datestart", "20250115"}, {"dateend", "20250115"},
                                               {"time", "930"}, {"code", "S"}, {"title", "Spot"},
                                               {"certificate", "C-9"}, {"IDAREA", "2"}, {"file", "s.wav"},
                                               {"source", "3"}, {"markin", "500"}, {"markout", "30000"},
                                               {"ignoremark", "1"}}});
    advupdate::commercials_schedule_spots(doc, kDate, 0, lists);
    // Also guards the access below, which needs a second spot in the first list. The scheduled
    // spot goes behind the one already there, and no third list is made.
    ASSERT_EQ(described(lists), (std::vector<std::string>{"h0930 15: X S", "h0930 16:"}));
    // The whole spot is compared, so a setting read into the wrong field fails the test. The row
    // has no fileaudio, which stays empty, and names no kind, yet the spot is a commercial.
    EXPECT_EQ(lists[0].spots[1],
              (BreakSpot{"S", "Spot", "C-9", "2", "s.wav", "", 0, 3, 500, 30'000, 1, SpotKind::Commercial}));
}

}  // namespace
}  // namespace nuv::schedule::break_lengths_test
