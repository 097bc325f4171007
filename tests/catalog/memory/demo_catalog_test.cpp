// The demonstration catalog: its songs and commercials, the same for the same count.

#include "catalog/memory/demo_catalog.hpp"
#include "catalog/memory/memory_catalog.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace nuv::catalog;
using nuv::domain::DateTime;
using nuv::domain::Value;
using nuv::grid::Column;
using nuv::grid::DataType;
using nuv::grid::GridData;

// Pins exact generated values, so a change to the generator that shifts them fails here even if
// the data still looks plausible.
TEST(DemoCatalog, FirstSongsAndCommercials) {
    // The count sets the number of songs only; the 40 commercials are there whatever it is.
    auto built = memory::build_demo_catalog(3);
    ASSERT_TRUE(built.has_value());
    const auto tables = built->tables().tables();
    ASSERT_EQ(tables.size(), 2u);
    EXPECT_EQ(tables[0], (TableInfo{"songs", "Canzoni", "Libreria"}));
    EXPECT_EQ(tables[1], (TableInfo{"commercials", "Commercial", "Libreria"}));
    auto rights = built->users().users_and_rights();
    EXPECT_TRUE(rights->users.empty() && rights->rights.empty());
    // The update time is a constant rather than the moment of building, so it does not vary
    // between runs.
    EXPECT_EQ(built->tables().last_update("songs", "ALL"), (DateTime{2026, 1, 1, 0, 0, 0, 0}));

    const GridData songs = *built->tables().read_table("songs", "ALL");
    ASSERT_EQ(songs.rows.size(), 3u);
    // The artist is read from the first row instead of being spelled out. The checks below then
    // require the same name in both rows and inside both file paths.
    const std::string artist = *songs.rows[0].cells[2].if_text();
    // Cell 9 is 2000 less than cell 6 here (169503 against 167503), while in the second row the
    // two are equal, so both cases are covered. The escaped path starts with two backslashes, as a
    // network share does.
    const std::vector<Value> first = {
        Value::integer(1),      Value::text("Cuore Cuore"), Value::text(artist),      Value::integer(2020),
        Value::integer(116),    Value::integer(2),          Value::integer(169503),   Value::integer(19304),
        Value::integer(1000),   Value::integer(167503),     Value::boolean(true),
        Value::date_time({2026, 8, 18, 20, 9, 0, 0}),
        Value::text("\\\\server\\music\\" + artist + " - Cuore Cuore.mp3"),
    };
    EXPECT_EQ(songs.rows[0].cells, first);
    const std::vector<Value> second = {
        Value::integer(2),    Value::text("Fuoco Vento"), Value::text(artist),    Value::integer(2007),
        Value::integer(98),   Value::integer(1),          Value::integer(179410), Value::integer(7895),
        Value::integer(1000), Value::integer(179410),     Value::boolean(true),
        Value::date_time({2026, 3, 18, 15, 4, 0, 0}),
        Value::text("\\\\server\\music\\" + artist + " - Fuoco Vento.mp3"),
    };
    EXPECT_EQ(songs.rows[1].cells, second);  // the same artist entry (10) for both

    const GridData spots = *built->tables().read_table("commercials", "ALL");
    ASSERT_EQ(spots.rows.size(), 40u);
    // Ids start at 1 and rows are stored in id order, so id 5 is at index 4.
    const auto row = [&](std::size_t id) { return spots.rows[id - 1].cells; };
    EXPECT_EQ(row(1), (std::vector<Value>{Value::integer(1), Value::text("Spot 01"), Value::text("Auto Bianchi"),
                                          Value::integer(20000), Value::date_time({2026, 2, 1, 0, 0, 0, 0}),
                                          Value::date_time({2026, 12, 31, 0, 0, 0, 0})}));
    EXPECT_EQ(row(5)[3], Value::integer(30000));
    // This commercial has a start but a null in "Valido al", so readers of that column must cope
    // with a missing date.
    EXPECT_EQ(row(5)[4], Value::date_time({2026, 6, 1, 0, 0, 0, 0}));
    EXPECT_EQ(row(5)[5], Value::null());
    EXPECT_EQ(row(12)[2], Value::text("Pasticceria Rossi"));
    EXPECT_EQ(row(12)[3], Value::integer(15000));
    EXPECT_EQ(row(12)[4], Value::date_time({2026, 1, 1, 0, 0, 0, 0}));
    EXPECT_EQ(row(40)[1], Value::text("Spot 40"));
}

TEST(DemoCatalog, ColumnsOfBothTables) {
    // With no songs asked for, both tables still exist with their full schemas, which lets the
    // columns be checked without any song rows.
    const auto built = memory::build_demo_catalog(0);
    ASSERT_TRUE(built.has_value());
    const auto& songs = built->stored_tables()[0].data->schema;
    EXPECT_EQ(songs.id, "ID");
    ASSERT_EQ(songs.columns.size(), 13u);
    // Flags shared by all song columns are checked in one loop. None has a date pattern of its
    // own, not even the date column at index 11, unlike the commercials' column 4 below.
    for (const Column& column : songs.columns) {
        EXPECT_TRUE(column.visible && column.in_layout && column.sortable && !column.editable) << column.name;
        EXPECT_EQ(column.date_format, std::nullopt) << column.name;
    }
    // The cells hold the integer code and the items give its caption: the 2 in the first song's
    // cell 5 stands for "Straniera".
    const Column& national = songs.columns[5];
    EXPECT_EQ(national.name, "National");
    EXPECT_EQ(national.caption, "Nazionalità");
    EXPECT_EQ(national.kind, nuv::grid::ColumnKind::ComboBox);
    ASSERT_EQ(national.items.size(), 3u);
    EXPECT_EQ(national.items[2], (nuv::grid::ValueItem{Value::integer(2), "Straniera", std::nullopt}));
    const Column& length = songs.columns[6];
    EXPECT_EQ(length.kind, nuv::grid::ColumnKind::Time);
    EXPECT_EQ(length.align, nuv::grid::Align::Right);
    EXPECT_EQ(length.length, (nuv::domain::LengthStyle{nuv::domain::LengthFormat::Millisecond, true}));
    EXPECT_EQ(songs.columns[10].kind, nuv::grid::ColumnKind::CheckBox);
    EXPECT_EQ(songs.columns[11].kind, nuv::grid::ColumnKind::Date);
    EXPECT_EQ(songs.columns[11].data_type, DataType::DateTime);
    EXPECT_EQ(songs.columns[12].width, 260u);
    EXPECT_TRUE(built->stored_tables()[0].data->rows.empty());

    const auto& commercials = *built->stored_tables()[1].data;
    ASSERT_EQ(commercials.schema.columns.size(), 6u);
    EXPECT_EQ(commercials.schema.columns[4].date_format, "%d/%m/%Y");
    EXPECT_EQ(commercials.schema.columns[5].caption, "Valido al");
    EXPECT_EQ(commercials.rows.size(), 40u);
}

// A row must not depend on the total asked for: the first 50 of 200 songs equal the 50 built
// alone. Building the same count twice rules out any state carried over between calls.
TEST(DemoCatalog, SameCountSameDataAndSmallerIsAPrefix) {
    const auto small = memory::build_demo_catalog(50);
    const auto again = memory::build_demo_catalog(50);
    const auto large = memory::build_demo_catalog(200);
    ASSERT_TRUE(small && again && large);
    const auto& rows = small->stored_tables()[0].data->rows;
    EXPECT_EQ(rows, again->stored_tables()[0].data->rows);
    const auto& longer = large->stored_tables()[0].data->rows;
    // This size check has to come first: the three-iterator std::equal reads as many elements from
    // the longer list as the shorter one has, without checking its end.
    ASSERT_EQ(longer.size(), 200u);
    EXPECT_TRUE(std::equal(rows.begin(), rows.end(), longer.begin()));
    // A negative count gives an empty songs table, not a refusal.
    EXPECT_EQ(memory::build_demo_catalog(-4)->stored_tables()[0].data->rows.size(), 0u);
}

// One song over the limit is refused with both numbers in the text. INT64_MAX shows that the check
// comes before any rows are built, as that many could never be held.
TEST(DemoCatalog, RefusesMoreSongsThanMemoryHolds) {
    auto refused = memory::build_demo_catalog(memory::kMaxDemoSongs + 1);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().message(), "troppe canzoni per la dimostrazione: 5000001 (al massimo 5000000)");
    EXPECT_FALSE(memory::build_demo_catalog(INT64_MAX).has_value());
}

}  // namespace
