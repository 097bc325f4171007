// The tables whose records have child rows, and the column that names a record.

#include "catalog/tables/detail_tables.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace nuv::catalog;

// A group names the table of the child rows, the column that groups them and the column shown.
// shows_episodes appears on both sides: it holds the rows of shows and has segments of its own.
TEST(DetailTables, DetailGroups) {
    EXPECT_EQ(table_group_columns("shows"), (DetailGroup{"shows_episodes", "ID_Shows", "TITLE"}));
    EXPECT_EQ(table_group_columns("programs"), (DetailGroup{"programs_segment", "ID_Element", "SEGMENT"}));
    EXPECT_EQ(table_group_columns("shows_episodes"), (DetailGroup{"shows_episodes_segment", "ID_Element", "SEGMENT"}));
    // Here and for settings the group names the table itself, whose rows are grouped by one of
    // their own columns.
    EXPECT_EQ(table_group_columns("properties"), (DetailGroup{"properties", "GroupType", "DESCRIPTION"}));
    EXPECT_EQ(table_group_columns("settings"), (DetailGroup{"settings", "Type", "TABLENAME"}));
    EXPECT_EQ(table_group_columns("songs"), std::nullopt);
}

TEST(DetailTables, DisplayColumns) {
    struct Case {
        TableRef table;
        std::string column;
    };
    // programdetails answers two columns in one comma-separated text, and a table without a
    // display column, such as songs, answers an empty text.
    const std::vector<Case> cases = {
        {"tag", "Description"},       {"tag_schedule", "Description"}, {"rules", "DESCRIPTION"},
        {"manual_playlist", "DESCRIPTION"}, {"settings", "TABLENAME"}, {"clock_list", "NAME"},
        {"song_packet", "TITLE"},     {"artist_packet", "ARTIST"},     {"epg_category", "CODE"},
        {"programdetails", "TYPOLOGY,DETAILS"}, {"songs", ""},
    };
    for (const auto& [table, column] : cases) EXPECT_EQ(table_display_column(table), column) << table;
}

}  // namespace
