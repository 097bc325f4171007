// The edits of an open composition: inserted elements and commands with their defaults and
// modes, positions past the end, chains after each change, the refusals of modes and cells
// with their texts (and that they change nothing), and the refresh that reloads the elements.
#include "schedule/composition/composition_edits.hpp"

#include "schedule/composition/composition_fixtures.hpp"
#include "schedule/composition/composition_length.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::schedule::composition_edits_test {
namespace {

using namespace composition_test;

// Used to find the largest validity whose conversion to milliseconds still fits in 64 bits.
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

// Rows 1 song (10 s), 2 END, 3 WAIT (5 s), 4 WAIT END BACKGROUND, 5 RESYNC TIME, 6 song.
CompositionRows every_kind_of_row() {
    // Loading numbers the rows from 1, so the ids used by the tests are one more than the index:
    // row 6 is rows[5]. END and WAIT END BACKGROUND start with mode 1, the others with mode 0,
    // which decides what counts as a change of mode.
    return composition_of({stored_song(11, 10 * kSecond), stored_command("END", 1),
                           stored_command("WAIT", 0, 5 * kSecond), stored_command("WAIT END BACKGROUND", 1),
                           stored_command("RESYNC TIME", 0), stored_song(12, 20 * kSecond)});
}

TEST(CompositionInsertRows, ElementsGoInAtThePositionWithTheirDefaults) {
    CompositionRows composition = composition_of({stored_command("END", 1), stored_command("WAIT", 0)});
    // Position 1 lies between the two commands. Both elements go in together and keep the order in
    // which they were given.
    const std::vector<RowId> ids = composition::insert_rows(
        composition, 1,
        {{"zn_songs", element_catalog_row(41, 60 * kSecond, 2 * kSecond, 32 * kSecond)},
         {"zn_automation", element_catalog_row(42, 60 * kSecond)}}).value();
    // The loaded rows hold ids 1 and 2, so new rows continue from 3 and the existing ids stay as
    // they are.
    EXPECT_EQ(ids, (std::vector<RowId>{3, 4}));
    EXPECT_EQ(commands_of(composition), (std::vector<std::string>{"END", "File", "File", "WAIT"}));
    EXPECT_TRUE(composition.modified);

    // The whole row is compared, so a field that insertion fills with something other than its
    // default fails here, even if this test doesn't name it.
    CompositionRow expected;
    expected.table_element = "zn_songs";
    expected.command = "File";
    expected.id_element = 41;
    // The length comes from the marks, not from the catalog duration: 32 s mark-out less 2 s
    // mark-in gives 30 s, though the element lasts 60 s.
    expected.duration = 30 * kSecond;
    expected.validitydayofweek = 255;
    expected.row_id = 3;
    expected.row = element_catalog_row(41, 60 * kSecond, 2 * kSecond, 32 * kSecond);
    EXPECT_EQ(composition.rows[1], expected);
    // Its catalog row says 60 s, so the zero comes from the table and not from missing data.
    EXPECT_EQ(composition.rows[2].duration, 0) << "an automation row has no length of its own";
    EXPECT_EQ(composition.rows[2].id_element, 42);
}

TEST(CompositionInsertRows, PastTheEndAppendsAndNothingToInsertChangesNothing) {
    CompositionRows composition = composition_of({stored_song(1, kSecond)});
    // An empty list is a success with no ids, not an error. The flag must be checked before the
    // next insertion, which would set it.
    EXPECT_TRUE(composition::insert_rows(composition, 1, {}).value().empty());
    EXPECT_FALSE(composition.modified);
    const std::vector<RowId> ids =
        composition::insert_rows(composition, 99, {{"zn_clips", element_catalog_row(7, kSecond)}}).value();
    // Position 99 in a list of one row means the end. The id is 2, so the empty insertion before
    // it used up no id.
    EXPECT_EQ(ids, (std::vector<RowId>{2}));
    EXPECT_EQ(composition.rows[1].table_element, "zn_clips");
}

// The text is matched without regard to case or a leading space, and the row stores the upper-case
// name: " wait end background" becomes "WAIT END BACKGROUND". A position past the end, such as 40
// here, appends.
TEST(CompositionInsertCommand, GivesEachCommandItsModeOrNothingForAnotherText) {
    const struct {
        std::string_view text;
        std::size_t at;
        std::optional<std::string> command;  // none: not a command, nothing inserted
        std::uint8_t mode;
        std::vector<std::string> order;
    } cases[] = {
        {"END", 0, "END", 1, {"END", "File", "File"}},
        {" wait end background", 1, "WAIT END BACKGROUND", 1, {"File", "WAIT END BACKGROUND", "File"}},
        {"Wait", 2, "WAIT", 0, {"File", "File", "WAIT"}},
        {"resync time", 40, "RESYNC TIME", 0, {"File", "File", "RESYNC TIME"}},
        {"stop", 0, std::nullopt, 0, {"File", "File"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        CompositionRows composition = composition_of({stored_song(1, kSecond), stored_song(2, kSecond)});
        // Two layers of result: value() holds even for "stop", because an unknown text is no
        // error, and the optional inside tells whether a row was made.
        const std::optional<RowId> id = composition::insert_command(composition, c.at, c.text).value();
        EXPECT_EQ(commands_of(composition), c.order);
        EXPECT_EQ(composition.modified, c.command.has_value());
        if (!c.command) {
            EXPECT_FALSE(id.has_value());
            // The refused text uses up no id: the last one is still that of the second song.
            EXPECT_EQ(composition.last_row_id(), 2u);
            continue;
        }
        ASSERT_EQ(id, std::optional<RowId>(3));
        // A command row names no table and no element, so only these fields differ from a fresh
        // row.
        CompositionRow expected;
        expected.command = *c.command;
        expected.mode = c.mode;
        expected.validitydayofweek = 255;
        expected.row_id = 3;
        EXPECT_EQ(*composition.rows.find(3), expected);
    }
}

// In a chain, 1 marks the first row, 2 a middle one and 3 the last; 0 is a free row. Rows with 1
// or 2 link to the row below, and the numbers are settled again after each move or delete.
TEST(CompositionMoveDeleteRows, ChangeTheChainsAndOnlyUnknownIdsChangeNothing) {
    // A chain 1, 2, 3 over the first three rows, then a free row.
    CompositionRows composition = composition_of(
        {stored_song(1, kSecond, 1), stored_song(2, kSecond, 1), stored_song(3, kSecond), stored_song(4, kSecond)});
    // The stored values were 1, 1, 0, 0. Row 2 is linked from above and links on, so it becomes 2;
    // row 3 is linked from above but doesn't link on, so it becomes 3.
    EXPECT_EQ(chains_of(composition), (std::vector<std::int64_t>{1, 2, 3, 0}));
    // Id 5 is the one the next new row would get, so an id just past the last is covered as well
    // as a far one.
    const std::vector<RowId> unknown{0, 5, 99};
    EXPECT_FALSE(composition::move_rows(composition, unknown, 0));
    EXPECT_FALSE(composition::delete_rows(composition, unknown));
    EXPECT_TRUE(composition::row_indices(composition, unknown).empty());
    EXPECT_FALSE(composition.modified);

    // Indices come back in ascending order, without duplicates and without the unknown id: ids 4,
    // 99, 2, 4 give 1 and 3.
    EXPECT_EQ(composition::row_indices(composition, std::vector<RowId>{4, 99, 2, 4}), (std::vector<std::size_t>{1, 3}));
    // The chain's last row moved away: its second row, linked to the next, now links to the
    // free row, which ends the chain.
    EXPECT_TRUE(composition::move_rows(composition, std::vector<RowId>{3}, 4));
    EXPECT_EQ(row_ids_of(composition), (std::vector<RowId>{1, 2, 4, 3}));
    // The same numbers as before, but on other rows: row 4 now closes the chain with 3, and row 3,
    // moved to the end, is free.
    EXPECT_EQ(chains_of(composition), (std::vector<std::int64_t>{1, 2, 3, 0}));
    EXPECT_TRUE(composition.modified);
    // Its first row deleted: the second row begins the chain.
    EXPECT_TRUE(composition::delete_rows(composition, std::vector<RowId>{99, 1}));
    // An unknown id beside a known one is skipped and does not stop the deletion. The remaining
    // rows keep their ids.
    EXPECT_EQ(row_ids_of(composition), (std::vector<RowId>{2, 4, 3}));
    EXPECT_EQ(chains_of(composition), (std::vector<std::int64_t>{1, 3, 0}));
}

// Toggling changes whether a row links to the one below: 0 and 3 start a link, 1 and 2 drop it. In
// 1, 3, 0 the middle row gains a link and so draws in the third, giving 1, 2, 3. Dropping the
// first link of 1, 2, 3 frees that row and makes the second row the new start: 0, 1, 3.
TEST(CompositionToggleChain, LinksOrUnlinksTheRowAndSettlesTheChain) {
    const struct {
        const char* name;
        std::vector<std::int64_t> stored;
        RowId row;
        bool found;
        std::vector<std::int64_t> chains;
    } cases[] = {
        {"the middle of 1, 3, 0", {1, 3, 0}, 2, true, {1, 2, 3}},
        {"the first of 1, 2, 3", {1, 2, 3}, 1, true, {0, 1, 3}},
        {"the middle of 1, 2, 3", {1, 2, 3}, 2, true, {1, 3, 0}},
        {"the last row links to no row", {0, 0}, 2, true, {0, 1}},
        {"an unknown row", {1, 3, 0}, 9, false, {1, 3, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<CompositionRow> stored;
        for (const std::int64_t chain : c.stored) stored.push_back(stored_song(1, kSecond, chain));
        CompositionRows composition = composition_of(stored);
        // The return value says whether the row exists, not whether it is now linked: dropping a
        // link returns true as well.
        EXPECT_EQ(composition::toggle_chain(composition, c.row), c.found);
        EXPECT_EQ(chains_of(composition), c.chains);
        EXPECT_EQ(composition.modified, c.found);
    }
}

TEST(CompositionToggleAgc, FlipsTheFlagOfElementRowsOnly) {
    CompositionRows composition = every_kind_of_row();
    EXPECT_TRUE(composition::toggle_agc(composition, 6));
    EXPECT_TRUE(composition.rows[5].agc);
    EXPECT_TRUE(composition.modified);
    // Cleared by hand, since the accepted toggle has set it; otherwise the last check could not
    // show that refused toggles leave it alone.
    composition.modified = false;
    for (const RowId command : {2, 3, 4, 5}) EXPECT_FALSE(composition::toggle_agc(composition, command)) << command;
    EXPECT_FALSE(composition::toggle_agc(composition, 99));
    // Row 6 must still be on, and the other song must never have been touched.
    for (const CompositionRow& row : composition.rows.rows()) EXPECT_EQ(row.agc, row.row_id == 6) << row.row_id;
    EXPECT_FALSE(composition.modified);
}

// Setting the mode a row already has is accepted but leaves the composition unmodified. The
// refusal goes by the kind of command, not by the value, and an unknown id has a message of its
// own.
TEST(CompositionSetMode, ElementsAndEndTakeAModeTheOtherCommandsRefuse) {
    const struct {
        RowId row;
        std::uint8_t mode;
        std::string error;  // empty: accepted
        bool modified;
    } cases[] = {
        {1, 2, "", true},
        {1, 0, "", false},  // the mode it has: nothing changes
        {2, 0, "", true},   // END
        {3, 1, "il modo di questo comando non cambia", false},
        {4, 0, "il modo di questo comando non cambia", false},
        {5, 1, "il modo di questo comando non cambia", false},
        {99, 1, "riga non trovata", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        CompositionRows composition = every_kind_of_row();
        // A copy, not a reference, so a refused edit can be compared with the rows as they were.
        const std::vector<CompositionRow> before = composition.rows.rows();
        const auto result = composition::set_mode(composition, c.row, c.mode);
        EXPECT_EQ(composition.modified, c.modified);
        if (c.error.empty()) {
            ASSERT_TRUE(result.has_value());
            EXPECT_EQ(composition.rows.find(c.row)->mode, c.mode);
        } else {
            ASSERT_FALSE(result.has_value());
            EXPECT_EQ(result.error(), c.error);
            EXPECT_EQ(composition.rows.rows(), before);
        }
    }
}

TEST(CompositionSetCell, SetsTheValueOrRefusesWithItsTextChangingNothing) {
    // Integer division rounds down, giving 153,722,867,280,912 minutes. Multiplied by 60,000 that
    // still fits in 64 bits, while one minute more would overflow, so the two neighbouring cases
    // pin the exact limit.
    constexpr std::int64_t kLargestMinutes = kMax / 60'000;
    const struct {
        const char* name;
        RowId row;
        CompositionColumn column;
        // The unit depends on the column: milliseconds for a length, minutes for a validity time.
        std::int64_t value;
        std::string error;  // empty: accepted
        // Points to the field the edit should write, so one loop can check every column. It is
        // null for refused cases and must only be followed when error is empty.
        std::int64_t CompositionRow::*field;
        // Differs from value where the edit converts or raises it: 3 minutes are kept as 180,000
        // ms, and a length of -5 becomes 0. A negative group or gain is kept as given.
        std::int64_t stored;  // the field's value afterwards
    } cases[] = {
        {"a WAIT's length", 3, CompositionColumn::Length, 48 * 3'600 * kSecond, "", &CompositionRow::duration,
         48 * 3'600 * kSecond},
        {"a negative length is 0", 3, CompositionColumn::Length, -5, "", &CompositionRow::duration, 0},
        {"an element's length", 1, CompositionColumn::Length, 5, "la lunghezza si cambia solo nei WAIT", nullptr, 0},
        {"END's length", 2, CompositionColumn::Length, 5, "la lunghezza si cambia solo nei WAIT", nullptr, 0},
        {"validity in minutes kept as ms", 1, CompositionColumn::ValidityTime, 3, "", &CompositionRow::validitytime,
         180'000},
        {"a command's validity", 5, CompositionColumn::ValidityTime, 1, "", &CompositionRow::validitytime, 60'000},
        {"a negative validity is 0", 1, CompositionColumn::ValidityTime, -2, "", &CompositionRow::validitytime, 0},
        {"the largest validity that fits", 1, CompositionColumn::ValidityTime, kLargestMinutes, "",
         &CompositionRow::validitytime, kLargestMinutes * 60'000},
        {"one minute more does not fit", 1, CompositionColumn::ValidityTime, kLargestMinutes + 1,
         "Validità: minuti da 0 in su", nullptr, 0},
        {"nor does the largest number", 1, CompositionColumn::ValidityTime, kMax, "Validità: minuti da 0 in su",
         nullptr, 0},
        {"a negative group", 4, CompositionColumn::ValidityGroup, -4, "", &CompositionRow::validitygroup, -4},
        {"an element's gain", 6, CompositionColumn::Gain, -3, "", &CompositionRow::gaindb, -3},
        {"END's gain", 2, CompositionColumn::Gain, 3, "i comandi non hanno il gain", nullptr, 0},
        {"a WAIT's gain", 3, CompositionColumn::Gain, 3, "i comandi non hanno il gain", nullptr, 0},
        {"an unknown row", 99, CompositionColumn::ValidityGroup, 1, "riga non trovata", nullptr, 0},
    };
    for (const auto& c : cases) {
        // Every case starts from a freshly loaded composition, so neither the flag nor a changed
        // cell carries over to the next.
        SCOPED_TRACE(c.name);
        CompositionRows composition = every_kind_of_row();
        const std::vector<CompositionRow> before = composition.rows.rows();
        const auto result = composition::set_cell(composition, c.row, c.column, c.value);
        if (c.error.empty()) {
            ASSERT_TRUE(result.has_value());
            EXPECT_EQ(composition.rows.find(c.row)->*c.field, c.stored);
            EXPECT_TRUE(composition.modified);
        } else {
            ASSERT_FALSE(result.has_value());
            EXPECT_EQ(result.error(), c.error);
            EXPECT_EQ(composition.rows.rows(), before);
            EXPECT_FALSE(composition.modified);
        }
    }
}

// Here set_cell differs from set_mode, which leaves the flag alone when the value is the same.
TEST(CompositionSetCell, AnUnchangedValueStillMarksTheCompositionModified) {
    CompositionRows composition = every_kind_of_row();
    ASSERT_TRUE(composition::set_cell(composition, 1, CompositionColumn::Gain, 0).has_value());
    EXPECT_TRUE(composition.modified);
}

TEST(CompositionRefresh, AsksForEachTableOnceWhateverItsCase) {
    CompositionRow upper = stored_song(7, kSecond);
    upper.table_element = "ZN_SONGS";
    CompositionRow clip = stored_song(2, kSecond);
    clip.table_element = "zn_clips";
    // Id 0 stands for no element, so this row must add nothing to the list although it names the
    // songs table.
    CompositionRow no_element = stored_song(0, kSecond);
    const CompositionRows composition =
        composition_of({stored_song(5, kSecond), stored_command("WAIT", 0), upper, clip, no_element});
    // Ids of "zn_songs" and "ZN_SONGS" are gathered in one entry, so the catalog is asked once per
    // table. Tables follow the order of the rows, not the alphabet: songs come before clips. The
    // WAIT adds no entry.
    EXPECT_EQ(composition::element_ids_by_table(composition),
              (std::vector<composition::TableIds>{{"zn_songs", {5, 7}}, {"zn_clips", {2}}}));
}

TEST(CompositionRefresh, ReloadsTheElementsKeepingTheRowsOwnFields) {
    CompositionRow song = stored_song(5, 10 * kSecond, 1);
    // Stored in milliseconds before the refresh, so a refresh that took the value for minutes and
    // converted it again would show up below.
    song.validitytime = composition::validity_minutes_to_ms(3);
    song.gaindb = -3;
    CompositionRow gone = stored_song(7, 20 * kSecond);
    gone.table_element = "ZN_SONGS";
    CompositionRows composition = composition_of({song, gone, stored_command("WAIT", 0, 5 * kSecond)});

    composition::ElementRowIndex found;
    // Song 7 is left out on purpose: the first refresh has to cope with an element that isn't
    // found, and its row keeps its 20 s.
    composition::add_element_row(found, "zn_songs", element_catalog_row(5, 10 * kSecond));
    composition::refresh_rows(composition, found);
    EXPECT_FALSE(composition.modified) << "same length";
    // A refresh gives every row a new id, here 4 to 6 after 1 to 3, even when no length changes.
    // Ids taken before a refresh must not be used after it.
    EXPECT_EQ(row_ids_of(composition), (std::vector<RowId>{4, 5, 6}));

    found.clear();
    // Table names match in any case on both sides: "ZN_Songs" serves the row with "zn_songs", and
    // "zn_songs" the row with "ZN_SONGS".
    composition::add_element_row(found, "ZN_Songs", element_catalog_row(5, 40 * kSecond));
    composition::add_element_row(found, "zn_songs", element_catalog_row(7, 60 * kSecond));
    composition::refresh_rows(composition, found);
    EXPECT_TRUE(composition.modified) << "the length changed";
    const std::vector<CompositionRow>& rows = composition.rows.rows();
    EXPECT_EQ(rows[0].duration, 40 * kSecond);
    EXPECT_EQ(rows[0].validitytime, 180'000) << "milliseconds stay milliseconds";
    EXPECT_EQ(rows[0].gaindb, -3);
    // The row was without its element in the first refresh, yet it kept table and id, so it picks
    // up the new length once the element is found again.
    EXPECT_EQ(rows[1].duration, 60 * kSecond);
    EXPECT_EQ(rows[1].row, element_catalog_row(7, 60 * kSecond));
    // A command has no catalog row to reload from, so the WAIT keeps its stored length.
    EXPECT_EQ(rows[2].duration, 5 * kSecond);
    EXPECT_EQ(chains_of(composition), (std::vector<std::int64_t>{1, 3, 0}));
    // 40 s and 60 s from the catalog plus the 5 s WAIT.
    EXPECT_EQ(composition::total_length(composition), 105 * kSecond);

    // An element no longer in the catalog keeps its length, without a catalog row; modified
    // stays set once set.
    composition::refresh_rows(composition, {});
    // The old catalog row is dropped rather than kept as a stale copy; the length stays, so the
    // total does not shrink when an element disappears.
    EXPECT_FALSE(composition.rows[0].row.has_value());
    EXPECT_EQ(composition.rows[0].duration, 40 * kSecond);
    EXPECT_TRUE(composition.modified);
}

}  // namespace
}  // namespace nuv::schedule::composition_edits_test
