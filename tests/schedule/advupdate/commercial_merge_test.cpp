// The spots of a day's breaks written into its rows: notes taking their lists, spot rows and
// their keys, the lists no note took, and a second merge of the same day.
#include "schedule/advupdate/commercial_merge.hpp"
#include "schedule/daily/daily_row.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>
#include <vector>

namespace nuv::schedule::commercial_merge_test {
namespace {

using advupdate::BreakList;
using advupdate::BreakSpot;
using advupdate::MergeContext;
using advupdate::SpotKind;

// Builds small broadcast days as vectors of rows, lets merge_commercials write break lists into
// them, and compares what comes out with the expected rows. One group of helpers makes the input,
// Keys hands out keys for rows that need one, and another group flattens rows and lists into text
// and flags that a failure can print. The merge changes both its rows and its lists in place, so a
// test that merges again has to start from new lists. Times are milliseconds that run on past 24
// hours: 01:00 in the night of a broadcast day is 25 * kHour.
constexpr std::int64_t kHour = 3'600'000;
constexpr std::int64_t kMinute = 60'000;
constexpr domain::Date kDate{2024, 1, 8};
constexpr domain::Date kNextDate{2024, 1, 9};

// With run_time_end left at 0 the note ends where it starts, so it moves no row after it.
catalog::DailyRow note(std::string key, std::string text, std::int64_t clock_begin, std::int64_t run_time,
              std::int64_t run_time_end = 0) {
    catalog::DailyRow row;
    row.key = std::move(key);
    row.table_element = "NOTE";
    // The title copies the text before the next line moves it away; in the other order the title
    // could come out empty.
    row.title = text;
    row.note = std::move(text);
    row.clock_begin_hour = clock_begin;
    row.run_time = run_time;
    row.run_time_end = run_time_end == 0 ? run_time : run_time_end;
    return row;
}

// The clock begins at the full hour at or before the run time: 09:30 gives 09:00, and 24:55 gives
// 24:00, not 00:00. Without an end time the song lasts three minutes.
catalog::DailyRow song(std::string key, std::int64_t run_time, std::int64_t run_time_end = 0) {
    catalog::DailyRow row;
    row.key = std::move(key);
    row.table_element = "zn_songs";
    // Reads the key back from the row, since the parameter has already been moved from.
    row.title = "song " + row.key;
    row.clock_begin_hour = run_time / kHour * kHour;
    row.run_time = run_time;
    row.run_time_end = run_time_end == 0 ? run_time + 3 * kMinute : run_time_end;
    return row;
}

// A commercial_id of 0 stands for a spot without a catalog commercial. The title is derived from
// the code, so C2 shows up as "Title of C2" in the title of a row whose commercial was not found.
BreakSpot spot(std::string code, std::int64_t commercial_id, SpotKind kind = SpotKind::Commercial,
               std::string certificate = "") {
    BreakSpot s;
    s.code = code;
    s.title = "Title of " + code;
    s.commercial_id = commercial_id;
    s.kind = kind;
    s.certificate = std::move(certificate);
    return s;
}

// Lists start out unused. The merge sets the flag, and the tests read it back to see which lists
// were taken.
BreakList list(std::string key, std::vector<BreakSpot> spots, domain::Date date = kDate) {
    return BreakList{std::move(key), std::move(spots), date, false};
}

// By default the broadcast day is the calendar day and lists that no note took are left alone;
// tests of leftover lists pass insert_unassigned.
MergeContext context(std::int64_t day_start = 0, bool insert_unassigned = false) {
    MergeContext c;
    c.commercials_table = "zn_commercials";
    c.not_found_label = "Commercial not found";
    // Only 101 and 102 exist here, so any other id, such as 999, ends in a not-found row just as 0
    // does. The values are text as in a table; the merge turns the duration into a number.
    c.commercials[101] = {{"id", "101"}, {"title", "Pasta Uno"}, {"category", "SPOT"}, {"duration", "30000"}};
    c.commercials[102] = {{"id", "102"}, {"title", "Caffè Due"}, {"category", "SPOT"}, {"duration", "15000"}};
    c.day_start = day_start;
    c.date = kDate;
    c.insert_unassigned = insert_unassigned;
    return c;
}

// New keys K1, K2...: the day model's keys in miniature.
struct Keys {
    // The number of the next key, which also tells how many were drawn: 1 means none yet, 2 means
    // one.
    int next = 1;
    advupdate::NewRowKey callback() {
        // The callback holds a pointer to this Keys object, which must therefore outlive the
        // merge. Every callback of one object continues the same count, so two merges never get
        // the same key.
        return [this] { return "K" + std::to_string(next++); };
    }
};

std::string date_text(const std::optional<domain::Date>& date) {
    return date ? fmt::format("{}-{:02}-{:02}", date->year, date->month, date->day) : "-";
}

// One line per row: key, table, title, note, spot type, certificate, break date, errors,
// clock begin and start (minutes), the element's id.
std::vector<std::string> lines(const std::vector<catalog::DailyRow>& rows) {
    // Category, duration and run_time_end are not part of the line; a test that depends on them
    // has to check the field itself. Times are cut to whole minutes.
    std::vector<std::string> out;
    for (const catalog::DailyRow& row : rows)
        out.push_back(fmt::format("{} {} '{}' '{}' {} '{}' {}{} {}/{} {}", row.key, row.table_element, row.title,
                                  row.note, row.spot_type, row.certificate, date_text(row.break_date),
                                  row.errors ? " ERR" : "", row.clock_begin_hour / kMinute, row.run_time / kMinute,
                                  row.id_element));
    return out;
}

// The flags keep the order of the lists, because two lists may share a key and differ only in
// their date.
std::vector<bool> used(const std::vector<BreakList>& lists) {
    std::vector<bool> out;
    for (const BreakList& l : lists) out.push_back(l.used);
    return out;
}

// The note's 09:30 picks the list with key h0930 and the note's date. Each spot becomes a row
// behind the note, keyed with the note's key and a three-digit count from 001, and takes over the
// note's clock begin, run time and break date.
TEST(CommercialMerge, ATimedNoteTakesItsListAsRowsKeyedAfterIt) {
    std::vector<catalog::DailyRow> rows{note("K17", "ADVSPACE 09:30:00", 9 * kHour, 9 * kHour + 30 * kMinute),
                               song("K18", 9 * kHour + 30 * kMinute)};
    // The middle list holds the three outcomes for a spot: 101 is in the catalog, 0 is no
    // commercial at all, and 999 is an id the catalog lacks. The last two give the same kind of
    // error row, and 999 is not kept as the element's id. The lists around it are near misses, one
    // by time and one by date.
    std::vector<BreakList> lists{
        list("h0900", {spot("C9", 101)}),
        list("h0930", {spot("C1", 101, SpotKind::Commercial, "CERT-1"), spot("C2", 0), spot("C3", 999)}),
        list("h0930", {spot("C4", 102)}, kNextDate),
    };
    Keys keys;
    EXPECT_TRUE(advupdate::merge_commercials(rows, lists, context(), keys.callback()));
    EXPECT_EQ(lines(rows), (std::vector<std::string>{
                               "K17 NOTE 'ADVSPACE 09:30:00' 'ADVSPACE 09:30:00' 0 '' 2024-01-08 540/570 0",
                               "K17001 zn_commercials 'Pasta Uno' 'ADVSPACE h0930' 0 'CERT-1' 2024-01-08 540/570 101",
                               "K17002 zn_commercials 'Commercial not found C2 (Title of C2)' 'ADVSPACE h0930' 0 '' "
                               "2024-01-08 ERR 540/570 0",
                               "K17003 zn_commercials 'Commercial not found C3 (Title of C3)' 'ADVSPACE h0930' 0 '' "
                               "2024-01-08 ERR 540/570 0",
                               "K18 zn_songs 'song K18' '' 0 '' - 540/570 0",
                           }));
    EXPECT_EQ(rows[1].category, "SPOT");
    EXPECT_EQ(rows[1].duration, 30'000);
    EXPECT_EQ(used(lists), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(keys.next, 1);  // the note had a key
}

TEST(CommercialMerge, ANightNoteTakesTheNextDaysList) {
    // The broadcast day starts at 06:00: the 01:00 break of a clock that begins at 23:00 is the
    // next calendar day's.
    std::vector<catalog::DailyRow> rows{note("N1", "ADVSPACE 01:00:00", 23 * kHour, 25 * kHour)};
    // Both lists have the key h0100, so the date alone decides. 01:00 lies before the day start of
    // 06:00 and so belongs to 2024-01-09. The wrong list comes first, so a search by key alone
    // would pick Pasta Uno and fail.
    std::vector<BreakList> lists{list("h0100", {spot("A", 101)}), list("h0100", {spot("B", 102)}, kNextDate)};
    Keys keys;
    EXPECT_TRUE(advupdate::merge_commercials(rows, lists, context(6 * kHour), keys.callback()));
    EXPECT_EQ(lines(rows),
              (std::vector<std::string>{"N1 NOTE 'ADVSPACE 01:00:00' 'ADVSPACE 01:00:00' 0 '' 2024-01-09 1380/1500 0",
                                        "N1001 zn_commercials 'Caffè Due' 'ADVSPACE h0100' 0 '' 2024-01-09 1380/1500 102"}));
    EXPECT_EQ(used(lists), (std::vector<bool>{false, true}));
}

TEST(CommercialMerge, NamedNotesAskForTheirListsByLabel) {
    struct Case {
        std::string note;
        std::vector<std::string> keys_taken;
    };
    // The list key is "l" followed by the text from the tenth byte on, behind "ADVSPACE" and a
    // blank. The "l" is added even when the label starts with one, so "lPromo" asks for llPromo.
    const std::vector<Case> cases{
        {"ADVSPACE Promo", {"lPromo"}},
        {"ADVSPACE lPromo", {"llPromo"}},
        {"ADVSPACE èPromo", {"lèPromo"}},
        // The tenth byte lies inside "è": no list, never half a character.
        {"ADVSPACEèPromo", {}},
    };
    for (const Case& c : cases) {
        std::vector<catalog::DailyRow> rows{note("N", c.note, 10 * kHour, 10 * kHour)};
        // The last key is what a cut through "è" would ask for: its two bytes are C3 A8, and the
        // tenth byte of the note is A8. With that list on offer, a cut by bytes alone would be
        // seen as a taken list.
        std::vector<BreakList> lists{list("lPromo", {spot("P", 101)}), list("llPromo", {spot("Q", 101)}),
                                     list("lèPromo", {spot("R", 101)}), list("l\xA8Promo", {spot("S", 101)})};
        Keys keys;
        advupdate::merge_commercials(rows, lists, context(), keys.callback());
        std::vector<std::string> taken;
        for (const BreakList& l : lists)
            if (l.used) taken.push_back(l.key);
        EXPECT_EQ(taken, c.keys_taken) << c.note;
        EXPECT_EQ(rows.size(), 1 + c.keys_taken.size()) << c.note;
        // A note that took no list leaves a single row, so there is no spot row to look at.
        if (rows.size() == 2) {
            EXPECT_EQ(rows[1].note, "ADVSPACE " + c.keys_taken[0]) << c.note;
        }
        // The note gets its break date whether or not it found a list.
        EXPECT_EQ(date_text(rows[0].break_date), "2024-01-08") << c.note;
    }
}

TEST(CommercialMerge, UntimedNotesTakeTheNearestFreeListAfterTheTimedOnes) {
    // Notes without a time choose only after every timed note took its own list, so the 09:30
    // note keeps h0930 although an untimed note comes first.
    std::vector<catalog::DailyRow> rows{note("A", "ADVSPACE", 9 * kHour, 9 * kHour + 30 * kMinute),
                               note("B", "ADVSPACE 09:30:00", 9 * kHour, 9 * kHour + 31 * kMinute),
                               note("C", "ADVSPACE", 10 * kHour, 10 * kHour),
                               note("D", "ADVSPACE", 11 * kHour, 11 * kHour)};
    // B takes h0930 by its text. Then A, running at 09:30, takes h1005 (35 minutes off, against 90
    // for h0800); measured from its clock begin of 09:00, h0800 would be nearer. C at 10:00 takes
    // h1100, and D is left with h1200 although it runs at 11:00 exactly: untimed notes choose in
    // row order, and a taken list is gone.
    std::vector<BreakList> lists{list("h0930", {spot("X", 101)}), list("h1005", {spot("Y", 101)}),
                                 list("h1100", {spot("Z", 101)}), list("h1200", {spot("W", 101)}),
                                 list("h0800", {spot("V", 101)})};
    Keys keys;
    EXPECT_TRUE(advupdate::merge_commercials(rows, lists, context(), keys.callback()));
    std::vector<std::string> order;
    for (const catalog::DailyRow& row : rows) order.push_back(row.key + " " + row.note);
    EXPECT_EQ(order, (std::vector<std::string>{"A ADVSPACE", "A001 ADVSPACE h1005", "B ADVSPACE 09:30:00",
                                               "B001 ADVSPACE h0930", "C ADVSPACE", "C001 ADVSPACE h1100", "D ADVSPACE",
                                               "D001 ADVSPACE h1200"}));
}

TEST(CommercialMerge, OfEquallyNearListsTheFirstInListOrderWins) {
    std::vector<catalog::DailyRow> rows{note("A", "ADVSPACE", 10 * kHour, 10 * kHour)};
    // Both lists are five minutes from 10:00. The later time stands first, so the test fails if a
    // tie goes to the earlier time or the smaller key.
    std::vector<BreakList> lists{list("h1005", {spot("Y", 101)}), list("h0955", {spot("X", 101)})};
    Keys keys;
    advupdate::merge_commercials(rows, lists, context(), keys.callback());
    EXPECT_EQ(used(lists), (std::vector<bool>{true, false}));
}

TEST(CommercialMerge, ABreakNoteOnlyTakesItsList) {
    // A BREAK note names the list's key itself, without a time to convert.
    std::vector<catalog::DailyRow> rows{song("S1", 9 * kHour), note("B", "BREAK h0930", 9 * kHour, 9 * kHour + 30 * kMinute),
                               song("S2", 9 * kHour + 31 * kMinute)};
    std::vector<BreakList> lists{list("h0930", {spot("X", 101)})};
    Keys keys;
    // Nothing was added or removed; the note only learns its date.
    EXPECT_FALSE(advupdate::merge_commercials(rows, lists, context(0, true), keys.callback()));
    EXPECT_EQ(rows.size(), 3u);
    EXPECT_EQ(date_text(rows[1].break_date), "2024-01-08");
    // The list counts as used although none of its spots became a row. That keeps
    // insert_unassigned, which is on here, from giving it a second note.
    EXPECT_EQ(used(lists), (std::vector<bool>{true}));
}

// 10:15 is 15 minutes from S1 and 5 from S2, so the new note goes before S2 and takes over its
// clock begin and run time (600/620). The note draws K1 from the callback; its spots derive their
// keys from that and draw none.
TEST(CommercialMerge, AListNoNoteTookGetsANoteBeforeTheNearestRow) {
    std::vector<catalog::DailyRow> rows{song("S1", 10 * kHour, 10 * kHour + 20 * kMinute), song("S2", 10 * kHour + 20 * kMinute)};
    std::vector<BreakList> lists{list("h1015", {spot("X", 101), spot("Y", 102)})};
    Keys keys;
    EXPECT_TRUE(advupdate::merge_commercials(rows, lists, context(0, true), keys.callback()));
    EXPECT_EQ(lines(rows), (std::vector<std::string>{
                               "S1 zn_songs 'song S1' '' 0 '' - 600/600 0",
                               "K1 NOTE 'ADVSPACE 10:15:00' 'ADVSPACE 10:15:00' 0 '' 2024-01-08 600/620 0",
                               "K1001 zn_commercials 'Pasta Uno' 'ADVSPACE h1015' 0 '' 2024-01-08 600/620 101",
                               "K1002 zn_commercials 'Caffè Due' 'ADVSPACE h1015' 0 '' 2024-01-08 600/620 102",
                               "S2 zn_songs 'song S2' '' 0 '' - 600/620 0",
                           }));
}

TEST(CommercialMerge, ANightListNoNoteTookIsPlacedAmongTheRowsPastMidnight) {
    // Broadcast day from 06:00: the next day's 01:00 list is near the rows that run at 24:55.
    std::vector<catalog::DailyRow> rows{song("S1", 24 * kHour + 30 * kMinute, 24 * kHour + 55 * kMinute),
                               song("S2", 24 * kHour + 55 * kMinute, 25 * kHour + 20 * kMinute),
                               song("S3", 25 * kHour + 20 * kMinute)};
    // With the day starting at 06:00 this 01:00 counts as 25:00, or minute 1500: 30 minutes from
    // S1, 5 from S2, 20 from S3. Taken as minute 60 it would be nearest to S1 and land in front of
    // it. The note's text still shows the time of day, 01:00:00.
    std::vector<BreakList> lists{list("h0100", {spot("X", 101)}, kNextDate)};
    Keys keys;
    EXPECT_TRUE(advupdate::merge_commercials(rows, lists, context(6 * kHour, true), keys.callback()));
    EXPECT_EQ(lines(rows), (std::vector<std::string>{
                               "S1 zn_songs 'song S1' '' 0 '' - 1440/1470 0",
                               "K1 NOTE 'ADVSPACE 01:00:00' 'ADVSPACE 01:00:00' 0 '' 2024-01-09 1440/1495 0",
                               "K1001 zn_commercials 'Pasta Uno' 'ADVSPACE h0100' 0 '' 2024-01-09 1440/1495 101",
                               "S2 zn_songs 'song S2' '' 0 '' - 1440/1495 0",
                               "S3 zn_songs 'song S3' '' 0 '' - 1500/1520 0",
                           }));
}

TEST(CommercialMerge, AStopSetAtOrBeforeTheListsTimeStaysInFront) {
    struct Case {
        std::string stopset;
        std::vector<std::string> keys;
    };
    // T runs at 10:12 in every case and is the row nearest to 10:15, so by distance alone the new
    // note would go before it. The time in the stop set's text decides instead: up to and
    // including 10:15 the note goes behind T, from 10:16 on before it.
    const std::vector<Case> cases{
        {"STOPSET 10:12:00", {"S1", "T", "K1", "K1001", "S2"}},
        {"STOPSET 10:15:00", {"S1", "T", "K1", "K1001", "S2"}},
        {"STOPSET 10:16:00", {"S1", "K1", "K1001", "T", "S2"}},
    };
    for (const Case& c : cases) {
        std::vector<catalog::DailyRow> rows{song("S1", 10 * kHour, 10 * kHour + 12 * kMinute),
                                   note("T", c.stopset, 10 * kHour, 10 * kHour + 12 * kMinute),
                                   song("S2", 10 * kHour + 30 * kMinute)};
        std::vector<BreakList> lists{list("h1015", {spot("X", 101)})};
        Keys keys;
        advupdate::merge_commercials(rows, lists, context(0, true), keys.callback());
        std::vector<std::string> order;
        for (const catalog::DailyRow& row : rows) order.push_back(row.key);
        EXPECT_EQ(order, c.keys) << c.stopset;
    }
}

TEST(CommercialMerge, MergingTheSameDayTwiceGivesTheSameRows) {
    const std::vector<catalog::DailyRow> day{note("A", "ADVSPACE 09:30:00", 9 * kHour, 9 * kHour + 30 * kMinute),
                                    song("S1", 9 * kHour + 30 * kMinute), note("B", "ADVSPACE", 10 * kHour, 10 * kHour),
                                    song("S2", 10 * kHour, 10 * kHour + 20 * kMinute),
                                    song("S3", 10 * kHour + 20 * kMinute)};
    // Every merge needs new lists, since the first one leaves its used flags set.
    const auto fresh_lists = [] {
        return std::vector<BreakList>{
            list("h0930", {spot("O", 0, SpotKind::Opener), spot("X", 101), spot("C", 0, SpotKind::Closure)}),
            list("h1000", {spot("Y", 102)}), list("h1015", {spot("Z", 101)})};
    };
    Keys keys;
    std::vector<catalog::DailyRow> rows = day;
    std::vector<BreakList> lists = fresh_lists();
    // A takes h0930, and B, running at 10:00, takes h1000. Nobody asks for h1015, so it gets the
    // note K1 before S3, which is 5 minutes away.
    EXPECT_TRUE(advupdate::merge_commercials(rows, lists, context(0, true), keys.callback()));
    const std::vector<catalog::DailyRow> first = rows;
    EXPECT_EQ(first.size(), day.size() + 3 + 1 + 2);  // three spots, one, a new note and its spot
    lists = fresh_lists();
    // The result is true again although the rows end up the same: it tells that spot rows were
    // written, not that the outcome differs. The spot rows of the first merge are replaced, not
    // added to.
    EXPECT_TRUE(advupdate::merge_commercials(rows, lists, context(0, true), keys.callback()));
    EXPECT_EQ(lines(rows), lines(first));
    EXPECT_EQ(keys.next, 2);  // the note placed by the first merge is found again by its time
}

TEST(CommercialMerge, TheTitleOfAMissingSpotKeepsItsFirst99Characters) {
    // Label (20) + blank + code (5) + " (" + title + ")": 150 characters with a title of 121;
    // characters, not bytes: half of them are "è".
    const auto title_of = [](int characters) {
        std::string text;
        // Starts with "è" and alternates, so 71 characters take 107 bytes and a cut counted in
        // bytes would fall elsewhere.
        for (int i = 0; i < characters; ++i) text += i % 2 == 0 ? "è" : "a";
        return text;
    };
    BreakSpot missing = spot("CODE5", 0);
    missing.title = title_of(121);
    std::vector<catalog::DailyRow> rows{note("N", "ADVSPACE 09:30:00", 9 * kHour, 9 * kHour)};
    std::vector<BreakList> lists{list("h0930", {missing})};
    Keys keys;
    advupdate::merge_commercials(rows, lists, context(), keys.callback());
    ASSERT_EQ(rows.size(), 2u);
    // "Commercial not found CODE5 (" has 28 characters, which leaves 71 of the title's 121 within
    // the 99. The closing bracket is cut off with the rest.
    EXPECT_EQ(rows[1].title, "Commercial not found CODE5 (" + title_of(71));
    EXPECT_TRUE(rows[1].errors);
}

// Calls insert_break_spots directly, with the note's row index, the list key and the date given by
// the caller. The result is the number of spot rows inserted.
TEST(CommercialMerge, SpotsOfANoteWithoutAKey) {
    std::vector<catalog::DailyRow> rows{note("", "ADVSPACE Promo", 9 * kHour, 9 * kHour), song("S", 9 * kHour)};
    std::vector<BreakList> lists{list("lPromo", {spot("P", 101), spot("Q", 102)})};
    Keys keys;
    // No list of that key and date: nothing changes, not even the note's key.
    EXPECT_EQ(advupdate::insert_break_spots(rows, 0, "lPromo", kNextDate, lists, context(), keys.callback()), 0u);
    EXPECT_EQ(rows[0].key, "");
    // The note draws a key only now that there are spots to insert, because their keys are built
    // from it. That it gets K1 shows that the failed call drew none.
    EXPECT_EQ(advupdate::insert_break_spots(rows, 0, "lPromo", kDate, lists, context(), keys.callback()), 2u);
    std::vector<std::string> order;
    for (const catalog::DailyRow& row : rows) order.push_back(row.key + " " + row.note);
    EXPECT_EQ(order, (std::vector<std::string>{"K1 ADVSPACE Promo", "K1001 ADVSPACE lPromo", "K1002 ADVSPACE lPromo",
                                               "S "}));
    EXPECT_EQ(used(lists), (std::vector<bool>{true}));
}

}  // namespace
}  // namespace nuv::schedule::commercial_merge_test
