// Filters as SQL conditions: a filter's details run by run, filters of filters, the picks of
// a filter tree, the lists a tree offers, child tables and channel-reference settings.

#include "catalog/filters/filter_conditions.hpp"
#include "catalog/tables/table_ref.hpp"
#include "catalog/tables/table_traits.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace filter_conditions_test {

using namespace nuv::catalog;
using namespace nuv::catalog::filters;
using nuv::db::LiteralEscapes;
using Details = std::vector<FilterDetail>;

// The empty upper bound marks a single value. It is this, not the element's kind, that decides
// whether a list or range element is tested with IN or with two comparisons.
FilterDetail value(std::string element, std::string from, bool exclude = false) {
    return {std::move(element), std::move(from), "", exclude};
}
FilterDetail range(std::string element, std::string from, std::string to, bool exclude = false) {
    return {std::move(element), std::move(from), std::move(to), exclude};
}

struct ConditionCase {
    std::string name;
    Details details;
    std::string expected;  // the condition, or the refusal when `refused`
    bool refused = false;
};

// The expected texts contain quoted literals, so they hold only for the escape style passed in.
void expect_conditions(const std::vector<ConditionCase>& cases, LiteralEscapes escapes) {
    for (const auto& c : cases) {
        const auto condition = details_condition(c.details, escapes);
        if (c.refused) {
            // A failed ASSERT returns from this helper only. The remaining cases are then skipped,
            // but the calling test carries on.
            ASSERT_FALSE(condition.has_value()) << c.name;
            EXPECT_EQ(condition.error().message(), c.expected) << c.name;
        } else {
            ASSERT_TRUE(condition.has_value()) << c.name << ": " << condition.error().message();
            EXPECT_EQ(condition.value(), c.expected) << c.name;
        }
    }
}

// Neighbouring details with the same element spelling form one run, and runs are joined with
// "and". Within a run the included details are joined with "or" and come first, followed by the
// excluded ones inside one NOT. "category" and "Category" name the same column but form two runs,
// so Rock and Pop are then both required.
TEST(FilterConditions, DetailsRunByRun) {
    // Range bounds go through the lenient number reading: "12abc" to "-7.9" becomes 12 to -7, and
    // "" to "x" becomes 0 to 0. For yes and no only 1 is true; "2" and "yes" are both false and
    // give one term. Several properties in one detail must all be present, hence the "and" between
    // them.
    const std::vector<ConditionCase> cases = {
        {"nothing", {}, ""},
        {"only empty properties", {value("props", ""), value("props", " , ,")}, ""},
        {"values, an exclusion and a range",
         {value("category", "Rock"), value("Category", "Pop"), value("CATEGORY", "Jazz", true),
          range("year", "1980", "1989")},
         "(CATEGORY in ('Rock')) and (CATEGORY in ('Pop')) and (NOT (CATEGORY in ('Jazz'))) and "
         "((YEAR>=1980 and YEAR<=1989))"},
        {"one run",
         {value("category", "Rock"), value("category", "Pop"), value("category", "Jazz", true),
          range("year", "1980", "1989")},
         "(CATEGORY in ('Rock','Pop')) and (NOT (CATEGORY in ('Jazz'))) and ((YEAR>=1980 and YEAR<=1989))"},
        {"two runs of one element",
         {value("category", "Rock"), value("groupname", "A"), value("category", "Pop")},
         "(CATEGORY in ('Rock')) and (GROUPNAME in ('A')) and (CATEGORY in ('Pop'))"},
        {"a value twice", {value("voice", "M"), value("voice", "F"), value("voice", "M")}, "(VOICE in ('M','F'))"},
        {"blanks kept, quote doubled", {value("string7", " l'Amour ")}, "(STRING7 in (' l''Amour '))"},
        {"ranges not reordered, numbers as read",
         {range("mood", "10", "5"), range("mood", "12abc", "-7.9"), range("mood", "", "x", true)},
         "((MOOD>=10 and MOOD<=5) or (MOOD>=12 and MOOD<=-7)) and (NOT ((MOOD>=0 and MOOD<=0)))"},
        {"yes and no",
         {value("opener", " 1 "), value("opener", "2"), value("opener", "yes"), value("national", "1", true)},
         "(OPENER=true or OPENER=false) and (NOT (NATIONAL=true))"},
        {"properties",
         {value("props", ",3,,4, ,"), value("props", "-2", true)},
         "((FIND_IN_SET(3,PROPS) and FIND_IN_SET(4,PROPS))) and (NOT ((FIND_IN_SET(-2,PROPS))))"},
        {"a property that is no number", {value("props", "3,x")}, "proprietà x non valida", true},
        {"unknown element", {value("category", "Rock"), value(" groupnam ", "A")}, "campo  groupnam  sconosciuto",
         true},
        {"a filter among selections", {value("category", "Rock"), value(" filter ", "3")}, "filtri e selezioni insieme",
         true},
        // A list element stored with an upper bound and a range element without one: the
        // plain values stay in the IN list and the range tests stand beside it.
        {"mixed run",
         {value("category", "Rock"), range("category", "1", "2"), value("category", "Pop")},
         "((CATEGORY in ('Rock','Pop')) or (CATEGORY>=1 and CATEGORY<=2))"},
        {"mixed run excluded",
         {range("year", "1990", "1999", true), value("year", "1985", true), range("year", "1970", "1979")},
         "((YEAR>=1970 and YEAR<=1979)) and (NOT ((YEAR in ('1985')) or (YEAR>=1990 and YEAR<=1999)))"},
    };
    expect_conditions(cases, LiteralEscapes::Backslash);
}

TEST(FilterConditions, BackslashesFollowTheSession) {
    // A quote is doubled in both styles. The backslash is doubled only where the session treats it
    // as an escape; using the wrong style would change the text that the database compares.
    const Details details = {value("string1", R"(a\b'c)")};
    EXPECT_EQ(details_condition(details, LiteralEscapes::Backslash).value(), R"((STRING1 in ('a\\b''c')))");
    EXPECT_EQ(details_condition(details, LiteralEscapes::QuotesOnly).value(), R"((STRING1 in ('a\b''c')))");
}

// The loader refers to the filters read, so it cannot be built over a map about to vanish.
template <class Loaded>
concept LoadsFrom = requires(Loaded&& loaded) { cached_details(std::forward<Loaded>(loaded)); };
// This positive check gives the next one its meaning: without it, a call that accepts nothing at
// all would also pass.
static_assert(LoadsFrom<const std::map<std::int64_t, Details>&>);
static_assert(!LoadsFrom<std::map<std::int64_t, Details>>);

// A filter made of filter elements is expanded through the loader: each sub-filter's condition is
// put in parentheses and the parts are joined with "or". Sub-filters that are missing or empty are
// dropped, and the first refusal ends the work.
TEST(FilterConditions, FiltersOfFilters) {
    // Filter 2 is absent on purpose, 4 contains a filter itself, 5 holds an invalid property and 6
    // has no details.
    const std::map<std::int64_t, Details> loaded = {
        {1, {value("groupname", "A")}},
        {3, {value("category", "C")}},
        {4, {value("groupname", "X"), value("FILTER", "1")}},
        {5, {value("props", "q")}},
        {6, {}},
    };
    std::vector<std::int64_t> asked;
    const LoadDetails cached = cached_details(loaded);
    // The wrapper records each request before passing it on, so missing ids are recorded too. It
    // refers to the two locals above, which must outlive it.
    const LoadDetails load = [&](std::int64_t id) {
        asked.push_back(id);
        return cached(id);
    };
    // Filter ids use the lenient number reading: "3.7" asks for filter 3, and "abc" asks for
    // filter 0, which does not exist and adds nothing.
    const std::vector<ConditionCase> cases = {
        {"one missing", {value("filter", "1"), value("Filter", "2"), value("FILTER", "3.7")},
         "((GROUPNAME in ('A'))) or ((CATEGORY in ('C')))"},
        {"the same filter twice", {value("filter", "1"), value("filter", "1")},
         "((GROUPNAME in ('A'))) or ((GROUPNAME in ('A')))"},
        {"only empty sub-filters", {value("filter", "6"), value("filter", "abc")}, ""},
        {"a filter of filters inside", {value("filter", "1"), value("filter", "4")},
         "un filtro di filtri non può contenere altri filtri di filtri", true},
        {"a sub-filter refused", {value("filter", "5")}, "proprietà q non valida", true},
    };
    for (const auto& c : cases) {
        const auto condition = filter_condition(c.details, load, LiteralEscapes::Backslash);
        if (c.refused) {
            ASSERT_FALSE(condition.has_value()) << c.name;
            EXPECT_EQ(condition.error().message(), c.expected) << c.name;
        } else {
            ASSERT_TRUE(condition.has_value()) << c.name << ": " << condition.error().message();
            EXPECT_EQ(condition.value(), c.expected) << c.name;
        }
    }
    // Case by case: 1, 2, 3 with 2 missing; 1, 1 since a repeated filter is loaded again; 6, 0;
    // then 1, 4 and finally 5. The list also pins the order of loading.
    EXPECT_EQ(asked, (std::vector<std::int64_t>{1, 2, 3, 1, 1, 6, 0, 1, 4, 5}));

    // A filter without a filter element is its own details; the loader is not asked. The
    // element with blanks around it is no filter of filters and is refused as a selection.
    asked.clear();
    EXPECT_EQ(filter_condition(Details{value("category", "Rock")}, load, LiteralEscapes::Backslash).value(),
              "(CATEGORY in ('Rock'))");
    // The refusal comes from reading the element as an ordinary selection.
    EXPECT_EQ(filter_condition(Details{value(" filter", "1")}, load, LiteralEscapes::Backslash).error().message(),
              "filtri e selezioni insieme");
    EXPECT_TRUE(asked.empty());
}

TreePick pick(TreePickKind kind, std::string key) { return {kind, std::move(key)}; }

// Picks are grouped by kind whatever their order: filters, groups, categories and properties are
// joined with "or", and the hide choice then narrows the result with "and". Texts become bound
// values, while numeric keys are checked and written into the statement.
TEST(FilterConditions, TreePicks) {
    using K = TreePickKind;
    // The three outcomes a filter can have: a condition, an empty condition that adds no term, and
    // a refusal whose message must come through unchanged.
    const std::map<std::int64_t, ConditionResult> filters = {
        {7, ConditionResult("GROUPNAME in ('A')")},
        {8, ConditionResult("")},
        {9, nuv::fail(FilterError("database: gone"))},
    };
    std::vector<std::int64_t> asked;
    const ConditionOfFilter condition_of = [&](std::int64_t id) {
        asked.push_back(id);
        // An id outside the table makes at() throw, so an unexpected request cannot pass
        // unnoticed.
        return filters.at(id);
    };
    struct Case {
        std::string name;
        std::vector<TreePick> picks;
        std::string expected;
        // These follow the order of the question marks, not of the picks. Picking a group, a
        // category and another group binds both groups first and the category last.
        std::vector<std::string> values = {};  // bound to the '?' of the condition, in order
        bool refused = false;
    };
    // An empty key selects rows whose group or category is null or blank, but is refused for a
    // property. Filter and property keys are read strictly: "+7" and " 4 " are accepted, "7x" is
    // not. Equal keys count once, so "l'A" picked twice gives one question mark.
    const std::vector<Case> cases = {
        {"nothing", {}, ""},
        {"group and empty group", {pick(K::Group, "Rock"), pick(K::Group, "")},
         "(GROUPNAME in (?) or IFNULL(GROUPNAME,'')='')", {"Rock"}},
        {"only the empty category", {pick(K::Category, "")}, "(IFNULL(CATEGORY,'')='')"},
        {"hidden and shown", {pick(K::Hide, "1"), pick(K::Hide, "0")}, "(IFNULL(HIDE,0)<>0 or IFNULL(HIDE,0)=0)"},
        {"filter and category, shown only",
         {pick(K::Category, "x"), pick(K::Filter, "7"), pick(K::Hide, "0")},
         "((GROUPNAME in ('A')) or (CATEGORY in (?))) and (IFNULL(HIDE,0)=0)", {"x"}},
        {"every kind, keys once",
         {pick(K::Property, "3"), pick(K::Group, "l'A"), pick(K::Filter, "8"), pick(K::Property, " 4 "),
          pick(K::Group, "l'A"), pick(K::Filter, "+7"), pick(K::Property, "3"), pick(K::Hide, " 1 ")},
         "((GROUPNAME in ('A')) or (GROUPNAME in (?)) or (FIND_IN_SET(3,PROPS) or FIND_IN_SET(4,PROPS))) and "
         "(IFNULL(HIDE,0)<>0)",
         {"l'A"}},
        // Quotes, backslashes and wildcards are values, never text of the statement.
        {"texts bound in order", {pick(K::Group, "b'\\%_"), pick(K::Category, "c"), pick(K::Group, "a")},
         "(GROUPNAME in (?,?)) or (CATEGORY in (?))", {"b'\\%_", "a", "c"}},
        {"a filter key that is no number", {pick(K::Filter, "7"), pick(K::Filter, "7x")}, "filtro 7x non valido", {},
         true},
        {"a property key that is no number", {pick(K::Property, "")}, "proprietà  non valida", {}, true},
        {"the filter's refusal", {pick(K::Filter, "9"), pick(K::Filter, "7")}, "database: gone", {}, true},
    };
    for (const auto& c : cases) {
        const auto condition = picks_condition(c.picks, condition_of);
        if (c.refused) {
            ASSERT_FALSE(condition.has_value()) << c.name;
            EXPECT_EQ(condition.error().message(), c.expected) << c.name;
        } else {
            ASSERT_TRUE(condition.has_value()) << c.name << ": " << condition.error().message();
            EXPECT_EQ(condition->sql, c.expected) << c.name;
            std::vector<nuv::domain::Value> values;
            for (const std::string& value : c.values) values.push_back(nuv::domain::Value::text(value));
            // Count and order both matter, because each value belongs to the question mark at the
            // same position.
            EXPECT_EQ(condition->values, values) << c.name;
        }
    }
    // Each distinct filter once, in pick order; nothing after a refusal.
    EXPECT_EQ(asked, (std::vector<std::int64_t>{7, 8, 7, 7, 9}));
}

// Three functions must agree about each table: whether it has a tree, which kinds of pick the tree
// offers and in what order, and which group type belongs to it.
TEST(FilterConditions, WhatATreeOffers) {
    using K = TreePickKind;
    using Kinds = std::vector<TreePickKind>;
    struct Case {
        TableRef table;
        bool list;
        Kinds kinds;
        std::optional<std::int64_t> group_type;
    };
    // A group type does not imply property picks: programs has type 0 but offers no Property. Nor
    // does offering filters imply a group type, as shows has none. A table that is no filter list
    // offers an empty set of kinds.
    const Case cases[] = {
        {"songs", true, {K::Filter, K::Group, K::Category, K::Property, K::Hide}, 0},
        {"programs", true, {K::Filter, K::Group, K::Category, K::Hide}, 0},
        {"shows", true, {K::Filter, K::Group, K::Category, K::Hide}, std::nullopt},
        {"voiceover", true, {K::Group, K::Category, K::Hide}, std::nullopt},
        {"announces", true, {K::Group, K::Category, K::Hide}, std::nullopt},
        {"automation", true, {K::Group, K::Category}, std::nullopt},
        {"compositions", true, {K::Group, K::Category}, std::nullopt},
        {"dcp", true, {K::Filter, K::Group, K::Category, K::Property, K::Hide}, 1},
        {"clips", true, {K::Filter, K::Group, K::Category, K::Property, K::Hide}, 1},
        {"commercials", true, {K::Filter, K::Group, K::Category, K::Property, K::Hide}, 1},
        {"shows_episodes", false, {}, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_filter_list(c.table), c.list) << c.table;
        EXPECT_EQ(pick_kinds(c.table), c.kinds) << c.table;
        EXPECT_EQ(tree_group_type(c.table), c.group_type) << c.table;
    }
}

TEST(FilterConditions, ChildTablesThroughTheirParents) {
    // The made-up names contain a backtick, so the expected SQL shows that it is doubled inside
    // the quoted identifier: p`songs becomes `p``songs`. The name for filters shows the plain
    // case.
    const TableNamer namer = [](std::string_view table) {
        return table == "filters" ? std::string("p_filters") : "p`" + std::string(table);
    };
    struct Case {
        std::string table;
        std::string expected;
    };
    // A child row is chosen through its parent's id, and the channel condition moves to the table
    // at the top. The schedule element needs two steps, through the schedule list to shows. Table
    // names compare exactly here, so "Songs_Artist" is not taken for a child and the condition
    // comes back unchanged.
    const std::vector<Case> cases = {
        {"filters_detail", "(IDFILTER IN (SELECT ID FROM `p_filters` WHERE channel='X'))"},
        {"songs_artist", "(IDSONG IN (SELECT ID FROM `p``songs` WHERE channel='X'))"},
        {"shows_episodes_segment", "(ID_ELEMENT IN (SELECT ID FROM `p``shows_episodes` WHERE channel='X'))"},
        {"manual_playlist_detail", "(ID_PARENT IN (SELECT ID FROM `p``manual_playlist` WHERE channel='X'))"},
        {"shows_episodes_schedule_element",
         "(ID_ELEMENT IN (SELECT ID FROM `p``shows_episodes_schedule_list` WHERE ID_SHOWS IN (SELECT ID FROM "
         "`p``shows` WHERE channel='X')))"},
        {"Songs_Artist", "channel='X'"},
        {"songs", "channel='X'"},
    };
    for (const auto& c : cases) EXPECT_EQ(child_table_condition(c.table, namer, "channel='X'"), c.expected) << c.table;
    // The single step used on its own: the column, the parent table and the inner condition are
    // all the caller's choice.
    EXPECT_EQ(parent_subselect("ID_CLOCK", "shows", namer, "1=1"),
              "(ID_CLOCK IN (SELECT ID FROM `p``shows` WHERE 1=1))");
}

TEST(FilterConditions, ChannelReferenceSettings) {
    struct Case {
        TableRef table;
        std::optional<std::string_view> setting;
    };
    // Related tables share one setting, as artist_packet does with songs. A similar name is not
    // enough: shows_clock_element and manual_playlist have no setting, although
    // shows_episodes_schedule_element and playlist do.
    const std::vector<Case> cases = {
        {"songs", "RefChannel_Songs"},
        {"artist_packet", "RefChannel_Songs"},
        {"clips", "RefChannel_Clip"},
        {"voiceover", "RefChannel_VO"},
        {"dcp_protagonist", "RefChannel_Dcp"},
        {"programs_segment", "RefChannel_Programs"},
        {"playlist", "RefChannel_Playlist"},
        {"compositions_detail", "RefChannel_Compositions"},
        {"shows_episodes_schedule_element", "RefChannel_Shows"},
        {"manual_playlist", std::nullopt},
        {"shows_clock_element", std::nullopt},
    };
    for (const auto& [table, setting] : cases) EXPECT_EQ(filter_ref_channel_setting(table), setting) << table;
}

}  // namespace filter_conditions_test
