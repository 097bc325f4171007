// Channel arguments and channel conditions on a channel list in memory.

#include "catalog/mysql/core/channel_rules.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using namespace nuv::catalog;
using nuv::db::Channel;
using nuv::db::BoundSql;
using nuv::domain::Value;

// Checks, on lists held in memory, how a channel argument becomes a selection and how a selection
// becomes a bound SQL condition. resolve_channel yields a channel pointer and a common_only flag,
// and channel_condition combines these with a table name. The helper here sets the acronym, the
// common flag and the per-table references, leaving other fields at their defaults.
Channel channel(std::string acronym, bool common = false, std::vector<std::pair<std::string, std::string>> refs = {}) {
    Channel c;
    c.acronym = std::move(acronym);
    c.use_common_channel = common;
    c.ref_settings = std::move(refs);
    return c;
}

TEST(ChannelRules, ResolvesArguments) {
    const std::vector<Channel> channels = {channel("RAD"), channel("ABC")};
    auto abc = mysql::resolve_channel(channels, " abc ");
    ASSERT_TRUE(abc.has_value());
    // The result points into the caller's list, so that list must outlive it and not reallocate.
    EXPECT_EQ(abc->channel, &channels[1]);
    auto all = mysql::resolve_channel(channels, "ALL");
    ASSERT_TRUE(all.has_value());
    EXPECT_EQ(all->channel, nullptr);
    EXPECT_FALSE(all->common_only);
    // The common choice resolves even against an empty list, since it names no channel.
    auto common = mysql::resolve_channel({}, "cmn");
    ASSERT_TRUE(common.has_value());
    EXPECT_TRUE(common->common_only);
    auto missing = mysql::resolve_channel(channels, "Xyz");
    ASSERT_FALSE(missing.has_value());
    // The message repeats the argument as it was typed.
    EXPECT_EQ(missing.error().message(), "database: canale Xyz non trovato");
}

TEST(ChannelRules, ConditionsSelectAChannelsRows) {
    // The selections below store the addresses of these three channels, so they are declared
    // first.
    const Channel plain = channel("ABC", true);
    const Channel referring = channel("ABC", true, {{"refchannel_songs", "XYZ"}});
    const Channel quoted = channel("O'B\\", false);
    const auto bound = [](std::string sql, std::string code) {
        return BoundSql{std::move(sql), {Value::text(std::move(code))}};
    };
    struct Case {
        mysql::ChannelSelection selection;
        TableRef table;
        std::optional<BoundSql> expected;
    };
    // The one reference, refchannel_songs, redirects songs and announces to XYZ, but playlist
    // stays on ABC. The common flag adds the empty channel to the condition. With no channel and
    // no common flag there is no condition at all, which differs from an empty one.
    const std::vector<Case> cases = {
        {{&plain, false}, "songs", bound("(channel=? OR channel='')", "ABC")},
        {{&referring, false}, "songs", bound("(channel=? OR channel='')", "XYZ")},
        {{&referring, false}, "announces", bound("(channel=? OR channel='')", "XYZ")},
        {{&referring, false}, "playlist", bound("(channel=? OR channel='')", "ABC")},
        // The code travels as it is: nothing to escape in a bound value.
        {{&quoted, false}, "songs", bound("channel=?", "O'B\\")},
        {{nullptr, true}, "songs", BoundSql{"channel=''", {}}},
        {{nullptr, false}, "songs", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(mysql::channel_condition(c.selection, c.table), c.expected) << c.table;
}

}  // namespace
