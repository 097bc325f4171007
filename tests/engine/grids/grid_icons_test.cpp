// The pictures of the editors' grids: the SVG data URL, the chain shapes, the chain
// column's items and a yes/no flag's.

#include "engine/grids/grid_icons.hpp"

#include <gtest/gtest.h>

#include <string>

namespace nuv::engine {
namespace {

// Expected data URLs are put together by hand here and compared with what the icon functions
// return. Escaping, link shapes and flag pictures are checked against literal text, while the
// chain items take chain_shape itself as reference, so a wrong shape fails in the shape test and
// not there. The translator passed in puts brackets round its text, which exposes a caption that
// skipped translation.
constexpr std::string_view kPrefix = "data:image/svg+xml,%3Csvg%20xmlns='http://www.w3.org/2000/svg'%20width='16'%20height='16'%20viewBox='0%200%2016%2016'%3E";
constexpr std::string_view kSuffix = "%3C/svg%3E";

// The argument must already be escaped, because it is joined in unchanged.
std::string wrapped(std::string_view escaped) { return std::string(kPrefix) + std::string(escaped) + std::string(kSuffix); }

TEST(GridIcons, SvgDataUrlEscapesOnlyWhatAUrlNeeds) {
    struct Case {
        std::string_view content;
        std::string_view escaped;
    };
    // Spaces, #, < and > turn into percent codes, while quotes, slashes, =, : and dots stay as
    // they are.
    const Case cases[] = {
        {"", ""},
        {"<path d='M5 3v10' stroke='#3c3'/>", "%3Cpath%20d='M5%203v10'%20stroke='%233c3'/%3E"},
        {"a=b:c.d-1", "a=b:c.d-1"},
    };
    for (const Case& c : cases) EXPECT_EQ(svg_data_url(c.content), wrapped(c.escaped)) << c.content;
}

TEST(GridIcons, ChainShapesDrawTheLinksAsked) {
    // The left link spans x 1 to 8 and the right one 8 to 15, so they meet in the middle of the
    // 16-wide view box.
    const std::string left = "%3Crect%20x='1'%20y='5'%20width='7'%20height='6'%20rx='3'%20fill='none'%20stroke='%23888'%20stroke-width='2'/%3E";
    const std::string right = "%3Crect%20x='8'%20y='5'%20width='7'%20height='6'%20rx='3'%20fill='none'%20stroke='%23888'%20stroke-width='2'/%3E";
    EXPECT_EQ(chain_shape("#888", true, true), wrapped(left + right));
    EXPECT_EQ(chain_shape("#888", true, false), wrapped(left));
    EXPECT_EQ(chain_shape("#888", false, true), wrapped(right));
    // With no link asked, the result is still a complete, empty SVG, not an empty string.
    EXPECT_EQ(chain_shape("#888", false, false), svg_data_url(""));
}

TEST(GridIcons, ChainItemsForTheFourStates) {
    const std::vector<grid::ValueItem> items = chain_icon([](std::string_view text) { return "[" + std::string(text) + "]"; });
    // A fatal check, since the loop below indexes expected by position in items and a fifth item
    // would read past its end.
    ASSERT_EQ(items.size(), 4u);
    struct Expected {
        std::int64_t code;
        std::string description;
        std::string image;
    };
    // State 0 expects a bare empty description, not "[]", so translating an empty caption would
    // fail.
    const Expected expected[] = {
        {0, "", chain_shape("#888", true, true)},
        {1, "[Chain]", chain_shape("#3c3", false, true)},
        {2, "[Chain]", chain_shape("#3c3", true, true)},
        {3, "[Chain]", chain_shape("#ec3", true, false)},
    };
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].code, domain::Value::integer(expected[i].code)) << i;
        EXPECT_EQ(items[i].description, expected[i].description) << i;
        EXPECT_EQ(items[i].image, expected[i].image) << i;
    }
}

// One flag looks alike in every editor: its path thin and grey for "No", bolder and green for
// "Yes", the captions translated.
TEST(GridIcons, YesNoItemsDrawTheFlagsPathGreyAndGreen) {
    const std::vector<grid::ValueItem> items =
        yes_no_icon([](std::string_view text) { return "[" + std::string(text) + "]"; }, "M5 3v10");
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].code, domain::Value::integer(0));
    EXPECT_EQ(items[0].description, "[No]");
    EXPECT_EQ(items[0].image, wrapped("%3Cpath%20d='M5%203v10'%20fill='none'%20stroke='%23888'%20stroke-width='1.6'/%3E"));
    EXPECT_EQ(items[1].code, domain::Value::integer(1));
    EXPECT_EQ(items[1].description, "[Yes]");
    EXPECT_EQ(items[1].image, wrapped("%3Cpath%20d='M5%203v10'%20fill='none'%20stroke='%233c3'%20stroke-width='1.8'/%3E"));
}

}  // namespace
}  // namespace nuv::engine
