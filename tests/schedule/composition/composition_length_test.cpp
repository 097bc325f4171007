// The length of a composition: foreground rows one after the other, whole-background sections
// that END cuts and WAIT END BACKGROUND waits for, background elements outside a section, and
// the items a composition's rows give.
#include "schedule/composition/composition_length.hpp"

#include "schedule/composition/composition_edits.hpp"
#include "schedule/composition/composition_fixtures.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace nuv::schedule::composition_length_test {
namespace {

using namespace composition_test;

constexpr std::uint8_t F = composition::kForeground;
constexpr std::uint8_t B = composition::kBackground;
constexpr std::uint8_t WB = composition::kWholeBackground;

// Sets just the three fields the length cases vary and leaves the others at their defaults. The
// seconds are scaled by kSecond, the unit the expected lengths are scaled by as well.
CompositionItem item(std::uint8_t mode, std::int64_t seconds, std::string command = "File") {
    CompositionItem item;
    item.mode = mode;
    item.duration = seconds * kSecond;
    item.command = std::move(command);
    return item;
}

// Both closing rows last 0 s, so they change a total only through the way they close the section.
CompositionItem end_background() { return item(B, 0, "END"); }
// Written in mixed case so that the length cases also need the command to be recognised whatever
// its case.
CompositionItem wait_end_background() { return item(B, 0, "Wait End Background"); }

// A section that is waited for or left open counts the longer of its background and its
// foreground; one that is cut counts its foreground alone. With a 60 s background, 10 s of
// foreground, a B row and 5 s more, the B row closes the section at 10 and the 5 follow it: 15. If
// B were ignored the open section would give 60. A second WB row closes the first section the same
// way: 10, then the longer of 20 and 5, gives 30.
TEST(CompositionLength, RunsTheForegroundBesideEachWholeBackgroundSection) {
    const struct {
        const char* name;
        std::vector<CompositionItem> items;
        std::int64_t seconds;
    } cases[] = {
        {"foreground rows one after the other", {item(F, 10), item(F, 20)}, 30},
        {"END cuts the background at the end of its foreground",
         {item(WB, 60), item(F, 10), item(F, 20), end_background()}, 30},
        {"WAIT END BACKGROUND waits for the background",
         {item(WB, 60), item(F, 10), item(F, 20), wait_end_background()}, 60},
        {"WAIT END BACKGROUND waits for a longer foreground",
         {item(WB, 20), item(F, 10), item(F, 30), wait_end_background()}, 40},
        {"a section left open: the background", {item(WB, 60), item(F, 10), item(F, 20)}, 60},
        {"a section left open: the longer foreground", {item(WB, 10), item(F, 30)}, 30},
        {"a background element outside a section adds nothing", {item(F, 10), item(B, 15)}, 10},
        {"a background element inside a section ends it like END",
         {item(WB, 60), item(F, 10), item(B, 15), item(F, 5)}, 15},
        {"a second section ends the first with its foreground",
         {item(WB, 60), item(F, 10), item(WB, 20), item(F, 5)}, 30},
        {"foreground after an ended section", {item(WB, 60), item(F, 10), end_background(), item(F, 20)}, 30},
        {"a WAIT is foreground time", {item(F, 10), item(F, 5, "WAIT")}, 15},
        {"a mode beyond the three counts as foreground", {item(7, 10), item(F, 5)}, 15},
        {"nothing", {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(composition::length_of_items(c.items), c.seconds * kSecond);
    }
}

TEST(CompositionLength, SaturatesInsteadOfWrapping) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    // The duration is assigned directly because item() multiplies its seconds by kSecond, which
    // would overflow for kMax.
    CompositionItem huge = item(F, 0);
    huge.duration = kMax;
    EXPECT_EQ(composition::length_of_items(std::vector<CompositionItem>{huge, item(F, 1)}), kMax);
    // The sum reaches the limit before the section opens, so the background of the section left
    // open must be added with saturation too.
    EXPECT_EQ(composition::length_of_items(std::vector<CompositionItem>{item(F, 1), huge, item(WB, 1)}), kMax);
}

TEST(CompositionTimingItems, CarryTheRowsFieldsAndWhetherEachLinksToTheNext) {
    CompositionRows composition = composition_of({stored_song(5, 10 * kSecond, 1), stored_song(6, 20 * kSecond, 1),
                                                  stored_song(7, 30 * kSecond)});
    // The first argument after the composition is a row id, counted from 1 on a fresh load, so
    // this makes the first song the background.
    ASSERT_TRUE(composition::set_mode(composition, 1, WB).has_value());
    // The cell is given in minutes while the item carries milliseconds: 2 becomes the 120'000
    // expected below.
    ASSERT_TRUE(composition::set_cell(composition, 2, CompositionColumn::ValidityTime, 2).has_value());
    // Position 3 is behind the three songs. The outer value() is the result of the edit, the inner
    // one the id of the new row.
    ASSERT_TRUE(composition::insert_command(composition, 3, "end").value().has_value());
    const std::vector<CompositionItem> items = composition::timing_items(composition);
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(chains_of(composition), (std::vector<std::int64_t>{1, 2, 3, 0}));
    std::vector<bool> linked;
    for (const CompositionItem& i : items) linked.push_back(i.linked);
    // States 1 and 2 link to the next row; 3 closes a chain and 0 stands alone, so neither links.
    EXPECT_EQ(linked, (std::vector<bool>{true, true, false, false}));
    // The values are given by position, so they must follow the order in which CompositionItem
    // declares its fields.
    CompositionItem second{"zn_songs", "File", 6, 20 * kSecond, 120'000, 255, 0, 0, true, false, F};
    EXPECT_EQ(items[1], second);
    EXPECT_EQ(items[3].command, "END");
    // The whole background of 10 s runs beside 50 s of foreground, which END ends.
    EXPECT_EQ(composition::total_length(composition), 50 * kSecond);
}

}  // namespace
}  // namespace nuv::schedule::composition_length_test
