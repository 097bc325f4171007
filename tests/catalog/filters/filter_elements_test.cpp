// The filter element table, its lookup, the tables a filter selects from, and the property
// group of a condition's choices.

#include "catalog/filters/filter_elements.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace filter_elements_test {

using namespace nuv::catalog::filters;

// Blanks around the text, tabs and line ends included, and its case are ignored, but the rest must
// match a whole element name. The result is a pointer to the definition, or null when there is
// none.
TEST(FilterElements, FindElement) {
    struct Case {
        std::string text;
        std::string code;  // empty: none
        ElementKind kind = ElementKind::List;
        std::int64_t max = 0;
    };
    // The numbered strings end at 20, and 0 is not one of them. Neither a shortened nor a
    // lengthened name matches: "groupnam" and "groupnames" both find nothing.
    const std::vector<Case> cases = {
        {" STRING12 ", "string12"},
        {"string20", "string20"},
        {"GroupName", "groupname"},
        {"\tyear\n", "year", ElementKind::Range, 2200},
        {"mood", "mood", ElementKind::Range, 9},
        {"TEXTUREOUT", "textureout", ElementKind::Range, 99},
        {"Opener", "opener", ElementKind::YesNo},
        {"props", "props", ElementKind::Properties},
        {"FILTER", "filter", ElementKind::Filter},
        {"string21", ""},
        {"string0", ""},
        {"", ""},
        {"   ", ""},
        {"groupnam", ""},
        {"groupnames", ""},
        {"group name", ""},
    };
    for (const auto& c : cases) {
        const ElementDef* found = find_element(c.text);
        if (c.code.empty()) {
            EXPECT_EQ(found, nullptr) << c.text;
            continue;
        }
        // This stops the test before the pointer is read.
        ASSERT_NE(found, nullptr) << c.text;
        EXPECT_EQ(found->code, c.code);
        EXPECT_EQ(found->kind, c.kind) << c.text;
        // The lower bound is 0 for each kind, and kinds other than Range also have an upper bound
        // of 0.
        EXPECT_EQ(found->min, 0) << c.text;
        EXPECT_EQ(found->max, c.max) << c.text;
    }
    EXPECT_EQ(find_element("string7")->caption, "String7");
    EXPECT_EQ(find_element("soundcode")->caption, "Sound Code");
}

// The second argument counts only when the first is true: with false, both 2 and 3 give the list
// that starts with songs. The order of the tables is compared too, so dcp must come first for 3.
TEST(FilterElements, TablesOfAChannel) {
    using Tables = std::vector<std::pair<TableRef, std::string>>;
    const Tables radio = {{TableRef("songs"), "Songs"}, {TableRef("clips"), "Clips"},
                          {TableRef("commercials"), "Commercials"}, {TableRef("programs"), "Programs"}};
    const Tables tv = {{TableRef("clips"), "Clips"}, {TableRef("commercials"), "Commercials"},
                       {TableRef("programs"), "Programs"}};
    const Tables cinema = {{TableRef("dcp"), "Digital Cinema"}, {TableRef("clips"), "Clips"},
                           {TableRef("commercials"), "Commercials"}, {TableRef("programs"), "Programs"}};
    EXPECT_EQ(filter_tables(true, 0), radio);
    EXPECT_EQ(filter_tables(true, 2), tv);
    EXPECT_EQ(filter_tables(true, 3), cinema);
    EXPECT_EQ(filter_tables(false, 2), radio);
    EXPECT_EQ(filter_tables(false, 3), radio);
}

// Case is ignored but blanks are not, so " songs" has no group. For dcp and commercials this gives
// nothing, whereas tree_group_type gives 1; the two functions are not interchangeable.
TEST(FilterElements, PropertyGroupOfChoices) {
    const std::vector<std::pair<std::string, std::optional<std::int64_t>>> cases = {
        {"songs", 0}, {"Programs", 0}, {"CLIPS", 1}, {"dcp", std::nullopt}, {"commercials", std::nullopt},
        {"shows", std::nullopt}, {" songs", std::nullopt},
    };
    for (const auto& [table, group] : cases) EXPECT_EQ(choice_group_type(table), group) << table;
}

}  // namespace filter_elements_test
