// Channel scopes read from their codes.

#include "catalog/channels/channel_scope.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace nuv::catalog;

// Reads channel scopes from text and checks both the parsed scope and the code it gives back.
// Blank text means all channels, the common words match in any case, and other text names a
// channel, trimmed but with its case kept.
TEST(ChannelScope, ParsesCodes) {
    struct Case {
        std::string text;
        ChannelScope expected;
        std::string code;
    };
    const std::vector<Case> cases = {
        {" cmn ", ChannelScope::common(), "CMN"},
        {"Common", ChannelScope::common(), "CMN"},
        {"CMN", ChannelScope::common(), "CMN"},
        {"all", ChannelScope::all(), "ALL"},
        {"", ChannelScope::all(), "ALL"},
        {"   ", ChannelScope::all(), "ALL"},
        {" Abc ", ChannelScope::channel("Abc"), "Abc"},
        {"COMMONS", ChannelScope::channel("COMMONS"), "COMMONS"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ChannelScope::parse(c.text), c.expected) << c.text;
        EXPECT_EQ(ChannelScope::parse(c.text).code(), c.code) << c.text;
    }
}

}  // namespace
