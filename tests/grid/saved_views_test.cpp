/*
 * Checks how the layout of a grid's columns is derived, merged with a stored view, and carried to
 * and from settings documents. One small grid with a nested, a hidden and a filler column serves
 * the first tests: default_view gives its plain layout, and effective_view fits a stored view to
 * it. The later tests go through view_to_settings and view_from_settings, including a trip through
 * XML, and then through the sort text and the heights on their own. Reading is lenient: a bad
 * number or an unusable section falls back or is left out, and does not make the whole view fail.
 */
#include "grid/saved_views.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace saved_views_test {

using nuv::config::SettingsDoc;
using nuv::config::SettingsSection;
using namespace nuv::grid;

// The caption is the same for every column because views refer to columns by name alone.
Column column(std::string name, std::uint32_t width, bool visible = true, ColumnKind kind = ColumnKind::Normal) {
    Column made(std::move(name), "caption", DataType::Text);
    made.width = width;
    made.visible = visible;
    made.kind = kind;
    return made;
}

// The nested column stands between Title and Artist on purpose: Artist is fourth in the schema but
// third among the columns a view may hold, so an index copied from the schema would show up as 3
// where 2 is expected.
GridData layout_grid() {
    GridData grid;
    grid.schema = Schema::with_columns({column("ID", 50), column("Title", 200), column("Nested", 30, true, ColumnKind::Nested),
                                        column("Artist", 150, false), column("Fill", 10, true, ColumnKind::Filler)});
    return grid;
}

TEST(SavedViews, DefaultViewLeavesOutNestedAndFiller) {
    const View view = default_view(layout_grid());
    EXPECT_EQ(view.columns, (std::vector<ViewColumn>{{"ID", 0, 50, true}, {"Title", 1, 200, true}, {"Artist", 2, 150, false}}));
    EXPECT_TRUE(view.sort.empty());
    // This tests that both heights are absent, not that they are zero: a height of 0 would be
    // present and fail here.
    EXPECT_FALSE(view.row_height || view.header_height);
}

// A stored view is fitted in steps that show in the cases: unusable and repeated columns go, the
// rest are ordered by stored index, missing columns follow in grid order, and indexes are
// renumbered from 0.
TEST(SavedViews, EffectiveViewsFollowTheGrid) {
    const GridData grid = layout_grid();
    const View standard = default_view(grid);
    const auto stored = [](std::vector<ViewColumn> columns, std::vector<SortKey> sort = {}) {
        View view;
        view.columns = std::move(columns);
        view.sort = std::move(sort);
        return view;
    };
    View with_heights = stored({});
    // A height of 0 is kept as it is, whereas a column width of 0 is replaced by the grid's width.
    with_heights.row_height = 0;
    // Above the range of a signed 32-bit number, so a passage through int on the way would change
    // it.
    with_heights.header_height = 4000000000u;
    View expected_heights = standard;
    expected_heights.row_height = 0;
    expected_heights.header_height = 4000000000u;

    struct Case {
        const char* name;
        std::optional<View> stored;
        View expected;
    };
    // For the column listed twice, Title has index 9 and then 0. Only the first entry counts, so
    // ID with index 1 comes before it; taking the later entry would put Title first. Sort keys
    // follow a looser rule than columns: "Nested" may be sorted by although it is never shown, and
    // the key "title" keeps its stored spelling while a column takes the grid's.
    const std::vector<Case> cases = {
        {"none", std::nullopt, standard},
        {"stored indexes decide, others follow",
         stored({{"Title", 5, 300, true}, {"ID", 2, 60, false}}),
         stored({{"ID", 0, 60, false}, {"Title", 1, 300, true}, {"Artist", 2, 150, false}})},
        {"names as the grid writes them, width 0 from the grid",
         stored({{"title", 0, 0, true}}),
         stored({{"Title", 0, 200, true}, {"ID", 1, 50, true}, {"Artist", 2, 150, false}})},
        {"no columns: the default ones, with the sort keys that name a column",
         stored({}, {{"title", true}, {"Gone", false}, {"Nested", false}}),
         stored(standard.columns, {{"title", true}, {"Nested", false}})},
        {"unknown, nested and filler columns dropped",
         stored({{"Gone", 0, 10, true}, {"Nested", 1, 10, true}, {"Fill", 2, 10, true}, {"Artist", 3, 0, true}}),
         stored({{"Artist", 0, 150, true}, {"ID", 1, 50, true}, {"Title", 2, 200, true}})},
        {"equal indexes keep the stored order",
         stored({{"Artist", 1, 1, true}, {"ID", 1, 2, true}, {"Title", 0, 3, true}}),
         stored({{"Title", 0, 3, true}, {"Artist", 1, 1, true}, {"ID", 2, 2, true}})},
        {"a column listed twice is shown once, where first listed",
         stored({{"Title", 9, 7, true}, {"ID", 1, 8, true}, {"TITLE", 0, 5, false}}),
         stored({{"ID", 0, 8, true}, {"Title", 1, 7, true}, {"Artist", 2, 150, false}})},
        {"a sort column repeated is sorted by once, as first named",
         stored({}, {{"Title", true}, {"ID", false}, {"TITLE", false}}),
         stored(standard.columns, {{"Title", true}, {"ID", false}})},
        {"heights as stored", with_heights, expected_heights},
    };
    for (const Case& c : cases) EXPECT_EQ(effective_view(c.stored, grid), c.expected) << c.name;
}

using Pairs = std::vector<SettingsSection::Pair>;

TEST(SavedViews, WritesSettingsDocuments) {
    View bare;
    bare.columns = {{"ID", 0, 50, true}, {"Title", 1, 0, false}};
    const SettingsDoc written = view_to_settings(bare);
    EXPECT_EQ(written.root, "Settings");
    // Sort, Column0 and Column1 only: an absent height writes no section at all, while an empty
    // sort still writes its section. The assertion must stop the test here, because the lines
    // below index the list.
    ASSERT_EQ(written.sections().size(), 3u);
    EXPECT_EQ(written.sections()[0], SettingsSection("Sort", Pairs{{"Value", ""}}));
    EXPECT_EQ(written.sections()[1],
              SettingsSection("Column0", Pairs{{"Name", "ID"}, {"DisplayIndex", "0"}, {"Width", "50"}, {"Visible", "1"}}));
    EXPECT_EQ(written.sections()[2], SettingsSection("Column1", Pairs{{"Name", "Title"}, {"DisplayIndex", "1"},
                                                                      {"Width", "0"}, {"Visible", "0"}}));

    View full = bare;
    // Artist is not among the view's columns. Writing does not check sort keys against them, so
    // the key must come through unchanged.
    full.sort = {{"Title", false}, {"Artist", true}};
    full.row_height = 22;
    // The largest 32-bit height, which must survive both the writing and the reading back.
    full.header_height = 4294967295u;
    const SettingsDoc document = view_to_settings(full);
    std::vector<std::string> names;
    for (const auto& section : document.sections()) names.push_back(section.name());
    EXPECT_EQ(names, (std::vector<std::string>{"Sort", "Row", "ColumnHeader", "Column0", "Column1"}));
    // The "?" is the fallback for a missing entry, so an absent value cannot be mistaken for an
    // empty one. Ascending keys carry no word.
    EXPECT_EQ(document.get("Sort", "Value", "?"), "Title, Artist DESC");
    EXPECT_EQ(document.get("Row", "Height", "?"), "22");
    EXPECT_EQ(document.get("ColumnHeader", "Height", "?"), "4294967295");

    // Through the file form and back.
    const auto reread = SettingsDoc::from_xml(document.to_xml());
    ASSERT_TRUE(reread.has_value());
    // Comparing whole views also covers the hidden column and its width of 0, which must not come
    // back as a default.
    EXPECT_EQ(view_from_settings(*reread), full);
}

// A view as the desktop program, or a hand, may write it: odd letter cases, signs, blanks
// and sections that are no column.
constexpr const char* kHandWrittenView = R"(<?xml version="1.0" encoding="utf-8"?>
<Settings>
  <SORT><value> [Title] , Artist desc,, Year ASC extra, [[]] descending </value></SORT>
  <row><HEIGHT> +22 </HEIGHT></row>
  <ColumnHeader><Height>-1</Height></ColumnHeader>
  <COLUMN3><NAME> Artist </NAME><displayindex>-1</displayindex><WIDTH>+120</WIDTH><Visible>False</Visible></COLUMN3>
  <Column><Name>NoDigits</Name></Column>
  <column12><Width>4294967296</Width><Visible>0</Visible></column12>
  <Column1x><Name>Trailing</Name></Column1x>
  <Column0><Name>Title</Name><DisplayIndex>7</DisplayIndex><Width>4294967296</Width><Visible> 0 </Visible></Column0>
  <Column5><Name>Year</Name><DisplayIndex>x</DisplayIndex><Width>00</Width><Visible>00</Visible></Column5>
</Settings>)";

TEST(SavedViews, ReadsAHandWrittenViewFile) {
    const auto document = SettingsDoc::from_xml(kHandWrittenView);
    ASSERT_TRUE(document.has_value());
    const View view = view_from_settings(*document);
    // Columns come in document order, not by section number. Sections whose name does not end in
    // digits alone, or that have no Name, are passed over. Artist's index -1 and Year's "x" are
    // unusable, so each takes its place in the list, 0 and 2. Title's width is one past the 32-bit
    // range and becomes 0. Only a trimmed "0" hides a column: "False" and "00" leave it visible.
    EXPECT_EQ(view.columns, (std::vector<ViewColumn>{{"Artist", 0, 120, true}, {"Title", 7, 0, false}, {"Year", 2, 0, true}}));
    // The empty part between two commas gives no key, but "[[]]" gives one with an empty name,
    // since its brackets are stripped only after the part was found to hold something. The word
    // after ASC is ignored.
    EXPECT_EQ(view.sort, (std::vector<SortKey>{{"Title", false}, {"Artist", true}, {"Year", false}, {"", true}}));
    EXPECT_EQ(view.row_height, 22u);
    // A sign is accepted in "+22", but a negative height is treated as absent and not as zero.
    EXPECT_EQ(view.header_height, std::nullopt);

    SettingsDoc without_sort;
    without_sort.section_or_add("Column0").set("Name", "ID");
    EXPECT_TRUE(view_from_settings(without_sort).sort.empty());
}

TEST(SavedViews, SortTexts) {
    struct Case {
        std::string text;
        std::vector<SortKey> keys;
    };
    // Brackets are stripped at both ends of a name, however many, and kept inside it. Only the
    // whole words desc and descending, in any case, turn a key round. The literal before "DESC" is
    // split in two because D and E are hex digits and would otherwise be read as part of the \x83
    // escape.
    const std::vector<Case> cases = {
        {"", {}},
        {" , ,", {}},
        {"Title", {{"Title", false}}},
        {"[Title], Artist DESC", {{"Title", false}, {"Artist", true}}},
        {"Artist asc", {{"Artist", false}}},
        {"a Descending, b dEsC, c DESCENDINGLY", {{"a", true}, {"b", true}, {"c", false}}},
        {"[[x]]] desc", {{"x", true}}},
        {"\xC2\xA0Title\xE2\x80\x83" "DESC", {{"Title", true}}},  // no-break and em spaces split words
        {"Ti]tle", {{"Ti]tle", false}}},
    };
    for (const Case& c : cases) EXPECT_EQ(split_comma_list(c.text), c.keys) << c.text;

    const std::vector<SortKey> keys = {{"Title", false}, {"Artist", true}, {"Year", false}};
    EXPECT_EQ(sort_text(keys), "Title, Artist DESC, Year");
    // Written keys must read back the same, since the settings store the sort only as this text.
    EXPECT_EQ(split_comma_list(sort_text(keys)), keys);
    EXPECT_EQ(sort_text({}), "");
}

TEST(SavedViews, ReadsHeights) {
    SettingsDoc document;
    document.section_or_add("Row").set("Height", " 18 ");
    // 4294967296 is one more than 32 bits can hold, so the height counts as absent; it is neither
    // cut down nor wrapped to 0.
    document.section_or_add("ColumnHeader").set("height", "4294967296");
    document.add_section(SettingsSection("Footer", Pairs{{"Width", "5"}}));
    // Added as a second section although its name differs from "Row" only in case. A lookup that
    // let the last one win would give 99.
    document.add_section(SettingsSection("row", Pairs{{"Height", "99"}}));
    EXPECT_EQ(read_height(document, "ROW"), 18u);  // the first section of the name
    EXPECT_EQ(read_height(document, "ColumnHeader"), std::nullopt);
    EXPECT_EQ(read_height(document, "Footer"), std::nullopt);
    EXPECT_EQ(read_height(document, "Missing"), std::nullopt);
}

}  // namespace saved_views_test
