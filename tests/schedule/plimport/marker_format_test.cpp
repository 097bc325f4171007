/*
 * Checks how playlist text of several import kinds is parsed into records, and how a whole import
 * then changes the rows of a day. Texts are written out or built by columns_line, and
 * read_marker_lines turns them into records whose kind, text, word and code are compared. Import
 * takes the full path through read_marker_format instead, keeping the day and the in-memory lookup
 * side by side. That lookup serves the tables a test fills and records the calls made to it, so a
 * test must fill tables or set failing before the run and inspect the calls after it.
 */
#include "schedule/plimport/marker_format.hpp"

#include "schedule/daily/daily_row.hpp"
#include "schedule/plimport/marker_rows.hpp"
#include "schedule/plimport/memory_lookup.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace nuv::schedule::plimport {
namespace marker_format_test {

using catalog::DailyRow;
using catalog::RowMap;

// The cases fill memory.tables under these names and compare the recorded lookup calls with them,
// so a name changed here must be changed in the cases too.
const PlaylistImportTables kTables{"ch1_songs", "ch1_clips", "Missing"};

// A fixed-column line: each text written from its character position, blanks between.
std::string columns_line(std::vector<std::pair<std::size_t, std::string>> fields) {
    // Held as UTF-32 so that a position counts characters. The è of "Caffè nero" takes two bytes,
    // and padding by bytes would put a word meant for position 80 one place early.
    std::u32string line;
    for (const auto& [at, text] : fields) {
        const std::u32string characters = domain::utf8_characters(text);
        // The resize must come first, because replace throws when its position lies beyond the
        // end. With "12" at 0 and "Blue Hour" at 9 it leaves seven blanks, positions 2 to 8.
        if (line.size() < at + characters.size()) line.resize(at + characters.size(), U' ');
        line.replace(at, characters.size(), characters);
    }
    std::string out;
    for (const char32_t c : line) domain::append_utf8(c, out);
    return out;
}

// A table row as the lookup serves it. The values are text, the track too, and an unset category
// or track is present as an empty string, not absent.
RowMap element(std::string id, std::string code, std::string title, std::string category = "",
               std::string track = "") {
    return {{"id", std::move(id)},
            {"code", std::move(code)},
            {"title", std::move(title)},
            {"category", std::move(category)},
            {"track", std::move(track)}};
}

// The other options keep their defaults, which is why the STOPSET row in TempNFileBecomesRows has
// zero times.
PlaylistImportOptions options_of(PlaylistImportKind kind, bool stopset = false) {
    PlaylistImportOptions options;
    options.kind = kind;
    options.stopset = stopset;
    return options;
}

// kind, text, word, code: the fields most cases look at.
struct Expected {
    std::string kind;
    std::string text;
    std::string word;
    std::string code;

    // Lets EXPECT_EQ compare whole lists, so a surplus or missing record fails as well as a wrong
    // field.
    friend bool operator==(const Expected&, const Expected&) = default;
};

// GoogleTest finds this operator when it prints a failed comparison; the bars make empty fields
// and outer blanks visible.
std::ostream& operator<<(std::ostream& out, const Expected& e) {
    return out << "{" << e.kind << "|" << e.text << "|" << e.word << "|" << e.code << "}";
}

// Each call starts with an empty cache, so nothing looked up for one text carries over to the
// next. last_row stays null unless a test wants the text to follow an existing row.
std::vector<Expected> records_of(const std::string& text, PlaylistImportOptions options,
                                 lookup_fixture::MemoryLookup& memory, const DailyRow* last_row = nullptr) {
    ElementLookupCache cache;
    const PlaylistElementLookup lookup = memory.lookup();
    auto lines = read_marker_lines(text, options, kTables, lookup, cache, last_row);
    // ASSERT_TRUE works only in functions returning void, so a failed read is recorded here and
    // the check below returns an empty list instead of reading a missing value.
    EXPECT_TRUE(lines.has_value());
    std::vector<Expected> out;
    if (!lines) return out;
    for (const auto& r : lines->records) out.push_back({r.kind, r.text, r.word, r.code});
    return out;
}

TEST(MarkerFormat, CutTo80) {
    // 82 characters in all. The cut at 80 leaves two blanks at the end, and these go too, which
    // gives 78.
    const std::string long_text = std::string(78, 'a') + "  bb";
    EXPECT_EQ(cut_to_80(long_text), std::string(78, 'a'));
    // A text within the limit keeps its blanks on both sides: trimming belongs to the cut and is
    // not done by itself.
    EXPECT_EQ(cut_to_80("  short  "), "  short  ");
    // Characters, not bytes: 80 accented letters are not cut.
    std::string accented;
    for (int i = 0; i < 80; ++i) accented += "è";
    EXPECT_EQ(cut_to_80(accented), accented);
    EXPECT_EQ(cut_to_80(accented + "x"), accented);
}

// The same line reads differently by kind. Plain takes seven characters as the code and the text
// from position 9, so "#SEGNALE ORARIO 12" gives code "#SEGNAL" and text "ORARIO 12", while One,
// Temp and TempN make it a TIME SIGNAL. That match depends on case: in lower case One leaves a
// NOTE.
TEST(MarkerFormat, LinesOfEachKind) {
    struct Case {
        PlaylistImportKind kind;
        bool stopset;
        std::string text;
        std::vector<Expected> records;
    };
    const std::string spk = "#SPK Anna";
    // The columns depend on the kind as well: One and Temp read the word at position 80, Temp a
    // further code at 84, and TempN a code at 78. One turns a SPOT time or a #SPK line into two
    // records, a NOTE and a CLIP, whereas Temp keeps only the NOTE for the SPOT and TempN rewrites
    // 09:30 as "BREAK h0930".
    const std::vector<Case> cases = {
        {PlaylistImportKind::Plain, true, "10:00 NEWS", {{"CLOCK BEGIN", "10:00 NEWS", "", ""}}},
        {PlaylistImportKind::Plain, false, "10:00 NEWS", {{"NOTE", "10:00 NEWS", "", ""}}},
        {PlaylistImportKind::Plain, false, columns_line({{0, "12"}, {9, "Blue Hour  "}}),
         {{"CLIP", "Blue Hour", "", "12"}}},
        {PlaylistImportKind::Plain, false, "#execute start", {{"EXEC", "start", "", ""}}},
        {PlaylistImportKind::Plain, false, "    ", {{"NOTE", "", "", ""}}},
        {PlaylistImportKind::Plain, false, "#SEGNALE ORARIO 12", {{"CLIP", "ORARIO 12", "", "#SEGNAL"}}},
        {PlaylistImportKind::One, false, "#SEGNALE ORARIO 12", {{"TIME SIGNAL", "SEGNALE ORARIO 12", "", ""}}},
        {PlaylistImportKind::Temp, false, "#SEGNALE ORARIO 12", {{"TIME SIGNAL", "SEGNALE ORARIO 12", "", ""}}},
        {PlaylistImportKind::TempN, false, "#SEGNALE ORARIO 12", {{"TIME SIGNAL", "SEGNALE ORARIO 12", "", ""}}},
        {PlaylistImportKind::One, false, "#segnale orario 12", {{"NOTE", "#segnale orario 12", "", ""}}},
        {PlaylistImportKind::One, false, "09:30 SPOT",
         {{"NOTE", "09:30 SPOT", "", ""}, {"CLIP", "09:30 SPOT", "SONG", ""}}},
        {PlaylistImportKind::One, false, "x09:30 SPOT",
         {{"NOTE", "09:30 SPOT", "", ""}, {"CLIP", "09:30 SPOT", "SONG", ""}}},
        {PlaylistImportKind::Temp, false, "09:30 SPOT", {{"NOTE", "09:30 SPOT", "", ""}}},
        {PlaylistImportKind::TempN, false, "09:30 SPOT", {{"NOTE", "BREAK h0930", "", ""}}},
        {PlaylistImportKind::TempN, false, "x09:30 SPOT", {{"NOTE", "BREAK h0930", "", ""}}},
        {PlaylistImportKind::One, false, spk, {{"NOTE", spk, "", ""}, {"CLIP", spk, "CLIP", ""}}},
        {PlaylistImportKind::One, true, "10:00 Hour", {{"CLOCK BEGIN", "10:00 Hour", "", ""}}},
        {PlaylistImportKind::One, false, "#dezareda mode :   +I", {{"DMOD", "+I", "", ""}}},
        {PlaylistImportKind::One, false, columns_line({{0, "A12"}, {9, "Caffè nero"}, {80, "SONG"}}),
         {{"CLIP", "Caffè nero", "SONG", "A12"}}},
        {PlaylistImportKind::Temp, false, "#IMPORT MODE : REALN1", {{"MODE", "#IMPORT MODE : REALN1", "", ""}}},
        {PlaylistImportKind::Temp, false, "#NOTIZIARIO Title  ", {{"CLIP", " Title", "NEWS", ""}}},
        {PlaylistImportKind::Temp, false, columns_line({{9, "Coded"}, {80, "NOTE"}, {84, "X77"}}),
         {{"CLIP", "Coded", "NOTE", "X77"}}},
        {PlaylistImportKind::TempN, false, "EXACT TIME : 10:15:30", {{"NOTE", "TIMESET 10:15:30", "", ""}}},
        {PlaylistImportKind::TempN, false, "EXACT TIME : soon", {{"NOTE", "soon", "", ""}}},
        {PlaylistImportKind::TempN, false, "NOTIZIARIO Title  ", {{"CLIP", " Title", "CLIP", ""}}},
        {PlaylistImportKind::TempN, false, columns_line({{0, "Jingle long"}, {78, "J9"}}),
         {{"CLIP", "Jingle long", "CLIP", "J9"}}},
    };
    for (const auto& c : cases) {
        // A new lookup with empty tables for each case, so an expected CLIP does not depend on an
        // element having been found.
        lookup_fixture::MemoryLookup memory;
        EXPECT_EQ(records_of(c.text, options_of(c.kind, c.stopset), memory), c.records)
            << static_cast<int>(c.kind) << " " << c.text;
    }
}

TEST(MarkerFormat, SpkAfterAJingleIsAnOrdinaryNote) {
    lookup_fixture::MemoryLookup memory;
    // In LinesOfEachKind the same line gives two records under One. Here the row before it already
    // has the category JINGLE, so the CLIP record is left out and only the NOTE stays.
    const DailyRow jingle = element_info_from_row(kTables.clips_table, element("9", "", "Jingle", "JINGLE"));
    EXPECT_EQ(records_of("#SPK Anna", options_of(PlaylistImportKind::One), memory, &jingle),
              (std::vector<Expected>{{"NOTE", "#SPK Anna", "", ""}}));
}

TEST(MarkerFormat, WordWithoutCodeAsksForTheCategory) {
    lookup_fixture::MemoryLookup memory;
    memory.tables["ch1_songs"] = {element("1", "", "Pop song", "POP")};
    // "Pop" is filled to 20 characters with 17 blanks; the lookup must see it trimmed and
    // upper-cased, as "POP".
    const std::string song = columns_line({{9, "Any pop"}, {80, "SONG"}, {100, "Pop" + std::string(17, ' ')}});
    const std::string clip = columns_line({{9, "Any jingle"}, {80, "CLIP"}});
    // The song's category has a row, so the record stays a CLIP. The clip line names no category
    // and asks for JINGLE, but ch1_clips is empty, and it falls back to a NOTE that keeps its
    // word.
    EXPECT_EQ(records_of(song + "\n" + clip + "\n", options_of(PlaylistImportKind::One), memory),
              (std::vector<Expected>{{"CLIP", "Any pop", "SONG", ""}, {"NOTE", "Any jingle", "CLIP", ""}}));
    ASSERT_EQ(memory.category_calls.size(), 2u);
    EXPECT_EQ(memory.category_calls[0].table, "ch1_songs");
    EXPECT_EQ(memory.category_calls[0].category, "POP");
    EXPECT_EQ(memory.category_calls[1].table, "ch1_clips");
    EXPECT_EQ(memory.category_calls[1].category, "JINGLE");
}

TEST(MarkerFormat, NumberedBlocksOfTempN) {
    lookup_fixture::MemoryLookup memory;
    const std::string separator(15, '-');
    // Lines numbered 1, 2 and 3 form one song. "AB12-2" is split at the dash into the code AB12,
    // filled with zeros to "000AB12", and track 2.
    const std::string text = "1 Song title line\n2 Artist line\n3AB12-2\n" + separator +
                             "\n1 First of two\n2 Second of two\n4 Not three\n" +
                             "1 Cut block\n" + separator + "\n2 After the separator\n";
    ElementLookupCache cache;
    const PlaylistElementLookup lookup = memory.lookup();
    const auto lines = read_marker_lines(text, options_of(PlaylistImportKind::TempN), kTables, lookup, cache, nullptr);
    ASSERT_TRUE(lines.has_value());
    std::vector<Expected> got;
    for (const auto& r : lines->records) got.push_back({r.kind, r.text, r.word, r.code});
    // A block that breaks off gives a NOTE for its first line: "2 Second of two" leaves no record
    // when a 4 follows instead of a 3. The separator gives no record but ends a block, so the 2
    // after it becomes a NOTE of its own.
    EXPECT_EQ(got, (std::vector<Expected>{{"CLIP", "", "SONG", "000AB12"},
                                          {"NOTE", "1 First of two", "", ""},
                                          {"NOTE", "4 Not three", "", ""},
                                          {"NOTE", "1 Cut block", "", ""},
                                          {"NOTE", "2 After the separator", "", ""}}));
    EXPECT_EQ(lines->records[0].track, 2u);
    EXPECT_EQ(lines->song_keys.codes, (std::vector<std::string>{"000AB12"}));
}

TEST(MarkerFormat, KeysAreGatheredUpperCasedOnce) {
    lookup_fixture::MemoryLookup memory;
    const std::string text = columns_line({{0, "ab1"}, {9, "x"}, {80, "SONG"}, {84, "12345-03"}}) + "\n" +
                             columns_line({{0, "AB1"}, {80, "CLIP"}}) + "\n" +
                             columns_line({{9, "t"}, {80, "SONG"}, {84, "12345-03"}}) + "\n" +
                             "#NOTIZIARIO giornale\n#NOTIZIARIO GIORNALE\n";
    ElementLookupCache cache;
    const PlaylistElementLookup lookup = memory.lookup();
    const auto lines = read_marker_lines(text, options_of(PlaylistImportKind::Temp), kTables, lookup, cache, nullptr);
    ASSERT_TRUE(lines.has_value());
    // "ab1" on a SONG line and "AB1" on a CLIP line give one key, so a code is asked for once
    // whatever its case or word.
    EXPECT_EQ(lines->song_keys.codes, (std::vector<std::string>{"AB1"}));
    // The key is in normal form, the code filled to seven characters and the track without its
    // leading zero: "12345-03" becomes "0012345-3". The record checked below keeps the written
    // form, so building the rows has to convert it again.
    EXPECT_EQ(lines->song_keys.code_tracks, (std::vector<std::string>{"0012345-3"}));
    // The blank after #NOTIZIARIO stays part of the title, as it does in the clip rows that other
    // tests store.
    EXPECT_EQ(lines->clip_keys.titles, (std::vector<std::string>{" GIORNALE"}));
    EXPECT_EQ(lines->records[2].code_track, "12345-03");
}

// What one import works on: run changes rows in place, and memory holds both the tables and the
// calls made, so a test can look at either afterwards.
struct Import {
    lookup_fixture::MemoryLookup memory;
    std::vector<DailyRow> rows;

    catalog::CatalogResult<PlaylistImportReport> run(const std::string& text, PlaylistImportOptions options,
                                                     bool add = false) {
        const PlaylistElementLookup lookup = memory.lookup();
        return read_marker_format(text, options, kTables, lookup, rows, add);
    }
};

TEST(MarkerFormat, ReplaceRemovesTheDayAndAddKeepsIt) {
    for (const bool add : {false, true}) {
        Import import;
        import.memory.tables["ch1_songs"] = {element("1", "A12", "Blue Hour")};
        import.rows = {import_note_row("old 1", "old 1", 0), import_note_row("old 2", "old 2", 0)};
        // The title and the free text both begin at position 9. The second line has no code in
        // front, which makes it a note and not an element.
        const auto report =
            import.run("A12      Blue Hour\n         free note\n", options_of(PlaylistImportKind::Plain), add);
        ASSERT_TRUE(report.has_value());
        EXPECT_EQ(report->rows_removed, add ? 0u : 2u);
        EXPECT_EQ(report->rows_read, 2u);
        EXPECT_EQ(report->rows_imported, 2u);
        EXPECT_TRUE(report->changed);
        EXPECT_TRUE(report->locked_hours.empty());
        // With add the two old rows stay in front, so the new ones begin at index 2 of four;
        // without it they begin at 0 of two.
        ASSERT_EQ(import.rows.size(), add ? 4u : 2u);
        EXPECT_EQ(import.rows[add ? 2 : 0].title, "Blue Hour");
        EXPECT_EQ(import.rows.back().note, "free note");
    }
}

TEST(MarkerFormat, KeyLookupsAreBatchedPerTable) {
    struct Case {
        PlaylistImportKind kind;
        std::string text;
        std::vector<std::string> tables;  // of the key lookups, in order
    };
    const std::string temp_text = columns_line({{0, "S1"}, {80, "SONG"}}) + "\n" +
                                  columns_line({{0, "S2"}, {80, "SONG"}}) + "\n#NOTIZIARIO GR\n";
    // The Plain text has three lines but two codes, and makes one call per table, not one per
    // line. TempN with only a clip code leaves the songs alone, and an empty text asks for
    // nothing.
    const std::vector<Case> cases = {
        {PlaylistImportKind::Plain, "S1       a\nS2       b\nS1       c\n", {"ch1_songs", "ch1_clips"}},
        {PlaylistImportKind::Temp, temp_text, {"ch1_songs", "ch1_clips", "ch1_clips"}},
        {PlaylistImportKind::TempN, columns_line({{0, "Jingle"}, {78, "J1"}}) + "\n", {"ch1_clips"}},
        {PlaylistImportKind::Plain, "", {}},
    };
    for (const auto& c : cases) {
        Import import;
        const auto report = import.run(c.text, options_of(c.kind));
        ASSERT_TRUE(report.has_value());
        std::vector<std::string> tables;
        for (const auto& call : import.memory.key_calls) tables.push_back(call.table);
        EXPECT_EQ(tables, c.tables) << c.text;
    }
    // The clips are asked for the songs' codes too; the news titles go alone.
    Import temp;
    ASSERT_TRUE(temp.run(temp_text, options_of(PlaylistImportKind::Temp)).has_value());
    ASSERT_EQ(temp.memory.key_calls.size(), 3u);
    // The clip titles are asked before the codes, so these indexes rely on the order of the calls.
    EXPECT_EQ(temp.memory.key_calls[1].keys.titles, (std::vector<std::string>{" GR"}));
    EXPECT_TRUE(temp.memory.key_calls[1].keys.codes.empty());
    EXPECT_EQ(temp.memory.key_calls[2].keys.codes, (std::vector<std::string>{"S1", "S2"}));
    EXPECT_TRUE(temp.memory.key_calls[2].keys.titles.empty());
}

TEST(MarkerFormat, EmptyTextChangesTheDayToEmpty) {
    Import import;
    import.rows = {import_note_row("old", "old", 0)};
    // An empty text is a valid import, not an error: with add off it still removes the old row and
    // reports a change, though no record is read.
    const auto report = import.run("", options_of(PlaylistImportKind::One));
    ASSERT_TRUE(report.has_value());
    EXPECT_EQ(report->rows_read, 0u);
    EXPECT_EQ(report->rows_removed, 1u);
    EXPECT_TRUE(report->changed);
    EXPECT_TRUE(import.rows.empty());
    EXPECT_TRUE(import.memory.key_calls.empty());
    EXPECT_TRUE(import.memory.category_calls.empty());
}

TEST(MarkerFormat, TempNFileBecomesRows) {
    Import import;
    import.memory.tables["ch1_songs"] = {element("1", "000AB12", "Wrong track", "", "1"),
                                        element("2", "000AB12", "Right track", "", "2")};
    import.memory.tables["ch1_clips"] = {element("5", "", " Giornale", "News")};
    // Seven lines make five records, since the three numbered ones form one song. Two songs share
    // the code 000AB12, and the 2 in "3AB12-2" picks the right one.
    const std::string text = "10:00 Hour\n1 Title\n2 Artist\n3AB12-2\nEXACT TIME : 10:15:30\nNOTIZIARIO Giornale\n"
                             "10:30 SPOT\n";
    const auto report = import.run(text, options_of(PlaylistImportKind::TempN, true));
    ASSERT_TRUE(report.has_value());
    EXPECT_EQ(report->rows_read, 5u);
    EXPECT_EQ(report->rows_imported, 5u);
    std::vector<std::string> got;
    for (const auto& row : import.rows) got.push_back(row.table_element.text() + ":" + row.title);
    // The SPOT line gives a BREAK row even with stopset on, while "10:00 Hour" opens a clock and
    // writes the STOPSET row.
    EXPECT_EQ(got, (std::vector<std::string>{"NOTE:STOPSET 00:00:00 00:00:00 R", "ch1_songs:Right track",
                                             "NOTE:TIMESET 10:15:30", "ch1_clips: Giornale", "NOTE:BREAK h1030"}));
    // 10:00 in milliseconds, 10 * 3,600 * 1,000, taken from the clock line before the song.
    EXPECT_EQ(import.rows[1].clock_begin_hour, 36'000'000);
}

TEST(MarkerFormat, FailedLookupLeavesTheDayAsGiven) {
    for (const PlaylistImportKind kind : {PlaylistImportKind::Plain, PlaylistImportKind::One}) {
        Import import;
        import.memory.failing = true;
        import.rows = {import_note_row("kept", "kept", 0)};
        const std::vector<DailyRow> before = import.rows;
        // The text needs both sorts of lookup: A12 is sought by code, and under One the CLIP line
        // without a code asks for its category while the lines are still being read. As add is
        // off, a success would have removed the old row, so removal has to wait until the lookups
        // have succeeded.
        const auto report = import.run(columns_line({{0, "A12"}, {9, "x"}, {80, "SONG"}}) + "\n" +
                                           columns_line({{9, "y"}, {80, "CLIP"}}),
                                       options_of(kind));
        ASSERT_FALSE(report.has_value());
        EXPECT_EQ(report.error().message(), "database: Lost connection to server");
        EXPECT_EQ(import.rows, before);
    }
}

TEST(MarkerFormat, OtherKindsLeaveTheDayAlone) {
    for (const PlaylistImportKind kind : {PlaylistImportKind::OnlySong, PlaylistImportKind::Complete}) {
        Import import;
        import.rows = {import_note_row("kept", "kept", 0)};
        // Under Plain this text would give a record. These kinds answer with a default report
        // instead of an error, and neither remove rows nor ask for keys.
        const auto report = import.run("A12      x\n", options_of(kind));
        ASSERT_TRUE(report.has_value());
        EXPECT_EQ(*report, PlaylistImportReport{});
        EXPECT_EQ(import.rows.size(), 1u);
        EXPECT_TRUE(import.memory.key_calls.empty());
    }
}

}  // namespace marker_format_test
}  // namespace nuv::schedule::plimport
