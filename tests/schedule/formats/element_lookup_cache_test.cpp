// The element lookups of the playlist file readers: asked once per code and table, and rows
// found by their code.
#include "schedule/formats/element_lookup_cache.hpp"

#include <gtest/gtest.h>

namespace nuv::schedule {
namespace {

// Asks for elements through a lookup that records each question, then checks which calls were
// answered from the cache. Each call returns the position of its entry, and entries are added at
// the end, so a repeated position means that nothing was asked again. Without a table, JINGLE is
// used only if the two code texts match apart from case; J1 with J2 keeps the empty table and gets
// its own entry.
TEST(ElementLookupCache, AsksTheCatalogOncePerCodeAndTable) {
    std::vector<std::pair<std::string, std::string>> asked;
    const ElementRowsLookup lookup = [&](std::string_view code, std::string_view table) {
        asked.emplace_back(code, table);
        if (code == "MISSING") return std::vector<RowMap>{};
        return std::vector<RowMap>{{{"code", std::string(code)}, {"table", std::string(table)}}};
    };
    ElementLookupCache cache;
    EXPECT_EQ(cached_element_lookup(cache, lookup, "S1", "S1", "SONGS"), 0u);
    EXPECT_EQ(cached_element_lookup(cache, lookup, "S1", "S1", "SONGS"), 0u);
    EXPECT_EQ(cached_element_lookup(cache, lookup, "J1", "j1", ""), 1u);   // no table: JINGLE
    EXPECT_EQ(cached_element_lookup(cache, lookup, "J1", "J2", ""), 2u);   // a code of another text
    EXPECT_EQ(cached_element_lookup(cache, lookup, "s1", "s1", "SONGS"), 3u);  // codes byte for byte
    EXPECT_EQ(cached_element_lookup(cache, lookup, "MISSING", "MISSING", "SONGS"), 4u);
    EXPECT_EQ(cached_element_lookup(cache, lookup, "MISSING", "MISSING", "SONGS"), 4u);  // failures stay
    EXPECT_EQ(cached_element_lookup(cache, lookup, "J1", "J1", "JINGLE"), 1u);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"S1", "SONGS"}, {"J1", "JINGLE"}, {"J1", ""}, {"s1", "SONGS"}, {"MISSING", "SONGS"}};
    // Eight calls led to five questions; an empty answer is remembered like any other.
    EXPECT_EQ(asked, expected);
    ASSERT_EQ(cache.entries.size(), 5u);
    EXPECT_EQ(cache.entries[1].table, "JINGLE");
    EXPECT_EQ(cache.entries[1].position, -1);
    EXPECT_EQ(cache.entries[1].rows.size(), 1u);
    EXPECT_TRUE(cache.entries[4].rows.empty());

    // With no lookup to ask, the new code still gets an entry, without rows.
    EXPECT_EQ(cached_element_lookup(cache, ElementRowsLookup{}, "NEW", "NEW", "SONGS"), 5u);
    EXPECT_TRUE(cache.entries[5].rows.empty());
}

// The first match wins: AB1 finds id 1, although the second row has that exact spelling. A row
// without a code column matches the empty code, and a trailing space counts as part of the code.
TEST(ElementLookupCache, RowsFoundByCodeWithoutRegardToAsciiCase) {
    const std::vector<RowMap> rows = {{{"code", "ab1"}, {"id", "1"}}, {{"code", "AB1"}, {"id", "2"}}, {{"id", "3"}}};
    const struct {
        const char* code;
        const char* id;  // nullptr: none
    } cases[] = {
        {"Ab1", "1"}, {"AB1", "1"}, {"ab2", nullptr}, {"", "3"}, {"ab1 ", nullptr},
    };
    for (const auto& c : cases) {
        const auto found = find_row_by_code(rows, c.code);
        ASSERT_EQ(found.has_value(), c.id != nullptr) << c.code;
        if (found) {
            EXPECT_EQ(found->at("id"), c.id) << c.code;
        }
    }
    // With no rows there is nothing to find, even for the empty code.
    EXPECT_FALSE(find_row_by_code({}, "").has_value());
    // Only ASCII letters fold.
    EXPECT_FALSE(find_row_by_code({{{"code", "\xC3\xA8"}}}, "\xC3\x88").has_value());
}

}  // namespace
}  // namespace nuv::schedule
