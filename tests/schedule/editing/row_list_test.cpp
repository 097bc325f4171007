// The editing core of the row documents: row ids that are never given twice, lists of ids as
// positions, the move rule, substitution in every place, snapshots, the bound on rows that
// every adding edit meets, the undo history and the clipboard. Rows are named by letters so
// that an order reads as a word.
#include "schedule/editing/row_clipboard.hpp"
#include "schedule/editing/row_list.hpp"
#include "schedule/editing/undo_history.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace nuv::schedule::editing::row_list_test {
namespace {

// Drives the row list, the undo history and the clipboard with rows that carry a letter, an id and
// a flag. The helpers turn a word into rows and rows back into a word, so an expected order is a
// plain string, while ids are checked on their own. A list is filled through replace_all, which
// numbers its rows from 1, and the tests count on that when they name rows by id. The undo and
// clipboard tests work on bare row vectors instead, whose ids stay 0. Table-driven cases build a
// fresh list each time, because the id counter is part of the state under test.
struct Row {
    RowId row_id = 0;
    char name = '?';
    bool flag = false;

    // All three fields take part, so two rows with the same letter but different ids or flags are
    // not equal.
    friend bool operator==(const Row&, const Row&) = default;
};

// Ids are left at 0, which stands for a row not yet numbered; the list overwrites it when the rows
// go in.
std::vector<Row> rows_of(const std::string& names) {
    std::vector<Row> rows;
    for (const char name : names) rows.push_back({0, name});
    return rows;
}

// Ids and flags are lost here, so a match of names proves the order alone.
std::string names_of(const std::vector<Row>& rows) {
    std::string names;
    for (const Row& row : rows) names += row.name;
    return names;
}

// The counter of a new list starts at 1: "AB" takes ids 1 and 2, and the next row added gets 3.
RowList<Row> list_of(const std::string& names) {
    RowList<Row> list(RowDocument::Day);
    list.replace_all(rows_of(names));
    return list;
}

// A list "ABCDE" whose rows have the ids 1 to 5.
RowList<Row> five_rows() { return list_of("ABCDE"); }

// With as_it_is, the neutral pair of hooks for substitute: every copy is taken and none is
// altered, so a test sees placement and ids alone.
bool every_row(const Row&) { return true; }
void as_it_is(Row&) {}

TEST(RowList, InsertGivesConsecutiveIdsAndKeepsOrder) {
    const struct {
        const char* why;
        std::size_t at;
        const char* expected;
    } cases[] = {
        {"in the middle", 1, "AxyzB"},
        {"at the start", 0, "xyzAB"},
        {"at the end", 2, "ABxyz"},
        {"past the end means the end", 99, "ABxyz"},
    };
    for (const auto& c : cases) {
        RowList<Row> list = list_of("AB");
        const std::vector<RowId> ids = list.insert(c.at, rows_of("xyz")).value();
        EXPECT_EQ(names_of(list.rows()), c.expected) << c.why;
        // A and B hold 1 and 2, so the new rows get 3 to 5 in the order given, wherever they land.
        EXPECT_EQ(ids, (std::vector<RowId>{3, 4, 5})) << c.why;
        EXPECT_EQ(list.find(4)->name, 'y') << c.why;
    }
}

TEST(RowList, IdsAreNeverGivenTwice) {
    RowList<Row> list = five_rows();
    // Row 5 holds the highest id, so a counter worked out from the rows still present would hand
    // out 5 again.
    ASSERT_EQ(list.remove(std::vector<RowId>{5}).size(), 1u);
    EXPECT_EQ(list.insert(9, rows_of("F")).value(), std::vector<RowId>{6}) << "the id of a removed row is not given again";
    list.replace_all(rows_of("GH"));
    EXPECT_EQ(list[0].row_id, 7u) << "loading rows again does not reset the counter";
    EXPECT_EQ(list[1].row_id, 8u);
    // The replacement comes with id 0, which must not overwrite the 8 of the row it stands in for.
    ASSERT_TRUE(list.replace(8, {0, 'I'}));
    EXPECT_EQ(list[1].row_id, 8u) << "a replaced row keeps its id";
    EXPECT_EQ(list[1].name, 'I');
    EXPECT_FALSE(list.replace(99, {0, 'J'}));

    // A snapshot taken before rows were added comes back; the ids given since stay used.
    const std::vector<Row> before = list.snapshot();
    // K and L take 9 and 10. Restoring removes both rows, yet the next id has to be 11.
    ASSERT_TRUE(list.insert(0, rows_of("KL")));
    list.restore(before);
    EXPECT_EQ(names_of(list.rows()), "GI");
    EXPECT_EQ(list.next_row_id(), 11u);
    // A snapshot holding ids beyond the counter (another document's undo) moves it past them.
    std::vector<Row> foreign = rows_of("M");
    // The counter stands at 11 here, so an id of 40 forces the restore to raise it to 41.
    foreign[0].row_id = 40;
    list.restore(foreign);
    EXPECT_EQ(list.insert(9, rows_of("N")).value(), std::vector<RowId>{41});
}

TEST(RowList, IdListsBecomeAscendingPositionsWithoutRepeats) {
    const RowList<Row> list = five_rows();
    const struct {
        const char* why;
        std::vector<RowId> ids;
        std::vector<std::size_t> expected;
    } cases[] = {
        {"list order, not the order asked", {5, 1, 3}, {0, 2, 4}},
        {"repeats once", {2, 2, 2}, {1}},
        {"unknown ids ignored", {0, 9, 4, 77}, {3}},
        {"none known", {0, 6}, {}},
        {"empty", {}, {}},
    };
    // Positions count from 0, so id n of the five rows stands at n - 1: ids 5, 1 and 3 give 0, 2
    // and 4.
    for (const auto& c : cases) EXPECT_EQ(list.positions(c.ids), c.expected) << c.why;
}

// The target is a position in the list as it was before the move, so each moved row that stood
// before it takes one off. Moving A to 2 gives 2 - 1 = 1 in the remaining "BCDE", hence "BACDE".
TEST(RowList, MovedRowsLandAtThePositionMinusThoseThatStoodBefore) {
    const struct {
        const char* why;
        std::vector<RowId> ids;  // ids 1 to 5 are A to E
        std::size_t at;
        const char* expected;
    } cases[] = {
        {"B and D to 4: 4 - 2 = 2, after C", {2, 4}, 4, "ACBDE"},
        {"B and D to 0: first", {2, 4}, 0, "BDACE"},
        {"B and D to 2: 2 - 1 = 1", {2, 4}, 2, "ABDCE"},
        {"past the end: last", {2, 4}, 99, "ACEBD"},
        {"ids in any order keep the list order", {4, 2}, 0, "BDACE"},
        {"one row one place down", {1}, 2, "BACDE"},
        {"unknown ids are ignored", {9, 5}, 0, "EABCD"},
    };
    for (const auto& c : cases) {
        RowList<Row> list = five_rows();
        EXPECT_TRUE(list.move(c.ids, c.at)) << c.why;
        EXPECT_EQ(names_of(list.rows()), c.expected) << c.why;
    }
    RowList<Row> list = five_rows();
    EXPECT_FALSE(list.move(std::vector<RowId>{0, 6}, 0)) << "no known id: nothing moves";
    EXPECT_EQ(names_of(list.rows()), "ABCDE");
}

TEST(RowList, RemoveCopyCutAndFlip) {
    RowList<Row> list = five_rows();
    // The ids are asked as 4, 2 and the copies come as B, D: list order wins, and the unknown 9 is
    // skipped without failing the call.
    const std::vector<Row> copies = list.copy(std::vector<RowId>{4, 2, 9});
    EXPECT_EQ(names_of(copies), "BD");
    EXPECT_EQ(copies[0].row_id, 2u) << "copies are exact, row id included";
    EXPECT_EQ(names_of(list.rows()), "ABCDE") << "copy changes nothing";

    EXPECT_EQ(names_of(list.cut(std::vector<RowId>{5, 1})), "AE");
    EXPECT_EQ(names_of(list.rows()), "BCD");
    EXPECT_TRUE(list.remove(std::vector<RowId>{1, 5}).empty()) << "gone ids remove nothing";

    EXPECT_TRUE(list.flip(3, &Row::flag));
    EXPECT_TRUE(list.find(3)->flag);
    // Row 1 went with the cut above, so there is nothing to flip and the result says so.
    EXPECT_FALSE(list.flip(1, &Row::flag));
}

TEST(RowList, PasteGivesNewIdsToTheCopiesThatAreKept) {
    RowList<Row> list = five_rows();
    const std::vector<Row> copied = list.copy(std::vector<RowId>{1, 2, 3});
    // The first hook chooses which copies go in, the second alters those kept before they are
    // stored. B is turned away and uses up no id, so a and c get 6 and 7 with no gap.
    const std::vector<RowId> ids =
        list.paste(99, copied, [](const Row& row) { return row.name != 'B'; },
                   [](Row& row) { row.name = static_cast<char>(row.name - 'A' + 'a'); })
            .value();
    EXPECT_EQ(ids, (std::vector<RowId>{6, 7}));
    EXPECT_EQ(names_of(list.rows()), "ABCDEac");
    EXPECT_EQ(list.find(1)->name, 'A') << "the original keeps its id";
}

TEST(RowList, SubstituteReplacesTheSelectionWhereTheDocumentWants) {
    const struct {
        const char* why;
        SubstituteAt where;
        const char* expected;
    } cases[] = {
        {"in place of the first selected row", SubstituteAt::FirstSelected, "AxyCE"},
        {"after the last selected row", SubstituteAt::AfterLastSelected, "ACxyE"},
        {"at the end", SubstituteAt::End, "ACExy"},
    };
    for (const auto& c : cases) {
        RowList<Row> list = five_rows();
        // B and D stand at 1 and 3, and "ACE" remains once they are out. The first selected
        // position, 1, gives "AxyCE"; after the last is 4 less the 2 rows taken out, so 2, and
        // gives "ACxyE".
        const auto ids = list.substitute(std::vector<RowId>{4, 2}, rows_of("xy"), c.where, every_row, as_it_is).value();
        ASSERT_TRUE(ids) << c.why;
        EXPECT_EQ(*ids, (std::vector<RowId>{6, 7})) << c.why;
        EXPECT_EQ(names_of(list.rows()), c.expected) << c.why;

        // Id 2 left with the first substitution and 99 was never given. That is not a refusal:
        // value() succeeds and holds an empty optional.
        EXPECT_FALSE(list.substitute(std::vector<RowId>{2, 99}, rows_of("z"), c.where, every_row, as_it_is).value())
            << c.why << ": no selected row, nothing happens";
        EXPECT_EQ(names_of(list.rows()), c.expected) << c.why;
    }
}

// Every member that adds rows meets the one bound before it changes anything: counted are the
// rows that would go in (a paste leaves out those its document does not take) less those an
// edit takes out, and a document stored with more rows than the bound may still swap rows.
// A refused edit leaves the rows and the id counter as they were, and prepares no copy.
TEST(RowBound, AnEditThatWouldPassTheBoundIsRefusedBeforeAnythingChanges) {
    using Edit = std::function<Bounded<void>(RowList<Row>&, int& prepared)>;
    // An insert has no hook that prepares copies, so its counter parameter goes unnamed and stays
    // 0.
    const auto insert = [](std::size_t count) -> Edit {
        return [count](RowList<Row>& list, int&) -> Bounded<void> {
            NUV_TRY(list.insert(1, rows_of(std::string(count, 'x'))));
            return {};
        };
    };
    // Pastes `copied`; a lower-case row is one the document does not take.
    const auto paste = [](std::string copied) -> Edit {
        // Upper case passes the filter, so "XxxY" counts as two rows against the bound, not four.
        return [copied](RowList<Row>& list, int& prepared) -> Bounded<void> {
            NUV_TRY(list.paste(1, rows_of(copied), [](const Row& row) { return row.name >= 'A' && row.name <= 'Z'; },
                               [&](Row&) { ++prepared; }));
            return {};
        };
    };
    const auto substitute = [](std::vector<RowId> selected, std::string copied, SubstituteAt where) -> Edit {
        // Captures by value, because the edit is kept in the case table and runs after the
        // parameters of the factory are gone.
        return [=](RowList<Row>& list, int& prepared) -> Bounded<void> {
            NUV_TRY(list.substitute(selected, rows_of(copied), where, every_row, [&](Row&) { ++prepared; }));
            return {};
        };
    };
    // Leaves room for exactly two rows. Replacing one row by "XYZ" adds 3 - 1 = 2 and fits; "WXYZ"
    // adds 3 and is refused, as is "VWXYZ" for two rows, 5 - 2 = 3.
    const std::size_t near = kMaxRows - 2;
    const struct {
        const char* why;
        std::size_t size;
        Edit edit;
        bool refused;
    } cases[] = {
        {"an insert up to the bound", near, insert(2), false},
        {"an insert past it", near, insert(3), true},
        {"a paste whose rows the document takes in part", near, paste("XxxY"), false},
        {"a paste past it", near, paste("XYZ"), true},
        {"a substitute that adds as many as the bound has room for", near, substitute({2}, "XYZ", SubstituteAt::FirstSelected), false},
        {"a substitute past it", near, substitute({2}, "WXYZ", SubstituteAt::AfterLastSelected), true},
        {"a substitute past it, the rows at the end", near, substitute({2, 3}, "VWXYZ", SubstituteAt::End), true},
        {"a document past the bound swaps rows", kMaxRows + 5, substitute({2, 3}, "XY", SubstituteAt::FirstSelected), false},
        {"and loses them", kMaxRows + 5, substitute({2, 3}, "X", SubstituteAt::End), false},
        {"but takes none more", kMaxRows + 5, insert(1), true},
        {"nor more than it gives", kMaxRows + 5, substitute({2, 3}, "XYZ", SubstituteAt::AfterLastSelected), true},
    };
    for (const auto& c : cases) {
        // Loading is not held to the bound, which is how a list of kMaxRows + 5 rows can be set up
        // here.
        RowList<Row> list = list_of(std::string(c.size, 'A'));
        const std::vector<Row> before = list.snapshot();
        const RowId next = list.next_row_id();
        int prepared = 0;
        const Bounded<void> done = c.edit(list, prepared);
        EXPECT_EQ(!done.has_value(), c.refused) << c.why;
        if (done) {
            // A document already past the bound may stay there after an even swap, so its starting
            // size is the ceiling in that case.
            EXPECT_LE(list.size(), std::max(c.size, kMaxRows)) << c.why;
            continue;
        }
        // The wording speaks of a day because list_of builds a RowDocument::Day; insert, paste and
        // substitute all give the same text.
        EXPECT_EQ(done.error(), "troppe righe: un giorno ne tiene al più 10000") << c.why;
        EXPECT_EQ(names_of(list.rows()), names_of(before)) << c.why;
        EXPECT_EQ(list.next_row_id(), next) << c.why << ": no id was given";
        EXPECT_EQ(prepared, 0) << c.why << ": no copy was prepared";
    }
}

// The rule in counts, at the edges a client's numbers reach: no sum wraps, and what an edit
// takes out is at most what the document has.
TEST(RowBound, CountsThatWouldWrapAreRefused) {
    // Adding 1 to this value wraps to 0, which a plain sum would take for an empty document that
    // fits.
    constexpr std::size_t kHuge = std::numeric_limits<std::size_t>::max();
    const struct {
        std::size_t size, added, removed;
        bool fits;
    } cases[] = {
        {0, kMaxRows, 0, true},
        {1, kMaxRows, 0, false},
        {0, kHuge, 0, false},
        {kMaxRows, kHuge, kHuge, false},  // takes out its 10000 rows, not more
        {kHuge, 1, 0, false},
        {kHuge, 1, 1, true},
    };
    // In the last case one row goes in and one comes out, so the size does not grow and the edit
    // is allowed however far past the bound the document is.
    for (const auto& c : cases)
        EXPECT_EQ(rows_fit(c.size, c.added, c.removed), c.fits) << c.size << " + " << c.added << " - " << c.removed;
}

TEST(UndoHistory, StepsBackAndForthAndForgetsWhatRedoCouldReach) {
    UndoHistory<Row> history;
    history.push("", rows_of("A"));
    history.push("insert", rows_of("AB"));
    history.push("delete", rows_of("B"));
    EXPECT_EQ(history.position(), 2u);
    EXPECT_EQ(history.undo_labels(), (std::vector<std::string>{"delete", "insert"}))
        << "newest first, the first snapshot's label never offered";
    EXPECT_TRUE(history.redo_labels().empty());

    // Position 2 less two steps is 0, the first snapshot. Redo labels then run from the nearest
    // step outwards, so "insert" comes before "delete".
    const auto back_two = history.undo(2);
    ASSERT_TRUE(back_two);
    EXPECT_EQ(names_of(*back_two), "A");
    EXPECT_EQ(history.redo_labels(), (std::vector<std::string>{"insert", "delete"}));
    // A negative count goes forward: from 0, one step of redo lands on position 1.
    const auto forward = history.undo(-1);
    ASSERT_TRUE(forward);
    EXPECT_EQ(names_of(*forward), "AB");

    // From position 1 of three snapshots there is one step each way, so 2 and -2 are already too
    // far, and 0 is no step. The smallest int64 has no positive counterpart, so negating it to
    // count redo steps would overflow.
    const std::int64_t beyond[] = {0, 2, -2, std::numeric_limits<std::int64_t>::max(),
                                   std::numeric_limits<std::int64_t>::min()};
    for (const std::int64_t steps : beyond) {
        EXPECT_FALSE(history.undo(steps)) << steps;
        EXPECT_EQ(history.position(), 1u) << steps;
    }

    // Pushed at position 1, it first discards "delete", then takes its place: two snapshots kept
    // and one new make 3.
    history.push("move", rows_of("BA"));
    EXPECT_EQ(history.count(), 3u) << "the snapshot redo could reach is gone";
    EXPECT_TRUE(history.redo_labels().empty());
    EXPECT_EQ(history.undo_labels(), (std::vector<std::string>{"move", "insert"}));
}

TEST(UndoHistory, KeepsAtMostItsLimitDroppingTheOldest) {
    // The limit counts snapshots, not steps: three of them allow two undos.
    UndoHistory<Row> history(3);
    for (const char* names : {"A", "AB", "ABC", "ABCD"}) history.push(names, rows_of(names));
    EXPECT_EQ(history.count(), 3u);
    EXPECT_EQ(history.position(), 2u);
    const auto oldest = history.undo(2);
    ASSERT_TRUE(oldest);
    EXPECT_EQ(names_of(*oldest), "AB");
    EXPECT_FALSE(history.undo(1));
}

TEST(UndoHistory, TheSavedMarkStaysWithItsSnapshotUntilThatSnapshotIsDropped) {
    UndoHistory<Row> history(3);
    EXPECT_FALSE(history.at_saved()) << "an empty history matches nothing stored";
    history.push("", rows_of("A"));
    history.push("insert", rows_of("AB"));
    history.mark_saved();
    EXPECT_TRUE(history.at_saved());
    history.push("insert", rows_of("ABC"));
    EXPECT_FALSE(history.at_saved());
    history.push("insert", rows_of("ABCD"));  // "A" goes: the saved snapshot is now the first
    // Two steps back from position 2 reach position 0, where "AB" now stands; it was marked at
    // position 1.
    ASSERT_TRUE(history.undo(2));
    EXPECT_TRUE(history.at_saved()) << "the mark moved down with the oldest snapshot dropped";

    history.push("delete", rows_of("B"));  // the redo steps go, the saved snapshot stays
    EXPECT_FALSE(history.at_saved());
    ASSERT_TRUE(history.undo(1));
    EXPECT_TRUE(history.at_saved());

    history.push("move", rows_of("BA"));
    // Has the same rows as the saved snapshot, yet must not count as saved later on: the mark
    // follows the snapshot, not its content.
    history.push("move", rows_of("AB"));
    history.push("insert", rows_of("ABC"));  // the saved snapshot was the oldest and goes
    // Single steps visit "AB" and then "BA", the new oldest, so a mark left behind on position 0
    // would show up.
    for (const std::int64_t steps : {1, 1}) {
        ASSERT_TRUE(history.undo(steps));
        EXPECT_FALSE(history.at_saved());
    }

    // A limit of 5 is not reached below, so here the saved snapshot is lost through the cut of
    // redo steps alone.
    UndoHistory<Row> redone(5);
    redone.push("", rows_of("A"));
    redone.push("insert", rows_of("AB"));
    redone.mark_saved();
    ASSERT_TRUE(redone.undo(1));
    redone.push("delete", rows_of(""));  // a new edit where redo would have reached the save
    ASSERT_TRUE(redone.undo(1));
    EXPECT_FALSE(redone.at_saved()) << "the saved snapshot was a redo step and is gone";
    redone.clear();
    redone.push("", rows_of("A"));
    EXPECT_FALSE(redone.at_saved()) << "a history started again has no saved snapshot until told";
}

TEST(RowClipboard, OneEntryPerSessionUntilTheSessionGoes) {
    RowClipboard<Row> clipboard;
    const RowClipboard<Row>::Owner alice = "s-alice";
    const RowClipboard<Row>::Owner nobody = std::nullopt;
    EXPECT_EQ(clipboard.rows(alice), nullptr);
    clipboard.put(alice, rows_of("AB"));
    clipboard.put(alice, rows_of("C"));
    clipboard.put(nobody, rows_of("D"));
    // Stores an entry without rows: rows() gives null for it, yet it still counts in size() below.
    clipboard.put("s-bob", {});
    ASSERT_NE(clipboard.rows(alice), nullptr);
    EXPECT_EQ(names_of(*clipboard.rows(alice)), "C") << "a new copy replaces the entry";
    EXPECT_EQ(clipboard.rows("s-bob"), nullptr) << "an empty entry is nothing to paste";

    // The predicate answers which sessions are still alive, so entries it returns false for are
    // dropped. Here alice's goes and bob's stays.
    clipboard.drop_gone([](const std::string& session) { return session == "s-bob"; });
    EXPECT_EQ(clipboard.rows(alice), nullptr);
    ASSERT_NE(clipboard.rows(nobody), nullptr) << "requests without a session keep theirs";
    // The two left are bob's empty entry and the one without a session.
    EXPECT_EQ(clipboard.size(), 2u);
}

}  // namespace
}  // namespace nuv::schedule::editing::row_list_test
