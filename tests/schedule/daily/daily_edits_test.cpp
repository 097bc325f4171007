// The edits of an open day: inserts in the clock of the row before, a replaced row keeping
// its place, moves, pastes from another channel's day, the timing flags and their chain
// groups, execution modes with their refusal, STOPSET and TIMESET notes, and refreshes from
// the catalog that leave the user's marks alone.
#include "schedule/daily/daily_edits.hpp"

#include "schedule/daily/daily_fixtures.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nuv::schedule::daily_edits_test {
namespace {

using namespace daily_test;

// The two stored rows have different clocks, 6 h and 7 h, so the test can tell the row before the
// insert position from the row after it.
TEST(DailyInsertRows, NewRowsTakeTheClockOfTheRowBeforeAndFreshKeys) {
    std::vector<catalog::DailyRow> stored = {song(1), song(2)};
    stored[0].clock_begin_hour = 6 * kHour;
    stored[1].clock_begin_hour = 7 * kHour;
    DailyPlaylist day = day_of(std::move(stored));
    catalog::DailyRow copy = day.rows[0];  // a row that was stored: its id and key must not come along
    // A nonzero id makes the reset visible: the inserted copy must end with id 0 and a key of its
    // own, or two rows would claim the same stored row.
    copy.id = 77;

    // Position 1 lies between the two songs. The returned ids follow the order of the rows given
    // and continue after the day's highest id, 2.
    const std::vector<RowId> ids = daily::insert_rows(day, 1, {copy, note("BREAK h0700 A")}).value();
    EXPECT_EQ(ids, (std::vector<RowId>{3, 4}));
    EXPECT_EQ(ids_of(day), (std::vector<RowId>{1, 3, 4, 2}));
    for (std::size_t i : {1u, 2u}) {
        EXPECT_EQ(day.rows[i].id, 0);
        EXPECT_EQ(day.rows[i].clock_begin_hour, 6 * kHour);
        EXPECT_EQ(day.rows[i].key.size(), 32u);
    }
    EXPECT_NE(day.rows[1].key, day.rows[0].key);
    ASSERT_TRUE(day.rows[2].break_date.has_value()) << "a break note gets its date";
    EXPECT_EQ(*day.rows[2].break_date, (domain::Date{2024, 3, 5}));
    // The day starts at 6 h; the first song and its copy take 3 minutes each and the note takes no
    // time, so the last song starts at 06:06.
    EXPECT_EQ(day.rows[3].run_time, 6 * kHour + 6 * kMinute);
    EXPECT_TRUE(day.modified);

    DailyPlaylist empty = day_of({});
    // Position 5 is past the end of an empty day and the row is still added. With no row before
    // it, its clock is 0.
    EXPECT_EQ(daily::insert_rows(empty, 5, {song(3)}).value(), (std::vector<RowId>{1}));
    EXPECT_EQ(empty.rows[0].clock_begin_hour, 0);
}

// Row id, stored id, key, clock and the suspended flag belong to the place and survive; the
// element comes from the new row. The show and episode ids are taken from the new row when it has
// them and otherwise stay.
TEST(DailyReplaceRow, TheNewRowKeepsWhatBelongsToThePlace) {
    std::vector<catalog::DailyRow> stored = {song(1), song(2)};
    stored[0].id = 501;
    stored[0].key = "K1";
    stored[0].clock_begin_hour = 6 * kHour;
    stored[0].suspended = true;
    stored[0].id_shows = 9;
    stored[0].id_episode = 10;
    DailyPlaylist day = day_of(std::move(stored));

    catalog::DailyRow replacement = element("ZN_clips", 40, kMinute);
    replacement.id_episode = 11;
    ASSERT_TRUE(daily::replace_row(day, 1, replacement));
    const catalog::DailyRow& row = day.rows[0];
    EXPECT_EQ(row.row_id, 1u);
    EXPECT_EQ(row.id, 501);
    EXPECT_EQ(row.key, "K1");
    EXPECT_EQ(row.id_element, 40);
    EXPECT_EQ(row.clock_begin_hour, 6 * kHour);
    EXPECT_TRUE(row.suspended);
    EXPECT_EQ(row.id_shows, 9) << "the new row had none";
    EXPECT_EQ(row.id_episode, 11) << "the new row's own";
    // The replacement lasts one minute where the song lasted three, so the start of the following
    // row has to be computed again.
    EXPECT_EQ(day.rows[1].run_time, 6 * kHour + kMinute);

    // A note put in place of a slot generation left unfilled keeps the slot's text; a key of
    // more than 32 bytes is not a key of this day.
    std::vector<catalog::DailyRow> unfilled = {song(1)};
    // The errors flag marks the slot as unfilled. It is what makes the slot's note survive below,
    // while the title becomes that of the new note.
    unfilled[0].errors = true;
    unfilled[0].note = "_UNSCHEDULED Pop";
    unfilled[0].key = std::string(33, 'a');
    DailyPlaylist slot = day_of(std::move(unfilled));
    ASSERT_TRUE(daily::replace_row(slot, 1, note("Nota")));
    EXPECT_EQ(slot.rows[0].note, "_UNSCHEDULED Pop");
    EXPECT_EQ(slot.rows[0].title, "Nota");
    EXPECT_EQ(slot.rows[0].key.size(), 32u);

    EXPECT_FALSE(daily::replace_row(slot, 99, song(5)));
}

// The target position is counted before the rows are taken out. Rows at 2 and 5 both lie above
// position 6, so the gap moves up by two: the rest is 1, 2, 4, 5, 7, 8 and the moved rows go in at
// index 4. They keep the order of the day, not that of the selection, and the unknown id 99 is
// passed over.
TEST(DailyMoveRows, RowsTwoAndFiveMovedToSixLandAtFourAndFive) {
    DailyPlaylist day = day_of_songs(8);
    ASSERT_TRUE(daily::move_rows(day, std::vector<RowId>{6, 3, 99}, 6));
    EXPECT_EQ(ids_of(day), (std::vector<RowId>{1, 2, 4, 5, 3, 6, 7, 8}));
    // Four songs of 3 minutes now precede row 3.
    EXPECT_EQ(day.rows[4].run_time, 6 * kHour + 4 * 3 * kMinute);

    DailyPlaylist unchanged = day_of_songs(3);
    // With no known id in the selection nothing moves, and the day must not be marked as modified.
    EXPECT_FALSE(daily::move_rows(unchanged, std::vector<RowId>{99}, 0));
    EXPECT_FALSE(unchanged.modified);
}

TEST(DailyPasteRows, ADayOfAnotherChannelTakesOnlyRowsOfNoChannel) {
    DailyPlaylist source = day_of({song(1), note("BREAK h0700 A"), song(2)});
    // The ids are given backwards, yet the copies come in the order of the day, as the titles
    // expected after the paste show.
    const std::vector<catalog::DailyRow> copies = daily::copy_rows(source, std::vector<RowId>{3, 2, 1});
    ASSERT_EQ(copies.size(), 3u);

    struct Case {
        const char* name;
        const char* target_channel;
        std::vector<std::string> titles;  // after pasting at position 1 of one song
        std::size_t pasted;
    };
    // The songs belong to ZN, so a TV2 day drops them and keeps the note, whose channel is empty.
    // Channels are compared without regard to case, so "zn" accepts all three rows.
    const Case cases[] = {
        {"another channel's day", "TV2", {"Elemento 9", "BREAK h0700 A"}, 1},
        {"the same channel in another case", "zn", {"Elemento 9", "Elemento 1", "BREAK h0700 A", "Elemento 2"}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DailyPlaylist target = day_of({song(9)});
        target.channel = c.target_channel;
        // A clock other than the default shows that the pasted rows take theirs from the row
        // before them.
        target.rows[0].clock_begin_hour = 5 * kHour;
        const std::vector<RowId> ids = daily::paste_rows(target, copies, "ZN", 1).value();
        EXPECT_EQ(ids.size(), c.pasted);
        EXPECT_EQ(titles_of(target), c.titles);
        for (std::size_t i = 1; i < target.rows.size(); ++i) {
            EXPECT_EQ(target.rows[i].clock_begin_hour, 5 * kHour);
            // Here pasting differs from insert_rows, which gives a break note its date: a pasted
            // one stays without.
            EXPECT_FALSE(target.rows[i].break_date.has_value());
        }
    }

    // Pasting the same rows twice gives new ids and new keys each time.
    DailyPlaylist twice = day_of({});
    const std::vector<RowId> first = daily::paste_rows(twice, copies, "ZN", 0).value();
    // The second paste also goes in at the top, so index 0 and index 3 hold two copies of the same
    // song, whose keys are compared below.
    const std::vector<RowId> second = daily::paste_rows(twice, copies, "ZN", 0).value();
    EXPECT_EQ(first, (std::vector<RowId>{1, 2, 3}));
    EXPECT_EQ(second, (std::vector<RowId>{4, 5, 6}));
    EXPECT_NE(twice.rows[0].key, twice.rows[3].key);

    DailyPlaylist none = day_of({song(9)});
    none.channel = "TV2";
    // Dropping every row for its channel is not an error: the result is an empty list and the day
    // stays unmodified.
    EXPECT_TRUE(daily::paste_rows(none, {copies[0]}, "ZN", 0).value().empty());
    EXPECT_FALSE(none.modified);
}

TEST(DailySubstituteRows, ThePastedRowsTakeThePlaceOfTheSelection) {
    DailyPlaylist day = day_of_songs(4);
    // The new rows go in where the first selected row stood, whatever the order of the selection,
    // and get new ids instead of reusing 2 and 3.
    const std::vector<RowId> ids = daily::substitute_rows(day, std::vector<RowId>{3, 2}, {song(8), song(9)}, "ZN").value();
    EXPECT_EQ(ids, (std::vector<RowId>{5, 6}));
    EXPECT_EQ(ids_of(day), (std::vector<RowId>{1, 5, 6, 4}));
    // A selection that matches no row has no place to offer, so the given rows are not inserted
    // elsewhere either.
    EXPECT_TRUE(daily::substitute_rows(day, std::vector<RowId>{99}, {song(8)}, "ZN").value().empty());
    EXPECT_EQ(day.rows.size(), 4u);
}

// The flags of a chain group: 1 a song, 2 a song chained to 3 a BREAK note chained to 4 a time
// signal; 5 a song chained to 6 a STOPSET; 7 a composition; 8 a song.
DailyPlaylist day_of_groups() {
    std::vector<catalog::DailyRow> rows = {song(1),
                                  song(2),
                                  note("BREAK h0700 A"),
                                  note("TIMESIGNAL Ora esatta"),
                                  song(5),
                                  note("STOPSET 06:30:00 06:31:00"),
                                  element("ZN_compositions", 7),
                                  song(8)};
    // The flag sits on the row that links to the next one. Rows 2 and 3 carry it and row 4 does
    // not, so the group ends at 4; row 5 links to 6 in the same way.
    rows[1].chain = true;
    rows[2].chain = true;
    rows[4].chain = true;
    return day_of(std::move(rows));
}

TEST(DailyTimingFlags, AdjustableAndSuspendedOnlyWhereTheRowAndItsGroupAllow) {
    struct Case {
        const char* name;
        RowId id;
        bool adjustable;  // the toggle changes the day
        bool suspended;
    };
    // A song can be refused because of its group: row 5 alone would allow both flags, but the
    // STOPSET chained behind it forbids them. The composition shows that the two flags have
    // separate rules.
    const Case cases[] = {
        {"a song", 1, true, true},
        {"a note that is not a time signal", 3, false, false},
        {"a time signal", 4, true, true},
        {"a song chained to a STOPSET", 5, false, false},
        {"a composition may be suspended, never shortened", 7, false, true},
        {"no such row", 99, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DailyPlaylist day = day_of_groups();
        EXPECT_EQ(daily::toggle_adjustable(day, c.id), c.adjustable);
        EXPECT_EQ(day.modified, c.adjustable);
        if (c.adjustable) {
            // Read only after a successful toggle, since the last case's id has no row to look at.
            EXPECT_TRUE(day.rows.find(c.id)->adjustable);
        }
        // A second fresh day keeps the adjustable toggle just made from influencing the suspended
        // one.
        DailyPlaylist other = day_of_groups();
        EXPECT_EQ(daily::toggle_suspended(other, c.id), c.suspended);
    }
}

TEST(DailyTimingFlags, SuspendingARowSuspendsItsGroupButNotItsNotes) {
    DailyPlaylist day = day_of_groups();
    ASSERT_TRUE(daily::toggle_suspended(day, 2));
    EXPECT_TRUE(day.rows[1].suspended);
    EXPECT_FALSE(day.rows[2].suspended) << "a BREAK note is never suspended";
    EXPECT_TRUE(day.rows[3].suspended) << "the time signal goes with its group";
    EXPECT_FALSE(day.rows[0].suspended);

    // Chaining a row into a suspended group: the rows after the first follow the first.
    ASSERT_TRUE(daily::toggle_chain(day, 1));
    // Chaining gave rows 2 and 4 the cleared flag of row 1, so this toggle suspends the whole
    // group and the next one releases it.
    ASSERT_TRUE(daily::toggle_suspended(day, 1));
    EXPECT_EQ(day.rows[0].suspended, true);
    EXPECT_EQ(day.rows[1].suspended, true);
    ASSERT_TRUE(daily::toggle_suspended(day, 1));
    EXPECT_FALSE(day.rows[1].suspended);
    EXPECT_FALSE(day.rows[3].suspended);
    // Written straight into the row, past toggle_suspended, so that row 1 differs from the rows
    // chained to it. Only then can the two chain toggles below show that joining a group copies
    // the flag of its first row.
    day.rows[0].suspended = true;
    ASSERT_TRUE(daily::toggle_chain(day, 1));  // unchained: 2, 3, 4 are a group of their own
    ASSERT_TRUE(daily::toggle_chain(day, 1));  // chained again: they follow row 1
    EXPECT_TRUE(day.rows[1].suspended);
    EXPECT_TRUE(day.rows[3].suspended);
    EXPECT_FALSE(day.rows[2].suspended);
}

TEST(DailyTimingFlags, CheckBitAndModifiedByUserFlip) {
    DailyPlaylist day = day_of_songs(2);
    // 6 has the lowest bit clear and two higher bits set. The toggle may flip only the lowest one,
    // 6 to 7 and back, and must leave the others as they are.
    day.rows[0].check_bit = 6;
    ASSERT_TRUE(daily::toggle_ignore_hour_month(day, 1));
    EXPECT_EQ(day.rows[0].check_bit, 7);
    ASSERT_TRUE(daily::toggle_ignore_hour_month(day, 1));
    EXPECT_EQ(day.rows[0].check_bit, 6);
    ASSERT_TRUE(daily::toggle_modified_by_user(day, 2));
    EXPECT_TRUE(day.rows[1].modified_by_user);
    EXPECT_FALSE(daily::toggle_ignore_hour_month(day, 99));
}

TEST(DailyExecutionMode, TheRowsTableDecidesAndAChangeIsTheUsers) {
    DailyPlaylist day = day_of({element("ZN_clips", 1), song(2), note("BREAK h0700 A")});
    struct Case {
        const char* name;
        RowId id;
        std::uint8_t mode;
        bool refused;
        bool changed;
    };
    // The cases share one day and run in this order. The only one that changes anything stands
    // last, because the modified flag would stay set for the cases after it.
    const Case cases[] = {
        {"short mark on a clip", 1, catalog::ModeShortMark, true, false},
        {"any mode on a note", 3, catalog::ModeDefault, true, false},
        {"the mode the row has", 2, catalog::ModeDefault, false, false},
        {"no such row", 99, catalog::ModeShortMark, false, false},
        {"short mark on a song", 2, catalog::ModeShortMark, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = daily::set_execution_mode(day, c.id, c.mode);
        // Three outcomes are kept apart: an error when the table does not permit the mode, false
        // when there is nothing to change, and true for a change. An unknown row is the second
        // kind, not an error.
        ASSERT_EQ(result.has_value(), !c.refused);
        if (c.refused) {
            EXPECT_EQ(result.error(), "modalità di esecuzione non permessa per questa riga");
        } else {
            EXPECT_EQ(result.value(), c.changed);
        }
        EXPECT_EQ(day.modified, c.changed);
    }
    EXPECT_EQ(day.rows[1].marks.executionmode, catalog::ModeShortMark);
    // This mark is what makes a later refresh_rows keep the row's marks, the new mode among them,
    // instead of taking the catalog's.
    EXPECT_TRUE(day.rows[1].modified_by_user);
}

TEST(DailyStopset, AOneSecondStopsetWhereTheRowStartsWrappingAtMidnight) {
    // The day starts half a second before midnight, at 23:59:59.5. The note holds whole seconds,
    // so the start is cut to 23:59:59, and one second later the clock wraps to 00:00:00 rather
    // than 24:00:00.
    DailyPlaylist day = day_of({song(1), song(2)}, 24 * kHour - 500);
    day.rows[1].clock_begin_hour = 23 * kHour;
    const auto id = daily::insert_stopset(day, 1).value();
    ASSERT_EQ(id, RowId{3});
    const catalog::DailyRow& stopset = day.rows[0];
    EXPECT_EQ(stopset.note, "STOPSET 23:59:59 00:00:00");
    EXPECT_EQ(stopset.title, stopset.note);
    EXPECT_EQ(stopset.table_element, "NOTE");
    EXPECT_EQ(stopset.key.size(), 32u);
    // Belonging to no channel, the note may also be pasted into the day of another channel.
    EXPECT_EQ(stopset.channel, "");

    const auto before_second = daily::insert_stopset(day, 2).value();
    ASSERT_EQ(before_second, RowId{4});
    EXPECT_EQ(ids_of(day), (std::vector<RowId>{3, 1, 4, 2}));
    // The STOPSET takes the clock of the row it is put in front of, while insert_rows takes that
    // of the row before the position.
    EXPECT_EQ(day.rows[2].clock_begin_hour, 23 * kHour);
    EXPECT_FALSE(daily::insert_stopset(day, 99).value());
}

// The difference counts in both directions and must reach a full second: 500 ms late and 999 ms
// early change nothing, exactly 1000 ms inserts the TIMESET.
TEST(DailyAlignDay, WithinASecondNothingElseATimesetAtTheTop) {
    DailyPlaylist day = day_of_songs(2);
    EXPECT_FALSE(daily::align_day(day, 6 * kHour + 500).value());
    EXPECT_FALSE(daily::align_day(day, 6 * kHour - 999).value());
    EXPECT_FALSE(day.modified);
    EXPECT_EQ(day.rows.size(), 2u);

    const auto timeset = daily::align_day(day, 6 * kHour + kSecond).value();
    ASSERT_EQ(timeset, RowId{3});
    EXPECT_EQ(day.rows[0].note, "TIMESET 06:00:01");
    EXPECT_EQ(day.rows[0].title, "TIMESET 06:00:01");
    EXPECT_EQ(day.rows[1].run_time, 6 * kHour + kSecond) << "the day now starts at the time";

    // The TIMESET at the top is rewritten, not doubled.
    EXPECT_EQ(daily::align_day(day, 30 * kHour + 2 * kSecond).value(), RowId{3});
    EXPECT_EQ(day.rows.size(), 3u);
    // The requested 30 h + 2 s is reduced to a time of day, 06:00:02. The row keeps its id 3
    // because only its text is rewritten.
    EXPECT_EQ(day.rows[0].note, "TIMESET 06:00:02");

    DailyPlaylist empty = day_of({});
    // A day without rows has no start to correct, so it gets no TIMESET.
    EXPECT_FALSE(daily::align_day(empty, kHour).value());
}

TEST(DailyRefreshRows, CatalogValuesExceptTheMarksTheUserChanged) {
    std::vector<catalog::DailyRow> rows = {song(1), song(2), element("ZN_compositions", 3), note("BREAK h0700 A"),
                                  element("ZN_automation", 5)};
    rows[1].modified_by_user = true;
    rows[1].marks.markin = 2 * kSecond;
    rows[2].category = "Sigle";
    // The errors flag turns the automation row into an unfilled slot, which is why id 5 is absent
    // from the ids asked for.
    rows[4].errors = true;
    DailyPlaylist day = day_of(std::move(rows));

    std::vector<std::int64_t> asked;
    const daily::ElementRowLookup lookup = [&](const catalog::DailyRow& row) -> std::shared_ptr<const catalog::RowMap> {
        asked.push_back(row.id_element);
        // The composition's catalog row has a description instead of a title, and neither marks
        // nor a category, so the refresh has to fill or keep these itself.
        if (row.id_element == 3)
            return std::make_shared<const catalog::RowMap>(
                catalog::RowMap{{"id", "3"}, {"description", "Sigla nuova"}, {"duration", "45000"}});
        return std::make_shared<const catalog::RowMap>(
            catalog::RowMap{{"id", std::to_string(row.id_element)}, {"title", "Nuovo titolo"},
                            {"filename", "nuovo.mp3"}, {"duration", "200000"}, {"markin", "1000"},
                            {"markout", "200000"}});
    };
    daily::refresh_rows(day, lookup);
    EXPECT_EQ(asked, (std::vector<std::int64_t>{1, 2, 3})) << "notes and unfilled slots are not looked up";

    const catalog::DailyRow& fresh = day.rows[0];
    EXPECT_EQ(fresh.title, "Nuovo titolo");
    EXPECT_EQ(fresh.filename, "nuovo.mp3");
    EXPECT_EQ(fresh.duration, 200'000);
    EXPECT_EQ(fresh.marks.markin, 1000);
    ASSERT_NE(fresh.element, nullptr);
    EXPECT_EQ(fresh.element->at("filename"), "nuovo.mp3");

    const catalog::DailyRow& users = day.rows[1];
    EXPECT_EQ(users.title, "Nuovo titolo");
    EXPECT_EQ(users.filename, "nuovo.mp3");
    EXPECT_EQ(users.marks.markin, 2 * kSecond) << "the user's marks stay";
    // The duration is kept together with the marks: the catalog's 200 s must not end up beside a
    // mark-in the user set on a 180 s song.
    EXPECT_EQ(users.duration, 3 * kMinute);

    const catalog::DailyRow& composition = day.rows[2];
    EXPECT_EQ(composition.title, "Sigla nuova");
    EXPECT_EQ(composition.duration, 45'000);
    // The catalog row gives no mark-out, so the row plays to the end of its duration.
    EXPECT_EQ(composition.marks.markout, 45'000);
    EXPECT_EQ(composition.category, "Sigle") << "an empty category does not replace the row's";
    // Each row counts from mark-in to mark-out: 200 - 1 = 199 s, then 180 - 2 = 178 s with the
    // user's mark-in, then 45 s. The note therefore starts 422 s into the day, at 06:07:02.
    EXPECT_EQ(day.rows[3].run_time, 6 * kHour + (199 + 178 + 45) * kSecond);
    EXPECT_TRUE(day.modified);
}

TEST(DailyRefreshRows, GeneratedRowsKeepTheirMarkAndARefreshThatFindsNothingNewChangesNothing) {
    // A generated mark is exactly three whole numbers joined by underscores, the first possibly
    // negative, with an optional " B" behind them. Two or four numbers, a letter among them or a
    // small b do not match, and the field is then overwritten with the element's file.
    const struct {
        const char* radio;  // the row's RadioFileaudio before the refresh
        const char* after;
    } cases[] = {
        {"1_2_102", "1_2_102"},       // a row generation placed
        {"1_2_102 B", "1_2_102 B"},   // a block's row
        {"-1_3_7", "-1_3_7"},         // placed without a template
        {"voce.mp3", "radio.mp3"},    // inserted by hand: the element's file
        {"", "radio.mp3"},
        {"1_2", "radio.mp3"},
        {"1_x_3", "radio.mp3"},
        {"1_2_3_4", "radio.mp3"},
        {"1_2_3 b", "radio.mp3"},
    };
    std::vector<catalog::DailyRow> rows;
    for (const auto& c : cases) {
        rows.push_back(song(static_cast<std::int64_t>(rows.size()) + 1));
        rows.back().radiofileaudio = c.radio;
    }
    DailyPlaylist day = day_of(std::move(rows));
    // The lookup repeats the title and length the songs already have, so the radio file is the
    // only value a refresh can change.
    const daily::ElementRowLookup lookup = [](const catalog::DailyRow& row) {
        return std::make_shared<const catalog::RowMap>(
            catalog::RowMap{{"id", std::to_string(row.id_element)}, {"title", row.title},
                            {"radiofileaudio", "radio.mp3"}, {"duration", "180000"}, {"markout", "180000"}});
    };
    EXPECT_TRUE(daily::refresh_rows(day, lookup));
    EXPECT_TRUE(day.modified);
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(day.rows[i].radiofileaudio, cases[i].after) << cases[i].radio;

    // Clears the modified flag left by the first refresh, so that the second one can be seen to
    // leave it clear.
    daily::mark_saved(day);
    const std::vector<catalog::DailyRow> before = day.rows.snapshot();
    EXPECT_FALSE(daily::refresh_rows(day, lookup)) << "the catalog holds what the day holds";
    EXPECT_FALSE(day.modified);
    for (std::size_t i = 0; i < before.size(); ++i) {
        // These are pointers, and the lookup builds a new map on each call. The row must point to
        // the new one even when the refresh reports no change.
        EXPECT_NE(day.rows[i].element, before[i].element) << "the element's fresh row is still taken";
        EXPECT_EQ(day.rows[i].key, before[i].key);
    }
}

// A song row shows its song's title and files, which the day does not store: a new title alone
// changes nothing of the day. A composition row keeps its own title: a new one is a change.
TEST(DailyRefreshRows, ANewTitleChangesOnlyTheRowsThatKeepTheirOwn) {
    for (const char* table : {"ZN_songs", "ZN_compositions"}) {
        DailyPlaylist day = day_of({element(table, 1)});
        // One answer serves both tables: a song reads its name from title, a composition from
        // description. The length equals the row's own, so the name is the only difference.
        const daily::ElementRowLookup lookup = [](const catalog::DailyRow&) {
            return std::make_shared<const catalog::RowMap>(catalog::RowMap{
                {"id", "1"}, {"title", "Nuovo"}, {"description", "Nuovo"}, {"duration", "180000"}, {"markout", "180000"}});
        };
        const bool own_title = std::string_view(table) == "ZN_compositions";
        EXPECT_EQ(daily::refresh_rows(day, lookup), own_title) << table;
        EXPECT_EQ(day.modified, own_title) << table;
        // The new title is visible in both cases; what differs is whether it counts as an edit
        // that needs saving.
        EXPECT_EQ(day.rows[0].title, "Nuovo") << table;
    }
}

}  // namespace
}  // namespace nuv::schedule::daily_edits_test
