// How a channel copy translates the references of the rows it copies.

#include "catalog/chcopy/copy_tables.hpp"
#include "catalog/chcopy/remap.hpp"
#include "catalog/memory/memory_catalog.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace remap_test {

using namespace nuv::catalog;
using nuv::domain::Value;

// The job's map after properties 3→10, automation 7→12, songs 5→50 and filters 2→20.
chcopy::IdMap job_map() {
    chcopy::IdMap map;
    map.record("zn_properties", 3, 10);
    // Recorded in mixed case, yet the idautomation checks find it with the prefix zn, because the
    // map folds its keys.
    map.record("ZN_Automation", 7, 12);
    map.record("zn_songs", 5, 50);
    map.record("zn_filters", 2, 20);
    return map;
}

// A row as a getter: lower-case names, Null for the others.
chcopy::ColumnGetter row_of(std::map<std::string, Value> values) {
    // The lambda takes over the values, so the getter stays usable after row_of returns. The
    // lookup itself folds no case, so a column asked for in capitals would read as Null.
    return [values = std::move(values)](std::string_view column) {
        const auto found = values.find(std::string(column));
        return found == values.end() ? Value::null() : found->second;
    };
}

TEST(Remap, LeadingInteger) {
    // Blanks around the text are ignored, one sign is accepted, and reading stops at the first
    // character that is no digit: 12,5 gives 12. Without digits the result is 0, and a number too
    // large for 64 bits also gives 0.
    const std::pair<std::string, std::int64_t> cases[] = {
        {" 42 ", 42}, {"-7x", -7}, {"12,5", 12}, {"x1", 0},  {"--1", 0},
        {"", 0},      {"-", 0},    {"+8", 8},    {"99999999999999999999", 0}};
    for (const auto& [text, expected] : cases) EXPECT_EQ(chcopy::leading_integer(text), expected) << text;
}

TEST(Remap, MapRecordsPositiveIdsOnlyAndFoldsTheKey) {
    chcopy::IdMap map = job_map();
    // Both the source id and the new id must be positive, so neither this record nor the next is
    // kept. Looking up 6 afterwards returns 6 itself.
    map.record("zn_songs", 0, 99);
    map.record("zn_songs", 6, -1);
    map.record("zn_songs", 5, 51);  // a second record replaces the first
    EXPECT_EQ(map.map_id("ZN_SONGS", 5), 51);
    EXPECT_EQ(map.map_id("zn_songs", 6), 6);
    EXPECT_EQ(map.map_id("zn_songs", 0), 0);
    EXPECT_EQ(map.map_id("zn_songs", -3), -3);
    // Ids are kept apart by table: 5 is known for songs, but for clips it has no translation and
    // comes back unchanged.
    EXPECT_EQ(map.map_id("zn_clips", 5), 5);
    EXPECT_EQ(chcopy::id_map_key("ZN", "Songs"), "zn_songs");
}

TEST(Remap, IdValuesAndLists) {
    const chcopy::IdMap map = job_map();
    // A translated id comes back as an integer even when it was text or a real number. A value
    // that holds no id keeps its kind, so x stays text and Null stays Null.
    EXPECT_EQ(chcopy::map_id_value(map, "zn_properties", Value::text(" 3 ")), Value::integer(10));
    EXPECT_EQ(chcopy::map_id_value(map, "zn_properties", Value::real(3.0)), Value::integer(10));
    EXPECT_EQ(chcopy::map_id_value(map, "zn_properties", Value::text("x")), Value::text("x"));
    EXPECT_EQ(chcopy::map_id_value(map, "zn_properties", Value::null()), Value::null());

    // Each piece between commas is translated on its own. A piece that is no number, or is empty,
    // becomes 0, so the trailing comma of "3," adds one, while 9 has no translation and stays. The
    // result is text even for an integer or Null.
    const std::pair<Value, std::string> lists[] = {
        {Value::text("3,5"), "10,5"}, {Value::text("3, x"), "10,0"}, {Value::text("3,"), "10,0"},
        {Value::text("3,,9"), "10,0,9"}, {Value::integer(3), "10"},   {Value::null(), ""}};
    for (const auto& [value, expected] : lists)
        EXPECT_EQ(chcopy::map_id_list(map, "zn_properties", value), Value::text(expected)) << value.to_text();
}

TEST(Remap, MainRowValues) {
    const chcopy::IdMap map = job_map();
    const auto main = [&](std::string_view column, Value value) {
        return chcopy::map_main_value("zn", column, value, "R2", map);
    };
    EXPECT_EQ(main("channel", Value::text("R1")), Value::text("R2"));
    EXPECT_EQ(main("channeldb", Value::text("R1")), Value::text("R2"));
    // Only a filled channeldb is replaced by the target channel; empty and Null stay as they are.
    EXPECT_EQ(main("channeldb", Value::text("")), Value::text(""));
    EXPECT_EQ(main("channeldb", Value::null()), Value::null());
    // props is a list of property ids: 3 becomes 10, and 4, which was not copied, is kept.
    EXPECT_EQ(main("props", Value::text("3,4")), Value::text("10,4"));
    EXPECT_EQ(main("ruleslist", Value::text("3")), Value::text("3"));  // rules were not copied
    EXPECT_EQ(main("idautomation", Value::integer(7)), Value::integer(12));
    EXPECT_EQ(main("id_automationdefault", Value::text("7")), Value::integer(12));
    // The column decides, not the value: 3 has a translation among the properties, but title holds
    // no reference.
    EXPECT_EQ(main("title", Value::text("3")), Value::text("3"));
}

TEST(Remap, DetailRowValues) {
    const chcopy::IdMap map = job_map();
    // The row argument supplies the other columns of the same row, because some values can be read
    // only together with table_element or element.
    const auto detail = [&](std::string_view table, std::string_view column, Value value,
                            std::map<std::string, Value> row = {}) {
        return chcopy::map_detail_value("zn", table, column, value, row_of(std::move(row)), "R2", map);
    };
    EXPECT_EQ(detail("songs_artist", "idsong", Value::integer(5)), Value::integer(50));
    // Whether channel is replaced depends on the detail table: songs_artist keeps R1, while
    // clock_element and template_week take the target.
    EXPECT_EQ(detail("songs_artist", "channel", Value::text("R1")), Value::text("R1"));
    EXPECT_EQ(detail("Clock_Element", "channel", Value::text("R1")), Value::text("R2"));
    EXPECT_EQ(detail("template_week", "channel", Value::text("R1")), Value::text("R2"));
    // The row's own table_element says which table's ids apply: 5 becomes 50 through songs and
    // stays 5 through clips.
    EXPECT_EQ(detail("clock_element", "id_element", Value::integer(5), {{"table_element", Value::text("ZN_Songs")}}),
              Value::integer(50));
    EXPECT_EQ(detail("clock_element", "id_element", Value::integer(5), {{"table_element", Value::text("zn_clips")}}),
              Value::integer(5));
    // In songs_artist the pair of id_element and table_element is not followed, so 5 stays
    // although songs has a translation for it.
    EXPECT_EQ(detail("songs_artist", "id_element", Value::integer(5), {{"table_element", Value::text("zn_songs")}}),
              Value::integer(5));
    // valuefrom is an id only for certain elements: FILTER looks it up among the filters, 2 to 20,
    // and Props among the properties, 3 to 10. For Title it is ordinary text and must not change.
    EXPECT_EQ(detail("filters_detail", "valuefrom", Value::text("2"), {{"element", Value::text("FILTER")}}),
              Value::integer(20));
    EXPECT_EQ(detail("filters_detail", "valuefrom", Value::text("3"), {{"element", Value::text("Props")}}),
              Value::integer(10));
    EXPECT_EQ(detail("filters_detail", "valuefrom", Value::text("3"), {{"element", Value::text("Title")}}),
              Value::text("3"));
    EXPECT_EQ(detail("filters_detail", "idfilter", Value::integer(2)), Value::integer(20));
}

TEST(Remap, EventValues) {
    const chcopy::IdMap map = job_map();
    const auto event = [&](std::string_view column, Value value, std::map<std::string, Value> row) {
        return chcopy::map_event_value("zn", column, value, row_of(std::move(row)), map);
    };
    EXPECT_EQ(event("id_element", Value::integer(5), {{"table_element", Value::text("Zn_Songs")}}), Value::integer(50));

    // Both tags holding 7 are rewritten, not just the first. The whole tag is matched, so the 7
    // inside 17 is left alone.
    const Value twice = Value::text("<A><ID>7</ID></A><B><ID>7</ID></B><ID>17</ID>");
    EXPECT_EQ(event("param", twice, {{"item", Value::text("AUTOMATION EXECUTE")}}),
              Value::text("<A><ID>12</ID></A><B><ID>12</ID></B><ID>17</ID>"));
    EXPECT_EQ(event("param", Value::text("<ID>7</ID>"), {{"item", Value::text("AUTOMATION ABORT")}}),
              Value::text("<ID>12</ID>"));
    // These come back untouched. The item is compared with its case, unlike table_element above,
    // and a closing tag standing before the opening one encloses no id.
    const std::pair<Value, std::string> kept[] = {
        {Value::text("<ID> 7</ID>"), "AUTOMATION EXECUTE"},  // the tag of 7 is not in it
        {Value::text("<ID>7</ID>"), "automation execute"},
        {Value::text("</ID>7<ID>"), "AUTOMATION EXECUTE"},
        {Value::text("<ID>8</ID>"), "AUTOMATION EXECUTE"},  // 8 was not copied
    };
    for (const auto& [param, item] : kept)
        EXPECT_EQ(event("param", param, {{"item", Value::text(item)}}), param) << param.to_text() << " " << item;
}

TEST(Remap, PropertyGroupsOfTheTables) {
    // The two tables fall into different groups, so both are listed; commercials shares group 1
    // with DCP, and programs belongs to none.
    EXPECT_EQ(chcopy::table_group_label({"Songs", "DCP"}),
              (std::vector<chcopy::PropertyGroup>{{0, "per le canzoni"}, {1, "per clip, pubblicità e cinema"}}));
    EXPECT_EQ(chcopy::table_group_label({"commercials"}),
              (std::vector<chcopy::PropertyGroup>{{1, "per clip, pubblicità e cinema"}}));
    EXPECT_TRUE(chcopy::table_group_label({"programs"}).empty());
}

TEST(Remap, EventOfARow) {
    // The text 1 switches a flag on but sì does not. hide is absent from the row, reads as Null
    // and gives false, an unreadable posx gives 0, and a boolean segment gives 1.
    const ElementEvent event = chcopy::event_from_row(row_of({{"item", Value::text("JINGLE")},
                                                              {"param", Value::null()},
                                                              {"enable", Value::text("1")},
                                                              {"eventloop", Value::text("sì")},
                                                              {"timestart", Value::integer(1500)},
                                                              {"posx", Value::text("x")},
                                                              {"segment", Value::boolean(true)}}));
    EXPECT_EQ(event.item, "JINGLE");
    EXPECT_EQ(event.param, "");
    EXPECT_TRUE(event.enable);
    EXPECT_FALSE(event.loop);
    EXPECT_FALSE(event.hide);
    EXPECT_EQ(event.start, 1500);
    EXPECT_EQ(event.x, 0);
    EXPECT_EQ(event.segment, 1);
}

TEST(Remap, CopiedTablesByName) {
    const chcopy::CopyTable* songs = chcopy::find_copy_table("songs");
    // ASSERT stops the test here, since the next lines dereference the pointer.
    ASSERT_NE(songs, nullptr);
    EXPECT_EQ(songs->table, TableRef("songs"));
    ASSERT_TRUE(songs->details);
    EXPECT_EQ(songs->details->table, TableRef("songs_artist"));
    EXPECT_TRUE(songs->has_events);
    EXPECT_EQ(chcopy::find_copy_table("shows"), nullptr);
    // A detail table is reached only through its main table's entry and cannot be looked up by
    // itself.
    EXPECT_EQ(chcopy::find_copy_table("songs_artist"), nullptr);
}

TEST(Remap, CatalogWithoutDatabaseRefusesACopyAndKeepsTheMap) {
    memory::MemoryCatalog catalog;
    chcopy::IdMap map = job_map();
    const auto outcome = catalog.transfers().copy_channel_table({"songs", std::nullopt, "R1", "R2", "studio"}, map);
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().message(), "database: questo catalogo non modifica (solo il database)");
    // The map is handed over to be filled during the copy, so comparing it with a fresh one shows
    // that the refusal recorded nothing.
    EXPECT_EQ(map, job_map());
}

}  // namespace remap_test
