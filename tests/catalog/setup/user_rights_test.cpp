// Rights levels of menu keys from the rights snapshot.

#include "catalog/setup/user_rights.hpp"

#include <gtest/gtest.h>

namespace {

using namespace nuv::catalog;
using setup::has_right;

// The rights come first here, although the snapshot itself holds the users first, so that tests
// about rows alone can leave the users out.
RightsSnapshot snapshot(std::vector<UserRight> rights, std::vector<UserAccount> users = {}) {
    return {std::move(users), std::move(rights)};
}

TEST(UserRights, NoRowsMeansFullUseExceptClosedKeysForTypeI) {
    const RightsSnapshot rights = snapshot({}, {{"anna", "", "M"}, {"ivo", "", " I"}});
    EXPECT_EQ(has_right(rights, "anna", "RAD", "MENU-SCHEDULE-DAILY"), 0);
    EXPECT_EQ(has_right(rights, "ivo", "RAD", "MENU-SCHEDULE-DAILY"), 1);
    EXPECT_EQ(has_right(rights, "ivo", "RAD", "menu-setup-users"), 1);
    EXPECT_EQ(has_right(rights, "ivo", "RAD", "MENU-SETUP"), 0);
    EXPECT_EQ(has_right(rights, "ivo", "RAD", "MENU-DB-SONGS"), 0);
    // The type is trimmed before use, so the stored " I" works as "I", and the user name matches
    // in either letter case.
    EXPECT_EQ(setup::user_type(rights, "IVO"), "I");
    // A blank type counts as "M", whereas an unknown user has no type.
    EXPECT_EQ(setup::user_type(snapshot({}, {{"x", "", "  "}}), "x"), "M");
    EXPECT_EQ(setup::user_type(rights, "nobody"), std::nullopt);
}

// A row for MENU-CHANNELS acts on the whole channel it names and on no other: hidden on RAD leaves
// TV at 0.
TEST(UserRights, AHiddenOrReadOnlyChannelCoversItsKeys) {
    const RightsSnapshot hidden = snapshot({{"anna", "RAD", "MENU-CHANNELS", 1}});
    EXPECT_EQ(has_right(hidden, "anna", "RAD", "MENU-DB-SONGS"), 1);
    EXPECT_EQ(has_right(hidden, "anna", "RAD", "MENU-CHANNELS"), 1);
    EXPECT_EQ(has_right(hidden, "anna", "TV", "MENU-DB-SONGS"), 0);
    // Level 2 is read only. It covers the keys without a stricter row, so the songs become 2 while
    // the clips keep their own 1.
    const RightsSnapshot read_only =
        snapshot({{"anna", "RAD", "MENU-CHANNELS", 2}, {"anna", "RAD", "MENU-DB-CLIPS", 1}});
    EXPECT_EQ(has_right(read_only, "anna", "RAD", "MENU-DB-SONGS"), 2);
    EXPECT_EQ(has_right(read_only, "anna", "RAD", "MENU-DB-CLIPS"), 1);
}

// The top key is made of the first two parts, such as MENU-DB. Hidden there wins over whatever the
// key's own row says, but read only there still gives way to an own row of 1. Levels in between do
// not pass down: a row for MENU-SCHEDULE-DAILY leaves MENU-SCHEDULE-DAILY-EXPORT at 0, while one
// for MENU-SCHEDULE hides it. User, channel and key are compared without regard to case.
TEST(UserRights, TopKeysAndOwnRows) {
    struct Case {
        std::vector<UserRight> rights;
        std::string key;
        std::uint8_t expected;
    };
    const std::vector<Case> cases = {
        {{{"anna", "RAD", "MENU-DB", 2}, {"anna", "RAD", "MENU-DB-SONGS", 1}}, "MENU-DB-SONGS", 1},
        {{{"anna", "RAD", "MENU-DB", 1}, {"anna", "RAD", "MENU-DB-SONGS", 0}}, "MENU-DB-SONGS", 1},
        {{{"anna", "RAD", "MENU-DB", 1}, {"anna", "RAD", "MENU-DB-SONGS", 2}}, "MENU-DB-SONGS", 1},
        {{{"anna", "RAD", "MENU-DB", 2}}, "MENU-DB-SONGS", 2},
        {{{"anna", "RAD", "MENU-SCHEDULE-DAILY", 1}}, "MENU-SCHEDULE-DAILY-EXPORT", 0},
        {{{"anna", "RAD", "MENU-SCHEDULE", 1}}, "MENU-SCHEDULE-DAILY-EXPORT", 1},
        {{{"anna", "RAD", "MENU-DB", 1}}, "MENU-DEVMGR-CMD", 0},
        {{{"ANNA", "rad", "menu-db-songs", 2}}, "MENU-DB-SONGS", 2},
    };
    for (const auto& c : cases) EXPECT_EQ(has_right(snapshot(c.rights), "anna", "RAD", c.key), c.expected) << c.key;
}

// A row with an empty channel is common to the channels. The channel's own row replaces it and is
// not combined with it, so RAD gets 1 and TV falls back to 2.
TEST(UserRights, CommonRowsApplyWhereTheChannelHasNone) {
    const RightsSnapshot rights = snapshot({{"anna", "", "MENU-DB-SONGS", 2}, {"anna", "RAD", "MENU-DB-SONGS", 1}});
    EXPECT_EQ(has_right(rights, "anna", "RAD", "MENU-DB-SONGS"), 1);
    EXPECT_EQ(has_right(rights, "anna", "TV", "MENU-DB-SONGS"), 2);
    EXPECT_EQ(has_right(rights, "anna", "", "MENU-DB-SONGS"), 2);
    EXPECT_EQ(setup::right_value(rights.rights, "anna", "", "MENU-DB-SONGS"), 2);
}

}  // namespace

namespace {

// The result carries the stored spelling, "Anna", and not the one typed in. A blank type is
// replaced by "M", but other types are passed on as stored.
TEST(UserRights, LoginFindsTheUserWhateverTheLetterCase) {
    const RightsSnapshot rights = snapshot({}, {{"Anna", "Segreta", "  "}, {"ivo", "x", " I"}});
    const auto anna = setup::find_login(rights, "anna", "SEGRETA");
    ASSERT_TRUE(anna);
    EXPECT_EQ(anna->user, "Anna");
    EXPECT_EQ(anna->password, "Segreta");
    EXPECT_EQ(anna->user_type, "M");
    EXPECT_EQ(setup::find_login(rights, "ivo", "x")->user_type, " I");  // the stored text, untrimmed
    EXPECT_EQ(setup::find_login(rights, "anna", "segret"), std::nullopt);
    EXPECT_EQ(setup::find_login(rights, "nobody", ""), std::nullopt);
}

// Dependent tables share the key of their parent: the segments of episodes are guarded by the
// shows menu. A table without a menu key gives no value.
TEST(UserRights, TablesGuardedByMenuKeys) {
    EXPECT_EQ(setup::menu_id_of_table("songs"), "MENU-DB-SONGS");
    EXPECT_EQ(setup::menu_id_of_table("shows_episodes_segment"), "MENU-DB-SHOWS");
    EXPECT_EQ(setup::menu_id_of_table("tag_routing"), "MENU-DEVMGR-ROUTING");
    EXPECT_EQ(setup::menu_id_of_table("epg_category"), "MENU-SETUP");
    EXPECT_EQ(setup::menu_id_of_table("settings"), std::nullopt);
}

}  // namespace
