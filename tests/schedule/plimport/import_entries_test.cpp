#include "schedule/plimport/import_entries.hpp"

#include "schedule/plimport/memory_lookup.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace import_entries_test {
namespace {

using namespace nuv::schedule::plimport;
using nuv::schedule::DailyRow;
using lookup_fixture::MemoryLookup;

constexpr std::int64_t kHour = 3'600'000;

DailyRow note(std::string text, std::int64_t clock) {
    DailyRow row;
    row.table_element = "NOTE";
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
            std::string text = marker_song_line("S1       Seven");
            if (kind == PlaylistImportKind::TempN) text = kTempnBlock;
            if (kind == PlaylistImportKind::OnlySong || kind == PlaylistImportKind::Complete)
                text = "CLOCK\t10:00\nSONG\tS1\tSeven\n";
            const auto report = import_playlist(text, options, kTables, lookup.lookup(), rows, {}, add);
            ASSERT_FALSE(report) << static_cast<int>(kind);
            EXPECT_EQ(report.error().message(), "database: Lost connection to server");
            EXPECT_EQ(rows, day()) << static_cast<int>(kind);
        }
    }
}

TEST(PlaylistImportEntries, OptionsComeFromTheChannelSettings) {
    const nuv::catalog::PlaylistImportMode mode{-300'000, 600'000, 3, true, false};
    const PlaylistImportOptions options = playlist_import_options(mode);
    EXPECT_EQ(options, (PlaylistImportOptions{-300'000, 600'000, PlaylistImportKind::TempN, true, false}));
}

}  // namespace
}  // namespace import_entries_test
