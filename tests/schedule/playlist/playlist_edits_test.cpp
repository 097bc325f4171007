// The edits of an open manual playlist or Filler: the Filler's one copy of each element, rows
// replaced inside an intermission run, rows of another channel left out of a paste, execution
// modes with their refusal, the intermission runs (marking, their start held within the row
// they interrupt, runs merged or cleared after a delete or a move) and the refusals' texts.
#include "schedule/playlist/playlist_edits.hpp"

#include "schedule/playlist/playlist_fixtures.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace nuv::schedule::playlist_edits_test {
namespace {

using namespace playlist_test;

// An element is known by its table text and id together, and the table text is compared with its
// letter case: zn_Clips 2 is not zn_clips 2. Duplicates are looked for both among the rows already
// there and among those added by the same insert. A skipped duplicate is not a refusal; the call
// succeeds with fewer ids.
TEST(PlaylistInsertRows, TheFillerHoldsEachElementOnceAndItsMediaRowsAreAdjustable) {
    struct Case {
        const char* name;
        bool filler;
        std::vector<playlist::ElementToAdd> added;
        // Element ids, not row ids: the Filler's rule is about elements, while a manual playlist
        // can hold element 2 in two rows with different row ids.
        std::vector<std::int64_t> elements;  // after the insert at position 1
        std::size_t inserted;
    };
    const Case cases[] = {
        {"an element already in the Filler", true, {{"zn_clips", catalog_row(2, kSecond)}}, {1, 2}, 0},
        {"the same id of another table text", true, {{"zn_Clips", catalog_row(2, kSecond)}}, {1, 2, 2}, 1},
        {"one element twice in one insert", true,
         {{"zn_songs", catalog_row(5, kSecond)}, {"zn_songs", catalog_row(5, kSecond)}}, {1, 5, 2}, 1},
        {"a manual playlist takes an element twice", false, {{"zn_clips", catalog_row(2, kSecond)}}, {1, 2, 2}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlaylistRows playlist = playlist_of({stored_clip(1, kSecond), stored_clip(2, kSecond)}, c.filler);
        // The answer holds the ids of the rows really inserted, so it may be shorter than what was
        // asked for, or empty. The value is taken at once because no case here expects a refusal.
        const std::vector<RowId> ids = playlist::insert_rows(playlist, 1, c.added).value();
        EXPECT_EQ(ids.size(), c.inserted);
        // An insert that skips everything leaves the playlist unmodified.
        EXPECT_EQ(playlist.modified, c.inserted > 0);
        EXPECT_EQ(element_ids_of(playlist), c.elements);
        // The rows are found by id because their position depends on what was skipped. The added
        // elements here are all media, so the flag simply follows the kind of playlist.
        for (const RowId id : ids) EXPECT_EQ(playlist.rows.find(id)->adjustable, c.filler);
    }
}

// Position 99 in a playlist of one row is taken as its end, not refused. New row ids go on from
// the highest in use, here 1, giving 2 and 3.
TEST(PlaylistInsertRows, PastTheEndAppendsAndTheTimesFollow) {
    PlaylistRows playlist = playlist_of({stored_clip(1, 60 * kSecond)}, true);
    const std::vector<RowId> ids = playlist::insert_rows(
        playlist, 99, {{"zn_automation", catalog_row(8, 0)}, {"zn_clips", catalog_row(9, 30 * kSecond)}}).value();
    EXPECT_EQ(ids, (std::vector<RowId>{2, 3}));
    EXPECT_EQ(element_ids_of(playlist), (std::vector<std::int64_t>{1, 8, 9}));
    EXPECT_FALSE(playlist.rows[1].adjustable) << "only media rows are adjustable in the Filler";
    // Run times are worked out again after the insert: the automation row lasts 0, so the clip
    // after it also starts at 60 s, and 60 + 30 makes the length 90 s.
    EXPECT_EQ(playlist.rows[2].run_time, 60 * kSecond);
    EXPECT_EQ(playlist.length, 90 * kSecond);
}

// The row id, the intermission flag and the run's start belong to the place and stay; the chain
// flag and the user's mark belong to the old element and go.
TEST(PlaylistReplaceRow, TheNewElementKeepsTheRowsPlaceInItsRunAndNothingElse) {
    PlaylistRow run_row = stored_intermission(2, 30 * kSecond, 10 * kSecond);
    run_row.chain = true;
    run_row.modified_by_user = true;
    PlaylistRows playlist = playlist_of({stored_clip(1, 60 * kSecond), run_row});
    ASSERT_TRUE(playlist::replace_row(playlist, 2, "zn_songs", catalog_row(7, 20 * kSecond)));
    const PlaylistRow& row = playlist.rows[1];
    EXPECT_EQ(row.row_id, 2u);
    EXPECT_EQ(row.id_element, 7);
    EXPECT_EQ(row.table_element, "zn_songs");
    EXPECT_TRUE(row.intermissiontype);
    EXPECT_EQ(row.intermissionstartat, 10 * kSecond);
    EXPECT_FALSE(row.chain);
    EXPECT_FALSE(row.modified_by_user);
    // Rows of a run count in the length: 60 s plus the new 20 s, where the old element had 30 s.
    EXPECT_EQ(playlist.length, 80 * kSecond);
    EXPECT_TRUE(playlist.modified);

    PlaylistRows unchanged = playlist_of({stored_clip(1, 60 * kSecond)});
    // No row has id 9: the call answers false and leaves the playlist unmodified.
    EXPECT_FALSE(playlist::replace_row(unchanged, 9, "zn_songs", catalog_row(7, kSecond)));
    EXPECT_FALSE(unchanged.modified);
}

// A row passes when its channel is empty or exactly the target's. The comparison heeds letter
// case, so "b" is left out of a paste into "B" just as "A" is.
TEST(PlaylistPasteRows, RowsOfAnotherChannelsElementsAreLeftOut) {
    PlaylistRows source = playlist_of({stored_row("A_clips", 1, kSecond, {{"channel", "A"}}),
                                       stored_row("A_clips", 2, kSecond, {{"channel", ""}}),
                                       stored_row("A_clips", 3, kSecond, {{"channel", "B"}}),
                                       stored_row("A_clips", 4, kSecond, {{"channel", "b"}})});
    // The id 99 matches no row and is skipped without an error, leaving four copies of five ids
    // asked for.
    const std::vector<PlaylistRow> copies = playlist::copy_rows(source, std::vector<RowId>{4, 3, 2, 1, 99});
    ASSERT_EQ(copies.size(), 4u);

    PlaylistRows target = playlist_of({stored_clip(9, kSecond)});
    const std::vector<RowId> ids = playlist::paste_rows(target, copies, 0, "B").value();
    // These are new row ids given by the target, whose own row has id 1. That they equal the
    // element ids 2 and 3 is a coincidence of the numbers chosen.
    EXPECT_EQ(ids, (std::vector<RowId>{2, 3}));
    // The pasted rows keep the order they had in the source, although they were asked for from
    // last to first.
    EXPECT_EQ(element_ids_of(target), (std::vector<std::int64_t>{2, 3, 9}));
    EXPECT_TRUE(target.modified);

    PlaylistRows none = playlist_of({stored_clip(9, kSecond)});
    // When no row passes, the paste succeeds with an empty list and the target stays unmodified.
    EXPECT_TRUE(playlist::paste_rows(none, {copies[0]}, 0, "B").value().empty());
    EXPECT_FALSE(none.modified);
}

// There are three outcomes to tell apart: an error when the row's table does not permit the mode,
// false when nothing changes, and true when the mode was set. The caller must test for the error
// before reading the value.
TEST(PlaylistExecutionMode, TheRowsTableDecidesAndAChangeIsTheUsers) {
    PlaylistRows playlist = playlist_of({stored_clip(1, 60 * kSecond), stored_row("zn_songs", 2, 60 * kSecond),
                                         stored_row("zn_automation", 3, 0)});
    const auto refused = playlist::set_execution_mode(playlist, 2, catalog::ModeBackground);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), "modalità di esecuzione non permessa per questa riga");
    EXPECT_FALSE(playlist::set_execution_mode(playlist, 3, 0).has_value()) << "an automation row takes no mode";
    EXPECT_FALSE(playlist.modified);

    EXPECT_FALSE(playlist::set_execution_mode(playlist, 1, 0).value()) << "unchanged";
    // Mode 7 on a row that does not exist answers false and not an error, so the row is looked up
    // before the mode is judged.
    EXPECT_FALSE(playlist::set_execution_mode(playlist, 99, 7).value()) << "no such row";
    EXPECT_FALSE(playlist.modified);

    // The same mode that was refused for the song is accepted for the clip: the table decides, not
    // the mode alone.
    EXPECT_TRUE(playlist::set_execution_mode(playlist, 1, catalog::ModeBackground).value());
    EXPECT_TRUE(playlist.rows[0].modified_by_user);
    EXPECT_TRUE(playlist.modified);
    EXPECT_EQ(playlist.rows[1].run_time, 0) << "a background row adds no time";
}

// The toggles answer whether a row was changed, not the flag's new value: the clip's flag is
// turned on, while the automation row answers false and keeps its own.
TEST(PlaylistFlags, AdjustableIsForMediaAndTheUsersMarksGoWhenTheFlagIsCleared) {
    PlaylistRows playlist =
        playlist_of({stored_row("zn_clips", 1, 60 * kSecond, {{"markin", "3000"}}), stored_row("zn_automation", 2, 0)});
    EXPECT_TRUE(playlist::toggle_adjustable(playlist, 1));
    EXPECT_TRUE(playlist.rows[0].adjustable);
    EXPECT_FALSE(playlist::toggle_adjustable(playlist, 2));
    EXPECT_FALSE(playlist.rows[1].adjustable);

    EXPECT_TRUE(playlist::toggle_chain(playlist, 2)) << "the last row too";
    EXPECT_TRUE(playlist.rows[1].chain);
    EXPECT_FALSE(playlist::toggle_chain(playlist, 99));

    ASSERT_TRUE(playlist::toggle_modified_by_user(playlist, 1));
    // A mark the user would have set. Clearing the flag reads the marks back from the stored
    // fields, so 9000 gives way to the stored 3000.
    playlist.rows[0].marks.markin = 9000;
    ASSERT_TRUE(playlist::toggle_modified_by_user(playlist, 1));
    EXPECT_FALSE(playlist.rows[0].modified_by_user);
    EXPECT_EQ(playlist.rows[0].marks.markin, 3000);
}

// Rows 1 (60 s), 2 (30 s) in a run starting 10 s into row 1, 3 (20 s), 4 (40 s).
PlaylistRows with_a_run() {
    // Row ids here equal the element ids, so a key in the cases names both.
    return playlist_of({stored_clip(1, 60 * kSecond), stored_intermission(2, 30 * kSecond, 10 * kSecond),
                        stored_clip(3, 20 * kSecond), stored_clip(4, 40 * kSecond)});
}

// A run is a stretch of neighbouring flagged rows, and each of them holds a copy of the run's
// start. The answer is true when the toggled row becomes the first of a run; joining behind a run,
// leaving one and a missing row all answer false, so false does not mean that nothing changed.
TEST(PlaylistToggleIntermission, ARowStartsJoinsOrLeavesARun) {
    struct Case {
        const char* name;
        RowId key;
        bool answer;
        std::vector<bool> runs;
        // A row outside a run has start 0, and leaving a run puts it back to 0, so no old start is
        // left to be picked up later.
        std::vector<std::int64_t> starts;
    };
    const Case cases[] = {
        {"a row after a run joins it with its start", 3, false, {false, true, true, false},
         {0, 10 * kSecond, 10 * kSecond, 0}},
        {"a row between plain rows starts a run", 4, true, {false, true, false, true}, {0, 10 * kSecond, 0, 0}},
        {"a row of a run leaves it", 2, false, {false, false, false, false}, {0, 0, 0, 0}},
        {"no such row", 99, false, {false, true, false, false}, {0, 10 * kSecond, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlaylistRows playlist = with_a_run();
        const auto answer = playlist::toggle_intermission(playlist, c.key);
        // A missing row is not a refusal: it yields a value, false, with the playlist as it was.
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(answer.value(), c.answer);
        EXPECT_EQ(intermissions_of(playlist), c.runs);
        EXPECT_EQ(intermission_starts_of(playlist), c.starts);
    }
}

// Without a run before it, the toggled row takes the start of the run behind it: row 2 gets 7 s
// from row 3, and the two become one run with row 2 at its head.
TEST(PlaylistToggleIntermission, ARowBeforeARunTakesItsStartAndTheFirstRowIsRefused) {
    PlaylistRows playlist = playlist_of({stored_clip(1, 60 * kSecond), stored_clip(2, 30 * kSecond),
                                         stored_intermission(3, 20 * kSecond, 7 * kSecond)});
    EXPECT_TRUE(playlist::toggle_intermission(playlist, 2).value());
    EXPECT_EQ(intermission_starts_of(playlist), (std::vector<std::int64_t>{0, 7 * kSecond, 7 * kSecond}));

    PlaylistRows first = with_a_run();
    // An intermission interrupts the row before it, and the first row has none, so it is refused
    // before anything is changed.
    const auto refused = playlist::toggle_intermission(first, 1);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), "la prima riga non può essere un intervallo");
    EXPECT_EQ(intermissions_of(first), (std::vector<bool>{false, true, false, false}));
    EXPECT_FALSE(first.modified);
}

// The start is held between 0 and the span of the row before the run, 60 s here: 61 s becomes 60 s
// and -1 becomes 0. The answer compares the held value with the old one, not the value asked for.
TEST(PlaylistIntermissionStart, TheStartStaysWithinTheRowTheRunInterrupts) {
    struct Case {
        const char* name;
        RowId key;
        std::int64_t asked;
        bool changed;
        std::int64_t held;
    };
    const Case cases[] = {
        {"within the span", 2, 25 * kSecond, true, 25 * kSecond},
        {"above the span", 2, 61 * kSecond, true, 60 * kSecond},
        {"negative", 2, -1, true, 0},
        {"the current value", 2, 10 * kSecond, false, 10 * kSecond},
        {"a row in no run", 4, 5 * kSecond, false, 10 * kSecond},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Two rows form the run, so a start asked for through row 2 must also reach row 3.
        PlaylistRows playlist = playlist_of({stored_clip(1, 60 * kSecond), stored_intermission(2, 30 * kSecond, 10 * kSecond),
                                             stored_intermission(3, 20 * kSecond, 10 * kSecond), stored_clip(4, kSecond)});
        EXPECT_EQ(playlist::set_intermission_start(playlist, c.key, c.asked), c.changed);
        EXPECT_EQ(playlist.modified, c.changed);
        EXPECT_EQ(playlist.rows[1].intermissionstartat, c.held);
        EXPECT_EQ(playlist.rows[2].intermissionstartat, c.held) << "every row of the run";
    }
}

// The limits 0 and span cross when the span is negative, and then 0 has to win; holding the start
// under the span last would store a negative start.
TEST(PlaylistIntermissionStart, ARunStartingBeforeTheRowItInterruptsHoldsItsStartAtZero) {
    // Row 3, a liner over its beginning, is shown from where it begins to speak, 30 s before
    // its slot and so before row 2 starts: the span of row 2 before the run is negative.
    PlaylistRows playlist = playlist_of(
        {stored_clip(1, 60 * kSecond), stored_clip(2, 10 * kSecond),
         stored_row("zn_clips", 3, 30 * kSecond, {{"executionmode", "2"}}), stored_clip(4, 40 * kSecond)});
    ASSERT_TRUE(playlist::toggle_intermission(playlist, 3).value());
    // By the figures above, row 3 shows at 70 - 30 = 40 s while row 2 starts at 60 s, about 20 s
    // the wrong way round. The test relies only on the sign.
    const std::int64_t span = playlist::row_intermission_length(playlist, 3);
    // With a span of 0 or more the checks below would no longer cover the crossed limits, so the
    // test stops here.
    ASSERT_LT(span, 0) << "run times " << playlist.rows[1].run_time << " " << playlist.rows[2].run_time;
    // One value above the span, one equal to it and one just below 0: each is held at 0, which the
    // new run already has, so each answers false.
    for (const std::int64_t asked : {std::int64_t{5 * kSecond}, span, std::int64_t{-1}}) {
        SCOPED_TRACE(asked);
        EXPECT_FALSE(playlist::set_intermission_start(playlist, 3, asked)) << "held at 0, where it is";
        EXPECT_EQ(playlist.rows[2].intermissionstartat, 0);
    }
    // A run already started later is brought back to 0, not below.
    playlist.rows.mutable_rows()[2].intermissionstartat = 5 * kSecond;
    // Asking for 4 s still answers true, because the stored 5 s changes to 0.
    EXPECT_TRUE(playlist::set_intermission_start(playlist, 3, 4 * kSecond));
    EXPECT_EQ(playlist.rows[2].intermissionstartat, 0);
    playlist.rows.mutable_rows()[2].intermissionstartat = 5 * kSecond;
    // The same limit applies when runs are put right after an edit, with no start asked for.
    playlist::fix_intermissions_after(playlist, 1);
    EXPECT_EQ(playlist.rows[2].intermissionstartat, 0);
}

// Once row 3 is gone the two runs touch, and both interrupt row 1, whose span is 60 s. A later
// start within that span gives way to the earlier run's 10 s. One above it, 70 s, is only brought
// down to 60 s, so neighbouring flagged rows can hold different starts.
TEST(PlaylistDeleteRows, DeletingTheRowBetweenTwoRunsMergesThem) {
    struct Case {
        const char* name;
        std::int64_t later_start;
        std::vector<std::int64_t> starts;  // after the delete
    };
    const Case cases[] = {
        {"a later start within the span takes the earlier", 50 * kSecond, {0, 10 * kSecond, 10 * kSecond, 0}},
        {"a later start above the span becomes the span", 70 * kSecond, {0, 10 * kSecond, 60 * kSecond, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The plain last row shows that the flags and starts are changed in the touching runs and
        // no further.
        PlaylistRows playlist = playlist_of({stored_clip(1, 60 * kSecond), stored_intermission(2, 30 * kSecond, 10 * kSecond),
                                             stored_clip(3, 20 * kSecond),
                                             stored_intermission(4, 40 * kSecond, c.later_start), stored_clip(5, kSecond)});
        ASSERT_TRUE(playlist::delete_rows(playlist, std::vector<RowId>{3}));
        EXPECT_EQ(intermissions_of(playlist), (std::vector<bool>{false, true, true, false}));
        EXPECT_EQ(intermission_starts_of(playlist), c.starts);
        EXPECT_TRUE(playlist.modified);
    }
}

// The first row cannot be an intermission. Toggling refuses it, but a move goes through and clears
// the row's flag and start instead.
TEST(PlaylistMoveRows, ARowOfARunMovedToTheTopLeavesIt) {
    PlaylistRows playlist = with_a_run();
    ASSERT_TRUE(playlist::move_rows(playlist, std::vector<RowId>{2}, 0));
    EXPECT_EQ(element_ids_of(playlist), (std::vector<std::int64_t>{2, 1, 3, 4}));
    EXPECT_EQ(intermissions_of(playlist), (std::vector<bool>{false, false, false, false}));
    EXPECT_EQ(intermission_starts_of(playlist), (std::vector<std::int64_t>{0, 0, 0, 0}));
    // Times follow the new order: 30 s for the moved row, then 60 s and 20 s, give starts of 0,
    // 30, 90 and 110 s.
    EXPECT_EQ(run_times_of(playlist), (std::vector<std::int64_t>{0, 30 * kSecond, 90 * kSecond, 110 * kSecond}));

    // Ids that match no row make both edits answer false.
    EXPECT_FALSE(playlist::move_rows(playlist, std::vector<RowId>{99}, 0));
    EXPECT_FALSE(playlist::delete_rows(playlist, std::vector<RowId>{99}));
}

}  // namespace
}  // namespace nuv::schedule::playlist_edits_test
