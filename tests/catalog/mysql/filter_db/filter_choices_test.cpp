// What a filter sheet is offered, against the harness's MariaDB: the filters that select by
// values alone, the properties and filters a condition may name, and the sheet's archives,
// rules and next position.

#include "catalog/server_catalog.hpp"
#include "db/db_test_support.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

namespace filter_choices_test {

using namespace nuv::catalog;
using Items = std::vector<IdText>;
using Archives = std::vector<std::pair<std::string, std::string>>;

// RAD is a radio, TV a channel of kind 2 and DC one of kind 3. Filter 2 is a filter of
// filters, filter 3 has no conditions.
constexpr const char* kData = R"(
INSERT INTO zn_channel (ID, Acronym, Name, Type, UseCommonChannel) VALUES
  (1, 'RAD', 'Radio', 0, 0), (2, 'TV', 'Televisione', 2, 1), (3, 'DC', 'Cinema', 3, 0);
INSERT INTO zn_filters (ID, Channel, Description, Table_Element, Position) VALUES
  (1, 'RAD', 'Zeta', 'zn_songs', 3), (2, 'RAD', 'Alfa', 'zn_songs', 9), (3, 'RAD', 'Beta', 'zn_songs', NULL),
  (4, '', 'Comune', 'zn_songs', 2), (5, 'RAD', 'Clip', 'zn_clips', 1), (6, 'TV', 'Tele', 'zn_songs', 4),
  (7, 'RAD', 'Media', 'zn_songs', 5);
INSERT INTO zn_filters_detail (IDFilter, Element, ValueFrom) VALUES
  (1, 'CATEGORY', 'Rock'), (2, 'FILTER', '1'), (2, 'FILTER', '7'), (4, 'CATEGORY', 'Pop'), (5, 'CATEGORY', 'Jingle'),
  (6, 'GROUPNAME', 'Tv'), (7, 'YEAR', '1980'), (7, 'FILTER', '1');
INSERT INTO zn_properties (ID, Description, GroupType) VALUES (1, 'Veloce', 0), (2, 'Lenta', 0), (3, 'Per clip', 1);
INSERT INTO zn_rules (ID, Channel, Description) VALUES (1, 'RAD', 'Separazione'), (2, '', 'Comune'), (3, 'TV', 'Tele');
)";

class FilterChoicesTest : public nuv::testing::CatalogSuite<FilterChoicesTest> {
protected:
    static void SetUpTestSuite() { open_suite("cat_filter_choices", kData); }
};

TEST_F(FilterChoicesTest, SimpleFiltersHoldNoOtherFilter) {
    struct Case {
        std::string channel;
        Items expected;
    };
    const std::vector<Case> cases = {
        {"RAD", {{3, "Beta"}, {5, "Clip"}, {1, "Zeta"}}},
        {"TV", {{4, "Comune"}, {6, "Tele"}}},  // TV also sees the common filters
        {"CMN", {{4, "Comune"}}},
        {"ALL", {{3, "Beta"}, {5, "Clip"}, {4, "Comune"}, {6, "Tele"}, {1, "Zeta"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channel);
        NUV_ASSERT_OK(const Items filters, catalog_->filters().simple_filters(c.channel));
        EXPECT_EQ(filters, c.expected);
    }
}

TEST_F(FilterChoicesTest, ConditionsMayNameThePropertiesAndFiltersOfTheirTable) {
    struct Case {
        std::string channel, table;
        std::optional<std::int64_t> editing;
        FilterDetailChoices expected;
    };
    const Items song_properties = {{2, "Lenta"}, {1, "Veloce"}};
    const std::vector<Case> cases = {
        // Filter 2 holds only filters; filter 3 holds nothing; filter 7 also a value.
        {"RAD", "songs", std::nullopt, {song_properties, {{7, "Media"}, {1, "Zeta"}}}},
        {"RAD", "songs", 1, {song_properties, {{7, "Media"}}}},
        {"ALL", "songs", 7, {song_properties, {{4, "Comune"}, {6, "Tele"}, {1, "Zeta"}}}},
        {"RAD", "clips", std::nullopt, {{{3, "Per clip"}}, {{5, "Clip"}}}},
        {"RAD", "commercials", std::nullopt, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(fmt::format("{} {} {}", c.channel, c.table, c.editing.value_or(0)));
        NUV_ASSERT_OK(const FilterDetailChoices choices, catalog_->filters().filter_detail_choices(c.channel, c.table, c.editing));
        EXPECT_EQ(choices.properties, c.expected.properties);
        EXPECT_EQ(choices.filters, c.expected.filters);
    }
}

TEST_F(FilterChoicesTest, TheSheetListsFollowTheChannel) {
    const Archives radio = {{"songs", "Songs"}, {"clips", "Clips"}, {"commercials", "Commercials"},
                            {"programs", "Programs"}};
    struct Case {
        std::string channel;
        FilterSheetLists expected;
    };
    const std::vector<Case> cases = {
        {"RAD", {radio, {{1, "Separazione"}}, 10}},
        {"TV", {{{"clips", "Clips"}, {"commercials", "Commercials"}, {"programs", "Programs"}},
                {{2, "Comune"}, {3, "Tele"}},
                5}},
        // A channel without filters starts at 1.
        {"DC", {{{"dcp", "Digital Cinema"}, {"clips", "Clips"}, {"commercials", "Commercials"}, {"programs", "Programs"}},
                {},
                1}},
        // Without one channel: every rule, and the position after the common filters.
        {"ALL", {radio, {{2, "Comune"}, {1, "Separazione"}, {3, "Tele"}}, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channel);
        NUV_ASSERT_OK(const FilterSheetLists lists, catalog_->filters().filter_sheet_lists(c.channel));
        EXPECT_EQ(lists.archives, c.expected.archives);
        EXPECT_EQ(lists.rules, c.expected.rules);
        EXPECT_EQ(lists.next_position, c.expected.next_position);
    }
    const auto refused = catalog_->filters().filter_sheet_lists("XYZ");
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().message(), "database: canale XYZ non trovato");

    // Display names in the user's language; archives the database lacks are left out.
    schema_->run("RENAME TABLE zn_programs TO zn_programs_away");
    mysql::CatalogOptions options;
    options.translator = [](std::string_view text) { return "<" + std::string(text) + ">"; };
    auto translated = mysql::connect(schema_->settings(), ChannelScope::all(), options);
    schema_->run("RENAME TABLE zn_programs_away TO zn_programs");
    ASSERT_TRUE(translated.has_value()) << translated.error();
    NUV_ASSERT_OK(const FilterSheetLists lists, translated->catalog->filters().filter_sheet_lists("RAD"));
    EXPECT_EQ(lists.archives, (Archives{{"songs", "<Songs>"}, {"clips", "<Clips>"}, {"commercials", "<Commercials>"}}));
}

}  // namespace filter_choices_test
