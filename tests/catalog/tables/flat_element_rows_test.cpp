// Element rows stored flat: lookups by key, the row as a map, and equality by content.
#include "catalog/tables/flat_element_rows.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nuv::catalog {
namespace flat_element_rows_test {

// A table of the rows given as texts in key order.
std::shared_ptr<ElementTable> table_of(std::vector<std::string> keys, const std::vector<std::vector<std::string>>& rows) {
    auto table = std::make_shared<ElementTable>(std::move(keys));
    for (const auto& texts : rows)
        table->add_row([&](std::size_t k, std::string& out) { out += texts[k]; });
    return table;
}

TEST(ElementRows, FindsEachTextOfItsOwnRow) {
    // Empty texts around a long one and at both ends tell the boundaries of the buffer apart.
    const auto table = table_of({"artist", "id", "note", "title"},
                                {{"", "1", "", "Volare"}, {"Mina", "2", std::string(300, 'x'), ""}});
    const ElementRow first(table, 0), second(table, 1);
    const struct {
        const ElementRow& row;
        const char* key;
        std::optional<std::string> text;
    } cases[] = {
        {first, "artist", ""},
        {first, "id", "1"},
        {first, "note", ""},
        {first, "title", "Volare"},
        {second, "artist", "Mina"},
        {second, "note", std::string(300, 'x')},
        {second, "title", ""},
        // Lookups are exact, and a key the rows lack is none rather than empty.
        {first, "Title", std::nullopt},
        {first, "h_id", std::nullopt},
        {first, "", std::nullopt},
        {first, "zzz", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto found = c.row.find(c.key);
        EXPECT_EQ(found ? std::optional<std::string>(*found) : std::nullopt, c.text) << c.key;
        EXPECT_EQ(c.row.text(c.key), c.text.value_or("")) << c.key;
    }
    EXPECT_EQ(second.to_map(), (RowMap{{"artist", "Mina"}, {"id", "2"}, {"note", std::string(300, 'x')}, {"title", ""}}));
}

// A songs table has some sixty columns, whose names share their first letters: each is found
// at its own position, a name one letter off is not, and a table without columns finds none.
TEST(ElementRows, WideTablesFindEveryColumnAtItsPosition) {
    std::vector<std::string> keys;
    for (int i = 0; i < 64; ++i) keys.push_back("col" + std::to_string(100 + i));
    const ElementTable wide(keys);
    for (std::size_t k = 0; k < keys.size(); ++k) EXPECT_EQ(wide.key_index(keys[k]), k) << keys[k];
    for (const char* absent : {"col99", "col164", "col1000", "col10", "", "COL100"})
        EXPECT_EQ(wide.key_index(absent), std::nullopt) << absent;
    const ElementTable none(std::vector<std::string>{});
    EXPECT_EQ(none.key_index("id"), std::nullopt);
    EXPECT_EQ(none.key_index(""), std::nullopt);
}

// A table of many rows spreads them over several buffers, a row longer than one buffer in
// one of its own: every row still reads back whole, wherever it landed.
TEST(ElementRows, ManyRowsAndALongOneReadBackWhole) {
    auto table = std::make_shared<ElementTable>(std::vector<std::string>{"id", "title"});
    const auto title_of = [](std::size_t i) {
        return i == 1500 ? std::string(200'000, 'l') : "Titolo " + std::to_string(i) + std::string(i % 50, '.');
    };
    for (std::size_t i = 0; i < 5000; ++i) {
        const std::size_t index = table->add_row([&](std::size_t k, std::string& out) {
            out += k == 0 ? std::to_string(i) : title_of(i);
        });
        ASSERT_EQ(index, i);
    }
    ASSERT_EQ(table->size(), 5000u);
    for (std::size_t i = 0; i < 5000; ++i) {
        const ElementRow row(table, i);
        ASSERT_EQ(row.text("id"), std::to_string(i));
        ASSERT_EQ(row.text("title"), title_of(i)) << i;
    }
}

TEST(ElementRows, NoneHasNoTexts) {
    const ElementRow none;
    EXPECT_FALSE(none);
    EXPECT_EQ(none.find("id"), std::nullopt);
    EXPECT_EQ(none.text("id"), "");
    EXPECT_TRUE(none.to_map().empty());
}

TEST(ElementRows, EqualByKeysAndTextsWhereverStored) {
    const auto one = table_of({"id", "title"}, {{"1", "Volare"}, {"2", "Azzurro"}, {"1", "Volare"}});
    const auto other = table_of({"id", "title"}, {{"2", "Azzurro"}, {"1", "Volare"}});
    const auto more_keys = table_of({"id", "note", "title"}, {{"1", "", "Volare"}});
    const auto renamed = table_of({"id", "name"}, {{"1", "Volare"}});
    // The same bytes end to end, split at another place.
    const auto shifted = table_of({"id", "title"}, {{"1V", "olare"}});
    // A row longer than a buffer lies in one of its own, after rows in a shared one.
    const std::string long_title(100'000, 'v');
    const auto long_rows = table_of({"id", "title"}, {{"1", "Volare"}, {"3", long_title}});
    const auto long_again = table_of({"id", "title"}, {{"3", long_title}});
    const struct {
        const char* what;
        ElementRow a, b;
        bool equal;
    } cases[] = {
        {"the same row", ElementRow(one, 0), ElementRow(one, 0), true},
        {"two rows of one table with the same texts", ElementRow(one, 0), ElementRow(one, 2), true},
        {"rows of two tables with the same texts", ElementRow(one, 1), ElementRow(other, 0), true},
        {"other texts", ElementRow(one, 0), ElementRow(one, 1), false},
        {"a key more, though empty", ElementRow(one, 0), ElementRow(more_keys, 0), false},
        {"another key", ElementRow(one, 0), ElementRow(renamed, 0), false},
        {"the same bytes split elsewhere", ElementRow(one, 0), ElementRow(shifted, 0), false},
        {"a long row in a buffer of its own", ElementRow(long_rows, 1), ElementRow(long_again, 0), true},
        {"a row beside a long one", ElementRow(long_rows, 0), ElementRow(one, 0), true},
        {"a row and none", ElementRow(one, 0), ElementRow(), false},
        {"none and none", ElementRow(), ElementRow(), true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.a == c.b, c.equal) << c.what;
        EXPECT_EQ(c.b == c.a, c.equal) << c.what;
    }
}

}  // namespace flat_element_rows_test
}  // namespace nuv::catalog
