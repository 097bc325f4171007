/*
 * Checks how parsed playlist records become rows of a day. RowBuild hands the records to
 * build_marker_rows together with the elements already found, an in-memory lookup for categories,
 * a cache and the day itself, and the tests compare the resulting rows, often through describe.
 * MODE and CLOCK BEGIN records set switches and a clock that later rows take on, so the order of
 * records matters. Under Temp the day is also tidied, with clips dropped and jingles added, unless
 * an import mode row says REALN1. A failed lookup must leave the day as it was.
 */
#include "schedule/plimport/marker_rows.hpp"

#include "catalog/tables/table_kinds.hpp"
#include "schedule/daily/daily_row.hpp"
#include "schedule/plimport/memory_lookup.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nuv::schedule::plimport {
namespace marker_rows_test {

using catalog::DailyRow;
using catalog::RowMap;

const PlaylistImportTables kTables{"ch1_songs", "ch1_clips", "Missing"};

RowMap element(std::string id, std::string code, std::string title, std::string category = "",
               std::string track = "") {
    return {{"id", std::move(id)},
            {"code", std::move(code)},
            {"title", std::move(title)},
            {"category", std::move(category)},
            {"track", std::move(track)}};
}

// Title, category, track and code_track keep their defaults; a test that needs them sets them on
// the returned record.
PlaylistLine line(std::string kind, std::string text, std::string word = "", std::string code = "") {
    PlaylistLine record;
    record.kind = std::move(kind);
    record.text = std::move(text);
    record.word = std::move(word);
    record.code = std::move(code);
    return record;
}

// A row as the tests read it: "song:<title>", "clip:<title>" or "note:<note>".
std::string describe(const DailyRow& row) {
    // A note is recognised by its table class before the names are compared, and shown by its note
    // field, not its title. A row of an unexpected table falls through to its raw table name, so
    // it stands out in a failed comparison.
    if (catalog::element_table_class(row.table_element) == catalog::TableClass::Note) return "note:" + row.note;
    if (row.table_element.text() == kTables.songs_table) return "song:" + row.title;
    if (row.table_element.text() == kTables.clips_table) return "clip:" + row.title;
    return row.table_element.text() + ":" + row.title;
}

std::vector<std::string> describe(const std::vector<DailyRow>& rows) {
    std::vector<std::string> out;
    for (const auto& row : rows) out.push_back(describe(row));
    return out;
}

// The stopset offsets are milliseconds, from five minutes before the clock to ten after it: 10:00
// gives 09:55:00 and 10:10:00.
PlaylistImportOptions kind(PlaylistImportKind k) {
    PlaylistImportOptions options;
    options.kind = k;
    options.stopset_from = -300'000;
    options.stopset_to = 600'000;
    return options;
}

// found holds the elements that codes and titles are matched against, and a test fills it
// directly; left empty, a code finds nothing. Categories are asked through memory instead. rows is
// both input and output, so a test can put rows there that the day already had.
struct RowBuild {
    lookup_fixture::MemoryLookup memory;
    MarkerElementRows found;
    ElementLookupCache cache;
    std::vector<DailyRow> rows;

    // Takes the list by reference because the builder can insert records into it; a test that
    // checks this has to pass a named vector.
    catalog::CatalogResult<std::uint64_t> build(std::vector<PlaylistLine>& records, PlaylistImportKind k) {
        const PlaylistElementLookup lookup = memory.lookup();
        return build_marker_rows(records, kind(k), kTables, lookup, rows, cache, found);
    }
    catalog::CatalogResult<std::uint64_t> build(std::vector<PlaylistLine>&& records, PlaylistImportKind k) {
        // The parameter has a name and so is an lvalue here, which picks the overload above and
        // not this one again.
        return build(records, k);
    }
};

TEST(MarkerRows, MissingElementBecomesNoteWithTheSwitchesOfItsPlace) {
    RowBuild run;
    // /A:ON sets adjustable and /C:1 sets chain, so both ON and 1 switch on. /S is not named, and
    // suspended stays off.
    const auto handled = run.build({line("MODE", "/A:ON /C:1"), line("CLIP", "Blue Hour", "SONG", "A12")},
                                   PlaylistImportKind::One);
    ASSERT_TRUE(handled.has_value());
    // Two records but one handled: a MODE line that only sets switches is not counted.
    EXPECT_EQ(*handled, 1u);
    ASSERT_EQ(run.rows.size(), 1u);
    EXPECT_EQ(run.rows[0].table_element, "NOTE");
    // Code and text are joined by " - ", so the row still tells which element was not found.
    EXPECT_EQ(run.rows[0].note, "A12 - Blue Hour");
    EXPECT_EQ(run.rows[0].title, "A12 - Blue Hour");
    EXPECT_TRUE(run.rows[0].adjustable);
    EXPECT_TRUE(run.rows[0].chain);
    EXPECT_FALSE(run.rows[0].suspended);
    EXPECT_EQ(run.rows[0].row_id, 0u);
    EXPECT_TRUE(run.rows[0].key.empty());
}

TEST(MarkerRows, ElementFoundByCodeIsTheSongBeforeTheClip) {
    RowBuild run;
    // Both lists hold A12, once in lower case: the match ignores case, and the song wins over the
    // clip. C1 is only among the clips and is found there.
    run.found.songs = std::vector<RowMap>{element("7", "A12", "Song A12")};
    run.found.clips = std::vector<RowMap>{element("9", "a12", "Clip A12"), element("10", "C1", "Clip C1")};
    const auto handled = run.build({line("CLOCK BEGIN", "10:00"), line("MODE", "/S:ON"),
                                    line("CLIP", "x", "", "a12"), line("CLIP", "y", "", "c1")},
                                   PlaylistImportKind::Plain);
    ASSERT_TRUE(handled.has_value());
    EXPECT_EQ(describe(run.rows), (std::vector<std::string>{"note:STOPSET 09:55:00 10:10:00", "song:Song A12",
                                                            "clip:Clip C1"}));
    EXPECT_EQ(run.rows[1].id_element, 7);
    // 10:00 is 36,000 seconds. The clock and the /S:ON after it both carry over to the song, which
    // has neither in its own record.
    EXPECT_EQ(run.rows[1].clock_begin_hour, 36'000'000);
    EXPECT_TRUE(run.rows[1].suspended);
    ASSERT_TRUE(run.rows[1].element);
    EXPECT_EQ(catalog::row_text(*run.rows[1].element, "code"), "A12");
}

TEST(MarkerRows, TempNTakesTheSongOfTheTrackAndNotAnotherTrack) {
    RowBuild run;
    // One code with two tracks, so the code alone does not decide. Track 2 takes the second row;
    // track 3 has no row, and its record becomes a note instead of a song with the right code and
    // the wrong track.
    run.found.songs =
        std::vector<RowMap>{element("1", "000AB12", "Track one", "", "1"), element("2", "000AB12", "Track two", "", "2")};
    PlaylistLine second = line("CLIP", "t", "SONG", "000AB12");
    second.track = 2;
    PlaylistLine third = line("CLIP", "t3", "SONG", "000AB12");
    third.track = 3;
    ASSERT_TRUE(run.build({second, third}, PlaylistImportKind::TempN).has_value());
    EXPECT_EQ(describe(run.rows), (std::vector<std::string>{"song:Track two", "note:000AB12 - t3"}));
}

TEST(MarkerRows, ClockBeginSetsTheClockAndWritesTheStopsetOfTheKind) {
    struct Case {
        PlaylistImportKind kind;
        std::string note;
    };
    // TempN writes the offsets as they are, followed by R. Plain and Temp add them to the clock:
    // 10:30 less five minutes is 10:25, and plus ten it is 10:40.
    const Case cases[] = {
        {PlaylistImportKind::TempN, "STOPSET -00:05:00 00:10:00 R"},
        {PlaylistImportKind::Plain, "STOPSET 10:25:00 10:40:00"},
        {PlaylistImportKind::Temp, "STOPSET 10:25:00 10:40:00"},
    };
    for (const auto& c : cases) {
        RowBuild run;
        ASSERT_TRUE(run.build({line("MODE", "/A:ON"), line("CLOCK BEGIN", "10:30 NEWS"), line("TIME SIGNAL", "x"),
                               line("CLIP", "t", "SONG", "Z9")},
                              c.kind)
                        .has_value());
        ASSERT_GE(run.rows.size(), 2u);
        EXPECT_EQ(run.rows[0].note, c.note);
        EXPECT_EQ(run.rows[0].title, c.note);
        // 10:30 is 37,800 seconds. The time signal after it takes the same clock, and its note is
        // fixed: the record's own text "x" does not appear.
        EXPECT_EQ(run.rows[0].clock_begin_hour, 37'800'000);
        EXPECT_EQ(run.rows[1].note, "TIMESIGNAL");
        EXPECT_EQ(run.rows[1].clock_begin_hour, 37'800'000);
        if (c.kind != PlaylistImportKind::Temp) {
            // The clock's beginning clears the switches set before it.
            ASSERT_EQ(run.rows.size(), 3u);
            EXPECT_FALSE(run.rows[2].adjustable);
        }
    }
}

TEST(MarkerRows, ClockBeginReadsWhatDigitsAnOddTimeHas) {
    struct Case {
        std::string text;
        std::int64_t clock;
    };
    // The leading blank counts: " 9:15" gives nine hours and 15 minutes, 33,300 seconds, while
    // "9:15" gives 540 seconds, only nine minutes. Text without digits gives 0 and no error, and
    // 23:59 is one minute short of the 86,400 seconds of a day.
    const Case cases[] = {{" 9:15", 33'300'000}, {"9:15", 540'000}, {"ab:cd", 0}, {"23:59", 86'340'000}};
    for (const auto& c : cases) {
        RowBuild run;
        ASSERT_TRUE(run.build({line("CLOCK BEGIN", c.text)}, PlaylistImportKind::Plain).has_value());
        ASSERT_EQ(run.rows.size(), 1u);
        EXPECT_EQ(run.rows[0].clock_begin_hour, c.clock) << c.text;
    }
}

TEST(MarkerRows, CategoryRowsTakenInTurnAcrossTheImport) {
    RowBuild run;
    // Idents and IDENTS count as one category, so the first and third rows match and the jingle
    // between them does not.
    run.memory.tables["ch1_clips"] = {element("1", "", "Ident 1", "Idents"), element("2", "", "Jingle", "JINGLE"),
                                      element("3", "", "Ident 2", "IDENTS")};
    PlaylistLine ident = line("CLIP", "", "CLIP");
    ident.category = "Idents";
    const auto handled = run.build({ident, ident, ident}, PlaylistImportKind::One);
    ASSERT_TRUE(handled.has_value());
    // Two matching rows serve three records, so the turn starts again at the first. One lookup is
    // enough for all three, and it asks for the category in upper case.
    EXPECT_EQ(describe(run.rows), (std::vector<std::string>{"clip:Ident 1", "clip:Ident 2", "clip:Ident 1"}));
    ASSERT_EQ(run.memory.category_calls.size(), 1u);
    EXPECT_EQ(run.memory.category_calls[0].table, "ch1_clips");
    EXPECT_EQ(run.memory.category_calls[0].category, "IDENTS");
}

TEST(MarkerRows, NoSecondJingleAfterAJingle) {
    RowBuild run;
    run.memory.tables["ch1_clips"] = {element("2", "", "Jingle", "JINGLE")};
    // A CLIP record without code, text or category asks for a jingle. The second one follows that
    // jingle and becomes a note instead, with an empty code and an empty text around the " - ".
    ASSERT_TRUE(run.build({line("CLIP", "", "CLIP"), line("CLIP", "", "CLIP")}, PlaylistImportKind::One).has_value());
    EXPECT_EQ(describe(run.rows), (std::vector<std::string>{"clip:Jingle", "note: - "}));
}

TEST(MarkerRows, TempImportsOnlySongsAndMissingNewsUnlessTheModeIsRealN1) {
    PlaylistLine song_note = line("NOTE", "Intro", "SONG");
    song_note.title = "Title";
    song_note.category = "Pop";
    // In mode AUTO the plain note and the clip Q1 are dropped. The note with the word SONG stays,
    // its title added in brackets, and the missing NEWS and SONG elements stay as notes.
    const std::vector<PlaylistLine> body = {line("NOTE", "plain note"), song_note, line("CLIP", "x", "CLIP", "Q1"),
                                            line("CLIP", "y", "NEWS", "Q2"), line("CLIP", "z", "SONG", "Q3")};
    {
        RowBuild run;
        std::vector<PlaylistLine> records = {line("MODE", "#IMPORT MODE : AUTO")};
        records.insert(records.end(), body.begin(), body.end());
        const auto handled = run.build(records, PlaylistImportKind::Temp);
        ASSERT_TRUE(handled.has_value());
        // The mode row and the two dropped records count as handled.
        EXPECT_EQ(*handled, 6u);
        EXPECT_EQ(describe(run.rows),
                  (std::vector<std::string>{"note:Intro [Title]", "note:Q2 - y", "note:Q3 - z"}));
        EXPECT_EQ(run.rows[0].category, "Pop");
    }
    {
        RowBuild run;
        // The mode is matched without regard to case. Under REALN1 nothing is dropped: the five
        // records of body give five rows, and the mode row is counted but does not stay in the
        // day.
        std::vector<PlaylistLine> records = {line("MODE", "#import mode : realn1")};
        records.insert(records.end(), body.begin(), body.end());
        const auto handled = run.build(records, PlaylistImportKind::Temp);
        ASSERT_TRUE(handled.has_value());
        EXPECT_EQ(*handled, 6u);
        EXPECT_EQ(describe(run.rows), (std::vector<std::string>{"note:plain note", "note:Intro [Title]",
                                                                "note:Q1 - x", "note:Q2 - y", "note:Q3 - z"}));
    }
}

TEST(MarkerRows, TempFindsSongsByCodeTrackAndNewsByTitle) {
    RowBuild run;
    // The record says "12345-03" and the song has code 0012345 and track 3. They match once the
    // code is filled with zeros to seven characters and the track has lost its leading zero.
    run.found.songs = std::vector<RowMap>{element("5", "0012345", "Found song", "", "3")};
    // News is matched against its own list, by title and without regard to case; the leading blank
    // is on both sides.
    run.found.clips_by_title = std::vector<RowMap>{element("8", "", " Giornale radio")};
    PlaylistLine song = line("NOTE", "", "SONG");
    song.kind = "CLIP";
    song.code_track = "12345-03";
    PlaylistLine news = line("CLIP", " giornale RADIO", "NEWS");
    ASSERT_TRUE(run.build({line("MODE", "#IMPORT MODE : REALN1"), song, news}, PlaylistImportKind::Temp).has_value());
    EXPECT_EQ(describe(run.rows), (std::vector<std::string>{"song:Found song", "clip: Giornale radio"}));
}

TEST(MarkerRows, TempTidiesClipsAndJinglesOfTheWholeDay) {
    const RowMap clip_a = element("1", "C1", "A");
    const RowMap clip_b = element("2", "C2", "B");
    const RowMap song_1 = element("3", "S1", "One");
    const RowMap song_2 = element("4", "S2", "Two");
    auto clip = [](const RowMap& row) { return element_info_from_row(kTables.clips_table, row); };
    auto song = [](const RowMap& row) { return element_info_from_row(kTables.songs_table, row); };
    struct Case {
        std::vector<DailyRow> day;
        std::vector<std::string> expected;
    };
    // A second clip goes even when a note stands between the two, and so does a clip before a
    // TIMESIGNAL. Two songs with no clip between them get a jingle directly before the second,
    // after the note. In the last case a jingle is added once the mode is AUTO again, though the
    // earlier song of that pair lies in the REALN1 part.
    const std::vector<Case> cases = {
        {{clip(clip_a), clip(clip_b), song(song_1)}, {"clip:A", "song:One"}},
        {{clip(clip_a), import_note_row("x", "x", 0), clip(clip_b), song(song_1)}, {"clip:A", "note:x", "song:One"}},
        {{clip(clip_a), import_note_row("TIMESIGNAL", "TIMESIGNAL", 0), song(song_1)}, {"note:TIMESIGNAL", "song:One"}},
        {{song(song_1), import_note_row("x", "x", 0), song(song_2)},
         {"song:One", "note:x", "clip:Jingle", "song:Two"}},
        // Where the mode is REALN1 nothing is tidied, and the mode rows go in every case.
        {{import_note_row("#IMPORT MODE", "REALN1", 0), clip(clip_a), clip(clip_b), song(song_1), song(song_2),
          import_note_row("#IMPORT MODE", "AUTO", 0), song(song_1)},
         {"clip:A", "clip:B", "song:One", "song:Two", "clip:Jingle", "song:One"}},
    };
    for (const auto& c : cases) {
        RowBuild run;
        run.memory.tables["ch1_clips"] = {element("9", "", "Jingle", "Jingle")};
        run.rows = c.day;
        // No records are passed, so the changes come only from tidying rows that the day already
        // had.
        ASSERT_TRUE(run.build({}, PlaylistImportKind::Temp).has_value());
        EXPECT_EQ(describe(run.rows), c.expected);
    }
}

TEST(MarkerRows, InsertedJingleTakesTheSecondSongsClockAndFlags) {
    RowBuild run;
    run.memory.tables["ch1_clips"] = {element("9", "", "Jingle", "JINGLE")};
    run.found.songs = std::vector<RowMap>{element("3", "S1", "One"), element("4", "S2", "Two")};
    const auto handled = run.build({line("MODE", "#IMPORT MODE : AUTO /A:ON"), line("CLOCK BEGIN", "11:00"),
                                    line("MODE", "/S:ON"), line("CLIP", "", "SONG", "S1"),
                                    line("CLIP", "", "SONG", "S2"),
                                    line("MODE", "/A:ON")},
                                   PlaylistImportKind::Temp);
    ASSERT_TRUE(handled.has_value());
    // Six records, four handled: the import mode, the clock and the two songs. The two MODE lines
    // that carry only switches are not counted.
    EXPECT_EQ(*handled, 4u);
    EXPECT_EQ(describe(run.rows), (std::vector<std::string>{"note:STOPSET 10:55:00 11:10:00", "song:One",
                                                            "clip:Jingle", "song:Two"}));
    // 11:00 is 39,600 seconds. The jingle has no record of its own, so its clock and switches have
    // to come from the song it is put before.
    EXPECT_EQ(run.rows[2].clock_begin_hour, 39'600'000);
    EXPECT_TRUE(run.rows[2].suspended);
    EXPECT_TRUE(run.rows[2].adjustable);
}

TEST(MarkerRows, SpkUnderTempAddsTheClipItStandsFor) {
    struct Case {
        std::string mode;  // a mode line before the command, or none
        bool jingle_last;
        std::vector<std::string> expected;
        std::size_t records;
    };
    // The list grows by one where a clip is inserted: the command alone becomes two records, and
    // with a mode line three. Under REALN1, or when the day already ends with a jingle, nothing is
    // inserted; the jingle expected in the last case is the one the day began with.
    const Case cases[] = {
        {"", false, {"clip:Jingle"}, 2},
        {"#IMPORT MODE : AUTO", false, {"clip:Jingle"}, 3},
        {"#IMPORT MODE : REALN1", false, {}, 2},
        {"", true, {"clip:Jingle"}, 1},
    };
    for (const auto& c : cases) {
        RowBuild run;
        run.memory.tables["ch1_clips"] = {element("9", "", "Jingle", "JINGLE")};
        if (c.jingle_last) run.rows = {element_info_from_row(kTables.clips_table, run.memory.tables["ch1_clips"][0])};
        std::vector<PlaylistLine> records;
        if (!c.mode.empty()) records.push_back(line("MODE", c.mode));
        records.push_back(line("EXEC", "#SPK Anna"));
        ASSERT_TRUE(run.build(records, PlaylistImportKind::Temp).has_value());
        EXPECT_EQ(describe(run.rows), c.expected) << c.mode;
        // The inserted record is handled as the next one and stays in the list.
        EXPECT_EQ(records.size(), c.records) << c.mode;
    }
}

TEST(MarkerRows, FailedCategoryLookupLeavesTheDayAsGiven) {
    RowBuild run;
    run.memory.failing = true;
    run.rows = {import_note_row("kept", "kept", 0)};
    const std::vector<DailyRow> before = run.rows;
    // A1 is sought in found, needs no lookup and would give a note; the second record then asks
    // for a category and fails. Rows made before the failure must not reach the day, so it may
    // change only once the whole build has succeeded.
    const auto handled =
        run.build({line("CLIP", "x", "SONG", "A1"), line("CLIP", "", "CLIP")}, PlaylistImportKind::One);
    ASSERT_FALSE(handled.has_value());
    EXPECT_EQ(handled.error().message(), "database: Lost connection to server");
    EXPECT_EQ(run.rows, before);
}

}  // namespace marker_rows_test
}  // namespace nuv::schedule::plimport
