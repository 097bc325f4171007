// What moves with an element sent to another channel and how its copy is named there.

#include "catalog/memory/memory_catalog.hpp"
#include "catalog/send/send_rules.hpp"
#include "catalog/tables/table_ref.hpp"
#include "catalog/tables/table_traits.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace send_rules_test {

using namespace nuv::catalog;
using Texts = std::vector<std::string>;

// The tables an element may be copied into, as texts; none when the table is never sent.
Texts targets_of(TableRef table) {
    Texts texts;
    for (const TableRef target : send_targets(table)) texts.emplace_back(target.name());
    return texts;
}

TEST(SendRules, TablesAnElementMayGoTo) {
    EXPECT_EQ(targets_of("announces"), (Texts{"announces", "songs", "clips", "commercials", "voiceover"}));
    EXPECT_EQ(targets_of("songs"), (Texts{"songs", "clips", "commercials", "voiceover", "announces"}));
    EXPECT_EQ(targets_of("shows"), (Texts{"shows"}));
    EXPECT_EQ(targets_of("compositions"), (Texts{"compositions"}));
    // userrights has the grid's send (to other users), not a send to channels.
    for (const TableRef none : {TableRef("songs_artist"), TableRef("userrights")}) {
        EXPECT_EQ(targets_of(none), Texts{}) << none;
        EXPECT_FALSE(none->send.sent()) << none;
    }
}

TEST(SendRules, NamesAndDetailTables) {
    struct Case {
        TableRef table;
        std::string_view caption;
        std::string_view unique_name_column;
        std::string_view name_column;
    };
    const Case cases[] = {
        {"voiceover", "Voice over", "", "Title"},
        {"dcp", "Cinema digitale", "", "Title"},
        {"rules", "Regole", "Description", "Description"},
        {"automation", "Automazioni", "Name", "Name"},
        {"songs_artist", "", "", "Title"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.table->send.caption, c.caption) << c.table;
        EXPECT_EQ(c.table->send.unique_name_column, c.unique_name_column) << c.table;
        EXPECT_EQ(c.table->send.name_column(), c.name_column) << c.table;
    }
    const auto shows = TableRef("shows")->send.details;
    EXPECT_EQ(std::vector<SendDetail>(shows.begin(), shows.end()),
              (std::vector<SendDetail>{{"shows_clock_element", "ID_Clock"}, {"shows_segment", "ID_Shows"}}));
    EXPECT_TRUE(TableRef("clips")->send.details.empty());

    // Shows own no events of their own and keep no links to copies; dcp does both. A dcp's
    // copy takes its media file along, a commercial's does not, though a commercial's grid
    // row names a media file and a dcp's does not.
    EXPECT_FALSE(TableRef("shows")->send.has(SendFlag::CopiesEvents));
    EXPECT_FALSE(TableRef("shows")->send.has(SendFlag::KeepsCopyLinks));
    EXPECT_TRUE(TableRef("dcp")->send.has(SendFlag::CopiesEvents));
    EXPECT_TRUE(TableRef("dcp")->send.has(SendFlag::KeepsCopyLinks));
    EXPECT_TRUE(TableRef("dcp")->send.has(SendFlag::CopiesMediaFile));
    EXPECT_FALSE(TableRef("commercials")->send.has(SendFlag::CopiesMediaFile));
    EXPECT_TRUE(has_media_file("commercials"));
    EXPECT_FALSE(has_media_file("dcp"));
}

TEST(SendRules, ExecutionModeOfACopy) {
    struct Case {
        TableRef target;
        std::int64_t mode, expected;
    };
    const Case cases[] = {
        {"voiceover", 2, 5}, {"voiceover", 6, 6}, {"voiceover", 5, 5}, {"announces", 5, 1},  {"announces", 6, 1},
        {"announces", 3, 3}, {"songs", 6, 0},     {"commercials", 5, 0}, {"clips", 6, 6},
        {"songs_artist", 6, 6},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.target->send.copy_execution_mode(c.mode), c.expected) << c.target << " " << c.mode;
}

TEST(SendRules, UniqueName) {
    struct Case {
        std::string_view name;
        Texts names;
        std::string_view expected;
    };
    const Case cases[] = {
        {"Jazz", {"jazz", "JAZZ (1)"}, "Jazz (2)"},
        {"Jazz", {}, "Jazz"},
        {"Jazz", {"Jazz (1)", "Rock"}, "Jazz"},
        {"Jazz ", {"Jazz"}, "Jazz "},  // not trimmed
        {"Sera", {"sera", "Sera (2)"}, "Sera (1)"},
    };
    for (const Case& c : cases) EXPECT_EQ(send::unique_name(c.name, c.names), c.expected) << c.name;

    // Every numbered form up to 20,000 taken (in reverse order): the first free one.
    Texts taken{"Jazz"};
    for (int n = 20000; n >= 1; --n) taken.push_back(fmt::format("JAZZ ({})", n));
    EXPECT_EQ(send::unique_name("Jazz", taken), "Jazz (20001)");
}

TEST(SendRules, CodePrefix) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"AB-12", "AB"},    {"AB-1.5", "AB"},    {"-12", "-12"},  {"AB-", "AB-"},       {"AB-x", "AB-x"},
        {"A-B-7", "A-B"},   {"AB- 12 ", "AB"},   {"AB-1e3", "AB"}, {"AB-INF", "AB"},    {"AB-1,5", "AB-1,5"},
        {"AB-  ", "AB-  "}, {"AB-12x", "AB-12x"}, {"", ""},
    };
    for (const auto& [code, expected] : cases) EXPECT_EQ(send::code_prefix(code), expected) << code;
}

TEST(SendRules, NextFreeCode) {
    struct Case {
        std::string_view code;
        std::uint64_t mode;
        Texts in_use;
        std::string_view expected;
    };
    const Case cases[] = {
        {"120", 0, {"120", "121"}, "122"},
        {"120", 0, {"125"}, "121"},  // a numeric code never keeps its value once any code is in use
        {"120", 1, {"120"}, "120-1"},
        {"AB", 0, {"AB", "AB-1"}, "AB-2"},
        {"AB-3", 0, {"AB-3"}, "AB-1"},
        {"AB", 0, {"ab"}, "AB"},  // codes compare exactly
        {"AB-3", 0, {"AB-3", "AB-1", "AB-2"}, "AB-4"},
        {" 7 ", 0, {"8"}, "9"},
        {"12.9", 0, {"13"}, "14"},
        {"X", 3, {}, "X"},
        {"120", 0, {}, "120"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(send::next_free_code(c.code, c.mode, c.in_use), c.expected) << c.code << " " << c.mode;

    // Many taken codes, listed out of order: the first free candidate all the same.
    Texts taken{"AB"};
    for (int n = 30000; n >= 1; --n) taken.push_back(fmt::format("AB-{}", n));
    EXPECT_EQ(send::next_free_code("AB", 0, taken), "AB-30001");
}

TEST(SendRules, MetadataImageName) {
    struct Case {
        std::string_view media, image, base, expected;
    };
    const Case cases[] = {
        {"D:\\Media\\song.mp3", "METADATA\\77.jpg", "4F2A", "D:\\Media\\Metadata\\4F2A.jpg"},
        {"song.mp3", "METADATA\\77.jpg", "4F2A", "Metadata\\4F2A.jpg"},
        {"D:\\Media\\song.mp3", "METADATA\\77", "4F2A", "D:\\Media\\Metadata\\4F2A"},
        {"Audio\\Show1.mp3", "Img/cover.png", "AB12", "Audio\\Metadata\\AB12.png"},
        {"/srv/a.mp3", "img.v2\\cover", "B", "/srv/Metadata\\B"},  // a dot in a folder is no extension
        {"a.mp3", "Img\\", "B", "Metadata\\B"},
        {"a.mp3", "x.tar.gz", "B", "Metadata\\B.gz"},
    };
    for (const Case& c : cases) EXPECT_EQ(send::metadata_image_name(c.media, c.image, c.base), c.expected) << c.image;
}

TEST(SendRules, CatalogWithoutDatabaseHasNoCopiesAndRefusesASend) {
    memory::MemoryCatalog catalog;
    const std::int64_t ids[] = {1, 2};
    const std::string channels[] = {"R2"};
    const auto copies = catalog.transfers().find_sent_copy("songs", "songs", ids, channels);
    ASSERT_TRUE(copies) << copies.error();
    EXPECT_TRUE(copies->empty());
    SendRequest request("songs", "songs");
    request.channel = "R2";
    request.source_id = 1;
    const auto sent = catalog.transfers().send_element(request);
    ASSERT_FALSE(sent);
    EXPECT_EQ(sent.error().message(), "database: questo catalogo non modifica (solo il database)");
}

}  // namespace send_rules_test
