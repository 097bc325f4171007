// The menu of tables and the session record, cut down by rights.

#include "engine/host/snapshot.hpp"
#include "engine/session/menu.hpp"
#include "engine_test_support.hpp"

#include <gtest/gtest.h>

namespace {

using nuv::catalog::TableInfo;
using nuv::testing::TestCatalog;
using nuv::testing::TestEngine;

// Flattens each entry to "name/group", so a single vector comparison checks which entries are
// there, their order and their group. The other fields of an entry take no part in the comparison.
std::vector<std::string> names(const std::vector<TableInfo>& tables) {
    std::vector<std::string> out;
    for (const TableInfo& table : tables) out.push_back(table.name + "/" + table.group);
    return out;
}

// Fills in only the tables. Everything else keeps the defaults of the state, and a test that needs
// channels, rights or translations sets them on the result.
TestCatalog::State catalog_tables(std::vector<TableInfo> tables) {
    TestCatalog::State state;
    state.tables = std::move(tables);
    return state;
}

const nuv::engine::Site kSite{"/srv/shared", "PC1", std::nullopt, ""};

// The same five catalog tables go through an engine without a site and one with it, so the
// difference between the two lists is what the site adds.
TEST(Menu, AddsTheEnginesOwnEntries) {
    const std::vector<TableInfo> catalog = {{"songs", "Canzoni", "Libreria"},
                                            {"playlist", "Palinsesto", "Palinsesto"},
                                            {"manual_playlist", "Playlist manuali", "Palinsesto"},
                                            {"channel", "Canali", "Impostazioni"},
                                            {"users", "Utenti", "Impostazioni"}};
    // Five tables become seven entries: playlist_clock comes right after playlist and filler right
    // after manual_playlist, both without a site.
    TestEngine without_site(catalog_tables(catalog));
    EXPECT_EQ(names(nuv::engine::menu_tree(without_site.engine())),
              (std::vector<std::string>{"songs/Libreria", "playlist/Palinsesto", "playlist_clock/Palinsesto",
                                        "manual_playlist/Palinsesto", "filler/Palinsesto", "channel/Impostazioni",
                                        "users/Impostazioni"}));
    // The site adds four more, eleven in all. The general settings go ahead of the first table of
    // their group, while the three device entries close the menu.
    TestEngine with_site(catalog_tables(catalog), kSite);
    EXPECT_EQ(names(nuv::engine::menu_tree(with_site.engine())),
              (std::vector<std::string>{"songs/Libreria", "playlist/Palinsesto", "playlist_clock/Palinsesto",
                                        "manual_playlist/Palinsesto", "filler/Palinsesto",
                                        "general_settings/Impostazioni", "channel/Impostazioni",
                                        "users/Impostazioni", "tag/Device Manager", "tag_routing/Device Manager",
                                        "tag_schedule/Device Manager"}));
    // With no table in the settings group there is no place to insert before, so the general
    // settings come last. Only the last entry is compared here.
    TestEngine no_settings(catalog_tables({{"songs", "Canzoni", "Libreria"}}), kSite);
    EXPECT_EQ(names(nuv::engine::menu_tree(no_settings.engine())).back(), "general_settings/Impostazioni");
}

// With a language file the groups read as it gives them, the engine's own entries' included:
// the general settings stand with the other settings, the device lists in their group.
TEST(Menu, TheGroupsComeThroughTheLanguageFile) {
    TestCatalog::State state = catalog_tables({{"songs", "Canzoni", "Libreria"},
                                               {"channel", "Canali", "Impostazioni"},
                                               {"users", "Utenti", "Impostazioni"}});
    // The catalog's tables carry the untranslated groups. "Libreria" has no translation and must
    // come out unchanged, while the general settings must still land ahead of channel once both
    // read "Settings".
    state.translations = {{"Impostazioni", "Settings"}, {"Device Manager", "Gestione dispositivi"}};
    TestEngine engine(state, kSite);
    EXPECT_EQ(names(nuv::engine::menu_tree(engine.engine())),
              (std::vector<std::string>{"songs/Libreria", "general_settings/Settings", "channel/Settings",
                                        "users/Settings", "tag/Gestione dispositivi",
                                        "tag_routing/Gestione dispositivi", "tag_schedule/Gestione dispositivi"}));
}

TEST(Menu, TheSessionSeesWhatItsRightsAllow) {
    TestCatalog::State state = catalog_tables({{"songs", "Canzoni", "Libreria"},
                                               {"clips", "Clip", "Libreria"},
                                               {"settings", "Impostazioni", "Impostazioni"}});
    state.channels = {{"ALL", "<Tutti>"}, {"CMN", "<Comune>"}, {"RDX", "Radio X"}, {"TV1", "Tele Uno"}};
    state.current_channel = "RDX";
    state.rights.users = {{"anna", "p", "M"}};
    // The number decides the outcome: 2 keeps songs in the menu but read-only, 1 takes the entry
    // away. So clips goes, TV1 drops out of the channels, and tag_routing goes although its right
    // names no channel. Settings has no right set and stays.
    state.rights.rights = {{"anna", "RDX", "MENU-DB-SONGS", 2},
                           {"anna", "RDX", "MENU-DB-CLIPS", 1},
                           {"anna", "TV1", "MENU-CHANNELS", 1},
                           {"anna", "", "MENU-DEVMGR-ROUTING", 1}};
    TestEngine engine(state, kSite);
    const std::string anna = engine.login("anna", "p");
    auto info = nuv::engine::session_info(engine.engine(), anna);
    // Stops the test here on failure, since the lines below dereference the result.
    ASSERT_TRUE(info);
    EXPECT_EQ(info->user, "anna");
    EXPECT_EQ(info->user_type, "M");
    EXPECT_EQ(names(info->tables),
              (std::vector<std::string>{"songs/Libreria", "general_settings/Impostazioni", "settings/Impostazioni",
                                        "tag/Device Manager", "tag_schedule/Device Manager"}));
    EXPECT_EQ(info->read_only, std::vector<std::string>{"songs"});
    std::vector<std::string> channels;
    for (const auto& channel : info->channels) channels.push_back(channel.acronym);
    EXPECT_EQ(channels, (std::vector<std::string>{"ALL", "CMN", "RDX"}));

    // An id that did not come from the login gets the login-required error. Comparing the index
    // checks which kind of error it is, not its contents.
    EXPECT_EQ(nuv::engine::session_info(engine.engine(), std::string(32, 'f')).error().form.index(),
              nuv::protocol::CommandError::login_required().form.index());
}

TEST(Menu, TheSnapshotListsEverythingWithoutRights) {
    TestCatalog::State state = catalog_tables({{"songs", "Canzoni", "Libreria"}});
    state.channels = {{"ALL", "<Tutti>"}, {"RDX", "Radio X"}};
    state.current_channel = "RDX";
    TestEngine engine(state);
    const nuv::engine::Snapshot snapshot = nuv::engine::snapshot(engine.engine());
    // Both versions are pinned as literals, so a change to either must be made here too.
    EXPECT_EQ(snapshot.protocol_version, 1u);
    EXPECT_EQ(snapshot.engine_version, "0.1.0");
    EXPECT_EQ(names(snapshot.tables), std::vector<std::string>{"songs/Libreria"});
    // This state sets up no users, and then no login is asked for.
    EXPECT_FALSE(snapshot.login_required);
    ASSERT_EQ(snapshot.channels.size(), 2u);
    EXPECT_EQ(snapshot.channels[1].name, "Radio X");
    EXPECT_EQ(snapshot.default_channel, "RDX");

    // Differs from the state above only in the error on reading the users. A failed read must not
    // pass for an empty list of users, so a login is required.
    TestCatalog::State unreadable = state;
    unreadable.users_error = "no";
    TestEngine closed(unreadable);
    EXPECT_TRUE(nuv::engine::snapshot(closed.engine()).login_required);
}

}  // namespace
