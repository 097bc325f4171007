// A stored row's table read once: the text kept as the desktop program wrote it, its prefix,
// its own name and the catalog table it names, in any ASCII case.

#include "catalog/tables/row_table.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace {

using nuv::catalog::RowTable;
using nuv::catalog::TableRef;

struct Case {
    std::string_view text;
    std::string_view prefix;
    std::string_view own;
    std::optional<TableRef> table;
};

TEST(RowTable, ThePrefixTheOwnNameAndTheTable) {
    const Case cases[] = {
        {"zn_songs", "zn", "songs", TableRef("songs")},
        // The desktop program writes a table in the case it chose: every case is the table.
        {"ZN_SONGS", "ZN", "SONGS", TableRef("songs")},
        {"zn_Programs_Segment", "zn", "Programs_Segment", TableRef("programs_segment")},
        // The prefix ends at the first "_": what follows is the table's own name.
        {"zn_x_songs", "zn", "x_songs", std::nullopt},
        // Without an underscore the whole text is the own name.
        {"songs", "", "songs", TableRef("songs")},
        {"zn_jingles", "zn", "jingles", std::nullopt},
        {"zn_blocks", "zn", "blocks", TableRef("blocks")},
        {"NOTE", "", "NOTE", std::nullopt},
        {"NOTE_BREAK", "NOTE", "BREAK", std::nullopt},
        {"", "", "", std::nullopt},
    };
    for (const Case& c : cases) {
        const RowTable table(c.text);
        SCOPED_TRACE(c.text);
        EXPECT_EQ(table.text(), c.text);
        EXPECT_EQ(table.prefix(), c.prefix);
        EXPECT_EQ(table.own_name(), c.own);
        EXPECT_EQ(table.table(), c.table);
    }
}

TEST(RowTable, ATableUnderAPrefixAndTheNameTheDatabaseKnows) {
    const RowTable row("ZN_Commercials");
    EXPECT_TRUE(row.is("commercials"));
    EXPECT_TRUE(row.is("zn", "commercials"));
    EXPECT_FALSE(row.is("ch1", "commercials"));
    EXPECT_FALSE(row.is("zn", "songs"));
    EXPECT_TRUE(row.same_table("zn_commercials"));
    EXPECT_FALSE(row.same_table("ch1_commercials"));
    // A table the catalog does not know is the same as none.
    EXPECT_FALSE(RowTable("zn_jingles").same_table("zn_jingles"));
    EXPECT_EQ(row.sql_name(), "zn_commercials");
    EXPECT_EQ(row.own_sql_name(), "commercials");
    // Rows compare by the text they keep.
    EXPECT_EQ(RowTable("zn_songs"), RowTable("zn_songs"));
    EXPECT_NE(RowTable("zn_songs"), RowTable("ZN_SONGS"));
}

}  // namespace
