/*
 * Imports playlist texts into a small day of two rows held in memory and checks what the day
 * becomes. Each run builds a new MemoryLookup and a new day, because import_playlist changes the
 * rows in place and the lookup records the calls made to it. The same call is driven through
 * success, a failing catalog and a bound on the number of rows; when it fails or refuses, the day
 * is compared whole with a fresh one. A last test covers turning the channel settings into
 * options.
 */
#include "schedule/plimport/import_entries.hpp"

#include "schedule/plimport/memory_lookup.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace import_entries_test {
namespace {

using namespace nuv::schedule::plimport;
using nuv::catalog::DailyRow;
using lookup_fixture::MemoryLookup;

constexpr std::int64_t kHour = 3'600'000;

DailyRow note(std::string text, std::int64_t clock) {
    DailyRow row;
    row.table_element = "NOTE";
    // The title has to take its copy first: the next line moves text away, so these two lines
    // can't be swapped.
    row.title = text;
    row.note = std::move(text);
    row.clock_begin_hour = clock;
    row.key = "kept";
    return row;
}

MemoryLookup songs_lookup() {
    MemoryLookup lookup;
    lookup.tables["zn_songs"] = {{{"id", "7"}, {"code", "S1"}, {"title", "Seven"}, {"category", "ROCK"}}};
    return lookup;
}

// The first two names must match the keys under which the tests fill MemoryLookup's tables.
const PlaylistImportTables kTables{"zn_songs", "zn_clips", "Missing"};

// The day every case starts from: an hour of 10:00 holding a song placeholder, and 11:00.
std::vector<DailyRow> day() { return {note("*EXTERNAL SONG*", 10 * kHour), note("Eleven", 11 * kHour)}; }

// A song line of the marker formats of kinds 1 and 2: code, title, the word at column 80.
std::string marker_song_line(std::string_view code_and_title) {
    std::string line(code_and_title);
    line.resize(80, ' ');
    return line + "SONG\r\n";
}

// A numbered block of the kind "TEMPN": a song by its code and track.
const std::string kTempnBlock =
    "---------------\r\n1                                     Seven\r\n2 Artist\r\n3S1-0\r\n---------------\r\n";

std::vector<std::string> titles(const std::vector<DailyRow>& rows) {
    std::vector<std::string> out;
    for (const DailyRow& row : rows) out.push_back(row.title);
    return out;
}

TEST(PlaylistImportEntries, EachKindRunsItsReader) {
    struct Case {
        PlaylistImportKind kind;
        std::string text;
        bool add;
        std::vector<std::string> titles;
        std::uint64_t removed;
    };
    const std::vector<Case> cases = {
        // The typed lines fill the placeholder in place.
        {PlaylistImportKind::OnlySong, "CLOCK\t10:00\nSONG\tS1\tSeven\n", false, {"Seven", "Eleven"}, 0},
        // The COMPLETE merge replaces the 10:00 block and spares 11:00.
        {PlaylistImportKind::Complete, "CLOCK\t10:00\nSONG\tS1\tSeven\n", false, {"Seven", "Eleven"}, 0},
        // The marker formats replace the day's rows, or add to them.
        {PlaylistImportKind::Plain, "S1       Seven\r\n", false, {"Seven"}, 2},
        {PlaylistImportKind::One, marker_song_line("S1       Seven"), true, {"*EXTERNAL SONG*", "Eleven", "Seven"}, 0},
    };
    for (const Case& c : cases) {
        MemoryLookup lookup = songs_lookup();
        std::vector<DailyRow> rows = day();
        const PlaylistImportOptions options{0, 0, c.kind, false, false};
        const auto report = import_playlist(c.text, options, kTables, lookup.lookup(), rows, {}, c.add);
        ASSERT_TRUE(report) << report.error().message();
        EXPECT_EQ(titles(rows), c.titles) << static_cast<int>(c.kind);
        // Only the Plain case, which runs without add, counts removed rows, the two of the day;
        // the filled placeholder and the merged hour both leave the count at 0.
        EXPECT_EQ(report->rows_removed, c.removed) << static_cast<int>(c.kind);
        EXPECT_TRUE(report->changed) << static_cast<int>(c.kind);
    }
}

TEST(PlaylistImportEntries, AFailedLookupLeavesTheDayAsGiven) {
    for (const PlaylistImportKind kind : {PlaylistImportKind::Plain, PlaylistImportKind::One, PlaylistImportKind::Temp,
                                          PlaylistImportKind::TempN, PlaylistImportKind::OnlySong,
                                          PlaylistImportKind::Complete}) {
        for (const bool add : {false, true}) {
            MemoryLookup lookup = songs_lookup();
            lookup.failing = true;
            std::vector<DailyRow> rows = day();
            const PlaylistImportOptions options{0, 0, kind, false, false};
            // Each kind needs a text its own reader understands, or the lookup might not be asked
            // and nothing would fail; the marker line serves Plain, One and Temp.
            std::string text = marker_song_line("S1       Seven");
            if (kind == PlaylistImportKind::TempN) text = kTempnBlock;
            if (kind == PlaylistImportKind::OnlySong || kind == PlaylistImportKind::Complete)
                text = "CLOCK\t10:00\nSONG\tS1\tSeven\n";
            const auto report = import_playlist(text, options, kTables, lookup.lookup(), rows, {}, add);
            ASSERT_FALSE(report) << static_cast<int>(kind);
            EXPECT_EQ(report.error().message(), "database: Lost connection to server");
            // The import works on rows in place, so equality with a new day shows that nothing
            // half built reached it.
            EXPECT_EQ(rows, day()) << static_cast<int>(kind);
        }
    }
}

std::string repeated(std::size_t count, std::string_view line) {
    std::string text;
    // The view is turned into a string first because std::string and std::string_view have no
    // common + before C++26.
    for (std::size_t i = 0; i < count; ++i) text += std::string(line) + "\r\n";
    return text;
}

// The day may hold at most max_rows rows after an import (3 here, editing::kMaxRows in
// the engine). A text whose records alone pass it, with the rows the day keeps, is refused
// before anything is looked up or built; rows that only the building adds (TEMP's jingles, a
// COMPLETE hour the day lacked) are refused once they show. Refused, the day is as given.
TEST(PlaylistImportEntries, NoImportLeavesTheDayMoreRowsThanTheBound) {
    // The 3 in the message is the max_rows set for each case below.
    const std::string refusal =
        "troppe righe: un giorno ne tiene al più 3 e il file della playlist ne porterebbe di più; "
        "nulla è stato importato, controlla il file";
    const std::string song = "S1       Seven";
    // The first 84 characters are the line without its CR LF, which repeated adds again; if it
    // were kept, an empty line would follow each song.
    const std::string temp_song = marker_song_line(song).substr(0, 84);
    struct Case {
        const char* what;
        PlaylistImportKind kind;
        std::string text;
        bool add;
        std::size_t rows;  // 0: refused
        bool looked_up;    // the catalog was asked before the refusal
    };
    // The bound is inclusive: three rows pass, four don't. Two break lines make 2 x 2 = 4 records
    // and are refused with no lookup. Three TEMP songs are only 3 records, so the catalog is
    // asked, and the two jingles between them then make 5. For COMPLETE, two songs replace the one
    // row of 10:00 and 11:00 stays, 3 rows; at 12:00 nothing is replaced, so 2 + 2 = 4 is refused.
    const std::vector<Case> cases = {
        {"three songs replace the day", PlaylistImportKind::Plain, repeated(3, song), false, 3, true},
        {"four songs", PlaylistImportKind::Plain, repeated(4, song), false, 0, false},
        {"a song added to the day's two", PlaylistImportKind::Plain, repeated(1, song), true, 3, true},
        {"two songs added to the day's two", PlaylistImportKind::Plain, repeated(2, song), true, 0, false},
        {"two break lines of two records each", PlaylistImportKind::One, repeated(2, "10:00 SPOT"), false, 0, false},
        {"four notes of TEMPN", PlaylistImportKind::TempN, repeated(4, "a note"), false, 0, false},
        {"three songs and the jingles between them", PlaylistImportKind::Temp, repeated(3, temp_song), false, 0, true},
        {"two songs and a jingle", PlaylistImportKind::Temp, repeated(2, temp_song), false, 3, true},
        {"four song lines for one placeholder", PlaylistImportKind::OnlySong, repeated(4, "SONG\tS1\tSeven"), false, 0,
         false},
        {"four SONG lines", PlaylistImportKind::Complete, repeated(4, "SONG\tS1\tSeven"), false, 0, false},
        {"two rows for the 10:00 hour of one", PlaylistImportKind::Complete,
         "CLOCK\t10:00\n" + repeated(2, "SONG\tS1\tSeven"), false, 3, true},
        {"two rows of a 12:00 the day lacks", PlaylistImportKind::Complete,
         "CLOCK\t12:00\n" + repeated(2, "SONG\tS1\tSeven"), false, 0, true},
    };
    for (const Case& c : cases) {
        MemoryLookup lookup = songs_lookup();
        // Gives TEMP a clip to put between songs, as songs_lookup fills the songs table only.
        lookup.tables["zn_clips"] = {{{"id", "9"}, {"code", "J1"}, {"title", "Jingle"}, {"category", "JINGLE"}}};
        std::vector<DailyRow> rows = day();
        PlaylistImportOptions options{0, 0, c.kind, false, false};
        options.max_rows = 3;
        const auto report = import_playlist(c.text, options, kTables, lookup.lookup(), rows, {}, c.add);
        // Checked for accepted and refused cases alike: a lookup by key or by category counts as
        // asking, and a refusal on the record count alone must show neither.
        EXPECT_EQ(!lookup.key_calls.empty() || !lookup.category_calls.empty(), c.looked_up) << c.what;
        if (c.rows == 0) {
            ASSERT_FALSE(report) << c.what;
            EXPECT_EQ(report.error().message(), refusal) << c.what;
            EXPECT_EQ(rows, day()) << c.what;
        } else {
            ASSERT_TRUE(report) << c.what << ": " << report.error().message();
            EXPECT_EQ(rows.size(), c.rows) << c.what;
        }
    }
}

TEST(PlaylistImportEntries, OptionsComeFromTheChannelSettings) {
    // The channel holds the kind as a number, and 3 becomes TempN; the other four values pass
    // unchanged.
    const nuv::catalog::PlaylistImportMode mode{-300'000, 600'000, 3, true, false};
    const PlaylistImportOptions options = playlist_import_options(mode);
    EXPECT_EQ(options, (PlaylistImportOptions{-300'000, 600'000, PlaylistImportKind::TempN, true, false}));
}

}  // namespace
}  // namespace import_entries_test
