// Song and artist packets against the harness's MariaDB: the checks of an artist packet with
// their texts, saves that reuse, add and remove rows, the refusals that write nothing, the
// song packets of a channel, the artist names to suggest, and deletions that report what
// went before a failure stopped them.

#include "catalog/mysql/packet_db/packets.hpp"
#include "catalog/server_catalog.hpp"
#include "db/db_test_support.hpp"
#include "domain/text.hpp"

#include <gtest/gtest.h>

namespace packets_test {

using namespace nuv::catalog;
using mysql::MysqlCatalog;
using nuv::testing::ScratchSchema;

// TV shows the common rows too and takes its songs from RAD.
constexpr const char* kChannels = R"(
INSERT INTO zn_channel (ID, Acronym, Name, Type, UseCommonChannel, RefChannel_Songs) VALUES
  (1, 'RAD', 'Radio', 0, 0, NULL), (2, 'TV', 'Televisione', 1, 1, 'RAD');
)";

// The channels are loaded once for the suite and the other rows are cleared before each test.
// DELETE does not restart the automatic ids, so a test either inserts its own ids or works from
// the one that a save returns.
class PacketsTest : public nuv::testing::CatalogSuite<PacketsTest> {
protected:
    static void SetUpTestSuite() { open_suite("cat_packets", kChannels); }
    void SetUp() override {
        schema_->run("DELETE FROM zn_artist_packet; DELETE FROM zn_song_packet; DELETE FROM zn_songs; "
                     "DELETE FROM zn_songs_artist; DELETE FROM table_last_update");
    }
    static std::string rows_of(std::string_view from, std::string_view columns = "*", std::string_view order = "1") {
        return nuv::testing::rows_text(*catalog_, from, columns, order);
    }
};

// Without an id the packet is a new one; with an id it replaces the stored packet. The channel is
// left blank here because save_artist_packet takes it as a separate argument.
ArtistPacket packet(std::string artist, std::vector<std::string> values, std::optional<std::int64_t> id = {}) {
    return ArtistPacket{id, "", std::move(artist), std::move(values)};
}

TEST(ArtistPacketCheck, CleansOrRefusesWithItsTexts) {
    using mysql::packet_db::validate_artist_packet;
    // The artist is trimmed like the values, and a tab counts as a blank. The third value, a B
    // after a space, equals the first once trimmed and is dropped, while the small b stays.
    const auto cleaned = validate_artist_packet(packet("  Mina ", {"B", "b", " B", "C", "", "Bb", "\tc "}));
    ASSERT_TRUE(cleaned.has_value()) << cleaned.error();
    EXPECT_EQ(cleaned->artist, "Mina");
    // Blanks and the same text after trimming go; a name in another letter case is another value.
    EXPECT_EQ(cleaned->values, (std::vector<std::string>{"B", "b", "C", "Bb", "c"}));

    // The limit is inclusive: 100 characters pass and 101 are refused, for the artist and for each
    // value alike.
    const std::string hundred(100, 'a');
    EXPECT_TRUE(validate_artist_packet(packet(hundred, {"B"})).has_value());
    // A value that is too long is quoted in its message, so the user can see which one it is. A
    // list made of blanks counts as an empty one.
    const std::vector<std::pair<ArtistPacket, std::string>> refused = {
        {packet(" ", {"B"}), "Inserisci l'artista"},
        {packet(hundred + "à", {"B"}), "L'artista è più lungo di 100 caratteri"},
        {packet("Mina", {"B", hundred + "z"}), hundred + "z: più lungo di 100 caratteri"},
        {packet("Mina", {" ", ""}), "Inserisci almeno un artista"},
    };
    // The check alone returns its error as plain text, while the catalog's calls further down wrap
    // theirs in an object with a message.
    for (const auto& [sent, message] : refused) {
        const auto result = validate_artist_packet(sent);
        ASSERT_FALSE(result.has_value()) << message;
        EXPECT_EQ(result.error(), message);
    }
}

TEST_F(PacketsTest, ArtistPacketsReuseTheirRowsAndRefuseDuplicates) {
    // A packet is stored as one row for each value, with the channel and the artist repeated in
    // each row.
    const auto created = catalog_->elements().save_artist_packet(packet("Mina", {"Celentano", "Battisti"}), "TV", "pc-1");
    ASSERT_TRUE(created.has_value()) << created.error().message();
    // A new packet of TV goes to RAD, whose songs TV takes.
    EXPECT_EQ(rows_of("zn_artist_packet", "Channel, Artist, Value", "ID"),
              "RAD|Mina|Celentano|\nRAD|Mina|Battisti|\n");
    // The id of a packet is the lowest id among its rows, and that is what a save returns.
    EXPECT_EQ(rows_of("zn_artist_packet", "MIN(ID)"), std::to_string(*created) + "|\n");
    EXPECT_EQ(rows_of("table_last_update", "TABLE_NAME", "TABLE_NAME"), "zn_artist_packet|\nzn_artist_packet:rad|\n");

    // Any row of the packet will do to find it: asking with the id of the second row returns both
    // values and the id of the first.
    const auto read = catalog_->elements().read_artist_packet(*created + 1, "RAD");
    ASSERT_TRUE(read.has_value() && read->has_value());
    EXPECT_EQ(**read, (ArtistPacket{*created, "RAD", "Mina", {"Celentano", "Battisti"}}));
    // A packet that the given channel does not hold is an empty result, not an error, so the outer
    // value is present and the inner one is missing.
    EXPECT_FALSE(catalog_->elements().read_artist_packet(*created, "CMN")->has_value());

    // Three stored rows saved with one value: the first rewritten, the others gone.
    schema_->run("INSERT INTO zn_artist_packet (Channel, Artist, Value) VALUES ('RAD', 'Mina', 'Dalla')");
    // The value Dalla is already in the third row, yet it is the first row that is rewritten and
    // kept. That way the packet has the same id after the save, and callers holding that id can go
    // on using it.
    const auto renamed = catalog_->elements().save_artist_packet(packet("Mina Mazzini", {"Dalla"}, *created), "RAD", "pc-1");
    ASSERT_TRUE(renamed.has_value()) << renamed.error().message();
    EXPECT_EQ(*renamed, *created);
    EXPECT_EQ(rows_of("zn_artist_packet", "ID, Artist, Value", "ID"),
              std::to_string(*created) + "|Mina Mazzini|Dalla|\n");

    // Another packet of the channel with the artist in other letter case; a packet gone.
    schema_->run("INSERT INTO zn_artist_packet (Channel, Artist, Value) VALUES ('RAD', 'Vasco', 'Liga')");
    const std::string before = rows_of("zn_artist_packet", "*", "ID");
    // The first case is a new packet and the second renames a stored one, so the check for
    // duplicates applies to both. The last case fails while looking up the channel, hence its
    // database prefix.
    const std::vector<std::pair<std::pair<ArtistPacket, std::string>, std::string>> refused = {
        {{packet("MINA MAZZINI", {"X"}), "RAD"}, "Artista già inserito"},
        {{packet("vasco", {"X"}, *created), "RAD"}, "Artista già inserito"},
        {{packet("Mina", {"X"}, 99'999), "RAD"}, "il pacchetto non c'è più: qualcuno l'ha cancellato"},
        {{packet("", {"X"}), "RAD"}, "Inserisci l'artista"},
        {{packet("Mina", {"X"}), "NOPE"}, "database: canale NOPE non trovato"},
    };
    for (const auto& [sent, message] : refused) {
        const auto result = catalog_->elements().save_artist_packet(sent.first, sent.second, "pc-1");
        ASSERT_FALSE(result.has_value()) << message;
        EXPECT_EQ(result.error().message(), message);
    }
    // All columns are compared, so a refused save that had rewritten a row before failing would be
    // noticed here.
    EXPECT_EQ(rows_of("zn_artist_packet", "*", "ID"), before);
}

TEST_F(PacketsTest, SongPacketsOfAChannel) {
    // A pair of similar songs is normally two rows, one for each direction. Song 9 does not exist,
    // so TV's pair with it points to nothing.
    schema_->run(R"(
INSERT INTO zn_songs (ID, Channel, Code, Title, Artist) VALUES
  (1, 'RAD', 'A', 'Testa', 'Mina'), (2, 'RAD', 'B', 'Simile', 'Mina'), (3, 'RAD', 'C', 'Terza', 'Vasco');
INSERT INTO zn_song_packet (Title, Value, Channel, IdSongOrigin, IdSongSimilar) VALUES
  ('Testa', 'Comune', '', 1, 3), ('Comune', 'Testa', '', 3, 1), ('Testa', 'Sparita', 'TV', 1, 9);
)");
    // Song 1 is sent among its own similar songs and is skipped, so no row pairs it with itself.
    // Song 2 gives two rows, one each way. They are stored under TV itself, unlike an artist
    // packet of TV, which goes to RAD.
    const auto kept = catalog_->elements().save_song_packet(1, "TV", std::vector<std::int64_t>{1, 2}, "pc-1");
    ASSERT_TRUE(kept.has_value()) << kept.error().message();
    // The common pair stays, and is reported; TV's pair with a vanished song goes.
    EXPECT_EQ(*kept, (std::vector<std::string>{"Terza (comune)"}));
    EXPECT_EQ(rows_of("zn_song_packet", "Channel, IdSongOrigin, IdSongSimilar", "ID"),
              "|1|3|\n|3|1|\nTV|1|2|\nTV|2|1|\n");

    // The similar songs are 3, from the common pair, and 2, from TV's pair. The title Terza comes
    // from the song's own row, since the packet row has Comune in its Value column.
    const auto record = catalog_->elements().song_packet(1, "ALL");
    ASSERT_TRUE(record.has_value() && record->has_value()) << (record ? "" : record.error().message());
    EXPECT_EQ((*record)->song.title, "Testa");
    ASSERT_EQ((*record)->packets.size(), 2u);
    EXPECT_EQ((*record)->packets[0].title, "Terza");
    // For a song that does not exist, reading gives an empty result, while saving, just below,
    // gives an error.
    EXPECT_FALSE(catalog_->elements().song_packet(7, "RAD")->has_value());

    const auto gone = catalog_->elements().save_song_packet(7, "RAD", std::vector<std::int64_t>{2}, "pc-1");
    ASSERT_FALSE(gone.has_value());
    EXPECT_EQ(gone.error().message(), "la canzone di testa non c'è più");
}

TEST_F(PacketsTest, ArtistNamesComeOnceInTheirFirstSpelling) {
    // Names come from the songs and from their artist rows. Song 2 is on WEB, so its artist must
    // not be suggested for RAD, and the artist made of blanks must not appear either.
    schema_->run(R"(
INSERT INTO zn_songs (ID, Channel, Title, Artist) VALUES (1, 'RAD', 'a', 'Mina '), (2, 'WEB', 'b', 'Altro');
INSERT INTO zn_songs_artist (IdSong, Artist) VALUES (1, 'mina'), (1, 'Vasco'), (1, '  ');
)");
    const auto names = catalog_->elements().artist_names("RAD");
    ASSERT_TRUE(names.has_value()) << names.error().message();
    EXPECT_EQ(names->size(), 2u);
    // The comparison ignores letter case but not blanks, so the name must also have lost the space
    // that follows it in the song's row.
    EXPECT_TRUE(nuv::domain::equals_ascii_ci(names->front(), "mina")) << names->front();
    EXPECT_EQ(names->back(), "Vasco");
}

TEST_F(PacketsTest, ADeletionStoppedByAFailureReportsWhatWentBefore) {
    // The trigger stands in for a failure halfway through: it blocks the deletion of one packet
    // and lets the others go.
    schema_->run(R"(
INSERT INTO zn_artist_packet (ID, Channel, Artist, Value) VALUES
  (1, 'RAD', 'Mina', 'A'), (2, 'RAD', 'Mina', 'B'), (3, 'RAD', 'Blocca', 'C'), (4, 'RAD', 'Vasco', 'D'), (5, '', 'Comune', 'E');
CREATE TRIGGER refused BEFORE DELETE ON zn_artist_packet FOR EACH ROW
  IF OLD.Artist = 'Blocca' THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'pacchetto bloccato'; END IF;
)");
    // The ids are handled in the order given. The first, 2, is the second row of Mina's packet, so
    // the row with id 1 has to go with it.
    const auto result = catalog_->elements().delete_packets("artist_packet", std::vector<std::int64_t>{2, 5, 3, 4}, "RAD", "pc-1");
    // Dropped before the checks, so that a failed ASSERT does not leave it in the schema shared by
    // the suite.
    schema_->run("DROP TRIGGER refused");
    ASSERT_TRUE(result.has_value()) << result.error().message();
    // The packet of 2 went whole; 5 is not RAD's and is passed by; 3 stopped the deletion.
    EXPECT_EQ(result->outcome.deleted, (std::vector<std::int64_t>{2}));
    // One line covers the whole packet and gives the number of its rows, while the list of deleted
    // ids holds the id that was sent, 2, and not the row 1 that went along with it.
    EXPECT_EQ(result->outcome.log,
              (std::vector<LogEntry>{{"RAD", "Record deleted : zn_artist_packet Artist=Mina (2 righe)", 7}}));
    // The call itself succeeds even though it was stopped. A caller has to look at stopped_by as
    // well, or it would take a partial deletion for a complete one.
    ASSERT_TRUE(result->stopped_by.has_value());
    EXPECT_EQ(result->stopped_by->message(), "database: pacchetto bloccato");
    // Row 4 could have been deleted but came after the failure, so it was not reached.
    EXPECT_EQ(rows_of("zn_artist_packet", "ID", "ID"), "3|\n4|\n5|\n");

    // With the trigger gone the same id is deleted, and stopped_by stays empty.
    const auto none = catalog_->elements().delete_packets("artist_packet", std::vector<std::int64_t>{4}, "RAD", "pc-1");
    ASSERT_TRUE(none.has_value());
    EXPECT_FALSE(none->stopped_by.has_value());
    EXPECT_EQ(none->outcome.deleted, (std::vector<std::int64_t>{4}));
}

TEST_F(PacketsTest, SongPacketsOfAnotherChannelAreNotDeleted) {
    // The packets of song 1 are common and those of song 2 belong to RAD, so neither belongs to
    // TV, even though TV shows common rows and takes its songs from RAD.
    schema_->run(R"(
INSERT INTO zn_songs (ID, Channel, Title, Artist) VALUES (1, 'RAD', 'Testa', 'Mina'), (2, 'RAD', 'Altra', '');
INSERT INTO zn_song_packet (Title, Value, Channel, IdSongOrigin, IdSongSimilar) VALUES
  ('Testa', 'Altra', '', 1, 2), ('Altra', 'Testa', 'RAD', 2, 1);
)");
    // For song packets the ids are those of the head songs, not of rows in zn_song_packet.
    const auto result = catalog_->elements().delete_packets("song_packet", std::vector<std::int64_t>{1, 2}, "TV", "pc-1");
    ASSERT_TRUE(result.has_value()) << result.error().message();
    EXPECT_TRUE(result->outcome.deleted.empty());
    // A refusal names the song by title and artist, or by title alone when the artist is blank, as
    // for song 2.
    EXPECT_EQ(result->outcome.refused,
              (std::vector<DeleteRefusal>{{"Testa - Mina", "i pacchetti sono di un altro canale (comune o di riferimento)", 1},
                                          {"Altra", "i pacchetti sono di un altro canale (comune o di riferimento)", 2}}));
    // Deleting from RAD, the channel that holds them, removes the packets of song 2. The common
    // row that starts from song 1 stays, although it links the same two songs.
    const auto deleted = catalog_->elements().delete_packets("song_packet", std::vector<std::int64_t>{2}, "RAD", "pc-1");
    ASSERT_TRUE(deleted.has_value());
    EXPECT_EQ(deleted->outcome.deleted, (std::vector<std::int64_t>{2}));
    EXPECT_EQ(rows_of("zn_song_packet", "IdSongOrigin", "ID"), "1|\n");
}

}  // namespace packets_test
