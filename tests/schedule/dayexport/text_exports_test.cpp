// The line texts that go with a day: the song listing in start order, the missing-files report
// with its heading and the rows it names, and the auxiliary export's fixed-width BREAK and
// CLOCKEVENTS lines.
#include "schedule/dayexport/text_exports.hpp"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace nuv::schedule::text_exports_test {
namespace {

using dayexport::SongFields;
using Lines = std::vector<std::string>;

// Shared by the listing and the report; the report's heading prints it as 2024-01-05.
constexpr domain::Date kDay{2024, 1, 5};

// Fields not passed here keep the defaults of DailyRow, so each test sets only the file names,
// filter or flags it is about.
catalog::DailyRow row_of(std::string table, std::int64_t element, std::int64_t run_time, std::string title = "") {
    catalog::DailyRow row;
    row.table_element = std::move(table);
    row.id_element = element;
    row.run_time = run_time;
    row.title = std::move(title);
    return row;
}

// Milliseconds from the start of the day. Hours may exceed 23 for rows after midnight: at(25, 10,
// 5) is 90,605 seconds, or 90,605,000.
std::int64_t at(int hours, int minutes, int seconds) { return ((hours * 60 + minutes) * 60 + seconds) * 1000LL; }

// Order must come from the start times and not from the input, where the 10:00 row stands first.
// Equal starts keep their input order, so C2 precedes C3. Clips and notes drop out.
TEST(TextListing, SongsInStartOrderWithTheirCodesAndDetails) {
    catalog::DailyRow late = row_of("zn_songs", 1, at(10, 0, 0));
    catalog::DailyRow early = row_of("TV1_SONGS", 2, at(9, 0, 0));
    // The only filter set in this test. The other rows expect no "Filter:" part at all, even
    // though the lookup would answer "<Unknown>" for them.
    early.id_filter = 31;
    catalog::DailyRow tie = row_of("zn_songs", 3, at(9, 0, 0));  // same start as `early`, after it in play order
    // Element 4 is absent from the song map below. It still takes a place in both lists, as an
    // empty code and "NOT FOUND", which keeps codes and details aligned by index.
    catalog::DailyRow unknown = row_of("zn_songs", 4, at(25, 10, 5));
    unknown.errors = true;  // errored rows are listed too
    const std::vector<catalog::DailyRow> rows{late, row_of("zn_clips", 1, 0), early, tie, unknown, row_of("NOTE", 0, 0)};
    const std::map<std::int64_t, SongFields> songs{
        {1, {"C1", "Title one", "Artist one"}}, {2, {"C2", "Title two", "Artist two"}}, {3, {"C3", "Three", "Third"}}};
    const dayexport::TextListing listing = dayexport::text_listing(
        rows, kDay,
        [&](std::int64_t id) -> std::optional<SongFields> {
            const auto found = songs.find(id);
            return found == songs.end() ? std::nullopt : std::optional<SongFields>(found->second);
        },
        [](std::int64_t id) { return id == 31 ? std::string("Rock filter") : std::string("<Unknown>"); });
    EXPECT_EQ(listing.codes, (Lines{"C2", "C3", "C1", ""}));
    EXPECT_EQ(listing.details, (Lines{"09:00:00 | CODE: C2 | Artist two - Title two | Filter: Rock filter",
                                      "09:00:00 | CODE: C3 | Third - Three",
                                      "10:00:00 | CODE: C1 | Artist one - Title one", "NOT FOUND"}));
}

TEST(TextListing, ADayWithoutSongsGivesTwoEmptyLists) {
    const dayexport::TextListing listing = dayexport::text_listing(
        std::vector<catalog::DailyRow>{row_of("zn_clips", 1, 0)}, kDay, [](std::int64_t) { return std::nullopt; },
        [](std::int64_t) { return std::string(); });
    EXPECT_TRUE(listing.codes.empty());
    EXPECT_TRUE(listing.details.empty());
}

// The rows' files on a disk of a few names; the source of element 99 holds no files.
struct Disk {
    // Holds full paths as resolve() builds them, not bare file names.
    std::set<std::string> files;

    // An empty result means that the row's source has no files to look for, which differs from a
    // path that does not exist.
    std::optional<std::string> resolve(const catalog::DailyRow& row, std::string_view name) const {
        if (row.id_element == 99) return std::nullopt;
        return "/media/" + std::string(name);
    }
    bool exists(const std::string& path) const { return files.contains(path); }
};

// Binds the report's two callbacks to one disk, so that the test can run the same rows with
// file_name_only off and on.
Lines report(const std::vector<catalog::DailyRow>& rows, bool file_name_only, const Disk& disk) {
    return dayexport::missing_files_report(
        rows, kDay, file_name_only, [&](const catalog::DailyRow& row, std::string_view name) { return disk.resolve(row, name); },
        [&](const std::string& path) { return disk.exists(path); });
}

TEST(MissingFilesReport, TheRowsWhoseFilesAreMissing) {
    const Lines heading{"===============================", "   MISSING FILE  2024-01-05",
                        "==============================="};
    // The picture file is on the disk and the audio file is not. The row is therefore reported
    // with its audio path in the full report and left out when only file names are checked.
    catalog::DailyRow video = row_of("zn_clips", 1, at(8, 0, 0), "Video");
    video.filename = "v.mp4";
    video.fileaudio = "v.wav";
    catalog::DailyRow present = row_of("zn_songs", 2, at(8, 1, 0), "Present");
    present.filename = "p.mp3";
    // Without a file name of its own, the row takes the one from its element. The element's title
    // is also the one printed, ahead of "Own title".
    catalog::DailyRow from_element = row_of("zn_songs", 3, at(8, 2, 0), "Own title");
    from_element.element = std::make_shared<const catalog::RowMap>(
        catalog::RowMap{{"filename", "e.mp3"}, {"title", "Element title"}});
    catalog::DailyRow nameless = row_of("zn_songs", 4, at(8, 3, 0), "Nameless");
    // Copied before the audio name is set, so the two rows differ only in that. A row without any
    // name is reported with empty brackets, while this one shows its audio path in the full
    // report.
    catalog::DailyRow nameless_audio = nameless;
    nameless_audio.fileaudio = "gone.wav";
    // Never reported, because resolve() gives no path for element 99.
    catalog::DailyRow stream = row_of("zn_clips", 99, at(8, 4, 0), "Stream");
    stream.filename = "stream.m3u";
    // Its file is not on the disk either, but a NOTE row is not checked.
    catalog::DailyRow note = row_of("NOTE", 0, at(8, 5, 0), "BREAK h0805");
    note.filename = "x.mp3";
    // Expected as 01:10:05, since the report wraps hours past midnight.
    catalog::DailyRow next_day = row_of("zn_songs", 5, at(25, 10, 5), "After midnight");
    next_day.filename = "late.mp3";
    const Disk disk{{"/media/v.mp4", "/media/p.mp3"}};
    const std::vector<catalog::DailyRow> rows{video, present, from_element, nameless, nameless_audio, stream, note, next_day};

    Lines all = heading;
    all.insert(all.end(), {"08:00:00  Video [/media/v.wav]", "08:02:00  Element title [/media/e.mp3]",
                           "08:03:00  Nameless []", "08:03:00  Nameless [/media/gone.wav]",
                           "01:10:05  After midnight [/media/late.mp3]"});
    EXPECT_EQ(report(rows, false, disk), all);

    // The video goes, and the row with only an audio name now looks nameless, which gives the
    // second line with empty brackets.
    Lines names_only = heading;
    names_only.insert(names_only.end(), {"08:02:00  Element title [/media/e.mp3]", "08:03:00  Nameless []",
                                         "08:03:00  Nameless []", "01:10:05  After midnight [/media/late.mp3]"});
    EXPECT_EQ(report(rows, true, disk), names_only);
}

TEST(AuxExport, BreakAndClockEventsLines) {
    // The text is copied into the title first and moved into the note afterwards; the other order
    // would leave the title with a moved-from string. The clock starts at 14:00 for the relative
    // case.
    const auto note = [](std::string text, std::int64_t duration, bool errors = false) {
        catalog::DailyRow row = row_of("NOTE", 0, 0, text);
        row.note = std::move(text);
        row.duration = duration;
        row.errors = errors;
        row.clock_begin_hour = at(14, 0, 0);
        return row;
    };
    // Only the table name changes, to lower case, so a missing line can be due to nothing else.
    catalog::DailyRow other_table = note("BREAK 14:30:00", 1'000);
    other_table.table_element = "note";
    // Halves go to the even second: 90.5 becomes 90 and 91.5 becomes 92. A time ending in "R" is
    // added to the clock's start, so 14:00 plus 00:10 gives C1410, while one ending in "A" stands
    // as written. Padding after the kind and after the text keeps the four-digit seconds in the
    // same column for both kinds.
    const struct {
        const char* why;
        catalog::DailyRow row;
        std::optional<std::string> line;
    } cases[] = {
        {"90.5 s goes to 90", note("BREAK 14:30:00", 90'500),
         "C1430:BREAK            BREAK 14:30:00             0090"},
        {"91.5 s goes to 92", note("BREAK 14:30:00", 91'500),
         "C1430:BREAK            BREAK 14:30:00             0092"},
        {"clock events in lower case", note("clockevents 14:45:10 A", 5'000),
         "C1445:CLOCKEVENTS      CLOCKEVENTS 14:45:10       0005"},
        {"a relative time from the clock", note("CLOCKEVENTS 00:10:00 R", 0),
         "C1410:CLOCKEVENTS      CLOCKEVENTS 14:10:00       0000"},
        {"the hour form without anything after it is too short", note("BREAK h1430", 1'000), std::nullopt},
        {"an errored row", note("BREAK 14:30:00", 1'000, true), std::nullopt},
        {"not exactly NOTE", other_table, std::nullopt},
        {"another note", note("ADVSPACE 14:30:00", 1'000), std::nullopt},
        {"a character in place of the hours", note("BREAK \xE2\x82\xAC:30:00", 1'000), std::nullopt},
    };
    // Each row is exported alone, and a case without an expected line demands an empty result, not
    // a blank line.
    for (const auto& c : cases) {
        const Lines lines = dayexport::aux_export(std::vector<catalog::DailyRow>{c.row});
        EXPECT_EQ(lines, c.line ? Lines{*c.line} : Lines{}) << c.why;
    }
}

}  // namespace
}  // namespace nuv::schedule::text_exports_test
