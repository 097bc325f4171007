// The typed-lines reader: the songs and clips of an outside scheduler put into the day's
// "*EXTERNAL SONG*" and "*EXTERNAL CLIP*" placeholders, hour by hour, over an in-memory lookup.
#include "schedule/plimport/typed_lines.hpp"

#include "domain/text.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nuv::schedule::plimport {
namespace {

using catalog::CatalogError;
using catalog::CatalogResult;

// Fills the placeholder rows of a day with the songs and clips named in typed text lines, and
// checks which line lands in which row. The tests build a day with note_row and numbered, hand it
// to read_typed_lines with a MemoryCatalog lookup, and compare the rows, the report and the
// recorded questions. The rows are changed in place, so tests keep a copy of the day when they
// need to show what must stay untouched. Matching goes by clock hour and by type, songs and clips
// being counted apart.
constexpr std::int64_t hour = 3'600'000;
// The lookup below compares against songs_table to choose its rows, so the names here and the
// names in the expected questions must agree.
const PlaylistImportTables tables{"zn_songs", "zn_clips", "Missing"};

// The catalog as the lookup sees it: codes compared upper-cased, as the database compares
// them, and every question kept.
struct MemoryCatalog {
    std::vector<RowMap> songs;
    std::vector<RowMap> clips;
    // Names the one table whose lookup fails. While it is empty it equals no table name, so both
    // tables answer.
    std::optional<std::string> failing_table;

    // The defaulted comparison covers the table, the codes in order and the flag, so a whole list
    // of questions can be checked with one EXPECT_EQ.
    struct Asked {
        std::string table;
        std::vector<std::string> codes;
        bool include_common = false;
        friend bool operator==(const Asked&, const Asked&) = default;
    };
    std::vector<Asked> asked;

    // The callbacks keep a pointer to this catalog, so it has to stay alive and in place while the
    // lookup is in use.
    PlaylistElementLookup lookup() {
        PlaylistElementLookup lookup;
        lookup.find_by_keys = [this](std::string_view table, const ElementKeyLists& keys,
                                     bool include_common) -> CatalogResult<std::vector<RowMap>> {
            // The question is stored before the failure check, so failed lookups are recorded as
            // well.
            asked.push_back({std::string(table), keys.codes, include_common});
            if (failing_table == table) return fail(CatalogError::database("Lost connection to server during query"));
            std::vector<RowMap> found;
            // Rows come back in catalog order whatever the order of the keys, so the reader has to
            // match them to its lines by code.
            for (const RowMap& row : table == tables.songs_table ? songs : clips) {
                const std::string code = domain::to_upper_unicode(row.at("code"));
                // The row's code is upper-cased but the keys are taken as passed, so a key that
                // was not upper-cased would find nothing. A row is returned at most once, even for
                // a repeated key.
                if (std::find(keys.codes.begin(), keys.codes.end(), code) != keys.codes.end()) found.push_back(row);
            }
            return found;
        };
        // Fails the test without stopping it; the empty answer lets the reader carry on.
        lookup.rows_in_category = [](std::string_view, std::string_view) -> CatalogResult<std::vector<RowMap>> {
            ADD_FAILURE() << "the typed lines never ask for a category";
            return std::vector<RowMap>{};
        };
        return lookup;
    }
};

RowMap element(std::string id, std::string code, std::string title, std::string duration = "180000") {
    // Built before the title is moved into the map below; afterwards the title could no longer be
    // relied on.
    std::string filename = "f" + title + ".mp3";
    return {{"id", std::move(id)},       {"code", std::move(code)},         {"title", std::move(title)},
            {"category", "POP"},         {"duration", std::move(duration)}, {"filename", std::move(filename)},
            {"channel", "RADIO1"}};
}

// The title is copied from the note before the note is moved, so both start out the same. The
// reader later rewrites the title of an unfilled placeholder and leaves its note, which is how the
// two come to differ.
catalog::DailyRow note_row(std::string note, std::int64_t clock) {
    catalog::DailyRow row;
    row.table_element = "NOTE";
    row.title = note;
    row.note = std::move(note);
    row.clock_begin_hour = clock;
    return row;
}

catalog::DailyRow song_placeholder(std::int64_t clock) { return note_row("*EXTERNAL SONG*", clock); }
catalog::DailyRow clip_placeholder(std::int64_t clock) { return note_row("*EXTERNAL CLIP*", clock); }

// A day's rows as the open day numbers them: ids, keys and start times in order.
std::vector<catalog::DailyRow> numbered(std::vector<catalog::DailyRow> rows) {
    // Gives the rows distinct identities: the second row, index 1, gets row id 2, id 101, key "K2"
    // and a start one second after its clock hour. A filled row can then be checked for having
    // kept its own place.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows[i].row_id = i + 1;
        rows[i].id = static_cast<std::int64_t>(i) + 100;
        rows[i].key = "K" + std::to_string(i + 1);
        rows[i].run_time = rows[i].clock_begin_hour + static_cast<std::int64_t>(i) * 1000;
    }
    return rows;
}

// What a row shows: its table, its element's id and its title.
std::vector<std::string> shown(const std::vector<catalog::DailyRow>& rows) {
    std::vector<std::string> out;
    for (const catalog::DailyRow& row : rows) out.push_back(row.table_element.text() + " " + std::to_string(row.id_element) + " " + row.title);
    return out;
}

// Leaves the other fields at their defaults, so comparing with it also requires that nothing else
// was reported.
PlaylistImportReport report_of(std::uint64_t imported, std::uint64_t read, bool changed) {
    PlaylistImportReport report;
    report.rows_imported = imported;
    report.rows_read = read;
    report.changed = changed;
    return report;
}

TEST(TypedLines, TheNthPlaceholderOfEachHourTakesTheNthLineOfThatHour) {
    MemoryCatalog catalog;
    catalog.songs = {element("11", "S1", "Blue Hour"), element("12", "S2", "Red Line"), element("13", "S3", "Green")};
    catalog.clips = {element("21", "C1", "Jingle A", "8000"), element("22", "C2", "Jingle B", "9000")};
    // At 11:00 the placeholders run song, clip, clip, song while the lines run C2, S3, S1, C1. The
    // first song placeholder takes S3 although C2 comes earlier in the text, because the two types
    // are counted separately.
    std::vector<catalog::DailyRow> rows = numbered({
        note_row("BREAK h1000", 10 * hour),
        song_placeholder(10 * hour),
        clip_placeholder(10 * hour),
        song_placeholder(10 * hour),
        song_placeholder(11 * hour),
        clip_placeholder(11 * hour),
        clip_placeholder(11 * hour),
        song_placeholder(11 * hour),
    });
    // The flags are set on one placeholder to see which outlive the filling: adjustable and
    // modified_by_user stay, errors is cleared.
    rows[1].adjustable = true;
    rows[1].errors = true;  // a row the generation left unfilled
    rows[1].modified_by_user = true;
    // Mixed case in the line types, a blank after a code, blank lines and both line endings must
    // make no difference. The PAUSE line is skipped even though it carries a known code.
    const std::string text =
        "CLOCK\t10:00\n"
        "SONG\tS1\tBlue Hour\tQuartet\n"
        "CLIP\tC1\tJingle A\n"
        "song\tS2 \tRed Line\r\n"
        "\n"
        "   \t \n"
        "CLOCK\t11:00\r\n"
        "Clip\tC2\n"
        "SONG\tS3\tGreen\n"
        "PAUSE\tS1\n"
        "SONG\tS1\tBlue Hour\n"
        "clip\tC1\tJingle A\n";
    const std::vector<catalog::DailyRow> given = rows;

    const auto report = read_typed_lines(text, tables, catalog.lookup(), rows);

    ASSERT_TRUE(report.has_value()) << report.error();
    // Seven SONG and CLIP lines were read and all seven found a placeholder; CLOCK, PAUSE and
    // blank lines are not counted.
    EXPECT_EQ(*report, report_of(7, 7, true));
    const std::vector<std::string> expected = {
        "NOTE 0 BREAK h1000",   "zn_songs 11 Blue Hour", "zn_clips 21 Jingle A", "zn_songs 12 Red Line",
        "zn_songs 13 Green",    "zn_clips 22 Jingle B",  "zn_clips 21 Jingle A", "zn_songs 11 Blue Hour",
    };
    EXPECT_EQ(shown(rows), expected);
    // One lookup per table, the codes upper-cased once each, the common rows asked too.
    const std::vector<MemoryCatalog::Asked> asked = {{"zn_songs", {"S1", "S2", "S3"}, true},
                                                     {"zn_clips", {"C1", "C2"}, true}};
    EXPECT_EQ(catalog.asked, asked);

    // The filled row is the element's, in the placeholder's place.
    const catalog::DailyRow& filled = rows[1];
    // The key, row id, id and times belong to the place in the day and stay; the title, category,
    // duration and file name come from the element.
    EXPECT_EQ(filled.key, "K2");
    EXPECT_EQ(filled.row_id, 2u);
    EXPECT_EQ(filled.id, 101);
    EXPECT_EQ(filled.clock_begin_hour, 10 * hour);
    EXPECT_EQ(filled.run_time, given[1].run_time);
    EXPECT_TRUE(filled.adjustable);
    EXPECT_TRUE(filled.modified_by_user);
    EXPECT_FALSE(filled.errors);
    // The emptied note matters for later imports: the row no longer says it is a placeholder, so
    // it is not filled again.
    EXPECT_EQ(filled.note, "");
    EXPECT_EQ(filled.category, "POP");
    EXPECT_EQ(filled.duration, 180000);
    EXPECT_EQ(filled.filename, "fBlue Hour.mp3");
    ASSERT_TRUE(filled.element);
    EXPECT_EQ(*filled.element, catalog.songs[0]);
    EXPECT_EQ(rows[0], given[0]);
}

TEST(TypedLines, LinesWithoutAnElementLeaveTheirPlaceholderANoteThatSaysWhatIsMissing) {
    const std::string long_title(150, 'x');
    // Each è is two bytes in UTF-8, so a cut after 99 characters keeps 198 bytes. A cut by bytes
    // would leave half a character at the end.
    const std::string long_accented = [] {
        std::string title;
        for (int i = 0; i < 150; ++i) title += "\xC3\xA8";  // è
        return title;
    }();
    // UNSC titles are trimmed, cut to 99 characters and trimmed again: 98 y's and two blanks are
    // cut after the first blank, which then goes as well. UNSC lines are not matched to an element
    // even when their code exists, and their artist is left out.
    const struct {
        const char* name;
        std::string line;
        std::string title;  // of the placeholder afterwards
    } cases[] = {
        {"not in the catalog", "SONG\tS9\tTitle\tArtist", "*EXTERNAL SONG* Missing : Title - Artist"},
        {"without a fourth field", "SONG\tS9\tTitle", "*EXTERNAL SONG* Missing : Title"},
        {"an empty fourth field", "SONG\tS9\tTitle \t  ", "*EXTERNAL SONG* Missing : Title"},
        {"no fields at all", "SONG", "*EXTERNAL SONG* Missing : "},
        {"found in another case", "SONG\tS1\tBlue Hour\tQuartet", "*EXTERNAL SONG* Missing : Blue Hour - Quartet"},
        {"an unscheduled title is cut", "UNSC\tS1\t  " + long_title + "\tArtist",
         "*EXTERNAL SONG* Missing : " + long_title.substr(0, 99)},
        {"cut by characters", "UNSC\t\t" + long_accented, "*EXTERNAL SONG* Missing : " + long_accented.substr(0, 198)},
        {"cut, then trimmed", "UNSC\tS2\t" + std::string(98, 'y') + "  zz", "*EXTERNAL SONG* Missing : " + std::string(98, 'y')},
    };
    for (const auto& c : cases) {
        MemoryCatalog catalog;
        // The first code is stored in lower case. A line with S1 gets that row back from the
        // lookup but does not accept it, since the codes must agree in case.
        catalog.songs = {element("11", "s1", "Blue Hour"), element("12", "S2", "Red Line")};
        // A SONG line elsewhere in the file gives the songs a key, so that UNSC lines are placed.
        std::vector<catalog::DailyRow> rows = numbered({song_placeholder(0), song_placeholder(hour)});
        const auto report = read_typed_lines(c.line + "\nCLOCK\t01:00\nSONG\tS2", tables, catalog.lookup(), rows);
        ASSERT_TRUE(report.has_value()) << c.name;
        // Both lines are read and one is imported. A placeholder that just receives a "Missing"
        // title is not counted as imported.
        EXPECT_EQ(*report, report_of(1, 2, true)) << c.name;
        EXPECT_EQ(rows[0].table_element, "NOTE") << c.name;
        // The note stays as it was, so the row is still a placeholder and a later import can fill
        // it.
        EXPECT_EQ(rows[0].note, "*EXTERNAL SONG*") << c.name;
        EXPECT_EQ(rows[0].title, c.title) << c.name;
        EXPECT_EQ(rows[0].element, nullptr) << c.name;
        // A missing element in one hour does not stop the next hour from being filled.
        EXPECT_EQ(rows[1].title, "Red Line") << c.name;
    }
}

// The day has two song placeholders at midnight and two at 10:00. A position counts on within its
// hour even when the text leaves and comes back, so the second 10:00 block fills the second
// placeholder. "1:30" is not accepted as a clock time, so the lines after it still belong to
// 10:00.
TEST(TypedLines, ClockLinesAndPlaceholdersTellTheHours) {
    const struct {
        const char* name;
        std::string text;
        std::vector<std::string> titles;  // of the placeholders afterwards
        std::uint64_t imported;
    } cases[] = {
        {"lines before any CLOCK line are midnight's", "SONG\tA\nCLOCK\t10:00\nSONG\tB",
         {"a", "*EXTERNAL SONG*", "b", "*EXTERNAL SONG*"}, 2},
        {"a repeated time goes on counting", "CLOCK\t10:00\nSONG\tB\nCLOCK\t10:00\nSONG\tC",
         {"*EXTERNAL SONG*", "*EXTERNAL SONG*", "b", "c"}, 2},
        {"a CLOCK line without a time changes nothing", "CLOCK\t10:00\nSONG\tB\nCLOCK\t1:30\nCLOCK\nSONG\tC",
         {"*EXTERNAL SONG*", "*EXTERNAL SONG*", "b", "c"}, 2},
        {"the time may trail blanks and seconds", "clock\t10:00:59  \nSONG\tB", {"*EXTERNAL SONG*", "*EXTERNAL SONG*", "b", "*EXTERNAL SONG*"}, 1},
        {"an hour the file comes back to goes on", "CLOCK\t10:00\nSONG\tB\nCLOCK\t00:00\nSONG\tA\nCLOCK\t10:00\nSONG\tC",
         {"a", "*EXTERNAL SONG*", "b", "c"}, 3},
        {"lines beyond the placeholders change nothing", "CLOCK\t00:00\nSONG\tA\nSONG\tB\nSONG\tC",
         {"a", "b", "*EXTERNAL SONG*", "*EXTERNAL SONG*"}, 2},
        {"an hour of no placeholder changes nothing", "CLOCK\t11:00\nSONG\tA", {"*EXTERNAL SONG*", "*EXTERNAL SONG*", "*EXTERNAL SONG*", "*EXTERNAL SONG*"}, 0},
    };
    for (const auto& c : cases) {
        MemoryCatalog catalog;
        // The titles are the codes in lower case, so the expected lists show at a glance which
        // line filled which row.
        catalog.songs = {element("1", "A", "a"), element("2", "B", "b"), element("3", "C", "c")};
        std::vector<catalog::DailyRow> rows =
            numbered({song_placeholder(0), song_placeholder(0), song_placeholder(10 * hour), song_placeholder(10 * hour)});
        const auto report = read_typed_lines(c.text, tables, catalog.lookup(), rows);
        ASSERT_TRUE(report.has_value()) << c.name;
        std::vector<std::string> titles;
        for (const catalog::DailyRow& row : rows) titles.push_back(row.title);
        EXPECT_EQ(titles, c.titles) << c.name;
        EXPECT_EQ(report->rows_imported, c.imported) << c.name;
        // The codes in these texts all exist, so no "Missing" title is written and the day changes
        // exactly when something was imported.
        EXPECT_EQ(report->changed, c.imported > 0) << c.name;
    }
}

TEST(TypedLines, PlaceholdersAreNotesWhoseNoteSaysSoInAnyCase) {
    MemoryCatalog catalog;
    catalog.songs = {element("1", "A", "a"), element("2", "B", "b"), element("3", "C", "c")};
    std::vector<catalog::DailyRow> rows = numbered({
        note_row("*external song*", 0),
        note_row("*EXTERNAL SONG* ", 0),        // not exactly the text
        note_row("*EXTERNAL CLIP*", 0),         // a clip placeholder: no clip lines
        element_info_from_row("zn_songs", element("9", "Z", "z")),
    });
    rows[1].table_element = "note";
    // Gives an element row the placeholder text, to show that the note alone does not make a
    // placeholder; the row must be a note as well.
    rows[3].note = "*EXTERNAL SONG*";  // an element row is never a placeholder
    const std::vector<catalog::DailyRow> given = rows;
    const auto report = read_typed_lines("SONG\tA\nSONG\tB\nSONG\tC", tables, catalog.lookup(), rows);
    ASSERT_TRUE(report.has_value());
    // Three lines are read but a single row qualifies, so B and C have nowhere to go and are
    // dropped without an error.
    EXPECT_EQ(*report, report_of(1, 3, true));
    EXPECT_EQ(rows[0].title, "a");
    EXPECT_EQ(rows[1], given[1]);
    EXPECT_EQ(rows[2], given[2]);
    EXPECT_EQ(rows[3], given[3]);
    EXPECT_EQ(catalog.asked.size(), 1u);  // no clip keys: the clips are not asked
}

// Positions are not remembered between imports; they are counted anew over the placeholders still
// in the day.
TEST(TypedLines, ASecondImportCountsOnlyThePlaceholdersLeft) {
    MemoryCatalog catalog;
    catalog.songs = {element("1", "A", "a"), element("3", "C", "c")};
    std::vector<catalog::DailyRow> rows =
        numbered({song_placeholder(hour), song_placeholder(hour), song_placeholder(hour), song_placeholder(2 * hour)});
    const std::string text = "CLOCK\t01:00\nSONG\tA\nSONG\tB\tbee\nSONG\tC\nCLOCK\t02:00\nSONG\tX\tex";

    auto report = read_typed_lines(text, tables, catalog.lookup(), rows);
    ASSERT_TRUE(report.has_value());
    // A and C were found, B and X were not: two of four lines imported. The missing B still used
    // up the second placeholder, so C went into the third.
    EXPECT_EQ(*report, report_of(2, 4, true));
    EXPECT_EQ(shown(rows), (std::vector<std::string>{"zn_songs 1 a", "NOTE 0 *EXTERNAL SONG* Missing : bee",
                                                     "zn_songs 3 c", "NOTE 0 *EXTERNAL SONG* Missing : ex"}));

    // The placeholder left in each hour is now that hour's first.
    report = read_typed_lines(text, tables, catalog.lookup(), rows);
    ASSERT_TRUE(report.has_value());
    // At 01:00 one placeholder is left, so it takes the first line, A, and the day now holds that
    // song twice. The title at 02:00 is written afresh, not extended, so "Missing : ex" appears
    // once.
    EXPECT_EQ(*report, report_of(1, 4, true));
    EXPECT_EQ(shown(rows), (std::vector<std::string>{"zn_songs 1 a", "zn_songs 1 a", "zn_songs 3 c",
                                                     "NOTE 0 *EXTERNAL SONG* Missing : ex"}));
}

// Without a song or clip code to look up, the reader stops before asking the catalog. UNSC lines
// alone count as read but leave the placeholders as they were, and a day without rows reports
// nothing read at all. " SONG" with a leading blank and "SONGS" are not song lines.
TEST(TypedLines, NothingToLookUpChangesNothing) {
    const struct {
        const char* name;
        std::vector<catalog::DailyRow> rows;
        std::string text;
        std::uint64_t read;
    } cases[] = {
        {"a day without rows", {}, "SONG\tA\nSONG\tB\nCLIP\tC\n", 0},
        {"no lines", {song_placeholder(0)}, "", 0},
        {"only unscheduled lines", {song_placeholder(0)}, "UNSC\t\tA title\nUNSC\tX\tAnother", 2},
        {"lines of other types", {song_placeholder(0)}, "CLOCK\t00:00\nSONGS\tA\n SONG\tA\nNOTE\tA", 0},
    };
    for (const auto& c : cases) {
        MemoryCatalog catalog;
        std::vector<catalog::DailyRow> rows = numbered(c.rows);
        const std::vector<catalog::DailyRow> given = rows;
        const auto report = read_typed_lines(c.text, tables, catalog.lookup(), rows);
        ASSERT_TRUE(report.has_value()) << c.name;
        EXPECT_EQ(*report, report_of(0, c.read, false)) << c.name;
        EXPECT_EQ(rows, given) << c.name;
        EXPECT_TRUE(catalog.asked.empty()) << c.name;
    }
}

TEST(TypedLines, AFailedLookupIsTheResultAndLeavesTheRowsAsGiven) {
    // Each table fails in turn. When the clips fail, the songs may already have been answered, yet
    // the song placeholders must still be untouched, so no row may be filled until both lookups
    // have succeeded.
    for (const char* failing : {"zn_songs", "zn_clips"}) {
        MemoryCatalog catalog;
        catalog.songs = {element("1", "A", "a")};
        catalog.clips = {element("2", "C", "c")};
        catalog.failing_table = failing;
        std::vector<catalog::DailyRow> rows = numbered({song_placeholder(0), clip_placeholder(0), song_placeholder(0)});
        const std::vector<catalog::DailyRow> given = rows;
        const auto report = read_typed_lines("SONG\tA\nCLIP\tC\nSONG\tB", tables, catalog.lookup(), rows);
        ASSERT_FALSE(report.has_value()) << failing;
        // The message carries the kind of error in front of the text given to
        // CatalogError::database.
        EXPECT_EQ(report.error().message(), "database: Lost connection to server during query") << failing;
        EXPECT_EQ(rows, given) << failing;
    }
}

}  // namespace
}  // namespace nuv::schedule::plimport
