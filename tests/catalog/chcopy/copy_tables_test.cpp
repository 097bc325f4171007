// What a channel is offered to copy from its peers.

#include "catalog/chcopy/copy_tables.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace copy_tables_test {

using namespace nuv::catalog;

// Builds a handful of channels and checks what each is offered: peers of its own kind and the
// tables it may copy from them. peer_channels_of takes the whole channel list, the receiving
// channel and a predicate that can rule tables out. Tables the receiver already takes from another
// channel through a reference setting are dropped as well.
nuv::db::Channel channel(std::string acronym, std::int64_t type,
                         std::vector<std::pair<std::string, std::string>> settings = {}) {
    nuv::db::Channel c;
    c.acronym = acronym;
    c.name = "Canale " + acronym;
    c.type = type;
    c.ref_settings = std::move(settings);
    return c;
}

std::vector<std::string> tables_of(const PeerChannels& peers) {
    std::vector<std::string> tables;
    for (const auto& [table, caption] : peers.tables) tables.push_back(table);
    return tables;
}

TEST(CopyTables, PeersOfTheSameKindAndTablesNotTakenElsewhere) {
    // Type 0 forms one kind, and types 1, 2 and 3 together form the other. TV1's setting is
    // written in capitals, so it counts only if setting names are compared without case.
    const std::vector<nuv::db::Channel> channels = {
        channel("RAD", 0), channel("TV1", 2, {{"REFCHANNEL_SONGS", "RAD"}}), channel("RD2", 0), channel("TV2", 3),
        channel("TV3", 1)};
    const auto all_but_dcp = [](TableRef table) { return table != TableRef("dcp"); };

    const PeerChannels radio = chcopy::peer_channels_of(channels, channels[0], all_but_dcp);
    // The receiving channel is not its own peer, so RAD sees only RD2.
    EXPECT_EQ(radio.channels, (std::vector<std::pair<std::string, std::string>>{{"RD2", "Canale RD2"}}));
    const std::vector<std::string> radio_tables = {"properties", "automation", "clips",    "commercials", "voiceover",
                                                   "announces",  "songs",      "programs", "compositions",
                                                   "manual_playlist", "rules", "filters",  "clock_list",  "template"};
    EXPECT_EQ(tables_of(radio), radio_tables);
    EXPECT_EQ(radio.tables[0], (std::pair<std::string, std::string>{"properties", "Proprietà"}));

    const PeerChannels tv = chcopy::peer_channels_of(channels, channels[1], all_but_dcp);
    EXPECT_EQ(tv.channels,
              (std::vector<std::pair<std::string, std::string>>{{"TV2", "Canale TV2"}, {"TV3", "Canale TV3"}}));
    std::vector<std::string> tv_tables = radio_tables;
    std::erase(tv_tables, "songs");  // taken from RAD
    EXPECT_EQ(tables_of(tv), tv_tables);

    // With nothing ruled out and no references, RD2 gets the full copy list, and dcp appears in
    // its place after clips.
    const PeerChannels every = chcopy::peer_channels_of(channels, channels[2], [](TableRef) { return true; });
    EXPECT_EQ(every.tables.size(), chcopy::channel_copy_tables().size());
    EXPECT_EQ(every.tables[3], (std::pair<std::string, std::string>{"dcp", "Cinema digitale"}));
}

}  // namespace copy_tables_test
