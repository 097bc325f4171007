// The rights of a caller on a table: a table's own key, a detail table's parent's, and no right
// for a name that is no table.

#include "catalog/tables/table_ref.hpp"
#include "engine/core/sessions.hpp"
#include "engine_test_support.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string_view>

namespace nuv::engine {

// Checks has_right against rights rows held in a test catalog: first with a user who has levels on
// some keys, then with names that are no table and a caller without a user. Each test fills a
// state, builds an engine on it and asks for one table at a time. This printer stands in the
// namespace of Access because GoogleTest finds it by argument-dependent lookup; failures then show
// a word, not a number.
void PrintTo(Access access, std::ostream* out) {
    *out << (access == Access::Full ? "Full" : access == Access::None ? "None" : "ReadOnly");
}

}  // namespace nuv::engine

namespace {

using nuv::catalog::TableRef;
using nuv::engine::Access;
using nuv::engine::SessionContext;
using nuv::testing::TestCatalog;
using nuv::testing::TestEngine;

struct Case {
    std::string_view table;
    Access access;
};

TEST(HasRight, ADetailTableIsAskedUnderItsParentsKey) {
    TestCatalog::State state;
    state.rights.users = {{"anna", "a", "M"}};
    // Level 2 reads as ReadOnly, level 1 as None, and a key without a row as Full. Levels 2 and 1
    // alternate, so a detail table looked up under a neighbour's key tends to give the wrong
    // answer: filters_detail must find the 2 of the filters, rules_detail the 1 of the rules.
    state.rights.rights = {{"anna", "", "MENU-DB-SONGS", 2},          {"anna", "", "MENU-DB-COMMERCIALS", 1},
                           {"anna", "", "MENU-SCHEDULE-FILTERS", 2},  {"anna", "", "MENU-SCHEDULE-RULES", 1},
                           {"anna", "", "MENU-DB-COMPOSITIONS", 2},   {"anna", "", "MENU-SCHEDULE-MANUAL", 1},
                           {"anna", "", "MENU-DB-DCP", 2},            {"anna", "", "MENU-DB-SHOWS", 1},
                           {"anna", "", "MENU-SETUP-DEFAULT-GRAPHICS", 1}};
    TestEngine engine(state);
    const SessionContext anna{"RDX", std::nullopt, "anna"};
    const Case cases[] = {
        {"songs", Access::ReadOnly},
        {"songs_artist", Access::ReadOnly},
        {"commercials_scheduling", Access::None},
        {"filters_detail", Access::ReadOnly},
        {"rules_detail", Access::None},
        {"compositions_detail", Access::ReadOnly},
        {"manual_playlist_detail", Access::None},
        {"dcp_protagonist", Access::ReadOnly},
        {"shows_segment", Access::None},
        {"shows_clock_element", Access::None},
        // A show's schedule lines belong to its lists, which belong to the show.
        {"shows_episodes_schedule_element", Access::None},
        // A settings row read without its kind is a default graphic's.
        {"settings", Access::None},
        {"settings_mix", Access::Full},
        {"clips", Access::Full},
    };
    for (const Case& c : cases) {
        // The comparison prints just the two rights; the trace adds which table was asked.
        SCOPED_TRACE(c.table);
        EXPECT_EQ(nuv::engine::has_right(engine.engine(), anna, TableRef::named(c.table)), c.access);
    }
}

TEST(HasRight, ANameThatIsNoTableGetsNoRightButACallerWithoutAUserHasEvery) {
    TestCatalog::State state;
    // The user has no rights rows, so a real table is Full for her and a None below can come from
    // the name alone.
    state.rights.users = {{"anna", "a", "M"}};
    TestEngine engine(state);
    const SessionContext anna{"RDX", std::nullopt, "anna"};
    const SessionContext nobody{"RDX", std::nullopt, std::nullopt};
    EXPECT_EQ(nuv::engine::has_right(engine.engine(), anna, TableRef::named("zn_songs")), Access::None);
    EXPECT_EQ(nuv::engine::has_right(engine.engine(), anna, TableRef::named("")), Access::None);
    // Capitals still name the songs table, so the case of a name doesn't make it unknown.
    EXPECT_EQ(nuv::engine::has_right(engine.engine(), anna, TableRef::named("SONGS")), Access::Full);
    // Without a user the answer is Full even for the name that was refused to her above.
    EXPECT_EQ(nuv::engine::has_right(engine.engine(), nobody, TableRef::named("zn_songs")), Access::Full);
    EXPECT_EQ(nuv::engine::has_right(engine.engine(), nobody, TableRef("songs_artist")), Access::Full);
}

}  // namespace
