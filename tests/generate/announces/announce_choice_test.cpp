// ANNOUNCE notes given the announce of their song, or the song's refrain, or left as a
// placeholder that the next run recognises.
#include "generate/announces/announce_choice.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <memory>
#include <string>
#include <vector>

namespace nuv::generate::announces {
namespace {

using catalog::DailyRow;
using catalog::RowMap;

// A row of the announces table as the catalog gives it: every value is text. Duration and mark out
// are both 4000, so a test can see that the two reach the chosen row. An empty lastplay stands for
// an announce not yet played, which sorts before every dated one.
RowMap announce(std::string id, std::string title, std::string category = "Artist", std::string lastplay = "",
                std::string group = "") {
    return {{"id", id},           {"title", title},   {"category", category}, {"groupname", group},
            {"lastplay", lastplay}, {"duration", "4000"}, {"markout", "4000"}};
}

// The second argument is the list of announce ids already chosen, newest first: choosing 2 with
// {9} in the list leaves {2, 9}.
AnnounceContext context_of(std::vector<RowMap> rows, std::vector<std::int64_t> recent = {}) {
    AnnounceContext context;
    context.table = "zn_announces";
    context.announces = std::move(rows);
    context.recent_announces = std::move(recent);
    return context;
}

// An ANNOUNCE row as it stands before the choice, with its text in both title and note. The slot
// fields get values other than their defaults, so a test can tell a field that was kept (key,
// filter, break date) from one that was replaced (the marks 7 and 9). The run time is 08:02:05,
// 125,000 ms after the begin of the clock.
DailyRow announce_note(std::string text, std::string key = "A1") {
    DailyRow row;
    row.key = std::move(key);
    row.table_element = "NOTE";
    // Copied before the next line moves the text away; in the other order the title would be taken
    // from a moved-from string.
    row.title = text;
    row.note = std::move(text);
    row.radiofileaudio = "T1_08:00_3";
    row.clock_begin_hour = 8 * 3'600'000;
    row.run_time = 8 * 3'600'000 + 125'000;
    row.id_filter = 44;
    row.adjustable = true;
    row.chain = true;
    row.break_date = domain::Date{2024, 1, 8};
    row.marks.markin = 7;
    row.marks.markout = 9;
    return row;
}

// A placed song, whose fields are what /F: can name. The id 500 and the table zn_songs show up in
// the outcome when an announce takes the refrain of this song. With errors set the row is a
// placeholder, which the counting of songs passes over.
DailyRow song(std::string title, RowMap fields = {}, bool errors = false) {
    DailyRow row;
    // The key is built while the title is still whole, since the title is moved out three lines
    // below.
    row.key = "S " + title;
    row.table_element = "zn_songs";
    row.id_element = 500;
    row.title = std::move(title);
    row.category = "Pop";
    row.errors = errors;
    row.duration = 240'000;
    row.element = std::make_shared<const RowMap>(std::move(fields));
    return row;
}

// What an ANNOUNCE row became: its table, element id, title, note and errors flag.
std::string outcome(const DailyRow& row) {
    // The ending " ERR" is added just for rows with the errors flag, so one string comparison also
    // proves that a chosen announce has none.
    return fmt::format("{} {} '{}' '{}'{}", row.table_element, row.id_element, row.title, row.note,
                       row.errors ? " ERR" : "");
}

// The matching functions return positions in context.announces, in the order of preference.
// Turning them into ids keeps that order and makes the expected lists readable. An announce
// without an id would throw here.
std::vector<std::int64_t> ids_of(const AnnounceContext& context, const std::vector<std::size_t>& indexes) {
    std::vector<std::int64_t> ids;
    for (const std::size_t i : indexes) ids.push_back(std::stoll(context.announces[i].at("id")));
    return ids;
}

// Announces 1, 2 and 4 match the artist whatever the ASCII case; their last plays are 7, 2 and 3
// January, so number 2 wins. Queen has no last play and would sort first, but its title does not
// match.
TEST(Announces, TheArtistsAnnouncePlayedLongestAgoTakesTheRow) {
    AnnounceContext context = context_of({announce("1", "ABBA", "Artist", "2024-01-07 10:00:00"),
                                          announce("2", "abba", "Artist", "2024-01-02 09:00:00"),
                                          announce("3", "Queen", "Artist", ""),
                                          announce("4", "Abba", "Artist", "2024-01-03 18:00:00")},
                                         {9});
    std::vector<DailyRow> rows{announce_note("ANNOUNCE /S:1 /F:artist /D:%"), song("Dancing Queen", {{"artist", "Abba"}})};
    choose_announces(context, rows);
    const DailyRow& row = rows[0];
    EXPECT_EQ(outcome(row), "zn_announces 2 'abba' 'ANNOUNCE /S:1 /F:artist /D:%'");
    // Duration and mark out come from the announce, as numbers read from its text fields; the mark
    // out replaces the 9 the note had.
    EXPECT_EQ(row.duration, 4000);
    EXPECT_EQ(row.marks.markout, 4000);
    ASSERT_TRUE(row.element);
    EXPECT_EQ(row.element->at("id"), "2");
    // The slot's own fields stay.
    EXPECT_EQ(row.key, "A1");
    EXPECT_EQ(row.radiofileaudio, "T1_08:00_3");
    EXPECT_EQ(row.clock_begin_hour, 8 * 3'600'000);
    EXPECT_EQ(row.run_time, 8 * 3'600'000 + 125'000);
    EXPECT_EQ(row.id_filter, 44);
    EXPECT_TRUE(row.adjustable);
    EXPECT_FALSE(row.suspended);
    EXPECT_TRUE(row.chain);
    EXPECT_EQ(row.break_date, (domain::Date{2024, 1, 8}));
    // The chosen id goes in front of the ids already there, so that later rows of the same run see
    // it as the newest.
    EXPECT_EQ(context.recent_announces, (std::vector<std::int64_t>{2, 9}));
    EXPECT_EQ(rows[1].title, "Dancing Queen");
}

// The row under test stands between the songs c and d. Positive counts go forward to d and e,
// negative ones back to c and a. Zero, no /S: at all, or a count that runs past the songs of that
// side ends in a placeholder.
TEST(Announces, TheSongCountedAfterOrBeforeTheRow) {
    struct Case {
        std::string switches;
        std::string result;
    };
    // Both braces take the same switches: the placeholder carries the announce text in its title,
    // behind the _UNSCHEDULED word, as well as in its note. The pattern is a string built at run
    // time, which is why fmt::runtime wraps it below.
    const std::string error = "NOTE 0 '_UNSCHEDULED ANNOUNCE {}' 'ANNOUNCE {}' ERR";
    // The % in /D: is replaced by the value of the field. With /F:artist /D:Intro*% song d looks
    // for "Intro*D" and finds nothing, while song e looks for "Intro*E" and finds announce 6. /K:1
    // passes over d and so reaches e; /K:0 behaves like no /K: at all. In /S:1x the digits before
    // the letter are the count.
    const std::vector<Case> cases{
        {"/S:1 /F:artist", "zn_announces 4 'D' 'ANNOUNCE /S:1 /F:artist'"},
        {"/S:2 /F:artist", "zn_announces 5 'E' 'ANNOUNCE /S:2 /F:artist'"},
        {"/S:+2 /F:artist", "zn_announces 5 'E' 'ANNOUNCE /S:+2 /F:artist'"},
        {"/S:-1 /F:artist", "zn_announces 3 'C' 'ANNOUNCE /S:-1 /F:artist'"},
        // The placeholder of song B does not count.
        {"/S:-2 /F:artist", "zn_announces 1 'A' 'ANNOUNCE /S:-2 /F:artist'"},
        {"/S:-3 /F:artist", fmt::format(fmt::runtime(error), "/S:-3 /F:artist", "/S:-3 /F:artist")},
        {"/S:3 /F:artist", fmt::format(fmt::runtime(error), "/S:3 /F:artist", "/S:3 /F:artist")},
        {"/S:0 /F:artist", fmt::format(fmt::runtime(error), "/S:0 /F:artist", "/S:0 /F:artist")},
        {"/F:artist", fmt::format(fmt::runtime(error), "/F:artist", "/F:artist")},
        {"/S:1x /F:artist", "zn_announces 4 'D' 'ANNOUNCE /S:1x /F:artist'"},
        // The first song after has no announce of its own.
        {"/S:1 /F:artist /D:Intro*%", fmt::format(fmt::runtime(error), "/S:1 /F:artist /D:Intro*%",
                                                  "/S:1 /F:artist /D:Intro*%")},
        // Only songs with an announce count.
        {"/S:1 /K:1 /F:artist /D:Intro*%", "zn_announces 6 'Intro for E' 'ANNOUNCE /S:1 /K:1 /F:artist /D:Intro*%'"},
        {"/S:-1 /K:1 /F:artist /D:Intro*%", fmt::format(fmt::runtime(error), "/S:-1 /K:1 /F:artist /D:Intro*%",
                                                        "/S:-1 /K:1 /F:artist /D:Intro*%")},
        // The same title pattern for every song: the first song has its announce.
        {"/S:1 /K:1 /D:Intro*", "zn_announces 6 'Intro for E' 'ANNOUNCE /S:1 /K:1 /D:Intro*'"},
        {"/S:1 /K:0 /F:artist /D:Intro*%", fmt::format(fmt::runtime(error), "/S:1 /K:0 /F:artist /D:Intro*%",
                                                       "/S:1 /K:0 /F:artist /D:Intro*%")},
    };
    // Context and rows are built again for every case, because a choice changes both: the rows in
    // place and the list of recent announces.
    for (const Case& c : cases) {
        // None of these has a last play, and a plain artist matches one title, so the id in the
        // result tells which song was counted.
        AnnounceContext context = context_of({announce("1", "A"), announce("2", "B"), announce("3", "C"),
                                              announce("4", "D"), announce("5", "E"), announce("6", "Intro for E")});
        // Song b has the errors flag. Counting back from index 3 therefore gives c for -1 and a
        // for -2, and -3 finds no song.
        std::vector<DailyRow> rows{song("a", {{"artist", "A"}}),
                                   song("b", {{"artist", "B"}}, true),
                                   song("c", {{"artist", "C"}}),
                                   announce_note("ANNOUNCE " + c.switches),
                                   song("d", {{"artist", "D"}}),
                                   song("e", {{"artist", "E"}})};
        choose_announces(context, rows);
        EXPECT_EQ(outcome(rows[3]), c.result) << c.switches;
    }
}

// The expected ids are compared with their order. Announces without a last play come first, then
// the oldest play; equal ones keep their place in the list, as 2 and 11, both played on 2 January,
// show.
TEST(Announces, MatchingAnnouncesInTheOrderOfTheirLastPlay) {
    // The categories and the groups differ in case on purpose: "Jingle" and "JINGLE", "Morning"
    // and "morning" have to be taken as the same. Number 10 has an empty title, so a field without
    // a value has something to match.
    const AnnounceContext context = context_of({
        announce("1", "ABBA", "Artist", "2024-01-07"),
        announce("2", "Jingle one", "Jingle", "2024-01-02", "Morning"),
        announce("3", "abba", "artist", ""),
        announce("4", "Jingle two", "JINGLE", "", "Evening"),
        announce("5", "Intro ABBA", "Artist", "2024-01-01"),
        announce("6", "Intro for èlite", "Artist", "2024-01-03"),
        announce("7", "èlite", "Artist", "2024-01-04"),
        announce("8", "Seven", "Artist", "2024-01-05"),
        announce("9", "Dancing Queen", "Title", "2024-01-06"),
        announce("10", "", "Artist", "2024-01-08"),
        announce("11", "Jingle three", "Jingle", "2024-01-02", "morning"),
    });
    // The element has no title of its own, so /F:title falls back on the title of the row and
    // finds announce 9. It has no string21 either, which gives an empty value and so announce 10.
    const DailyRow abba = song("Dancing Queen", {{"artist", "ABBA"}, {"string07", "Seven"}, {"year", "1976"}});
    // The artist differs from the title "èlite" by the case of a letter outside ASCII. A plain
    // comparison keeps the two apart, and a pattern with a wildcard joins them.
    const DailyRow elite = song("Other", {{"artist", "ÈLITE"}});
    struct Case {
        // A pointer, so that the cases share the two songs above, which outlive the list.
        const DailyRow* song;
        std::string switches;
        std::vector<std::int64_t> ids;
    };
    // A switch in quotes may hold a space: "/D:Intro %" becomes "Intro ABBA" and matches number 5
    // alone. A pattern without % does not depend on the song, so /D:Intro* finds both 5 and 6.
    // Field, category and group narrow the list together: /F:artist with /C:Title leaves nothing,
    // since the ABBA announces are in the category Artist.
    const std::vector<Case> cases{
        // No field and no pattern: every announce of the category and group.
        {&abba, "/C:Jingle", {4, 2, 11}},
        {&abba, "/C:jingle /G:MORNING", {2, 11}},
        {&abba, "", {3, 4, 5, 2, 11, 6, 7, 8, 9, 1, 10}},
        {&abba, "/F:artist", {3, 1}},
        {&abba, "/F:ARTIST /D:%", {3, 1}},
        {&abba, "/F:Artist \"/D:Intro %\"", {5}},
        {&abba, "/D:Intro*", {5, 6}},
        {&abba, "/D:*queen", {9}},
        {&abba, "/F:string07", {8}},
        {&abba, "/F:string+07", {10}},  // accepted, but no column is called so: the empty title
        {&abba, "/F:string21", {10}},
        {&abba, "/F:title", {9}},       // the song row's own title when its element has none
        {&abba, "/F:nonsense /C:Artist", {10}},
        {&abba, "/F:artist /C:Title", {}},
        // Wildcards compare lower-cased Unicode; plain titles ignore ASCII case only.
        {&elite, "/F:artist /D:Intro*%", {6}},
        {&elite, "/F:artist", {}},
        {&elite, "/F:artist /D:*%", {6, 7}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ids_of(context, announce_switches(context, *c.song, c.switches)), c.ids) << c.switches;
    }
    // The same matches, in list order.
    EXPECT_EQ(ids_of(context, announces_by_field(context, abba, "/C:Jingle")), (std::vector<std::int64_t>{2, 4, 11}));
}

// The first run has no song after the row, so the announce becomes a placeholder. The second
// starts from that placeholder, whose note has been overwritten, and must read the switches back
// from the title.
TEST(Announces, AnAnnounceThatFindsNothingIsFoundAgainByItsTitle) {
    AnnounceContext context = context_of({announce("1", "Abba")});
    std::vector<DailyRow> rows{announce_note("ANNOUNCE /S:1 /F:artist")};
    choose_announces(context, rows);
    DailyRow& row = rows[0];
    EXPECT_EQ(outcome(row), "NOTE 0 '_UNSCHEDULED ANNOUNCE /S:1 /F:artist' 'ANNOUNCE /S:1 /F:artist' ERR");
    // The marks 7 and 9 of the note are cleared, and so are the adjustable and chain flags, which
    // a row that gets its announce keeps. The key stays, because the slot is still the same.
    EXPECT_EQ(row.marks.markin, 0);
    EXPECT_EQ(row.marks.markout, 0);
    EXPECT_FALSE(row.element);
    EXPECT_FALSE(row.adjustable);
    EXPECT_FALSE(row.chain);
    EXPECT_EQ(row.key, "A1");
    // The fill gives the placeholder a note of its own; a later run with a song after it
    // recognises the announce by the title.
    row.note = "Nessun annuncio";
    // The vector may move its rows when it grows, so the reference taken above is not used after
    // this line; the last check goes through rows[0] again.
    rows.push_back(song("Dancing Queen", {{"artist", "ABBA"}}));
    choose_announces(context, rows);
    // The note is the announce text once more, taken from the title, and the errors flag is gone.
    EXPECT_EQ(outcome(rows[0]), "zn_announces 1 'Abba' 'ANNOUNCE /S:1 /F:artist'");
}

// A placeholder run again must come out the same: the _UNSCHEDULED word is not put in front a
// second time, although the second run starts from a title that already has it.
TEST(Announces, WithoutACountTheRowStaysAPlaceholderRunAfterRun) {
    AnnounceContext context = context_of({announce("1", "Abba")});
    std::vector<DailyRow> rows{announce_note("ANNOUNCE /S:0 /F:artist"), song("x", {{"artist", "Abba"}})};
    for (int run = 0; run < 2; ++run) {
        choose_announces(context, rows);
        EXPECT_EQ(outcome(rows[0]), "NOTE 0 '_UNSCHEDULED ANNOUNCE /S:0 /F:artist' 'ANNOUNCE /S:0 /F:artist' ERR");
        // With the note replaced, the next run has just the title to recognise the announce by.
        rows[0].note = "Nessun annuncio";
    }
}

// A case counts as resolved when the row differs from its input after the run, whether it got an
// announce or became a placeholder. The bare word ANNOUNCE is one of the latter.
TEST(Announces, WhichRowsAreAnnounces) {
    struct Case {
        DailyRow row;
        bool resolved;
    };
    // The three fields that decide whether a row is an announce are set here; the rest comes from
    // announce_note and is alike for every case.
    const auto with = [](std::string table, std::string title, std::string note) {
        DailyRow row = announce_note(note);
        row.table_element = std::move(table);
        row.title = std::move(title);
        return row;
    };
    // The word in the note is compared with its case, the table name zn_ANNOUNCES without. In the
    // title, one character is skipped after _UNSCHEDULED and ANNOUNCE must follow at once: é is
    // one character, so the row is found, while with two spaces the second one stands where the
    // word should begin.
    const std::vector<Case> cases{
        {with("NOTE", "", "ANNOUNCE /S:1"), true},
        {with("NOTE", "", "announce /S:1"), false},     // the word is exact
        {with("NOTE", "", "ANNOUNCE"), true},           // eight bytes are enough; no switches: a placeholder
        {with("NOTE", "ANNOUNCE /S:1", ""), false},     // without a note, passed over
        {with("NOTES", "", "ANNOUNCE /S:1"), true},
        {with("zn_clips", "", "ANNOUNCE /S:1"), false},
        {with("zn_ANNOUNCES", "Old", "ANNOUNCE /S:1"), true},
        {with("zn_announces", "Old", "Any note"), false},
        {with("NOTE", "_UNSCHEDULED ANNOUNCE /S:1", "Nessun annuncio"), true},
        {with("NOTE", "_UNSCHEDULEDéANNOUNCE /S:1", "Nessun annuncio"), true},  // one character, two bytes
        {with("NOTE", "_UNSCHEDULED  ANNOUNCE /S:1", "Nessun annuncio"), false},
    };
    for (const Case& c : cases) {
        AnnounceContext context = context_of({announce("1", "Abba")});
        // The song has no fields, which is enough: the switches name none, so the one announce in
        // the list matches.
        std::vector<DailyRow> rows{c.row, song("x")};
        choose_announces(context, rows);
        // Whole rows are compared, so a change in any field that the equality covers shows that
        // the row was handled.
        EXPECT_EQ(!(rows[0] == c.row), c.resolved) << c.row.table_element << " " << c.row.title << " " << c.row.note;
    }
}

TEST(Announces, SwitchesAfterASeparatorOfTwoBytes) {
    // A no-break space after the word: the switches start after the whole character.
    AnnounceContext context = context_of({announce("1", "Abba")});
    // In UTF-8 the no-break space takes two bytes. Skipping a single byte would leave half a
    // character in front of /S:1. The note itself keeps the character unchanged.
    std::vector<DailyRow> rows{announce_note("ANNOUNCE\u00A0/S:1 /F:artist"), song("x", {{"artist", "Abba"}})};
    choose_announces(context, rows);
    EXPECT_EQ(outcome(rows[0]), "zn_announces 1 'Abba' 'ANNOUNCE\u00A0/S:1 /F:artist'");
}

// Equal last plays are settled by the list of recent ids: one that is not in it goes first, then
// the one furthest back. From {3, 8, 5, 7} the first row takes 7, giving {7, 3, 8, 5}; the second
// takes 8, giving {8, 7, 3, 5}; the third takes 7 again, giving {7, 8, 3, 5}.
TEST(Announces, EqualAnnouncesTakeTurns) {
    struct Case {
        std::vector<std::int64_t> recent;
        std::vector<std::int64_t> chosen;
        std::vector<std::int64_t> recent_after;
    };
    const std::vector<Case> cases{
        // Neither played: the first two rows differ, the third gets the one chosen first.
        {{}, {7, 8, 7}, {7, 8}},
        {{7}, {8, 7, 8}, {8, 7}},
        {{3, 8, 5, 7}, {7, 8, 7}, {7, 8, 3, 5}},
    };
    for (const Case& c : cases) {
        // Number 9 is in another category and must not get a turn, although it too has no last
        // play.
        AnnounceContext context = context_of(
            {announce("7", "J7", "Jingle"), announce("8", "J8", "Jingle"), announce("9", "X", "Other")}, c.recent);
        // The announce rows are 0, 2 and 4, each followed by its own song. They share one context,
        // so each choice sees the ids moved to the front by the choices before it.
        std::vector<DailyRow> rows{announce_note("ANNOUNCE /S:1 /C:Jingle"), song("a"),
                                   announce_note("ANNOUNCE /S:1 /C:Jingle"), song("b"),
                                   announce_note("ANNOUNCE /S:1 /C:Jingle"), song("c")};
        choose_announces(context, rows);
        EXPECT_EQ((std::vector<std::int64_t>{rows[0].id_element, rows[2].id_element, rows[4].id_element}), c.chosen);
        EXPECT_EQ(context.recent_announces, c.recent_after);
    }
}

// Taking turns would give this row number 7, since 8 is in the recent list. The row already holds
// 8, which still matches its switches, so it is left as it is and the list does not change.
TEST(Announces, AnAnnounceThatStillFitsStays) {
    AnnounceContext context = context_of({announce("7", "J7", "Jingle"), announce("8", "J8", "Jingle")}, {8});
    std::vector<DailyRow> rows{announce_note("ANNOUNCE /S:1 /C:Jingle"), song("a")};
    // Made to look like the result of an earlier run: the table, id and title of announce 8, with
    // the ANNOUNCE text still in the note.
    rows[0].table_element = "zn_announces";
    rows[0].id_element = 8;
    rows[0].title = "J8";
    const DailyRow before = rows[0];
    choose_announces(context, rows);
    EXPECT_EQ(rows[0], before);
    EXPECT_EQ(context.recent_announces, (std::vector<std::int64_t>{8}));
    // A single match that is in the list is chosen without moving it.
    AnnounceContext one = context_of({announce("7", "J7", "Jingle")}, {3, 7});
    std::vector<DailyRow> other{announce_note("ANNOUNCE /S:1 /C:Jingle"), song("a")};
    choose_announces(one, other);
    EXPECT_EQ(other[0].id_element, 7);
    EXPECT_EQ(one.recent_announces, (std::vector<std::int64_t>{3, 7}));
}

// /F:Song-Refrain takes the song itself instead of an announce. A refrain with marks gives its own
// window. Without one, a song longer than a minute gets ten seconds from half its played length,
// and 60,000 ms exactly is still too short.
TEST(Announces, TheSongsRefrain) {
    struct Case {
        std::string name;
        // Milliseconds, as the song has them before the run. A mark out of 0 means the whole
        // duration, and two refrain marks of 0 mean that there is no refrain.
        std::int64_t duration, markin, markout, refrainin, refrainout;
        // markout, on-air mark in, out and length of the row; all -1: a placeholder
        std::int64_t row_markout, on_in, on_out, on_length;
    };
    // With marks 1,000 and 239,000 the played length is 238,000 and the window starts at its half,
    // 119,000; the mark in is not added. 240,001 halves to 120,000.5 and 240,003 to 120,001.5,
    // which round to the even 120,000 and 120,002. The length of the window is filled in for a
    // marked refrain, 35,000 - 20,000 = 15,000, and is 0 otherwise.
    const std::vector<Case> cases{
        {"45 s without refrain", 45'000, 0, 0, 0, 0, -1, -1, -1, -1},
        {"one minute exactly", 60'000, 0, 0, 0, 0, -1, -1, -1, -1},
        {"4 min without refrain", 240'000, 0, 0, 0, 0, 240'000, 120'000, 130'000, 0},
        {"4 min from a mark in", 240'000, 1'000, 239'000, 0, 0, 239'000, 119'000, 129'000, 0},
        {"half to even, down", 240'001, 0, 0, 0, 0, 240'001, 120'000, 130'000, 0},
        {"half to even, up", 240'003, 0, 0, 0, 0, 240'003, 120'002, 130'002, 0},
        {"45 s with refrain", 45'000, 0, 0, 20'000, 35'000, 45'000, 20'000, 35'000, 15'000},
    };
    for (const Case& c : cases) {
        AnnounceContext context = context_of({announce("1", "Abba")});
        DailyRow refrain_song = song("Dancing Queen", {{"artist", "ABBA"}});
        refrain_song.duration = c.duration;
        refrain_song.marks.markin = c.markin;
        refrain_song.marks.markout = c.markout;
        refrain_song.marks.refrainin = c.refrainin;
        refrain_song.marks.refrainout = c.refrainout;
        refrain_song.filename = "dq.mp3";
        std::vector<DailyRow> rows{announce_note("ANNOUNCE /S:1 /F:Song-Refrain"), refrain_song};
        choose_announces(context, rows);
        const DailyRow& row = rows[0];
        // A negative mark out in the case stands for a placeholder, which has no window to check.
        if (c.row_markout < 0) {
            EXPECT_EQ(outcome(row), "NOTE 0 '_UNSCHEDULED ANNOUNCE /S:1 /F:Song-Refrain' 'ANNOUNCE /S:1 /F:Song-Refrain' ERR")
                << c.name;
            continue;
        }
        EXPECT_EQ(outcome(row), "zn_songs 500 'Dancing Queen' 'ANNOUNCE /S:1 /F:Song-Refrain'") << c.name;
        EXPECT_EQ(row.filename, "dq.mp3") << c.name;
        // The same shared element, not an equal copy: shared pointers compare by address.
        EXPECT_EQ(row.element, refrain_song.element) << c.name;
        EXPECT_EQ(row.marks.markin, c.markin) << c.name;
        EXPECT_EQ(row.marks.markout, c.row_markout) << c.name;
        EXPECT_EQ(row.marks.executionmode, 9) << c.name;
        EXPECT_EQ(row.on_air_mark_in, c.on_in) << c.name;
        EXPECT_EQ(row.on_air_mark_out, c.on_out) << c.name;
        EXPECT_EQ(row.on_air_duration, c.on_length) << c.name;
        EXPECT_TRUE(row.modified_by_user) << c.name;
        EXPECT_EQ(row.key, "A1") << c.name;
        EXPECT_EQ(row.radiofileaudio, "T1_08:00_3") << c.name;
        // An announce for ABBA exists, but the refrain is no announce and leaves the list of
        // recent ids alone.
        EXPECT_TRUE(context.recent_announces.empty()) << c.name;
        EXPECT_TRUE(keeps_on_air_window(row)) << c.name;
    }
}

// Row 0 becomes the refrain of the song in row 1, row 2 gets announce 1, and row 3 stays a
// placeholder because its count is 0. Of the four, the refrain in row 0 is the one that keeps its
// window.
TEST(Announces, OnlyARefrainPlacedForAnAnnounceKeepsItsWindow) {
    AnnounceContext context = context_of({announce("1", "Abba")});
    DailyRow long_song = song("Dancing Queen", {{"artist", "Abba"}});
    // Execution mode 9 and the user flag are what a placed refrain has too, so these two alone
    // cannot settle the answer for this row.
    long_song.marks.executionmode = 9;  // a song that plays its refrain by itself
    long_song.modified_by_user = true;
    std::vector<DailyRow> rows{announce_note("ANNOUNCE /S:1 /F:song-refrain"), long_song,
                               announce_note("ANNOUNCE /S:-1 /F:artist"), announce_note("ANNOUNCE /S:0")};
    choose_announces(context, rows);
    EXPECT_EQ((std::vector<bool>{keeps_on_air_window(rows[0]), keeps_on_air_window(rows[1]),
                                 keeps_on_air_window(rows[2]), keeps_on_air_window(rows[3])}),
              (std::vector<bool>{true, false, false, false}));
}

}  // namespace
}  // namespace nuv::generate::announces
