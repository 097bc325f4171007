// The setup tables recognised by name, and the folders of their forms.

#include "catalog/setup/setup_tables.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace nuv::catalog;

TEST(SetupTables, RecognisedNames) {
    using setup::SetupTable;
    EXPECT_EQ(setup::setup_table("USERS"), (SetupTable{"users", std::nullopt}));
    EXPECT_EQ(setup::setup_table("settings"), (SetupTable{"settings", 0}));
    EXPECT_EQ(setup::setup_table("Settings_Mix"), (SetupTable{"settings", 1}));
    EXPECT_EQ(setup::setup_table("properties_clips"), (SetupTable{"properties", 1}));
    EXPECT_EQ(setup::setup_table("properties"), (SetupTable{"properties", std::nullopt}));
    EXPECT_EQ(setup::setup_table(" users"), std::nullopt);
    EXPECT_EQ(setup::setup_table("songs"), std::nullopt);
}

TEST(SetupTables, FoldersEndWithOneSeparator) {
    struct Case {
        std::string path;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"", ""},
        {"C:\\Media", "C:\\Media\\"},
        {"/srv/media", "/srv/media/"},
        {"/srv/media/", "/srv/media/"},
        {"C:\\Media\\", "C:\\Media\\"},
        {"media", "media\\"},
        {"a/b\\c", "a/b\\c\\"},
    };
    for (const auto& c : cases) EXPECT_EQ(setup::with_trailing_separator(c.path), c.expected) << c.path;
}

}  // namespace
