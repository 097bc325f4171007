// The composition's rows as they are loaded: commands and modes read from their texts, the
// validity time between stored minutes and the model's milliseconds, the element length from
// the catalog row, and the chain pass that makes the chain states agree.
#include "schedule/composition/composition_model.hpp"

#include "schedule/composition/composition_fixtures.hpp"
#include "schedule/composition/composition_length.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::schedule::composition_model_test {
namespace {

using namespace composition_test;

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

// Only the outer white space is forgiven, Unicode blanks included. Between the words exactly one
// plain space must stand, so a doubled space or a tab makes the text no command at all, which is
// what nullopt means here.
TEST(CompositionCanonicalCommand, TrimsAndIgnoresAsciiCaseButNotInnerBlanks) {
    const struct {
        std::string_view text;
        std::optional<std::string_view> command;
    } cases[] = {
        {" Wait End Background ", "WAIT END BACKGROUND"},
        {" end", "END"},
        {"wAiT", "WAIT"},
        {"Resync Time", "RESYNC TIME"},
        {"\u00a0wait\u2003", "WAIT"},  // Unicode white space around it
        {"waitend background", std::nullopt},
        {"wait  end background", std::nullopt},
        {"resync\ttime", std::nullopt},
        {"stop", std::nullopt},
        {"File", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(composition::canonical_command(c.text), c.command);
    }
}

// Unlike commands, modes are case sensitive: "wb" and "b" are not modes. Whatever is not exactly
// WB or B after trimming reads as 0, the foreground, so no text is refused.
TEST(CompositionModeCode, ReadsWbAndBExactlyAfterTrimming) {
    const struct {
        std::string_view text;
        std::uint8_t code;
    } cases[] = {
        {" WB", 2}, {"WB\t", 2}, {"B", 1}, {" B ", 1}, {"b", 0}, {"wb", 0}, {"F", 0}, {"", 0}, {"W B", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(composition_mode_code(c.text), c.code);
    }
}

// Whole minutes survive the round trip until the product leaves the 64-bit range. One minute past
// kMax / 60'000 saturates to kMax, and dividing that again drops the remainder, so it comes back
// one minute smaller.
TEST(CompositionValidity, StoredMinutesAndModelMillisecondsConvertBothWays) {
    const struct {
        std::int64_t minutes;
        std::int64_t ms;
        std::int64_t back;  // the minutes the milliseconds give again
    } cases[] = {
        {0, 0, 0},
        {3, 180'000, 3},
        {-3, -180'000, -3},
        {kMax / 60'000, kMax / 60'000 * 60'000, kMax / 60'000},
        {kMax / 60'000 + 1, kMax, kMax / 60'000},  // saturated: a stored value is never refused
        {kMin, kMin, kMin / 60'000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.minutes);
        EXPECT_EQ(composition::validity_minutes_to_ms(c.minutes), c.ms);
        EXPECT_EQ(composition::validity_ms_to_minutes(c.ms), c.back);
    }
    // Whole minutes only, truncated toward zero.
    EXPECT_EQ(composition::validity_ms_to_minutes(90'000), 1);
    EXPECT_EQ(composition::validity_ms_to_minutes(59'999), 0);
    // Rounding down would give -2 here; truncation drops the half minute on either side of zero.
    EXPECT_EQ(composition::validity_ms_to_minutes(-90'000), -1);
}

TEST(CompositionValidity, AStoredValueGoesBackAsStoredThroughTheModel) {
    CompositionRow stored = stored_song(5, 10 * kSecond);
    // The minutes are converted before the row is loaded. Loading must leave the value alone: a
    // second conversion would multiply the 180'000 by 60'000 once more.
    stored.validitytime = composition::validity_minutes_to_ms(3);
    const CompositionRows composition = composition_of({stored});
    EXPECT_EQ(composition.rows[0].validitytime, 180'000);
    const std::vector<CompositionItem> items = composition::timing_items(composition);
    EXPECT_EQ(composition::validity_ms_to_minutes(items[0].validitytime), 3);
}

// A mark-out of 0 counts as not set, so the duration stands in for it: 7000 - 500 = 6500.
// Unreadable or absent columns count as 0 too. The last case subtracts a mark-in of -5 from the
// largest value, which would overflow without the clamp.
TEST(CompositionElementLength, IsMarkOutOrDurationMinusMarkInAndNeverNegative) {
    const struct {
        const char* name;
        RowMap row;
        std::int64_t length;
    } cases[] = {
        {"mark-out minus mark-in", element_catalog_row(1, 9000, 1000, 5000), 4000},
        {"no mark-out: the duration", element_catalog_row(1, 7000, 500, 0), 6500},
        {"mark-in past the mark-out", element_catalog_row(1, 7000, 6000, 2000), 0},
        {"unreadable mark-out reads 0", RowMap{{"duration", "3000"}, {"markout", "x"}}, 3000},
        {"no columns at all", RowMap{}, 0},
        {"saturates", RowMap{{"markout", "9223372036854775807"}, {"markin", "-5"}}, kMax},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(composition::element_length(c.row), c.length);
    }
}

// State 1 opens a chain, 2 continues it, 3 closes it and 0 is a row alone. A 3 with no link before
// it falls to 0, as in {0, 3}, and a 0 that is linked to becomes 3, as in {1, 0, 0}. In {1, 3, 3,
// 0} the first 3 is followed by another chained row, so it turns into 2 and the chain ends one row
// later.
TEST(CompositionChainPass, MakesTheStatesOfLoadedRowsAgree) {
    const struct {
        std::vector<std::int64_t> stored;
        std::vector<std::int64_t> chains;
    } cases[] = {
        {{1, 0, 0}, {1, 3, 0}},
        {{1, 3, 0}, {1, 3, 0}},
        {{1, 3, 1, 3}, {1, 2, 2, 3}},  // two chains that meet become one
        {{1, 1, 1}, {1, 2, 3}},
        {{2, 2, 0}, {1, 2, 3}},
        {{3, 0}, {0, 0}},
        {{0, 3}, {0, 0}},
        {{1, 3, 3, 0}, {1, 2, 3, 0}},
        {{2}, {1}},  // a last row asking for a link stays first of its own chain
        {{3}, {0}},
        {{1, 7, 0}, {1, 7, 3}},  // an odd stored value stays and passes the link on
        {{}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.stored));
        std::vector<CompositionRow> stored;
        // The rows are the same song with different chain states, so nothing but the stored state
        // can influence the result.
        for (const std::int64_t chain : c.stored) stored.push_back(stored_song(1, kSecond, chain));
        EXPECT_EQ(chains_of(composition_of(stored)), c.chains);
    }
}

// A recognised command keeps its stored spelling, blanks included, so code that compares a loaded
// command has to go through canonical_command first. Unrecognised text is replaced by "File", so
// the stored "STOP" is no longer found in the row.
TEST(CompositionLoadRows, KeepsRecognisedCommandsAsStoredAndMakesEverythingElseAFile) {
    const CompositionRows composition =
        composition_of({stored_command(" wait ", 0), stored_command("file", 0), stored_command("", 0),
                        stored_command("STOP", 0), stored_command("RESYNC TIME", 0)});
    EXPECT_EQ(commands_of(composition), (std::vector<std::string>{" wait ", "File", "File", "File", "RESYNC TIME"}));
}

TEST(CompositionLoadRows, ElementRowsTakeTheirLengthFromTheCatalogRow) {
    // The stored 99 s must give way to the marks in the catalog row: 32 s - 2 s = 30 s.
    CompositionRow song = stored_song(5, 99 * kSecond);
    song.row = element_catalog_row(5, 60 * kSecond, 2 * kSecond, 32 * kSecond);
    CompositionRow automation = stored_song(6, 12 * kSecond);
    // An automation row keeps its own 12 s although its catalog row offers 60 s.
    automation.table_element = "zn_Automation";
    automation.row = element_catalog_row(6, 60 * kSecond);
    CompositionRow missing = stored_song(7, 14 * kSecond);
    // Without a catalog row there is nothing to compute from, so the stored 14 s remain.
    missing.row.reset();
    CompositionRow wait = stored_command("WAIT", 0, 8 * kSecond);
    wait.row = element_catalog_row(8, 60 * kSecond);  // odd data: a command keeps its own length
    const CompositionRows composition = composition_of({song, automation, missing, wait});
    std::vector<std::int64_t> lengths;
    for (const CompositionRow& row : composition.rows.rows()) lengths.push_back(row.duration);
    EXPECT_EQ(lengths, (std::vector<std::int64_t>{30 * kSecond, 12 * kSecond, 14 * kSecond, 8 * kSecond}));
    EXPECT_EQ(composition.rows[0].row, song.row);
}

// A load replaces the rows but goes on counting ids, so an id kept from before the load cannot
// name one of the new rows by accident.
TEST(CompositionLoadRows, RenumbersFromTheLastRowIdAndClearsModified) {
    CompositionRows composition = composition_of({stored_song(1, kSecond), stored_song(2, kSecond)});
    EXPECT_EQ(row_ids_of(composition), (std::vector<RowId>{1, 2}));
    EXPECT_EQ(composition.last_row_id(), 2u);
    // Set by hand, so that the flag found false afterwards was cleared by the load and not merely
    // left at its start value.
    composition.modified = true;
    composition::load_rows(composition, {stored_song(3, kSecond), stored_song(4, kSecond), stored_song(5, kSecond)});
    EXPECT_EQ(row_ids_of(composition), (std::vector<RowId>{3, 4, 5}));
    EXPECT_EQ(composition.last_row_id(), 5u);
    EXPECT_FALSE(composition.modified);
}

}  // namespace
}  // namespace nuv::schedule::composition_model_test
