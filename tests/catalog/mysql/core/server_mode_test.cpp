// The server's global SQL mode switched while a catalog is open. Connections opened before
// and after the switch start from different modes; on each of them a hostile channel acronym
// and texts with backslashes must select exactly their rows and come back byte for byte.
//
// The global mode is the whole server's: this program runs alone (RUN_SERIAL), and puts the
// mode back as it found it.

#include "catalog/mysql/core/mysql_catalog.hpp"
#include "catalog/sheet/code_steps.hpp"
#include "db/db_test_support.hpp"
#include "db/pool.hpp"
#include "db/test_database.hpp"
#include "domain/text.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <map>

namespace {

using namespace nuv::catalog;
using mysql::MysqlCatalog;
using nuv::db::Connection;
using nuv::db::LiteralEscapes;
using nuv::testing::ScratchSchema;

// Spliced by the wrong backslash rule, it ends the literal early and matches every row.
const std::string kHostile = "x\\' OR 1#";
const std::string kBackslashes = "C:\\new\\";
const std::string kTitleWithBackslashes = "a\\b \\\\ c\\'d\\";

// The text as a hexadecimal literal: the same bytes whatever mode reads the statement.
std::string hex(std::string_view text) {
    std::string out = "X'";
    for (unsigned char c : text) out += fmt::format("{:02X}", c);
    return out + "'";
}

// Titles by song id.
using Titles = std::map<std::int64_t, std::string>;

class ServerModeTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        NUV_ASSERT_OK(Connection admin, Connection::open(nuv::db::connect_options(schema_.settings())));
        admin_.emplace(std::move(admin));
        original_ = nuv::testing::single_text(*admin_, "SELECT @@GLOBAL.sql_mode");
        schema_.run(fmt::format(
            "INSERT INTO zn_channel (ID, Acronym, Name) VALUES (1, {0}, 'Ostile'), (2, {1}, 'Barre'), "
            "(3, 'RAD', 'Radio');"
            "INSERT INTO zn_songs (ID, Channel, Title) VALUES (1, {0}, {0}), (2, {0}, {2}), (3, {1}, {1}), "
            "(4, 'RAD', {2}), (5, 'x', 'altro');",
            hex(kHostile), hex(kBackslashes), hex(kTitleWithBackslashes)));
    }
    void TearDown() override {
        if (admin_) NUV_EXPECT_OK(admin_->execute_text(fmt::format("SET GLOBAL sql_mode='{}'", original_)));
    }

    // The global mode with or without NO_BACKSLASH_ESCAPES; sessions opened from now on take it.
    void set_global_mode(bool plain_backslashes) {
        std::string mode;
        for (std::string_view item : nuv::domain::split_all(original_, ','))
            if (item != "NO_BACKSLASH_ESCAPES") mode += fmt::format("{}{}", mode.empty() ? "" : ",", item);
        if (plain_backslashes) mode += mode.empty() ? "NO_BACKSLASH_ESCAPES" : ",NO_BACKSLASH_ESCAPES";
        ASSERT_TRUE(admin_->execute_text(fmt::format("SET GLOBAL sql_mode='{}'", mode)));
        // A session opened now starts from that mode: the switch is real.
        NUV_ASSERT_OK(Connection fresh, Connection::open(nuv::db::connect_options(schema_.settings())));
        NUV_ASSERT_OK(LiteralEscapes escapes, nuv::db::read_literal_escapes(fresh));
        EXPECT_EQ(escapes, plain_backslashes ? LiteralEscapes::QuotesOnly : LiteralEscapes::Backslash);
    }

    static Titles songs_of(MysqlCatalog& catalog, std::string_view channel) {
        auto grid = catalog.tables().read_table("songs", channel);
        EXPECT_TRUE(grid.has_value()) << (grid ? "" : grid.error().message());
        Titles titles;
        if (!grid) return titles;
        const auto id = grid->column_index("ID");
        const auto title = grid->column_index("Title");
        for (const auto& row : grid->rows) {
            const std::string* text = row.cells.at(title.value()).if_text();
            titles[row.cells.at(id.value()).as_i64().value_or(-1)] = text ? *text : "(null)";
        }
        return titles;
    }

    static void expect_exact_rows(MysqlCatalog& catalog, std::string_view when) {
        EXPECT_EQ(songs_of(catalog, kHostile), (Titles{{1, kHostile}, {2, kTitleWithBackslashes}})) << when;
        EXPECT_EQ(songs_of(catalog, kBackslashes), (Titles{{3, kBackslashes}})) << when;
        EXPECT_EQ(songs_of(catalog, "RAD"), (Titles{{4, kTitleWithBackslashes}})) << when;
    }

    ScratchSchema schema_{"cat_mode"};
    std::optional<Connection> admin_;
    std::string original_;
};

TEST_P(ServerModeTest, EveryConnectionSelectsExactlyTheChannelsRows) {
    const bool plain_at_start = GetParam();
    set_global_mode(plain_at_start);
    auto opened = mysql::connect(schema_.settings(), ChannelScope::all(), {});
    ASSERT_TRUE(opened.has_value()) << opened.error();
    MysqlCatalog& catalog = *opened->catalog;
    expect_exact_rows(catalog, "the pool's first connection");

    {
        // The first connection is held: the reads below open a second one, after the switch.
        NUV_ASSERT_OK(nuv::db::PooledConnection first, catalog.backend().pool().acquire());
        set_global_mode(!plain_at_start);
        expect_exact_rows(catalog, "a connection opened after the switch");
        EXPECT_EQ(catalog.backend().pool().open_connections(), 2u);
    }
    // The first connection is the last given back, so the next read takes it again.
    expect_exact_rows(catalog, "the connection opened before the switch");
    EXPECT_EQ(catalog.backend().pool().open_connections(), 2u);
}

// What a save writes and the code sequence keeps come back byte for byte under either mode:
// "C:\new\uno.mp3" is stored with its single backslashes.
TEST_P(ServerModeTest, SavedTextsKeepTheirBackslashes) {
    set_global_mode(GetParam());
    auto opened = mysql::connect(schema_.settings(), ChannelScope::all(), {});
    ASSERT_TRUE(opened.has_value()) << opened.error();
    MysqlCatalog& catalog = *opened->catalog;
    ElementSave save("songs");
    save.values = {{"Filename", nuv::domain::Value::text(kBackslashes + "uno.mp3")},
                   {"Title", nuv::domain::Value::text(kTitleWithBackslashes)},
                   {"Code", nuv::domain::Value::text(kHostile)},
                   {"Channel", nuv::domain::Value::text("RAD")}};
    save.record_channel = "RAD";
    save.channel = "RAD";
    const auto saved = catalog.elements().save_element(save);
    ASSERT_TRUE(saved.has_value()) << saved.error();
    const auto record = catalog.elements().read_element("songs", saved->id, "RAD");
    ASSERT_TRUE(record.has_value() && record->has_value());
    EXPECT_EQ((*record)->values.at("filename"), nuv::domain::Value::text(kBackslashes + "uno.mp3"));
    EXPECT_EQ((*record)->values.at("title"), nuv::domain::Value::text(kTitleWithBackslashes));
    // The code check binds the code too: the same code again is refused, not matched loosely.
    save.values = {{"Code", nuv::domain::Value::text(kHostile)}};
    const auto again = catalog.elements().save_element(save);
    ASSERT_FALSE(again.has_value());
    EXPECT_EQ(again.error().message(), "Codice già inserito");

    NUV_EXPECT_OK(catalog.elements().set_last_code(kTitleWithBackslashes, "pc-1"));
    EXPECT_EQ(catalog.elements().last_code().value(), kTitleWithBackslashes);
    // The base-36 sequence reads the codes from the last one on, bound as well.
    const auto fresh = catalog.elements().new_element(NewElementRequest{"songs", "RAD", "pc-1", 2, 0, {}, {}});
    ASSERT_TRUE(fresh.has_value()) << fresh.error();
    EXPECT_EQ(fresh->values.at("code"), nuv::domain::Value::text(sheet::base36_increment(kTitleWithBackslashes)));
}

INSTANTIATE_TEST_SUITE_P(BothDirections, ServerModeTest, ::testing::Bool(), [](const auto& info) {
    return info.param ? std::string("PlainBackslashesRemoved") : std::string("PlainBackslashesAdded");
});

}  // namespace
