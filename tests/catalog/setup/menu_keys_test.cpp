// The menu keys: their captions and the properties of their rights rows.

#include "catalog/setup/menu_keys.hpp"
#include "catalog/setup/setup_forms.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

// File-local helpers, named after the file: the suite's files are compiled as one unit.
namespace menu_keys_test {

using namespace nuv::catalog::setup;

std::string same(std::string_view text) { return std::string(text); }
std::string marked(std::string_view text) { return "<" + std::string(text) + ">"; }

TEST(MenuKeys, Captions) {
    struct Case {
        std::string_view key;
        std::string identity;
        std::string translated;
    };
    const Case cases[] = {
        {"MENU-DB-SONGS", "Database : Songs", "<Database> : <Songs>"},
        {"MENU-SCHEDULE-DAILY-EXPORT", "Schedule : Scheduler - Export", "<Schedule> : <Scheduler> - <Export>"},
        {"MENU-CHANNELS", "Channels", "<Channels>"},
        {"menu-db-vo", "Database : Voice Over", "<Database> : <Voice Over>"},
        // Outside the table: the key itself, untranslated.
        {"MENU-SETUP", "MENU-SETUP", "MENU-SETUP"},
        {"MENU-NONE", "MENU-NONE", "MENU-NONE"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(menu_caption(c.key, same), c.identity) << c.key;
        EXPECT_EQ(menu_caption(c.key, marked), c.translated) << c.key;
    }
}

TEST(MenuKeys, PropertiesOfRightsRows) {
    struct Case {
        std::string_view key;
        bool closed_to_type_i;
        bool read_only;
        bool per_channel;
        bool channel_optional;
    };
    const Case cases[] = {
        {"MENU-CHANNELS", false, true, true, false},
        {"menu-channels", false, true, true, false},
        {"MENU-DB-SONGS", false, true, true, true},
        {"MENU-DB-ALTERNATIVES", false, true, false, true},
        {"MENU-SCHEDULE", true, true, true, true},
        {"MENU-SCHEDULE-DAILY-EXPORT", true, false, true, true},
        {"MENU-SCHEDULE-DATABASE", true, false, false, true},
        {"MENU-TOOLS-LOG", false, false, true, true},
        {"MENU-TOOLS-RECYCLE", false, true, true, true},
        {"MENU-TOOLS-IMPORT-CHANNEL", true, false, true, true},
        {"MENU-DEVMGR", false, true, false, true},
        {"MENU-DEVMGR-ROUTING", false, true, false, true},
        {"MENU-SETUP-USERS", true, true, false, true},
        {"MENU-SETUP-PROPERTIES", true, true, true, true},
        {"menu-setup-default-mix", true, true, true, true},
        // MENU-SETUP guards the EPG categories: open to every type, per channel.
        {"MENU-SETUP", false, true, true, true},
        {"MENU-SETUP-OTHER", false, true, false, true},
        {"", false, true, true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(denied_to_type_i(c.key), c.closed_to_type_i) << c.key;
        EXPECT_EQ(allows_read_only(c.key), c.read_only) << c.key;
        EXPECT_EQ(is_channel_right(c.key), c.per_channel) << c.key;
        EXPECT_EQ(channel_optional(c.key), c.channel_optional) << c.key;
    }
    EXPECT_TRUE(is_menu_key("menu-db-songs"));
    EXPECT_FALSE(is_menu_key("MENU-SETUP"));
    EXPECT_FALSE(is_menu_key(" MENU-DB"));
}

// The rights form shows a right's channel exactly for the keys whose rows are per channel:
// its list and the rule on the key's text must agree on every key.
TEST(MenuKeys, TheRightsFormAsksAChannelExactlyForPerChannelKeys) {
    const auto fields = form_fields("userrights");
    ASSERT_TRUE(fields);
    const auto channel =
        std::find_if(fields->begin(), fields->end(), [](const FieldDef& field) { return field.name == "Channel"; });
    ASSERT_NE(channel, fields->end());
    ASSERT_TRUE(channel->shown_when);
    const auto texts = channel->shown_when->texts;
    for (const MenuKey& key : menu_keys()) {
        const bool listed = std::find(texts.begin(), texts.end(), key.key) != texts.end();
        EXPECT_EQ(listed, is_channel_right(key.key)) << key.key;
    }
}

}  // namespace menu_keys_test
