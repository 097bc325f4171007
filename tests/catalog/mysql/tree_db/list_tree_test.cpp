// The filter tree beside a list, against the harness's MariaDB: the branches a list offers
// for a channel, and the ids of the rows that a set of picks selects.

#include "catalog/server_catalog.hpp"
#include "db/db_test_support.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>

namespace list_tree_test {

using namespace nuv::catalog;
using K = TreePickKind;

// Filter 2 contains filter 1, the deleted filter 17, a reference written 12.9 and an empty
// one; filter 4 (of clips) and filter 5 (of TV) contain filter 1 too. Filter 3 has no
// conditions, filter 8 an element nobody knows. Songs 5 to 8 have group names that differ
// only by a backslash, a wildcard or a doubled backslash. Song 10 of TV has a group of blanks
// (on RAD the server's padding collation would make it one value with the empty groups).
constexpr const char* kData = R"(
INSERT INTO zn_channel (ID, Acronym, Name, Type, UseCommonChannel) VALUES (1, 'RAD', 'Radio', 0, 0), (2, 'TV', 'Tele', 2, 0);
INSERT INTO zn_filters (ID, Channel, Description, Table_Element) VALUES
  (1, 'RAD', 'Rock', 'zn_songs'), (2, 'RAD', 'Misti', 'zn_songs'), (3, 'RAD', NULL, 'zn_songs'),
  (4, 'RAD', 'Clip', 'zn_clips'), (5, 'TV', 'Tele', 'zn_songs'), (6, 'RAD', 'Anni', 'zn_songs'),
  (8, 'RAD', 'Strano', 'zn_songs');
INSERT INTO zn_filters_detail (IDFilter, Element, ValueFrom) VALUES
  (1, 'CATEGORY', 'Rock'), (2, 'FILTER', '1'), (2, 'FILTER', '17'), (2, 'FILTER', '12.9'), (2, 'FILTER', ''),
  (4, 'FILTER', '1'), (5, 'FILTER', '1'), (6, 'YEAR', '1980'), (8, 'NONSENSE', 'x');
INSERT INTO zn_properties (ID, Channel, Description, GroupType) VALUES
  (1, 'RAD', 'Veloce', 0), (2, 'RAD', 'Lenta', 0), (3, 'RAD', 'Per clip', 1), (4, 'TV', 'Tele', 0);
INSERT INTO zn_songs (ID, Channel, Title, GroupName, Category, Props, Hide) VALUES
  (1, 'RAD', 'Uno', 'Pop', 'Rock', '1', 0), (2, 'RAD', 'Due', NULL, 'Jazz', '2', 0),
  (3, 'RAD', 'Tre', '', 'Rock', '1,2', 1), (4, 'RAD', 'Quattro', 'Pop', '  ', NULL, 0),
  (5, 'RAD', 'Cinque', 'O''Brien \\ 50%_x', 'Jazz', NULL, 0), (6, 'RAD', 'Sei', 'O''Brien  50%_x', 'Jazz', NULL, 0),
  (7, 'RAD', 'Sette', 'O''Brien \\ 50a_x', 'Jazz', NULL, 0), (8, 'RAD', 'Otto', 'O''Brien \\\\ 50%_x', 'Jazz', NULL, 0),
  (9, 'TV', 'Nove', 'SoloTV', 'Rock', '1', 0), (10, 'TV', 'Dieci', '  ', 'Rock', NULL, 0);
)";

// A tree as lines: "Caption: key=text" per node, children indented under their node.
std::string tree_text(const std::vector<TreeBranch>& branches) {
    std::string text;
    for (const TreeBranch& branch : branches) {
        text += fmt::format("{}/{}:", branch.caption, static_cast<int>(branch.kind));
        for (const TreeNode& node : branch.nodes) {
            text += fmt::format(" [{}={}", node.key, node.text);
            for (const TreeNode& child : node.children) text += fmt::format(" <{}={}>", child.key, child.text);
            text += "]";
        }
        text += "\n";
    }
    return text;
}

class ListTreeTest : public nuv::testing::CatalogSuite<ListTreeTest> {
protected:
    static void SetUpTestSuite() { open_suite("cat_list_tree", kData); }
};

TEST_F(ListTreeTest, TheSongsTreeOffersEveryBranchInOrder) {
    const std::string songs =
        "Filtri/0: [3=] [6=Anni] [2=Misti <1=Rock> <17=filtro 17> <12=filtro 12> <0=filtro 0>] [1=Rock] [8=Strano]\n"
        "Gruppo/1: [=(vuoto)] [O'Brien  50%_x=O'Brien  50%_x] [O'Brien \\ 50%_x=O'Brien \\ 50%_x] "
        "[O'Brien \\ 50a_x=O'Brien \\ 50a_x] [O'Brien \\\\ 50%_x=O'Brien \\\\ 50%_x] [Pop=Pop]\n"
        "Categoria/2: [  =(vuoto)] [Jazz=Jazz] [Rock=Rock]\n"
        "Proprietà/3: [2=Lenta] [1=Veloce]\n"
        "Nascosto/4: [1=Sì] [0=No]\n";
    struct Case {
        TableRef table;
        std::string channel, expected;
    };
    const std::vector<Case> cases = {
        {"songs", "RAD", songs},
        // The other channel's filters, groups and properties; a group of blanks shows as
        // empty and keeps its key.
        {"songs", "TV",
         "Filtri/0: [5=Tele <1=Rock>]\nGruppo/1: [  =(vuoto)] [SoloTV=SoloTV]\nCategoria/2: [Rock=Rock]\n"
         "Proprietà/3: [4=Tele]\n"
         "Nascosto/4: [1=Sì] [0=No]\n"},
        // Voice-overs offer no filters and no properties.
        {"voiceover", "RAD", "Gruppo/1:\nCategoria/2:\nNascosto/4: [1=Sì] [0=No]\n"},
        // Lists that take no tree.
        {"shows_episodes", "RAD", ""},
        {"users", "RAD", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.table.name()) + " " + c.channel);
        NUV_ASSERT_OK(const auto tree, catalog_->filters().filter_tree(c.table, c.channel));
        EXPECT_EQ(tree_text(tree), c.expected);
    }
    const auto unknown = catalog_->filters().filter_tree("songs", "XYZ");
    ASSERT_FALSE(unknown.has_value());
    EXPECT_EQ(unknown.error().message(), "database: canale XYZ non trovato");
}

TEST_F(ListTreeTest, BranchesFollowTheTablesTheDatabaseHolds) {
    // Without a Props column there is no property branch; the others stay.
    schema_->run("ALTER TABLE zn_songs CHANGE Props PropsAway varchar(255) DEFAULT NULL");
    auto without_props = catalog_->filters().filter_tree("songs", "RAD");
    schema_->run("ALTER TABLE zn_songs CHANGE PropsAway Props varchar(255) DEFAULT NULL");
    ASSERT_TRUE(without_props.has_value()) << without_props.error().message();
    std::vector<K> kinds;
    for (const TreeBranch& branch : *without_props) kinds.push_back(branch.kind);
    EXPECT_EQ(kinds, (std::vector<K>{K::Filter, K::Group, K::Category, K::Hide}));

    // The tables are those found when the catalog connects: without the details the filters
    // have no children, and a filter list whose table is gone takes no tree.
    schema_->run("RENAME TABLE zn_filters_detail TO zn_fd_away, zn_voiceover TO zn_vo_away");
    auto reopened = mysql::connect(schema_->settings(), ChannelScope::all(), {});
    schema_->run("RENAME TABLE zn_fd_away TO zn_filters_detail, zn_vo_away TO zn_voiceover");
    ASSERT_TRUE(reopened.has_value()) << reopened.error();
    NUV_ASSERT_OK(const auto tree, reopened->catalog->filters().filter_tree("songs", "RAD"));
    ASSERT_FALSE(tree.empty());
    EXPECT_EQ(tree_text({tree[0]}), "Filtri/0: [3=] [6=Anni] [2=Misti] [1=Rock] [8=Strano]\n");
    NUV_ASSERT_OK(const auto voiceover, reopened->catalog->filters().filter_tree("voiceover", "RAD"));
    EXPECT_TRUE(voiceover.empty());
    const auto refused = reopened->catalog->filters().filter_ids("voiceover", "RAD", std::vector<TreePick>{{K::Group, "x"}});
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().message(), "la lista voiceover non ha i filtri");
}

TEST_F(ListTreeTest, PicksSelectTheRowsOfTheChannel) {
    struct Case {
        std::string name, channel;
        std::vector<TreePick> picks;
        std::optional<std::vector<std::int64_t>> expected;  // sorted; none: no condition
    };
    const std::string quoted = "O'Brien \\ 50%_x";
    const std::vector<Case> cases = {
        // Quotes, a backslash and the LIKE wildcards are the group's own characters.
        {"quoted group", "RAD", {{K::Group, quoted}}, std::vector<std::int64_t>{5}},
        {"quoted group twice", "RAD", {{K::Group, quoted}, {K::Group, quoted}}, std::vector<std::int64_t>{5}},
        // The empty key stands for the rows without a group, NULL or empty.
        {"groups", "RAD", {{K::Group, ""}, {K::Group, "Pop"}}, std::vector<std::int64_t>{1, 2, 3, 4}},
        {"groups visible", "RAD", {{K::Group, ""}, {K::Group, "Pop"}, {K::Hide, "0"}},
         std::vector<std::int64_t>{1, 2, 4}},
        {"hidden", "RAD", {{K::Hide, "1"}}, std::vector<std::int64_t>{3}},
        {"filter", "RAD", {{K::Filter, "1"}}, std::vector<std::int64_t>{1, 3}},
        // A filter of filters: the deleted ones it names add nothing.
        {"filter of filters", "RAD", {{K::Filter, "2"}}, std::vector<std::int64_t>{1, 3}},
        {"filter or property", "RAD", {{K::Filter, "1"}, {K::Property, "2"}}, std::vector<std::int64_t>{1, 2, 3}},
        {"category", "RAD", {{K::Category, "Jazz"}}, std::vector<std::int64_t>{2, 5, 6, 7, 8}},
        {"other channel", "TV", {{K::Filter, "1"}}, std::vector<std::int64_t>{9, 10}},
        {"a group of blanks", "TV", {{K::Group, "  "}}, std::vector<std::int64_t>{10}},
        {"nothing matches", "RAD", {{K::Group, "Nessuno"}}, std::vector<std::int64_t>{}},
        // No condition: a filter without conditions, or no picks at all.
        {"empty filter", "RAD", {{K::Filter, "3"}}, std::nullopt},
        {"no picks", "RAD", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NUV_ASSERT_OK(auto ids, catalog_->filters().filter_ids("songs", c.channel, c.picks));
        if (ids) std::sort(ids->begin(), ids->end());
        EXPECT_EQ(ids, c.expected);
    }
}

TEST_F(ListTreeTest, PicksTheListCannotTakeAreRefused) {
    struct Case {
        TableRef table;
        std::string channel;
        std::vector<TreePick> picks;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"shows_episodes", "RAD", {{K::Group, "Pop"}}, "la lista shows_episodes non ha i filtri"},
        {"voiceover", "RAD", {{K::Group, "Pop"}, {K::Property, "1"}}, "Proprietà non si usa su questa lista"},
        {"voiceover", "RAD", {{K::Filter, "1"}}, "Filtri non si usa su questa lista"},
        // The kinds a list offers decide, not its columns: the database refuses the rest (the
        // voice-overs of an older table without Hide).
        {"voiceover", "RAD", {{K::Hide, "1"}},
         "il filtro non si può applicare: Unknown column 'HIDE' in 'WHERE'"},
        {"songs", "RAD", {{K::Filter, "x1"}}, "filtro x1 non valido"},
        {"songs", "RAD", {{K::Filter, "8"}}, "campo NONSENSE sconosciuto"},
        {"songs", "XYZ", {{K::Group, "Pop"}}, "database: canale XYZ non trovato"},
    };
    schema_->run("ALTER TABLE zn_voiceover DROP COLUMN Hide");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.table.name()) + " " + c.error);
        const auto refused = catalog_->filters().filter_ids(c.table, c.channel, c.picks);
        EXPECT_FALSE(refused.has_value());
        if (!refused) {
            EXPECT_EQ(refused.error().message(), c.error);
        }
    }
    schema_->run("ALTER TABLE zn_voiceover ADD COLUMN Hide tinyint(1) DEFAULT 0");
}

}  // namespace list_tree_test
