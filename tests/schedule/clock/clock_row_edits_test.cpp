// The edits of an open clock: insertion and the ids it gives, chains and the suspended flag
// along them, replacing rows (flags carried, block notes renamed), execution modes, the
// user's marks, and pasting copies.
#include "schedule/clock/clock_row_edits.hpp"

#include "schedule/clock/clock_fixtures.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nuv::schedule::clock_row_edits_test {
namespace {

using namespace clock_test;
using editing::RowId;

// A note row that is not a plain note, for the cases where the two kinds must part: it takes the
// suspended flag of its chain, while a plain note drops it.
ClockElement time_signal() { return clock::note_element(NoteText{"TIMESIGNAL", "Top", 0}, "CH1"); }

// The flags of each row as one word per row: C chained, S suspended, A adjustable, - none.
std::vector<std::string> flags_of(const ClockRows& clock) {
    std::vector<std::string> out;
    for (const ClockElement& row : clock.rows.rows()) {
        // The letters are added in a fixed order, C then S then A, so a row with several flags has
        // one spelling and the words can be compared as text.
        std::string word;
        if (row.chain) word += 'C';
        if (row.suspended) word += 'S';
        if (row.adjustable) word += 'A';
        out.push_back(word.empty() ? "-" : word);
    }
    return out;
}

TEST(ClockInsertRows, ThreeRowsAtOneGoBetweenTheTwoOldOnes) {
    ClockRows clock = clock_of({clock_song(1, "old 0"), clock_song(1, "old 1")});
    // Index 1 is the place the first new row gets, so "old 1" moves behind all three. The new ids
    // go on from the two rows already there and come back in the order of insertion.
    const std::vector<RowId> ids = clock::insert_rows(clock, 1, {clock_note("a"), clock_note("b"), clock_note("c")}).value();
    EXPECT_EQ(ids, (std::vector<RowId>{3, 4, 5}));
    EXPECT_EQ(titles(clock), (std::vector<std::string>{"old 0", "a", "b", "c", "old 1"}));
    clock::insert_rows(clock, 40, {clock_note("d")}).value();
    EXPECT_EQ(titles(clock).back(), "d") << "past the end appends";
}

TEST(ClockMoveDeleteRows, OnlyUnknownIdsChangeNothing) {
    ClockRows clock = clock_of({clock_song(1, "A"), clock_song(1, "B"), clock_song(1, "C"), clock_song(1, "D"), clock_song(1, "E")});
    // The five rows have ids 1 to 5, so these lie below, just above and far above the range. The
    // answer false tells the caller that the clock was left as it was.
    const std::vector<RowId> unknown{0, 6, 99};
    EXPECT_FALSE(clock::move_rows(clock, unknown, 0));
    EXPECT_FALSE(clock::delete_rows(clock, unknown));
    EXPECT_EQ(titles(clock), (std::vector<std::string>{"A", "B", "C", "D", "E"}));

    const std::vector<RowId> b_and_d{2, 4};
    // The indices come back in clock order, each once: the repeated 4 counts once and the unknown
    // 99 is passed over.
    EXPECT_EQ(clock::row_indices(clock, std::vector<RowId>{4, 99, 2, 4}), (std::vector<std::size_t>{1, 3}));
    // The target index is counted before the rows are taken out. Index 4 is E, so B and D land in
    // front of it; counted after the removal, 4 would lie past the remaining A, C, E and put them
    // at the end.
    EXPECT_TRUE(clock::move_rows(clock, b_and_d, 4));
    EXPECT_EQ(titles(clock), (std::vector<std::string>{"A", "C", "B", "D", "E"}));
    // Id 3 is still C although the move has put it at index 1: ids follow the row and not its
    // place. One known id among the unknown ones is enough for the answer true.
    EXPECT_TRUE(clock::delete_rows(clock, std::vector<RowId>{99, 3}));
    EXPECT_EQ(titles(clock), (std::vector<std::string>{"A", "B", "D", "E"}));
}

TEST(ClockToggleChain, TheChainTakesTheToggledRowsSuspendedFlag) {
    // Chaining passes the suspended flag forward, never back. In the case that reaches the chain's
    // end, row 1 is joined to row 2, which is already chained to row 3, so both take S; row 3 is
    // not chained, so row 4 stays "-".
    const struct {
        const char* why;
        std::vector<ClockElement> rows;
        RowId id;
        bool answer;
        std::vector<std::string> expected;
    } cases[] = {
        {"the last row cannot be chained", {clock_song(1), clock_song(1)}, 2, false, {"-", "-"}},
        {"the last row can be unchained", {clock_song(1), chained(clock_song(1))}, 2, true, {"-", "-"}},
        {"an unknown id", {clock_song(1)}, 9, false, {"-"}},
        {"the next row takes the flag, the chain's first row keeps its own",
         {chained(clock_song(1)), suspended(clock_song(1)), clock_song(1)}, 2, true, {"C", "CS", "S"}},
        {"a plain note loses adjustable and suspended instead",
         {chained(clock_song(1)), suspended(clock_song(1)), adjustable(clock_note("x"))}, 2, true, {"C", "CS", "-"}},
        {"a plain note loses them even when the flag is off",
         {chained(clock_song(1)), clock_song(1), suspended(adjustable(clock_note("x")))}, 2, true, {"C", "C", "-"}},
        {"a time signal takes the flag", {chained(clock_song(1)), suspended(clock_song(1)), time_signal()}, 2, true,
         {"C", "CS", "S"}},
        {"the flag reaches the chain's end",
         {suspended(clock_song(1)), chained(clock_song(1)), clock_song(1), clock_song(1)}, 1, true, {"CS", "CS", "S", "-"}},
        {"unchaining touches nothing after the row",
         {chained(clock_song(1)), chained(suspended(clock_song(1))), clock_song(1)}, 2, true, {"C", "S", "-"}},
    };
    for (const auto& c : cases) {
        // The clock is built without recomputing its times, which would clear a chain flag on the
        // last row. That is how a chained last row can exist here and be unchained.
        ClockRows clock = clock_of(c.rows);
        EXPECT_EQ(clock::toggle_chain(clock, c.id), c.answer) << c.why;
        EXPECT_EQ(flags_of(clock), c.expected) << c.why;
    }
}

TEST(ClockToggleSuspended, TheWholeChainFollowsButPlainNotes) {
    // A chain runs from its first chained row up to and including the first row that is not
    // chained. In the second case, toggling row 4 reaches rows 2 to 5. The plain note in row 3
    // loses S but keeps A, unlike in toggle_chain, where a plain note loses both.
    const struct {
        const char* why;
        std::vector<ClockElement> rows;
        RowId id;
        std::vector<std::string> expected;
    } cases[] = {
        {"a row outside chains alone", {clock_song(1), clock_song(1), clock_song(1)}, 2, {"-", "S", "-"}},
        {"from the chain's first to its last row",
         {clock_song(1), chained(clock_song(1)), chained(adjustable(suspended(clock_note("x")))), chained(clock_song(1)), clock_song(1), clock_song(1)},
         4,
         {"-", "CS", "CA", "CS", "S", "-"}},
        {"the chain's last row (not chained itself) reaches back to the first",
         {chained(clock_song(1)), chained(time_signal()), clock_song(1), clock_song(1)}, 3, {"CS", "CS", "S", "-"}},
        {"turning it off turns the chain off",
         {chained(suspended(clock_song(1))), suspended(clock_song(1))}, 1, {"C", "-"}},
    };
    for (const auto& c : cases) {
        ClockRows clock = clock_of(c.rows);
        EXPECT_TRUE(clock::toggle_suspended(clock, c.id)) << c.why;
        EXPECT_EQ(flags_of(clock), c.expected) << c.why;
    }
    ClockRows clock = clock_of({clock_song(1)});
    EXPECT_FALSE(clock::toggle_suspended(clock, 5));
}

TEST(ClockToggleAdjustable, OnlyTheRowItself) {
    // The row is chained to the next one on purpose: adjustable must not travel along the chain as
    // suspended does.
    ClockRows clock = clock_of({chained(clock_song(1)), clock_song(1)});
    EXPECT_TRUE(clock::toggle_adjustable(clock, 1));
    EXPECT_EQ(flags_of(clock), (std::vector<std::string>{"CA", "-"}));
    EXPECT_FALSE(clock::toggle_adjustable(clock, 3));
}

TEST(ClockReplaceRow, ElementRowsCarryTheOldFlags) {
    const RowMap filter{{"id", "4"}, {"description", "Hits"}, {"table_element", "ch1_songs"}};
    // Whether the flags carry over depends on the kind of the new row: elements of a catalog table
    // take them, while notes, blocks and a row without table do not. "zn_Blocks" is in mixed case
    // because the table name is matched whatever its case.
    const struct {
        const char* why;
        ClockElement row;
        bool carries;
    } cases[] = {
        {"a songs row", clock::element_from_row("ch1_songs", song_catalog_row(8, 1000), "CH2"), true},
        {"a filter", clock::element_from_row("ch1_filters", filter, "CH2"), true},
        {"an automation", clock::element_from_row("ch1_automation", {{"id", "5"}}, "CH2"), true},
        {"a note", clock_note("Call the office"), false},
        {"a block", clock::block_element("zn_Blocks", "Morning", 0, 0, "CH2"), false},
        {"an empty table", ClockElement{}, false},
    };
    for (const auto& c : cases) {
        // The old row has every flag on and the replacements have them off, so a flag found on
        // afterwards can only have been carried over.
        ClockElement old = chained(suspended(adjustable(clock_song(1, "old"))));
        old.id = 31;
        old.channel = "CH1";
        old.modified_by_user = true;
        old.skip_if_without_announce = true;
        // The replaced row stands in the middle, since a last row could not rightly stay chained.
        ClockRows clock = clock_of({clock_song(1), old, clock_song(1)});
        ClockElement replacement = c.row;
        EXPECT_TRUE(clock::replace_row(clock, 2, replacement)) << c.why;
        const ClockElement& now = clock.rows[1];
        EXPECT_EQ(now.title, c.row.title) << c.why;
        // Row id, stored id and channel belong to the place in the clock and survive the
        // replacement. The channel CH2 that most of the new rows bring is dropped for the old
        // row's CH1.
        EXPECT_EQ(now.row_id, 2u) << c.why;
        EXPECT_EQ(now.id, 31) << c.why;
        EXPECT_EQ(now.channel, "CH1") << c.why;
        EXPECT_EQ(now.chain, c.carries) << c.why;
        EXPECT_EQ(now.suspended, c.carries) << c.why;
        EXPECT_EQ(now.adjustable, c.carries) << c.why;
        EXPECT_FALSE(now.modified_by_user) << c.why << ": never carried";
        EXPECT_FALSE(now.skip_if_without_announce) << c.why << ": never carried";
    }
    ClockRows clock = clock_of({clock_song(1, "only")});
    EXPECT_FALSE(clock::replace_row(clock, 7, clock_note("x")));
    EXPECT_EQ(titles(clock), std::vector<std::string>{"only"});
}

TEST(ClockReplaceRow, RenamingOneEndOfABlockRenamesTheOther) {
    // A rename needs a block note of the same kind before and after, and it matches the whole
    // name, so "BLOCKEND AB" is not touched by renaming A. Once the begin note turns into a stop
    // set there is no new name to pass on, and its end note keeps the old one.
    const struct {
        const char* why;
        std::vector<ClockElement> rows;
        RowId id;
        ClockElement replacement;
        std::vector<std::string> expected;  // titles; notes must match them
    } cases[] = {
        {"the begin note renames every end note of the same name",
         {clock_note("BLOCKBEGIN A"), clock_song(1), clock_note("BLOCKEND A"), clock_note("BLOCKEND AB"), clock_note("BLOCKEND A")},
         1,
         clock_note("BLOCKBEGIN B"),
         {"BLOCKBEGIN B", "Canzone", "BLOCKEND B", "BLOCKEND AB", "BLOCKEND B"}},
        {"the end note renames the begin note",
         {clock_note("BLOCKBEGIN A"), clock_note("BLOCKEND A")},
         2,
         clock_note("BLOCKEND Z"),
         {"BLOCKBEGIN Z", "BLOCKEND Z"}},
        {"an element titled like a block note is no block",
         {clock_song(1, "BLOCKBEGIN A"), clock_note("BLOCKEND A")},
         1,
         clock_note("BLOCKBEGIN B"),
         {"BLOCKBEGIN B", "BLOCKEND A"}},
        {"a begin note replaced by another kind of note",
         {clock_note("BLOCKBEGIN A"), clock_note("BLOCKEND A")},
         1,
         clock_note("STOPSET 00:10:00 00:12:00"),
         {"STOPSET 00:10:00 00:12:00", "BLOCKEND A"}},
    };
    for (const auto& c : cases) {
        ClockRows clock = clock_of(c.rows);
        EXPECT_TRUE(clock::replace_row(clock, c.id, c.replacement)) << c.why;
        EXPECT_EQ(titles(clock), c.expected) << c.why;
        for (const ClockElement& row : clock.rows.rows()) {
            // Songs are left out because their note is empty and would never equal the title. For
            // notes both texts have to be renamed together, on the other end of the block as well.
            if (clock::is_note_row(row)) {
                EXPECT_EQ(row.note, row.title) << c.why;
            }
        }
    }
}

TEST(ClockSetExecutionMode, AllowedModesChangeTheRowAsTheUsers) {
    // For a filter the allowed modes follow from the table it draws from, named in its
    // table_element column, and not from the filters table.
    const RowMap songs_filter{{"id", "4"}, {"table_element", "ch1_songs"}};
    const RowMap clips_filter{{"id", "4"}, {"table_element", "ch1_clips"}};
    const std::string refused = "modalità di esecuzione non permessa per questa riga";
    // There are three outcomes: true for a change, false when the row already has the mode, and an
    // error when the mode is not permitted. Permission is checked first: the note already stands
    // at mode 0, yet asking for 0 is refused and not answered with false.
    const struct {
        const char* why;
        ClockElement row;
        std::uint8_t mode;
        bool answer;
        std::string error;
        std::int64_t mode_after;
        bool modified_after;
    } cases[] = {
        {"a short mark on a song", clock_song(1), 8, true, "", 8, true},
        {"the mode the row has", with_mode(clock_song(1), 8), 8, false, "", 8, false},
        {"a short mark on a clip", clock::element_from_row("ch1_clips", {{"id", "3"}}, "CH1"), 8, false, refused, 0,
         false},
        {"background on a clip", clock::element_from_row("ch1_clips", {{"id", "3"}}, "CH1"), 7, true, "", 7, true},
        {"a note has no modes", clock_note("x"), 0, false, refused, 0, false},
        {"a filter of songs takes the songs' modes", clock::element_from_row("ch1_filters", songs_filter, "CH1"), 9,
         true, "", 9, true},
        {"a filter of clips does not", clock::element_from_row("ch1_filters", clips_filter, "CH1"), 9, false, refused,
         0, false},
    };
    for (const auto& c : cases) {
        ClockRows clock = clock_of({c.row});
        const auto result = clock::set_execution_mode(clock, 1, c.mode);
        if (c.error.empty()) {
            ASSERT_TRUE(result) << c.why;
            EXPECT_EQ(*result, c.answer) << c.why;
        } else {
            ASSERT_FALSE(result) << c.why;
            EXPECT_EQ(result.error(), c.error) << c.why;
        }
        // A refused or needless change must leave the user flag off as well. Once set, it would
        // keep the row's marks from being read from the catalog again.
        EXPECT_EQ(clock.rows[0].marks.executionmode, c.mode_after) << c.why;
        EXPECT_EQ(clock.rows[0].modified_by_user, c.modified_after) << c.why;
    }
    ClockRows clock = clock_of({clock_song(1)});
    // An id the clock does not hold is not an error but a plain false, as in the other edits.
    const auto unknown = clock::set_execution_mode(clock, 2, 8);
    ASSERT_TRUE(unknown);
    EXPECT_FALSE(*unknown);
}

TEST(ClockToggleModifiedByUser, ClearingReadsTheMarksAgain) {
    ClockRows clock = clock_of({clock::element_from_row("ch1_songs", song_catalog_row(7, 1000), "CH1"), clock_note("x", 500)});
    // A copy and not a reference, because the marks of the row are changed below.
    const catalog::MarkFields from_catalog = clock.rows[0].marks;
    EXPECT_TRUE(clock::toggle_modified_by_user(clock, 1));
    // Written straight into the row, as a user's edit would leave them. Switching the flag off
    // must bring back these two along with the rest of the marks.
    clock.rows[0].marks.markin = 1;
    clock.rows[0].marks.refrainmixout = 2;
    EXPECT_TRUE(clock::toggle_modified_by_user(clock, 1));
    EXPECT_FALSE(clock.rows[0].modified_by_user);
    EXPECT_EQ(clock.rows[0].marks, from_catalog);

    // The flag is set by hand so that the toggle clears it, which is the direction that reads the
    // marks again. The note has no catalog row to read, so its length of 500 must survive.
    clock.rows[1].modified_by_user = true;
    EXPECT_TRUE(clock::toggle_modified_by_user(clock, 2));
    EXPECT_EQ(clock.rows[1].marks.markout, 500) << "without catalog row nothing else changes";
    EXPECT_FALSE(clock::toggle_modified_by_user(clock, 3));
}

TEST(ClockPasteRows, CopiesAreNewRowsOfThisClock) {
    ClockElement stored = suspended(chained(with_mode(clock_song(180000, "stored"), 8)));
    stored.id = 31;
    stored.channel = "";
    ClockElement other_channel = clock_song(1000, "other channel");
    other_channel.id = 32;
    other_channel.channel = "CH2";
    ClockRows source = clock_of({stored, other_channel});
    // The selection names the rows backwards and includes an unknown id. The copies come in clock
    // order, "stored" first, and the 7 is skipped.
    const std::vector<ClockElement> copied = clock::copy_rows(source, std::vector<RowId>{2, 1, 7});
    ASSERT_EQ(copied.size(), 2u);
    EXPECT_EQ(copied[0].id, 31) << "copies are exact";

    ClockRows target = clock_of({clock_note("a"), clock_note("b")});
    const std::vector<RowId> ids = clock::paste_rows(target, copied, 1, "CH1").value();
    // The row ids come from the target's own counter, after its rows 1 and 2, and have nothing to
    // do with those in the source clock.
    EXPECT_EQ(ids, (std::vector<RowId>{3, 4}));
    EXPECT_EQ(titles(target), (std::vector<std::string>{"a", "stored", "other channel", "b"}));
    const ClockElement& pasted = target.rows[1];
    // The stored id 31 belongs to the original row. The copy starts at 0, as a row not yet stored,
    // while its flags and execution mode come along.
    EXPECT_EQ(pasted.id, 0);
    // The channel passed in fills an empty one and does not overwrite one that is set.
    EXPECT_EQ(pasted.channel, "CH1");
    EXPECT_TRUE(pasted.chain);
    EXPECT_TRUE(pasted.suspended);
    EXPECT_EQ(pasted.marks.executionmode, 8);
    EXPECT_EQ(target.rows[2].channel, "CH2") << "a copy with a channel keeps it";
    EXPECT_EQ(target.rows[2].id, 0);
}

TEST(ClockSubstituteRows, TheCopiesTakeThePlaceOfTheFirstSelectedRow) {
    ClockElement copied = clock_song(1000, "copy");
    copied.id = 31;
    ClockRows clock = clock_of({clock_note("a"), clock_note("b"), clock_note("c"), clock_note("d")});
    // The first selected row is the first in the clock, not in the list: ids 4 and 2 stand for d
    // and b, and b at index 1 gives the place. Both are removed, and the copies go between a and
    // c.
    const auto ids = clock::substitute_rows(clock, std::vector<RowId>{4, 2}, {copied, copied}, "CH1").value();
    // The call can succeed without having substituted anything, so the value inside the result has
    // to be tested on its own before the ids are read.
    ASSERT_TRUE(ids);
    EXPECT_EQ(*ids, (std::vector<RowId>{5, 6}));
    EXPECT_EQ(titles(clock), (std::vector<std::string>{"a", "copy", "copy", "c"}));
    EXPECT_EQ(clock.rows[1].id, 0);
    EXPECT_EQ(clock.rows[1].channel, "CH1");

    // The new rows got ids 5 and 6 and did not take over 2 and 4, so an outdated selection finds
    // nothing instead of hitting other rows. The copy is then not inserted at all, and the clock
    // stays at four rows.
    EXPECT_FALSE(clock::substitute_rows(clock, std::vector<RowId>{2, 4}, {copied}, "CH1").value())
        << "rows already gone: nothing to substitute";
    EXPECT_EQ(clock.rows.size(), 4u);
}

}  // namespace
}  // namespace nuv::schedule::clock_row_edits_test
