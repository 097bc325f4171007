// Who may edit a clock's hours, which clocks a user may edit, what a channel may copy from its
// peers and a channel's timing settings, against the harness's MariaDB.

#include "catalog/mysql/core/mysql_catalog.hpp"
#include "catalog/server_catalog.hpp"
#include "db/db_test_support.hpp"
#include "db/test_database.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace clock_rights_test {

using namespace nuv::catalog;
using nuv::testing::ScratchSchema;
using Texts = std::vector<std::string>;

// bruno may not use the daily schedule of RAD; o'hara's name holds a quote. The database
// has no dcp table.
constexpr const char* kRows = R"(
DROP TABLE zn_dcp;
INSERT INTO zn_channel (ID, Acronym, Name, Type, RefChannel_Songs, TimeCorrectionMode, Adjustable_TruncateIntro)
VALUES (1, 'RAD', 'Radio Uno', 0, NULL, 2, 1), (2, 'TV1', 'Tele Uno', 2, 'RAD', 1, 0),
       (3, 'TV2', 'Tele Due', 3, NULL, NULL, NULL), (4, 'RD2', 'Radio Due', 0, '  ', 0, 0),
       (5, 'TV3', 'Tele Tre', 1, NULL, 0, 0);
INSERT INTO zn_users (ID, User, Pwd, UserType) VALUES (1, 'anna', '', 'M'), (2, 'bruno', '', 'M'),
  (3, 'carla', '', 'I'),
  (4, 'dino', '', 'MM'), (5, 'o''hara', '', 'M');
INSERT INTO zn_userrights (User, Channel, Operation, Rights) VALUES ('bruno', 'RAD', 'MENU-SCHEDULE-DAILY', 1);
INSERT INTO zn_user_clock_rights (UserID, ClockID, EditScheduler) VALUES (1, 10, 0), (2, 10, 1), (5, 10, 1), (5, 11, 1),
  (5, 12, 0), (3, 10, 1);
)";

class ClockRightsTest : public nuv::testing::CatalogSuite<ClockRightsTest> {
protected:
    static void SetUpTestSuite() { open_suite("cat_clock_rights", kRows); }
    void SetUp() override { ASSERT_TRUE(catalog_); }
};

Texts users_of(const std::vector<UserClockRight>& users) {
    Texts seen;
    for (const auto& user : users)
        seen.push_back(user.user + ":" + std::to_string(user.user_id) + (user.may_edit ? ":y" : ":n"));
    return seen;
}

// Users of type "M" only, by name; the clock's own row decides, else the user's right on the
// daily schedule of the channel: full use ticks, a refusal does not.
TEST_F(ClockRightsTest, ClockUsers) {
    struct Case {
        std::optional<std::int64_t> clock;
        std::string channel;
        Texts users;
    };
    const std::vector<Case> cases = {
        {10, "RAD", {"anna:1:n", "bruno:2:y", "o'hara:5:y"}},
        {std::nullopt, "RAD", {"anna:1:y", "bruno:2:n", "o'hara:5:y"}},  // a new clock
        {std::nullopt, "TV1", {"anna:1:y", "bruno:2:y", "o'hara:5:y"}},  // bruno's refusal is RAD's
        {12, "RAD", {"anna:1:y", "bruno:2:n", "o'hara:5:n"}},
    };
    for (const Case& c : cases) {
        const auto users = catalog_->clocks().clock_users(c.clock, c.channel);
        ASSERT_TRUE(users.has_value()) << users.error();
        EXPECT_EQ(users_of(*users), c.users) << c.clock.value_or(0) << " " << c.channel;
    }
}

// The user's name is bound: a quote in it is a character of the name.
TEST_F(ClockRightsTest, ClocksAUserMayEdit) {
    const struct {
        std::string user;
        std::vector<std::int64_t> clocks;
    } cases[] = {
        {"o'hara", {10, 11}},
        {"anna", {}},
        {"carla", {10}},
        {"nessuno' OR '1'='1", {}},
    };
    for (const auto& c : cases) {
        auto clocks = catalog_->clocks().user_editable_clocks(c.user);
        ASSERT_TRUE(clocks.has_value()) << clocks.error();
        std::sort(clocks->begin(), clocks->end());
        EXPECT_EQ(*clocks, c.clocks) << c.user;
    }
}

TEST_F(ClockRightsTest, PeerChannels) {
    const Texts every_table = {"properties", "automation", "clips",     "commercials", "voiceover",
                               "announces",  "songs",      "programs",  "compositions", "manual_playlist",
                               "rules",      "filters",    "clock_list", "template"};  // no dcp table
    Texts without_songs = every_table;
    std::erase(without_songs, "songs");
    struct Case {
        std::string channel;
        Texts channels;
        Texts tables;
    };
    const std::vector<Case> cases = {
        {"RAD", {"RD2"}, every_table},
        {"rd2", {"RAD"}, every_table},  // a blank RefChannel_Songs takes nothing elsewhere
        {"TV1", {"TV2", "TV3"}, without_songs},
        {"CMN", {}, {}},
        {"ALL", {}, {}},
    };
    for (const Case& c : cases) {
        const auto peers = catalog_->clocks().peer_channels(c.channel);
        ASSERT_TRUE(peers.has_value()) << c.channel << ": " << peers.error();
        Texts channels, tables;
        for (const auto& [acronym, name] : peers->channels) channels.push_back(acronym);
        for (const auto& [table, caption] : peers->tables) tables.push_back(table);
        EXPECT_EQ(channels, c.channels) << c.channel;
        EXPECT_EQ(tables, c.tables) << c.channel;
    }
    const auto unknown = catalog_->clocks().peer_channels("XYZ");
    ASSERT_FALSE(unknown.has_value());
    EXPECT_EQ(unknown.error().message(), "database: canale XYZ non trovato");
}

TEST_F(ClockRightsTest, TimeCorrection) {
    const struct {
        std::string channel;
        std::optional<ChannelTimeCorrection> timing;
    } cases[] = {
        {"RAD", ChannelTimeCorrection{2, true, false}},
        {"tv1", ChannelTimeCorrection{1, false, false}},
        {"TV2", ChannelTimeCorrection{0, false, true}},  // NULL mode is 0; Type 3
        {"ALL", std::nullopt},
        {"CMN", std::nullopt},
        {"XYZ", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(catalog_->clocks().time_correction(c.channel), c.timing) << c.channel;
}

// A channel table without the mode's column gives mode 1; a channel whose row went after the
// catalog connected gives mode 1 without truncation; a failed read gives none.
TEST(ClockRightsBare, TimeCorrectionWithoutTheColumnOrTheRow) {
    ScratchSchema schema("cat_clock_timing");
    schema.run(R"(
ALTER TABLE zn_channel DROP COLUMN TimeCorrectionMode;
INSERT INTO zn_channel (ID, Acronym, Type, Adjustable_TruncateIntro) VALUES (1, 'RAD', 0, 1), (2, 'TV2', 3, 1);
DROP TABLE zn_users;)");
    auto catalog = nuv::testing::open_catalog(schema);
    ASSERT_TRUE(catalog);
    EXPECT_EQ(catalog->clocks().time_correction("RAD"), (ChannelTimeCorrection{1, true, false}));
    schema.run("DELETE FROM zn_channel WHERE ID=2");
    EXPECT_EQ(catalog->clocks().time_correction("TV2"), (ChannelTimeCorrection{1, false, true}));
    // Without the users table nobody has rights to show.
    NUV_ASSERT_OK(const auto users, catalog->clocks().clock_users(1, "RAD"));
    EXPECT_TRUE(users.empty());
    NUV_ASSERT_OK(const auto clocks, catalog->clocks().user_editable_clocks("anna"));
    EXPECT_TRUE(clocks.empty());
    schema.run("RENAME TABLE zn_channel TO zn_channel_gone");
    EXPECT_EQ(catalog->clocks().time_correction("RAD"), std::nullopt);
    schema.run("RENAME TABLE zn_channel_gone TO zn_channel");
}

}  // namespace clock_rights_test
