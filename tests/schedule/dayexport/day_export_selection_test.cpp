// Which rows an export definition of the day export takes.
#include "schedule/dayexport/day_export_selection.hpp"

#include <gtest/gtest.h>

namespace nuv::schedule {
namespace {

using Tables = std::vector<std::string>;

TEST(DayExportSelection, TablesFromTheListOrTheChannelsDefaults) {
    // A list that is given replaces the channel's defaults. Names are trimmed, and the trailing
    // comma leaves an empty last name, which can match a row without a table.
    EXPECT_EQ(dayexport_table_list({"songs, clips,", "", ""}, "RAD"), (Tables{"songs", "clips", ""}));
    // The defaults are the channel's prefix joined to fixed table names, in this order.
    EXPECT_EQ(dayexport_table_list({"", "", ""}, "RAD"),
              (Tables{"RAD_songs", "RAD_clips", "RAD_voiceover", "RAD_commercials", "RAD_announces"}));
    // Unicode white space is trimmed too; inner blanks stay.
    EXPECT_EQ(dayexport_table_list({"\xC2\xA0zn_a b\t, ,zn_c", "", ""}, "RAD"), (Tables{"zn_a b", "", "zn_c"}));
    EXPECT_EQ(dayexport::default_alternative_tables("zn").front(), "zn_songs");
}

TEST(DayExportSelection, RowsByTableTitleAndCategory) {
    const struct {
        // Table list, title pattern and category pattern, in that order. An empty list means the
        // channel's default tables; an empty pattern lets every title or category through.
        // Patterns ignore case, with % for any run of characters, so "%rock%" takes "Hard ROCK
        // Cafe", while table names must match exactly.
        DayExportSelection definition;
        const char* table;
        const char* title;
        const char* category;
        bool selected;
    } cases[] = {
        {{"", "%rock%", ""}, "RAD_songs", "Hard ROCK Cafe", "", true},
        {{"", "%rock%", ""}, "RAD_SONGS", "Hard ROCK Cafe", "", false},  // tables byte for byte
        {{"", "%rock%", ""}, "RAD_jingles", "Rock", "", false},
        {{"", "%rock%", ""}, "RAD_songs", "Pop", "", false},
        {{"", "", ""}, "RAD_announces", "", "", true},
        {{"zn_songs, zn_clips", "", "A%"}, "zn_clips", "x", "a1", true},
        {{"zn_songs, zn_clips", "", "A%"}, "zn_clips", "x", "B1", false},
        {{"zn_songs, zn_clips", "", "A%"}, "RAD_songs", "x", "A", false},
        {{"zn_songs", "V%", "A"}, "zn_songs", "Volare", "a", true},
        {{"zn_songs", "V%", "A"}, "zn_songs", "Amore", "a", false},  // the title fails first
        {{"zn_songs,", "", ""}, "", "", "", true},                    // the empty last table
    };
    for (const auto& c : cases) {
        // The channel matters where the definition lists no tables: RAD_songs passes by default
        // but is refused once the list names the zn tables.
        EXPECT_EQ(dayexport_row_selected(c.definition, c.table, c.title, c.category, "RAD"), c.selected)
            << c.table << " / " << c.title << " / " << c.category;
    }
}

}  // namespace
}  // namespace nuv::schedule
