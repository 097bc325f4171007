// An open day: loading it, the undo history of 31 snapshots (how far undo reaches, redo lost
// after a new edit, ids that stay unique across undo), the row keys and their renewal, and the
// start times every edit recomputes.
#include "schedule/daily/daily_model.hpp"

#include "schedule/daily/daily_edits.hpp"
#include "schedule/daily/daily_fixtures.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

namespace nuv::schedule::daily_model_test {
namespace {

using namespace daily_test;

// One labelled edit as the editor makes it: the edit, then its snapshot.
void insert_labelled(DailyPlaylist& day, int n) {
    daily::insert_rows(day, day.rows.size(), {song(100 + n)}).value();
    daily::push_undo(day, "inserisci " + std::to_string(n));
}

TEST(DailyPlaylistLoad, AllRowsReplacedStartANewHistoryAndTheTimes) {
    DailyPlaylist day = day_of_songs(3);
    insert_labelled(day, 1);
    EXPECT_TRUE(day.modified);

    EXPECT_EQ(daily::replace_all_rows(day, {song(7, kMinute), song(8, kMinute)}), 0u);
    EXPECT_FALSE(day.modified);
    EXPECT_EQ(ids_of(day), (std::vector<RowId>{5, 6})) << "ids are never given twice while the day is open";
    EXPECT_EQ(day.undo.count(), 1u);
    EXPECT_TRUE(daily::undo_labels(day).undo.empty()) << "the loaded state is not an edit to undo";
    EXPECT_EQ(day.rows[0].run_time, 6 * kHour);
    EXPECT_EQ(day.rows[1].run_time, 6 * kHour + kMinute);
    EXPECT_EQ(day.rows[1].run_time_end, 6 * kHour + 2 * kMinute);
    EXPECT_FALSE(daily::undo(day, 1));
}

TEST(DailyPlaylistUndo, FortyEditsCanBeUndoneThirtyStepsAndNoFurther) {
    DailyPlaylist day = day_of_songs(3);
    for (int n = 1; n <= 40; ++n) insert_labelled(day, n);
    EXPECT_EQ(day.undo.count(), 31u);
    EXPECT_EQ(day.undo.position(), 30u);
    const daily::UndoLabels labels = daily::undo_labels(day);
    ASSERT_EQ(labels.undo.size(), 30u);
    EXPECT_EQ(labels.undo.front(), "inserisci 40");
    EXPECT_EQ(labels.undo.back(), "inserisci 11");
    EXPECT_TRUE(labels.redo.empty());

    EXPECT_FALSE(daily::undo(day, 31)) << "past the oldest snapshot";
    EXPECT_EQ(day.rows.size(), 43u);
    day.modified = false;
    EXPECT_FALSE(daily::undo(day, 0));
    EXPECT_FALSE(day.modified);

    ASSERT_TRUE(daily::undo(day, 30));
    EXPECT_EQ(day.rows.size(), 13u) << "the oldest snapshot kept is the day after the 10th edit";
    EXPECT_TRUE(day.modified);
    EXPECT_EQ(day.rows[12].run_time, 6 * kHour + 12 * 3 * kMinute) << "the times are computed again";
    EXPECT_FALSE(daily::undo(day, 1));
    EXPECT_EQ(day.rows.size(), 13u);
    EXPECT_EQ(daily::undo_labels(day).redo.size(), 30u);

    ASSERT_TRUE(daily::undo(day, -30));
    EXPECT_EQ(day.rows.size(), 43u);
    EXPECT_FALSE(daily::undo(day, -1));
}

// A large day's snapshots keep no start times (every undo computes them again), so an edit
// that moves the start of every later row still shares those rows with the snapshot before:
// each step keeps the rows it changed, no more. Undo and redo give back every step exactly,
// times included.
TEST(DailyPlaylistUndo, EditsOfALargeDayKeepOnlyTheRowsTheyChangedAndUndoGivesThemBackExactly) {
    constexpr std::size_t kRows = 2'000;
    std::vector<catalog::DailyRow> loaded;
    for (std::size_t i = 1; i <= kRows; ++i) {
        loaded.push_back(song(static_cast<std::int64_t>(i)));
        loaded.back().key = "riga-" + std::to_string(i);  // as stored: the first edit gives none
    }
    DailyPlaylist day = day_of(std::move(loaded));
    const auto id_at = [&](std::size_t index) { return day.rows[index].row_id; };
    const struct {
        const char* label;
        std::function<void()> edit;
        std::size_t kept;  // the rows the step keeps that no snapshot held
    } edits[] = {
        {"insert at the top: every row after it starts 3 minutes later",
         [&] { daily::insert_rows(day, 0, {song(9'000)}).value(); }, 1},
        {"a row's flag", [&] { daily::toggle_modified_by_user(day, id_at(10)); }, 1},
        {"the first row deleted: every row starts earlier", [&] { daily::delete_rows(day, std::vector{id_at(0)}); }, 0},
        {"a row moved to the end", [&] { daily::move_rows(day, std::vector{id_at(5)}, kRows); }, 0},
        {"two flags", [&] {
             daily::toggle_ignore_hour_month(day, id_at(20));
             daily::toggle_modified_by_user(day, id_at(30));
         }, 2},
    };
    std::vector<std::vector<catalog::DailyRow>> steps = {day.rows.rows()};
    for (const auto& e : edits) {
        const std::size_t kept = day.undo.kept_rows();
        e.edit();
        daily::push_undo(day, e.label);
        steps.push_back(day.rows.rows());
        EXPECT_EQ(day.undo.kept_rows() - kept, e.kept) << e.label;
    }
    EXPECT_EQ(day.undo.dropped_for_memory(), 0u);
    EXPECT_LT(day.undo.step_bytes(), day.undo.held_bytes() / 10) << "the steps hold far less than a copy of the day";

    for (std::size_t back = steps.size() - 1; back-- > 0;) {
        ASSERT_TRUE(daily::undo(day, 1)) << back;
        EXPECT_TRUE(day.rows.rows() == steps[back]) << "undone to step " << back;
    }
    ASSERT_TRUE(daily::undo(day, -static_cast<std::int64_t>(steps.size() - 1)));
    EXPECT_TRUE(day.rows.rows() == steps.back()) << "redone to the last step";
    EXPECT_EQ(day.rows[1].run_time, 6 * kHour + 3 * kMinute) << "with its start times";
}

// Steps that each change every row of the largest day hold a copy of it each: past the
// history's bytes the oldest go, and the note for the user says how many.
TEST(DailyPlaylistUndo, StepsPastTheHistorysBytesDropTheOldestAndTheUserIsTold) {
    std::vector<catalog::DailyRow> loaded;
    for (std::size_t i = 1; i <= editing::kMaxRows; ++i) {
        loaded.push_back(song(static_cast<std::int64_t>(i)));
        loaded.back().key = "riga-" + std::to_string(i);
    }
    DailyPlaylist day = day_of(std::move(loaded));
    std::vector<std::string> notes;
    std::size_t edits = 0;
    while (notes.empty() && edits < DailyPlaylist::kSnapshots) {
        // What a refresh that found every element changed does: every row differs.
        for (catalog::DailyRow& row : day.rows.mutable_rows()) row.modified_by_user = !row.modified_by_user;
        daily::push_undo(day, "Refresh", notes);
        ++edits;
    }
    ASSERT_EQ(notes.size(), 1u) << "a day of 10,000 rows cannot keep 30 copies of itself";
    EXPECT_EQ(notes[0], "lista di annullamento piena (al più 16 MiB): tolto il passo più vecchio, che non si può più "
                        "annullare");
    EXPECT_EQ(day.undo.count(), edits) << "the loaded state went, the steps after it stay";
    EXPECT_LE(day.undo.step_bytes(), editing::kMaxUndoBytes);
    ASSERT_TRUE(daily::undo(day, static_cast<std::int64_t>(edits) - 1));
    EXPECT_TRUE(day.rows[0].modified_by_user) << "the oldest step kept: the first refresh";
    EXPECT_FALSE(daily::undo(day, 1));
}

TEST(DailyPlaylistUndo, RedoAfterANewEditDoesNothing) {
    DailyPlaylist day = day_of_songs(3);
    for (int n = 1; n <= 3; ++n) insert_labelled(day, n);
    ASSERT_TRUE(daily::undo(day, 2));
    EXPECT_EQ(daily::undo_labels(day).redo, (std::vector<std::string>{"inserisci 2", "inserisci 3"}));

    daily::delete_rows(day, std::vector<RowId>{1});
    daily::push_undo(day, "elimina");
    EXPECT_TRUE(daily::undo_labels(day).redo.empty());
    EXPECT_EQ(daily::undo_labels(day).undo, (std::vector<std::string>{"elimina", "inserisci 1"}));
    EXPECT_FALSE(daily::undo(day, -1));
    EXPECT_EQ(day.rows.size(), 3u);
}

TEST(DailyPlaylistUndo, TheDayIsModifiedWhereverItStandsButWhereItWasLoadedOrSaved) {
    DailyPlaylist day = day_of_songs(3);
    insert_labelled(day, 1);
    insert_labelled(day, 2);
    ASSERT_TRUE(daily::undo(day, 2));
    EXPECT_FALSE(day.modified) << "every edit undone: the day is as loaded";
    ASSERT_TRUE(daily::undo(day, -1));
    EXPECT_TRUE(day.modified) << "redone";
    ASSERT_TRUE(daily::undo(day, -1));

    daily::mark_saved(day);
    EXPECT_FALSE(day.modified);
    ASSERT_TRUE(daily::undo(day, 2));
    EXPECT_TRUE(day.modified) << "back where it was loaded, which is no longer what is stored";
    ASSERT_TRUE(daily::undo(day, -2));
    EXPECT_FALSE(day.modified) << "forward again to the saved state";

    ASSERT_TRUE(daily::undo(day, 1));
    insert_labelled(day, 3);  // the saved state was a redo step: it is gone
    ASSERT_TRUE(daily::undo(day, 1));
    EXPECT_TRUE(day.modified);

    DailyPlaylist long_day = day_of_songs(1);
    for (int n = 1; n <= 31; ++n) insert_labelled(long_day, n);
    ASSERT_TRUE(daily::undo(long_day, 30));
    EXPECT_TRUE(long_day.modified) << "the loaded snapshot fell out of the history";
}

TEST(DailyPlaylistUndo, RestoredIdsStayUniqueAndTheNextRowGetsAFreshOne) {
    DailyPlaylist day = day_of_songs(3);
    insert_labelled(day, 1);  // id 4
    ASSERT_TRUE(daily::undo(day, 1));
    EXPECT_EQ(ids_of(day), (std::vector<RowId>{1, 2, 3}));
    EXPECT_EQ(daily::insert_rows(day, 0, {song(9)}).value(), (std::vector<RowId>{5}))
        << "4 belongs to the row redo would bring back";
    daily::push_undo(day, "inserisci");

    // Rows restored with ids the counter has not reached yet: the counter moves past them.
    day.rows = editing::RowList<catalog::DailyRow>{editing::RowDocument::Day};
    ASSERT_TRUE(daily::undo(day, 1));
    EXPECT_EQ(ids_of(day), (std::vector<RowId>{1, 2, 3}));
    EXPECT_EQ(daily::insert_rows(day, 3, {song(9)}).value(), (std::vector<RowId>{4}));
    ASSERT_TRUE(daily::undo(day, -1));
    EXPECT_EQ(ids_of(day), (std::vector<RowId>{5, 1, 2, 3}));
    EXPECT_EQ(daily::insert_rows(day, 0, {song(10)}).value(), (std::vector<RowId>{6}));
}

TEST(DailyRowKeys, ThirtyTwoLowerCaseHexDigitsNeverGivenTwice) {
    DailyPlaylist day = day_of({});
    std::unordered_set<std::string> keys;
    for (int i = 0; i < 100'000; ++i) {
        std::string key = daily::new_row_key(day);
        ASSERT_EQ(key.size(), 32u) << key;
        ASSERT_TRUE(std::all_of(key.begin(), key.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }))
            << key;
        ASSERT_TRUE(keys.insert(std::move(key)).second) << "call " << i;
    }
    EXPECT_EQ(day.key_counter, 100'000u);

    // The second half starts with the day's date (days from 1 January of year 1): the keys
    // of two days never meet, even when their counters and clocks do.
    DailyPlaylist one = daily::new_day({1, 1, 1}, "ZN", 0, 0, false);
    DailyPlaylist next = daily::new_day({2024, 3, 6}, "ZN", 0, 0, false);
    EXPECT_EQ(daily::new_row_key(one).substr(16, 8), "00000001");
    EXPECT_EQ(daily::new_row_key(next).substr(16, 8), "000b4687");
}

TEST(DailyRowKeys, AnEditRenewsKeysThatAreEmptyOrRepeatInAnyCase) {
    std::vector<catalog::DailyRow> rows = {song(1), song(2), song(3), song(4)};
    rows[0].key = "ABCDEF";
    rows[1].key = "abcdef";
    rows[2].key = "";
    rows[3].key = "GHI";
    DailyPlaylist day = day_of(std::move(rows));
    EXPECT_EQ(day.rows[1].key, "abcdef") << "loading keeps the stored keys";

    ASSERT_TRUE(daily::toggle_modified_by_user(day, 4));
    EXPECT_EQ(day.rows[0].key, "ABCDEF") << "the first row with a key keeps it";
    EXPECT_EQ(day.rows[1].key.size(), 32u);
    EXPECT_EQ(day.rows[2].key.size(), 32u);
    EXPECT_NE(day.rows[1].key, day.rows[2].key);
    EXPECT_EQ(day.rows[3].key, "GHI");
}

TEST(DailyPlaylistEdits, TheLastRowIsNeverChainedAfterAnEdit) {
    DailyPlaylist day = day_of_songs(3);
    EXPECT_FALSE(daily::toggle_chain(day, 3)) << "the last row cannot be chained";
    EXPECT_FALSE(day.modified);
    ASSERT_TRUE(daily::toggle_chain(day, 2));
    EXPECT_TRUE(day.rows[1].chain);
    daily::delete_rows(day, std::vector<RowId>{3});
    EXPECT_FALSE(day.rows[1].chain) << "row 2 is now the last";

    DailyPlaylist moved = day_of_songs(3);
    ASSERT_TRUE(daily::toggle_chain(moved, 1));
    ASSERT_TRUE(daily::move_rows(moved, std::vector<RowId>{1}, 3));
    EXPECT_EQ(ids_of(moved), (std::vector<RowId>{2, 3, 1}));
    EXPECT_FALSE(moved.rows[2].chain);
}

}  // namespace
}  // namespace nuv::schedule::daily_model_test
