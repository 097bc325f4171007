// The manual playlist model: rows made from catalog rows by table kind, loading with the marks
// read again, the IntermissionType that goes back to the table as it came unless the user
// changed the intermission, the times counted from the start time, and the playing length.
#include "schedule/playlist/playlist_model.hpp"

#include "schedule/playlist/playlist_edits.hpp"
#include "schedule/playlist/playlist_fixtures.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace nuv::schedule::playlist_model_test {
namespace {

using namespace playlist_test;

TEST(PlaylistElementRow, OnlyAMediaRowTakesMarksAndTheAdjustableFlag) {
    struct Case {
        const char* table;
        bool adjustable;
        std::int64_t markin;
    };
    // All three tables get the same catalog row with a markin column of 1500 and ask for
    // adjustable, so the differences in the result come from the table name alone.
    for (const Case& c : {Case{"zn_songs", true, 1500}, Case{"zn_Automation", false, 0}, Case{"NOTE", false, 0}}) {
        SCOPED_TRACE(c.table);
        const PlaylistRow row = playlist::element_row(c.table, catalog_row(42, 60 * kSecond, {{"markin", "1500"}}), true);
        EXPECT_EQ(row.table_element, c.table);
        EXPECT_EQ(row.id_element, 42);
        EXPECT_EQ(row.adjustable, c.adjustable);
        EXPECT_EQ(row.marks.markin, c.markin);
        // The catalog row has a title, yet the row's own title stays empty: the catalog's texts
        // are kept in row.row and not copied out.
        EXPECT_TRUE(row.title.empty());
        EXPECT_EQ(row.row, catalog_row(42, 60 * kSecond, {{"markin", "1500"}}));
    }
}

TEST(PlaylistLoadRows, RowsTakeIdsAndTimesAndMediaRowsReadTheirMarksAgain) {
    PlaylistRow changed_by_user = stored_row("zn_clips", 3, 45 * kSecond, {{"markin", "5000"}});
    changed_by_user.modified_by_user = true;
    changed_by_user.marks.markin = 10 * kSecond;
    PlaylistRow stale = stored_row("zn_clips", 2, 30 * kSecond, {{"markin", "5000"}});
    // Leftovers of an earlier state, without modified_by_user: loading has to replace both the
    // mark and the run time, so neither 1 nor 999 may show below.
    stale.marks.markin = 1;
    stale.run_time = 999;

    PlaylistRows playlist;
    playlist.modified = true;
    playlist::load_rows(playlist, {stored_clip(1, 60 * kSecond), stale, changed_by_user});
    EXPECT_FALSE(playlist.modified);
    EXPECT_EQ(row_ids_of(playlist), (std::vector<RowId>{1, 2, 3}));
    EXPECT_EQ(playlist.rows[1].marks.markin, 5000) << "the element's marks, not the stored ones";
    EXPECT_EQ(playlist.rows[2].marks.markin, 10 * kSecond) << "the user's own marks stay";
    // Each row starts where the played part of the one before it ends. Row 2 plays 30 s less its 5
    // s markin, so row 3 starts at 60 + 25 = 85 s; row 3 plays 45 - 10 = 35 s and ends at 120 s,
    // which is also the length.
    EXPECT_EQ(run_times_of(playlist), (std::vector<std::int64_t>{0, 60 * kSecond, 85 * kSecond}));
    EXPECT_EQ(playlist.rows[2].run_time_end, 120 * kSecond);
    EXPECT_EQ(playlist.length, 120 * kSecond);

    // Loading again (the refresh) gives new row ids: they are never reused.
    playlist::load_rows(playlist, {stored_clip(1, 60 * kSecond)});
    // The id counter goes on after 3 although the rows that held 1 to 3 are gone, so an id held
    // from before the refresh cannot hit a new row.
    EXPECT_EQ(row_ids_of(playlist), (std::vector<RowId>{4}));
    EXPECT_EQ(playlist.length, 60 * kSecond);
}

TEST(PlaylistStartTime, TimesCountFromTheStartWhichStaysInTheDayAndIsNoEdit) {
    struct Case {
        std::int64_t asked;
        std::int64_t held;
    };
    // A day has 86,400,000 ms, so 90,000,000 is held at its last millisecond, 86,399,999, and a
    // negative start is held at 0.
    for (const Case& c : {Case{10 * 3600 * kSecond, 10 * 3600 * kSecond}, Case{-5, 0}, Case{90'000'000, 86'399'999}}) {
        SCOPED_TRACE(c.asked);
        PlaylistRows playlist = playlist_of({stored_clip(1, 60 * kSecond), stored_clip(2, 30 * kSecond)});
        playlist::set_start_time(playlist, c.asked);
        EXPECT_EQ(playlist.start_time, c.held);
        EXPECT_FALSE(playlist.modified);
        // Run times and length are relative and do not move with the start; it reaches the timing
        // as base_time, which for the second row is the same value and not that row's own clock
        // time.
        EXPECT_EQ(run_times_of(playlist), (std::vector<std::int64_t>{0, 60 * kSecond}));
        EXPECT_EQ(playlist.length, 90 * kSecond);
        EXPECT_EQ(playlist::timing_items(playlist)[1].base_time, c.held);
    }
}

// What the row carries after it was read with a stored IntermissionType and then maybe
// changed by the user, and what a save writes back.
TEST(PlaylistIntermissionType, OnlyOneIsAnIntermissionAndOtherValuesGoBackUnlessChanged) {
    struct Case {
        const char* name;
        std::int64_t stored;
        bool toggle;
        bool flag;
        std::int64_t written;
    };
    const Case cases[] = {
        {"1 read", 1, false, true, 1},
        {"0 read", 0, false, false, 0},
        {"2 of the desktop program read", 2, false, false, 2},
        {"3 of the desktop program read", 3, false, false, 3},
        {"2 made an intermission", 2, true, true, 1},
        {"1 made a plain row", 1, true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlaylistRow row = stored_clip(2, 30 * kSecond);
        playlist::read_intermission_type(row, c.stored);
        // The row under test goes second and so gets row id 2, the id that toggle_intermission
        // takes below; its index is 1.
        PlaylistRows playlist = playlist_of({stored_clip(1, 60 * kSecond), row});
        if (c.toggle) {
            ASSERT_TRUE(playlist::toggle_intermission(playlist, 2).has_value());
        }
        EXPECT_EQ(playlist.rows[1].intermissiontype, c.flag);
        // The flag alone can't give the value to save, as 0, 2 and 3 all read as false. The row
        // has to remember the number it was read with until a toggle overrides it: 2 then becomes
        // 1, and 1 becomes 0.
        EXPECT_EQ(playlist::stored_intermission_type(playlist.rows[1]), c.written);
    }
}

TEST(PlaylistIntermissionType, AStoredTwoSurvivesEditsThatDoNotTouchTheIntermission) {
    PlaylistRow row = stored_clip(2, 30 * kSecond);
    playlist::read_intermission_type(row, 2);
    PlaylistRows playlist = playlist_of({stored_clip(1, 60 * kSecond), row, stored_clip(3, 10 * kSecond)});
    ASSERT_TRUE(playlist::replace_row(playlist, 2, "zn_clips", catalog_row(7, 20 * kSecond)));
    // Replacing keeps row id 2, so the same id serves for the move and the copy. The order goes
    // from ids 1, 2, 3 to 2, 1, 3, and the paste at index 3 puts the copy at the end, hence the
    // checks on rows 0 and 3.
    ASSERT_TRUE(playlist::move_rows(playlist, std::vector<RowId>{2}, 0));
    const std::vector<PlaylistRow> copies = playlist::copy_rows(playlist, std::vector<RowId>{2});
    ASSERT_EQ(playlist::paste_rows(playlist, copies, 3, "zn").value().size(), 1u);
    EXPECT_EQ(playlist::stored_intermission_type(playlist.rows[0]), 2);
    EXPECT_EQ(playlist::stored_intermission_type(playlist.rows[3]), 2);
}

TEST(PlaylistTimingItems, MarksComeFromTheUserOrTheElementAndTextsByKind) {
    PlaylistRow note;
    note.table_element = "NOTE";
    note.title = "Buongiorno";
    note.note = "Buongiorno a tutti";
    note.duration = 5 * kSecond;
    note.marks.markout = 4 * kSecond;
    PlaylistRow automation = stored_row("zn_automation", 2, 0, {{"note", "avvio"}});
    PlaylistRow changed = stored_row("zn_clips", 3, 60 * kSecond, {{"markin", "1000"}, {"executionmode", "5"}});
    changed.modified_by_user = true;
    PlaylistRow missing;
    missing.table_element = "zn_clips";
    missing.title = "Non più in archivio";
    missing.marks.markin = 7;
    PlaylistRow missing_changed = missing;
    missing_changed.modified_by_user = true;

    PlaylistRows playlist = playlist_of({note, automation, changed, missing, missing_changed});
    playlist.rows[2].marks.markin = 2000;
    // Differs from the element's 5 as well, so the 0 expected below shows that a user mode out of
    // range doesn't fall back to the column.
    playlist.rows[2].marks.executionmode = 12;
    const std::vector<TimingItem> items = playlist::timing_items(playlist);
    ASSERT_EQ(items.size(), 5u);

    EXPECT_EQ(items[0].title, "Buongiorno");
    EXPECT_EQ(items[0].note, "Buongiorno a tutti");
    EXPECT_EQ(items[0].duration, 5 * kSecond);
    EXPECT_EQ(items[0].mark_out, 4 * kSecond);
    // catalog_row fills both texts: an automation is titled by the name column, Jingle, and a clip
    // by the title column, Volare.
    EXPECT_EQ(items[1].title, "Jingle");
    EXPECT_EQ(items[1].note, "avvio");
    EXPECT_EQ(items[2].title, "Volare");
    EXPECT_EQ(items[2].duration, 60 * kSecond);
    EXPECT_EQ(items[2].mark_in, 2000) << "the user's marks";
    EXPECT_EQ(items[2].execution_mode, 0) << "a mode beyond 9 is none";
    EXPECT_EQ(items[3].title, "Non più in archivio");
    EXPECT_EQ(items[3].duration, 0);
    EXPECT_EQ(items[3].mark_in, 0) << "neither the user's marks nor an element";
    EXPECT_EQ(items[4].mark_in, 7);
}

TEST(PlaylistRecomputeTimes, AnAutoVoiceOverTakesThePartItPlaysAsItsMarks) {
    // Over the last 10 s of row 1 (its outtro at 50 s) up to the 5 s intro of row 3.
    PlaylistRows playlist = playlist_of({stored_row("zn_clips", 1, 60 * kSecond, {{"outtro", "50000"}}),
                                         stored_row("zn_clips", 2, 30 * kSecond, {{"executionmode", "6"}}),
                                         stored_row("zn_clips", 3, 40 * kSecond, {{"intro", "5000"}})});
    // Loading has already worked these out, since playlist_of goes through load_rows. The
    // voice-over plays 25 - 10 = 15 s, the 10 s tail of row 1 plus the 5 s intro of row 3, and
    // those two parts come back as mixin and mixout.
    const catalog::MarkFields& marks = playlist.rows[1].marks;
    EXPECT_EQ(marks.markin, 10 * kSecond);
    EXPECT_EQ(marks.markout, 25 * kSecond);
    EXPECT_EQ(marks.mixin, 10 * kSecond);
    EXPECT_EQ(marks.mixout, 5 * kSecond);
    // Computed marks must not count as the user's: with the flag set, the next load would keep
    // them instead of reading the element's marks.
    EXPECT_FALSE(playlist.rows[1].modified_by_user);
    EXPECT_EQ(playlist.rows[0].marks.markin, 0) << "other rows keep their marks";
}

TEST(PlaylistTotalLength, FromTheFirstStartToWhereTheLastRowStopsPlaying) {
    struct Case {
        const char* name;
        std::vector<PlaylistRow> rows;
        std::int64_t total;
    };
    // The third case ends at 60 + (15 - 5) = 70 s, as only the part between the marks counts. In
    // the last one the 30 s of the background row add nothing, so 60 s remain.
    const Case cases[] = {
        {"empty", {}, 0},
        {"plain rows", {stored_clip(1, 60 * kSecond), stored_clip(2, 30 * kSecond)}, 90 * kSecond},
        {"the last row's played part",
         {stored_clip(1, 60 * kSecond),
          stored_row("zn_clips", 2, 30 * kSecond, {{"markin", "5000"}, {"markout", "15000"}})},
         70 * kSecond},
        {"a last row in the background stops at its start",
         {stored_clip(1, 60 * kSecond), stored_row("zn_clips", 2, 30 * kSecond, {{"executionmode", "7"}})},
         60 * kSecond},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(playlist::total_length(playlist_of(c.rows)), c.total);
    }
}

}  // namespace
}  // namespace nuv::schedule::playlist_model_test
