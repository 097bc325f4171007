// What the playlist generator reads before it builds a day, against the harness's MariaDB:
// a channel's references, the candidates of a filter, the rows of channels and the week
// templates. Channel codes and the filter's values travel bound or quoted by the filter's
// own builder, whatever they hold.

#include "catalog/mysql/core/mysql_catalog.hpp"
#include "catalog/server_catalog.hpp"
#include "db/db_test_support.hpp"
#include "db/test_database.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace generator_inputs_test {

using namespace nuv::catalog;

// A takes songs (and so announces) from B2 and programmes from PR, and uses the common
// channel; its Dcp setting is blanks only. TV is a television channel with no references.
constexpr const char* kRows = R"(
INSERT INTO zn_channel (ID, Acronym, Type, UseCommonChannel, RefChannel_Songs, RefChannel_Dcp, RefChannel_Programs,
  RefChannel_Playlist)
VALUES (1, 'A', 0, 1, ' B2 ', '   ', 'PR', '  P1  '),
       (2, 'TV', 2, 0, NULL, NULL, NULL, NULL),
       (3, 'O''K', 1, 0, NULL, NULL, NULL, '');
INSERT INTO zn_songs (ID, Channel, Title, Category, Hide)
VALUES (1, 'A', 'Alpha', 'Pop', 0),
       (2, 'A', 'Alpha hidden', 'Pop', 1),
       (3, '', 'Alpha common', 'Pop', 0),
       (4, 'B2', 'Beta', 'Pop', 0),
       (5, 'O''K', 'Alpha quoted', 'Pop', 0),
       (6, 'A', 'Rock', 'Rock''n\\roll', 0),
       (7, 'A', 'Other', 'Jazz', 0);
INSERT INTO zn_template (ID, Channel, Name, Type)
VALUES (1, 'A', 'Zeta', 0), (2, 'A', 'Alfa', 1), (3, '', 'Comune', 0), (4, 'TV', 'Altro', 0), (5, 'A', NULL, 0),
       (6, 'O''K', 'Virgolette', 0);
)";

class GeneratorInputsTest : public nuv::testing::CatalogSuite<GeneratorInputsTest> {
protected:
    static void SetUpTestSuite() { open_suite("cat_gen_inputs", kRows); }
    void SetUp() override { ASSERT_TRUE(catalog_); }
};

// No sub-filters to load.
const std::map<std::int64_t, std::vector<FilterDetail>> kNoSubFilters;

// The condition the filter's builder makes of one category value.
FilterCondition category(const std::string& value) {
    const std::vector<FilterDetail> details = {{"category", value, "", false}};
    auto condition =
        FilterCondition::of_filter(details, filters::cached_details(kNoSubFilters), nuv::db::LiteralEscapes::Backslash);
    EXPECT_TRUE(condition.has_value());
    return *condition;
}

std::vector<std::string> ids_of(const std::vector<RowMap>& rows) {
    std::vector<std::string> ids;
    for (const RowMap& row : rows) ids.push_back(row.at("id"));
    return ids;
}

TEST_F(GeneratorInputsTest, ChannelReferences) {
    const ChannelRefs a{"A",
                        "P1",
                        {{"songs", "B2"}, {"announces", "B2"}, {"programs", "PR"}, {"programs_segment", "PR"}},
                        true,
                        false};
    const ChannelRefs tv{"TV", "", {}, false, true};
    const struct {
        const char* channel;
        std::optional<ChannelRefs> expected;
    } cases[] = {
        {"cmn", std::nullopt},     {" All ", std::nullopt}, {"Common", std::nullopt},
        {"ZZ", std::nullopt},      {" a ", a},              {"TV", tv},
        {"o'k", ChannelRefs{"O'K", "", {}, false, false}},
    };
    for (const auto& c : cases) EXPECT_EQ(catalog_->generation().ref_channels(c.channel), c.expected) << c.channel;
}

TEST_F(GeneratorInputsTest, CandidatesOfAFilter) {
    const std::vector<std::string> a_and_common = {"A", ""};
    const std::vector<std::string> quoted = {"O'K"};
    const std::vector<std::string> none;
    const struct {
        const char* what;
        const char* table;
        const std::vector<std::string>& channels;
        FilterCondition condition;
        std::vector<std::string> ids;
    } cases[] = {
        {"own and common rows, not hidden", "songs", a_and_common, category("Pop"), {"1", "3"}},
        {"the table in capitals", "SONGS", a_and_common, category("pop"), {"1", "3"}},
        {"a code holding a quote", "songs", quoted, category("Pop"), {"5"}},
        {"a value with a quote and a backslash", "songs", a_and_common, category("Rock'n\\roll"), {"6"}},
        {"a value that looks like SQL", "songs", a_and_common, category("x') OR ('1'='1"), {}},
        {"no channels", "songs", none, category("Pop"), {}},
        {"a table the database lacks", "nothing", a_and_common, category("Pop"), {}},
        {"a name that is no table of the list", "songs` WHERE 1=1 OR `x", a_and_common, category("Pop"), {}},
    };
    for (const auto& c : cases) {
        NUV_ASSERT_OK(const auto rows, catalog_->generation().visible_rows(c.table, c.channels, c.condition));
        EXPECT_EQ(ids_of(rows), c.ids) << c.what;
    }
}

// A filter without details makes a blank condition: no rows, and no statement, which would
// fail on the empty parentheses.
TEST_F(GeneratorInputsTest, ABlankConditionRunsNoQuery) {
    const std::vector<FilterDetail> details;
    auto blank =
        FilterCondition::of_filter(details, filters::cached_details(kNoSubFilters), nuv::db::LiteralEscapes::Backslash);
    ASSERT_TRUE(blank.has_value());
    ASSERT_TRUE(blank->blank());
    const std::vector<std::string> channels = {"A", ""};
    NUV_ASSERT_OK(const auto rows, catalog_->generation().visible_rows("songs", channels, *blank));
    EXPECT_TRUE(rows.empty());
}

// Several filters of one table read together: each row once, by ID, with the conditions it
// meets, and each condition's rows exactly those its own read gives (no column of the read's
// own among them); blank conditions meet nothing, and alone run no statement.
TEST_F(GeneratorInputsTest, CandidatesOfSeveralFiltersInOneRead) {
    const std::vector<FilterDetail> no_details;
    auto blank =
        FilterCondition::of_filter(no_details, filters::cached_details(kNoSubFilters), nuv::db::LiteralEscapes::Backslash);
    ASSERT_TRUE(blank.has_value());
    const std::vector<std::string> channels = {"A", "", "B2"};
    const std::vector<FilterCondition> conditions = {category("Pop"), *blank, category("Rock'n\\roll"),
                                                     category("x') OR ('1'='1"), category("jazz"), category("Pop")};
    NUV_ASSERT_OK(const auto rows, catalog_->generation().visible_rows_of_conditions("Songs", channels, conditions));
    std::vector<std::pair<std::string, std::vector<std::uint32_t>>> read;
    for (const ConditionRow& row : rows) read.emplace_back(row.row.text("id"), row.conditions);
    EXPECT_EQ(read, (std::vector<std::pair<std::string, std::vector<std::uint32_t>>>{
                        {"1", {0, 5}}, {"3", {0, 5}}, {"4", {0, 5}}, {"6", {2}}, {"7", {4}}}));
    for (std::uint32_t k = 0; k < conditions.size(); ++k) {
        NUV_ASSERT_OK(const auto own, catalog_->generation().visible_rows("songs", channels, conditions[k]));
        std::vector<RowMap> together;
        for (const ConditionRow& row : rows)
            if (std::find(row.conditions.begin(), row.conditions.end(), k) != row.conditions.end())
                together.push_back(row.row.to_map());
        EXPECT_EQ(together, own) << k;
    }

    const std::vector<FilterCondition> blanks = {*blank};
    NUV_ASSERT_OK(const auto none, catalog_->generation().visible_rows_of_conditions("songs", channels, blanks));
    EXPECT_TRUE(none.empty());
    NUV_ASSERT_OK(const auto no_table, catalog_->generation().visible_rows_of_conditions("nothing", channels, conditions));
    EXPECT_TRUE(no_table.empty());
}

TEST_F(GeneratorInputsTest, AFailedStatementIsADatabaseError) {
    const std::vector<std::string> channels = {"A"};
    const auto rows = catalog_->generation().visible_rows("template", channels, category("Pop"));
    ASSERT_FALSE(rows.has_value());
    EXPECT_EQ(rows.error().message(), "database: Unknown column 'Hide' in 'WHERE'");
}

TEST_F(GeneratorInputsTest, RowsOfChannelsHiddenOnesToo) {
    const std::vector<std::string> a = {"A"};
    const std::vector<std::string> b2_and_common = {"B2", ""};
    NUV_ASSERT_OK(const auto of_a, catalog_->generation().rows_of_channels("songs", a));
    EXPECT_EQ(ids_of(of_a), (std::vector<std::string>{"1", "2", "6", "7"}));
    NUV_ASSERT_OK(const auto of_b2, catalog_->generation().rows_of_channels("Songs", b2_and_common));
    EXPECT_EQ(ids_of(of_b2), (std::vector<std::string>{"3", "4"}));
}

TEST_F(GeneratorInputsTest, WeekTemplatesOnly) {
    const std::vector<std::string> a_and_common = {"A", ""};
    const std::vector<std::string> quoted = {"O'K"};
    const std::vector<std::string> none;
    const struct {
        const std::vector<std::string>& channels;
        std::vector<TemplateName> expected;
    } cases[] = {
        {a_and_common, {{5, ""}, {3, "Comune"}, {1, "Zeta"}}},  // never "Alfa", of Type 1
        {quoted, {{6, "Virgolette"}}},
        {none, {}},
    };
    for (const auto& c : cases) {
        NUV_ASSERT_OK(const auto templates, catalog_->generation().templates_of_type(c.channels));
        EXPECT_EQ(templates, c.expected);
    }
}

}  // namespace generator_inputs_test
