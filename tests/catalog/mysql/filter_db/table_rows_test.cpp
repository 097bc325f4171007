// Rows of catalog tables as the exports read them, against the harness's MariaDB: one
// record's fields by type, and a channel's rows of a table, also of child tables through
// their parents and of channels that take their rows from another.

#include "catalog/server_catalog.hpp"
#include "db/db_test_support.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <thread>

namespace table_rows_test {

using namespace nuv::catalog;
using nuv::domain::DateTime;
using nuv::domain::Value;

// TV takes its songs from RAD.
constexpr const char* kData = R"(
INSERT INTO zn_channel (ID, Acronym, Name, RefChannel_Songs) VALUES (1, 'RAD', 'Radio', NULL), (2, 'TV', 'Tele', 'RAD');
INSERT INTO zn_songs (ID, Channel, Title, Year, Hide, ModifyDate, Artist) VALUES
  (1, 'RAD', 'Uno', 1980, 1, '2024-03-05 14:07:09', NULL), (2, '', 'Due', 0, 0, NULL, 'Mina'),
  (3, 'WEB', 'Tre', 0, 0, NULL, NULL), (4, 'TV', 'Quattro', 0, 0, NULL, NULL);
INSERT INTO zn_songs_artist (IdSong, Artist) VALUES (1, 'Vasco'), (2, 'Mina'), (3, 'Altri');
)";

// Both tests share one catalog and the rows of `kData`, and only read them, so neither depends on
// the other having run. Channel reads go through `column_texts`, which reduces a result to one
// column's sorted texts.
class TableRowsTest : public nuv::testing::CatalogSuite<TableRowsTest> {
protected:
    static void SetUpTestSuite() { open_suite("cat_table_rows", kData); }

    // The texts of one column of every row.
    static std::vector<std::string> column_texts(const TableRows& rows, std::string_view column) {
        const auto found = std::find_if(rows.columns.begin(), rows.columns.end(),
                                        [&](const auto& pair) { return pair.first == column; });
        EXPECT_NE(found, rows.columns.end()) << column;
        std::vector<std::string> texts;
        // A missing column has already been reported by the non-fatal check above; a fatal one
        // cannot be used in a function that returns a value. Returning here keeps the index below
        // from running past the end of each row.
        if (found == rows.columns.end()) return texts;
        // Cells carry no column name: a cell belongs to the column at the same position in
        // `columns`.
        const auto index = static_cast<std::size_t>(found - rows.columns.begin());
        for (const auto& row : rows.rows) texts.push_back(row[index].text);
        // Sorting makes the comparison independent of the order of the rows, so expected lists
        // must be written in sorted order too.
        std::sort(texts.begin(), texts.end());
        return texts;
    }
};

TEST_F(TableRowsTest, ARecordsFieldsComeByTheirColumnsTypes) {
    NUV_ASSERT_OK(auto fields, catalog_->filters().read_fields("songs", 1));
    ASSERT_TRUE(fields.has_value());
    EXPECT_EQ(fields->at("ID"), Value::integer(1));
    EXPECT_EQ(fields->at("Title"), Value::text("Uno"));
    EXPECT_EQ(fields->at("Year"), Value::integer(1980));
    EXPECT_EQ(fields->at("Hide"), Value::boolean(true));
    EXPECT_EQ(fields->at("ModifyDate"), Value::date_time(DateTime{2024, 3, 5, 14, 7, 9, 0}));
    EXPECT_EQ(fields->at("Artist"), Value::null());
    EXPECT_FALSE(fields->contains("title"));  // named as the database spells them
    // A missing record is a success without a value; a missing table, below, is an error whose
    // message names the table as asked, without the `zn_` prefix.
    NUV_ASSERT_OK(auto none, catalog_->filters().read_fields("songs", 99));
    EXPECT_FALSE(none.has_value());
    // blocks: a table the database lacks.
    const auto unknown = catalog_->filters().read_fields("blocks", 1);
    ASSERT_FALSE(unknown.has_value());
    EXPECT_EQ(unknown.error().message(), "tabella blocks sconosciuta");
}

TEST_F(TableRowsTest, AChannelsRowsOfATable) {
    struct Case {
        TableRef table;
        std::optional<ChannelRows> channel;
        std::string column;
        std::vector<std::string> expected;
    };
    // With 2 only the channel's own rows come; with 1 for RAD and 0 for tv, song 2, whose channel
    // is empty, comes too. TV never gets its own song 4, since its songs are taken from RAD, and
    // "tv" finds the same channel as "TV". For the child table, artist Vasco belongs to RAD
    // through song 1, and Mina comes through song 2 when the empty channel counts.
    const std::vector<Case> cases = {
        {"songs", std::nullopt, "Title", {"Due", "Quattro", "Tre", "Uno"}},
        {"songs", ChannelRows{"RAD", 2}, "Title", {"Uno"}},
        {"songs", ChannelRows{"RAD", 1}, "Title", {"Due", "Uno"}},
        // TV's songs are RAD's.
        {"songs", ChannelRows{"TV", 2}, "Title", {"Uno"}},
        {"songs", ChannelRows{"tv", 0}, "Title", {"Due", "Uno"}},
        {"songs", ChannelRows{"WEB", 2}, "Title", {"Tre"}},
        // A child table through its parent rows.
        {"songs_artist", ChannelRows{"RAD", 2}, "Artist", {"Vasco"}},
        {"songs_artist", ChannelRows{"RAD", 1}, "Artist", {"Mina", "Vasco"}},
    };
    // The same reads through a reader, called on a thread of its own as an export's worker does.
    const TableRowsReader reader = catalog_->filters().table_rows_reader();
    for (const Case& c : cases) {
        SCOPED_TRACE(fmt::format("{} {}", c.table.name(), c.channel ? c.channel->acronym : "-"));
        NUV_ASSERT_OK(auto rows, catalog_->filters().channel_table_rows(c.table, c.channel));
        ASSERT_TRUE(rows.has_value());
        // Asked for by its short name, the table is reported with its prefix.
        EXPECT_EQ(rows->table, "zn_" + std::string(c.table.name()));
        EXPECT_EQ(column_texts(*rows, c.column), c.expected);
        std::optional<CatalogResult<std::optional<TableRows>>> on_worker;
        // The join comes before `on_worker` is read: the thread writes it by reference, and a
        // thread destroyed while still joinable would end the program.
        std::thread([&] { on_worker = reader(c.table, c.channel); }).join();
        // Two layers are checked here: that the worker stored an answer, and that the answer is no
        // error. What remains is the optional of rows, compared whole with the direct read, order
        // included.
        ASSERT_TRUE(on_worker && *on_worker) << (on_worker ? on_worker->error().message() : "no answer");
        EXPECT_EQ(**on_worker, rows);
    }
    NUV_ASSERT_OK(auto songs, catalog_->filters().channel_table_rows("songs", ChannelRows{"RAD", 2}));
    ASSERT_TRUE(songs.has_value());
    // The type is the database's own text, display width included, and ID stays the first column.
    EXPECT_EQ(songs->columns.front(), (std::pair<std::string, std::string>{"ID", "int(11)"}));
    const auto date = std::find_if(songs->columns.begin(), songs->columns.end(),
                                   [](const auto& pair) { return pair.first == "ModifyDate"; });
    ASSERT_NE(date, songs->columns.end());
    // RAD with 2 leaves song 1 alone, so row 0 is the one with a ModifyDate. The cell keeps the
    // date both as text and as a parsed value.
    const TableCell& cell = songs->rows.at(0).at(static_cast<std::size_t>(date - songs->columns.begin()));
    EXPECT_EQ(cell, (TableCell{"2024-03-05 14:07:09", DateTime{2024, 3, 5, 14, 7, 9, 0}}));
    // Unlike `read_fields`, a channel read of an absent table succeeds with nothing, directly and
    // through the reader.
    NUV_ASSERT_OK(auto missing, catalog_->filters().channel_table_rows("blocks", std::nullopt));
    EXPECT_FALSE(missing.has_value());
    NUV_ASSERT_OK(auto missing_on_worker, reader("blocks", std::nullopt));
    EXPECT_FALSE(missing_on_worker.has_value());
}

}  // namespace table_rows_test
