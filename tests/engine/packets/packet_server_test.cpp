// The song and artist packets on the MySQL catalog of the harness's MariaDB: the write check
// and its order, reading with read-only rights, saves with their engine-log lines and notes,
// deletions from a grid that the catalog refuses or that a failure stops part-way, the
// song search of an element sheet, and an engine without a shared folder.

#include "catalog/server_catalog.hpp"
#include "engine_on_database.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace nuv;
using nlohmann::json;
using nuv::testing::invalid;
using nuv::testing::parsed;
namespace fs = std::filesystem;

// RDX sees the common channel's packets; TVP takes its songs (and so its new artist packets)
// from RDX. ivo has no rights on packets, lia may only read them. Song 1 is paired with 2 in
// RDX and with 3 in the common channel; the common channel packs Vasco with two artists, RDX
// Mina with two, and Zucchero alone, whose rows refuse deletion when a test says so.
constexpr const char* kData = R"(
INSERT INTO zn_channel (ID, Acronym, Name, Type, LengthFormat, UseCommonChannel, RefChannel_Songs) VALUES
  (1, 'RDX', 'Radio X', 0, 0, 1, NULL), (2, 'TVP', 'Tele P', 1, 0, 0, 'RDX');
INSERT INTO zn_users (User, Pwd, UserType) VALUES ('anna', 'a', 'M'), ('ivo', 'i', 'M'), ('lia', 'l', 'M');
INSERT INTO zn_userrights (User, Channel, Operation, Rights) VALUES
  ('ivo', '', 'MENU-DB-SONGS-PACKET', 1), ('ivo', '', 'MENU-DB-ARTIST-PACKET', 1),
  ('lia', '', 'MENU-DB-SONGS-PACKET', 2), ('lia', '', 'MENU-DB-ARTIST-PACKET', 2);
INSERT INTO zn_songs (ID, Channel, Code, Title, Artist, Album, Year) VALUES
  (1, 'RDX', 'S1', 'Testa', 'Mina', 'Primo', 1970), (2, 'RDX', 'S2', 'Simile', 'Mina', '', 1971),
  (3, 'RDX', 'S3', 'Terza', 'Vasco', '', 1980), (4, 'RDX', 'S4', 'Quarta', 'Dalla', '', 1990);
INSERT INTO zn_song_packet (ID, Title, Value, Channel, IdSongOrigin, IdSongSimilar) VALUES
  (1, 'Testa', 'Simile', 'RDX', 1, 2), (2, 'Simile', 'Testa', 'RDX', 2, 1),
  (3, 'Testa', 'Terza', '', 1, 3), (4, 'Terza', 'Testa', '', 3, 1);
INSERT INTO zn_artist_packet (ID, Channel, Artist, Value) VALUES
  (10, '', 'Vasco', 'Liga'), (11, '', 'Vasco', 'Ruggeri'), (12, 'RDX', 'Mina', 'Celentano'),
  (13, 'RDX', 'Mina', 'Battisti'), (14, 'RDX', 'Zucchero', 'Nessuno');
INSERT INTO zn_clips (ID, Channel, Code, Title) VALUES (40, 'RDX', 'K40', 'Sigla');
)";

class PacketsOnDatabase : public nuv::testing::EngineOnDatabase {
protected:
    void SetUp() override { start("engine_packets", kData); }

    std::string rows(std::string_view from, std::string_view columns, std::string_view order = "1") {
        return nuv::testing::rows_text(*catalog_, from, columns, order);
    }
    // Today's engine log, each line without its time of day.
    std::vector<std::string> log_lines() {
        std::vector<std::string> lines;
        const std::string log = todays_log();
        for (std::size_t at = 0; at < log.size();) {
            std::size_t end = log.find("\r\n", at);
            if (end == std::string::npos) end = log.size();
            lines.push_back(log.substr(at + 13, end - at - 13));  // "HH:MM:SS.mmm "
            at = end + 2;
        }
        return lines;
    }
    std::vector<std::string> changed_tables() {
        std::vector<std::string> tables;
        for (const engine::SeqEvent& event : events_)
            if (const auto* changed = std::get_if<engine::TableChanged>(&event.event)) tables.emplace_back(changed->table.name());
        return tables;
    }
    // The desktop program's folder holding an export tool that cannot start, so that every
    // start of it leaves its failure line in the log.
    fs::path broken_export_tool() {
        const fs::path desktop = folder_.path() / "desktop";
        fs::create_directories(desktop);
        std::ofstream(desktop / "Hosmer.exe") << "#!/bin/sh\n";
        fs::permissions(desktop / "Hosmer.exe", fs::perms::owner_read | fs::perms::owner_write);
        engine_->start.site->desktop_folder = desktop;
        return desktop / "Hosmer.exe";
    }
    std::string delete_rows(std::uint64_t grid, std::string_view ids, const std::string& session) {
        return run(fmt::format(R"({{"cmd": "delete", "grid": {}, "ids": {}}})", grid, ids), session);
    }
};

TEST_F(PacketsOnDatabase, TheWriteCheckRefusesRightsFirstThenTheChannelOfAllAndChangesNothing) {
    const std::string anna = login("anna");
    const std::uint64_t anna_songs = grid("song_packet", anna);
    const std::string ivo = login("ivo");
    const std::string ivo_all = login("ivo");
    const std::string lia = login("lia");
    const std::uint64_t lia_songs = grid("song_packet", lia);
    const std::uint64_t lia_artists = grid("artist_packet", lia);
    // The session's channel is every channel, in whatever letter case it came.
    engine_->sessions.at(anna).channel = "aLl";
    engine_->sessions.at(ivo_all).channel = "ALL";

    const std::string save_song = R"({"cmd": "save_song_packet", "song": 1, "similar": [4]})";
    const std::string save_artist =
        R"({"cmd": "save_artist_packet", "packet": {"id": null, "artist": "Dalla", "values": ["Morandi"]}})";
    struct Case {
        std::string session;
        std::string command;
        std::string refusal;
    };
    const std::vector<Case> cases = {
        {anna, save_song, "scegli un canale singolo"},
        {anna, save_artist, "scegli un canale singolo"},
        {anna, fmt::format(R"({{"cmd": "delete", "grid": {}, "ids": [1]}})", anna_songs), "scegli un canale singolo"},
        {ivo_all, save_song, "tabella song_packet non permessa"},
        {ivo_all, save_artist, "tabella artist_packet non permessa"},
        {ivo, R"({"cmd": "find_songs", "text": "mina"})", "tabella song_packet non permessa"},
        {ivo, R"({"cmd": "song_packet", "song": 1})", "tabella song_packet non permessa"},
        {ivo, R"({"cmd": "artist_packet", "id": 10})", "tabella artist_packet non permessa"},
        {lia, save_song, "song_packet: sola lettura"},
        {lia, save_artist, "artist_packet: sola lettura"},
        {lia, fmt::format(R"({{"cmd": "delete", "grid": {}, "ids": [1]}})", lia_songs), "song_packet: sola lettura"},
        {lia, fmt::format(R"({{"cmd": "delete", "grid": {}, "ids": [12]}})", lia_artists), "artist_packet: sola lettura"},
    };
    const std::string songs_before = rows("zn_song_packet", "*");
    const std::string artists_before = rows("zn_artist_packet", "*");
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.command, c.session), invalid(c.refusal)) << c.command;
        EXPECT_TRUE(events_.empty()) << c.command;
    }
    EXPECT_EQ(rows("zn_song_packet", "*"), songs_before);
    EXPECT_EQ(rows("zn_artist_packet", "*"), artists_before);
    EXPECT_EQ(todays_log(), "");
}

TEST_F(PacketsOnDatabase, AReadOnlyUserReadsPacketsMarkedReadOnly) {
    const std::string lia = login("lia");
    EXPECT_EQ(parsed(run(R"({"cmd": "song_packet", "song": 1})", lia)), json::parse(R"({"Ok": {"type": "song_packet",
        "song": {"id": 1, "title": "Testa", "artist": "Mina", "album": "Primo", "year": 1970, "code": "S1", "channel": "RDX"},
        "packets": [
          {"id": 2, "title": "Simile", "artist": "Mina", "album": "", "year": 1971, "code": "S2", "channel": "RDX"},
          {"id": 3, "title": "Terza", "artist": "Vasco", "album": "", "year": 1980, "code": "S3", "channel": ""}],
        "read_only": true}})"));
    // Any row of a packet opens the whole packet, named by its lowest row.
    json artist = parsed(run(R"({"cmd": "artist_packet", "id": 11})", lia))["Ok"];
    EXPECT_EQ(artist["packet"], json::parse(R"({"id": 10, "channel": "", "artist": "Vasco", "values": ["Liga", "Ruggeri"]})"));
    EXPECT_EQ(artist["choices"], json::parse(R"(["Dalla", "Mina", "Vasco"])"));
    EXPECT_TRUE(artist["read_only"].get<bool>());
    json fresh = parsed(run(R"({"cmd": "artist_packet"})", lia))["Ok"];
    EXPECT_EQ(fresh["packet"], json::parse(R"({"id": null, "channel": "", "artist": "", "values": []})"));

    json found = parsed(run(R"({"cmd": "find_songs", "text": "mina"})", lia))["Ok"];
    ASSERT_EQ(found.value("type", ""), "songs") << found.dump();
    std::vector<std::int64_t> ids;
    for (const json& song : found["songs"]) ids.push_back(song["id"]);
    EXPECT_EQ(ids, (std::vector<std::int64_t>{2, 1})) << "by title";

    EXPECT_EQ(run(R"({"cmd": "song_packet", "song": 99})", lia), invalid("la canzone non c'è più"));
    EXPECT_EQ(run(R"({"cmd": "artist_packet", "id": 99})", lia), invalid("il pacchetto non c'è più"));
    const std::string anna = login("anna");
    EXPECT_FALSE(parsed(run(R"({"cmd": "song_packet", "song": 1})", anna))["Ok"]["read_only"].get<bool>());
}

TEST_F(PacketsOnDatabase, AnEmptySongPacketDropsTheChannelsPairsAndNotesTheOthers) {
    const std::string anna = login("anna");
    EXPECT_EQ(run(R"({"cmd": "save_song_packet", "song": 1, "similar": []})", anna),
              R"j({"Ok":{"type":"packet_saved","id":1,"notes":["Restano i pacchetti di altri canali: Terza (comune)"]}})j");
    EXPECT_EQ(rows("zn_song_packet", "Channel, IdSongOrigin, IdSongSimilar", "ID"), "|1|3|\n|3|1|\n");
    EXPECT_EQ(changed_tables(), (std::vector<std::string>{"song_packet"}));
    EXPECT_EQ(rows("table_last_update", "TABLE_NAME, UPDATE_NAME"), "zn_song_packet|REGIA|\nzn_song_packet:rdx|REGIA|\n");

    // The head itself and a song paired in a channel the caller sees are not paired again.
    EXPECT_EQ(run(R"({"cmd": "save_song_packet", "song": 1, "similar": [1, 3, 4]})", anna),
              R"({"Ok":{"type":"packet_saved","id":1,"notes":[]}})");
    EXPECT_EQ(rows("zn_song_packet", "Channel, IdSongOrigin, IdSongSimilar", "ID"), "|1|3|\n|3|1|\nRDX|1|4|\nRDX|4|1|\n");
    EXPECT_EQ(log_lines(), (std::vector<std::string>{
                               "(Channel:RDX)(Type:4)(User=anna) Record modified : zn_song_packet IdSongOrigin=1",
                               "(Channel:RDX)(Type:4)(User=anna) Record modified : zn_song_packet IdSongOrigin=1"}));

    EXPECT_EQ(run(R"({"cmd": "save_song_packet", "song": 99, "similar": [1]})", anna),
              invalid("la canzone di testa non c'è più"));
    EXPECT_TRUE(events_.empty());
    EXPECT_EQ(log_lines().size(), 2u) << "a refused save logs nothing";
}

TEST_F(PacketsOnDatabase, ArtistPacketSavesLogInsertedOnTheSessionsChannelAndModifiedOnThePackets) {
    // A new packet of TVP is stored for RDX, whose songs TVP takes, but logged for TVP.
    const std::string tvp = login("anna", "TVP");
    EXPECT_EQ(run(R"({"cmd": "save_artist_packet", "packet": {"id": null, "channel": "", "artist": "  Dalla ",
                     "values": ["Morandi", " morandi"]}})",
                  tvp),
              R"({"Ok":{"type":"packet_saved","id":15,"notes":[]}})");
    // Values that differ only in case are two values: only the trimmed exact repeat would go.
    EXPECT_EQ(rows("zn_artist_packet WHERE ID>14", "ID, Channel, Artist, Value"),
              "15|RDX|Dalla|Morandi|\n16|RDX|Dalla|morandi|\n");
    EXPECT_EQ(changed_tables(), (std::vector<std::string>{"artist_packet"}));

    // The common packet, saved from RDX through one of its rows: logged on the channel it
    // came back with, the common one.
    const std::string rdx = login("anna");
    EXPECT_EQ(run(R"({"cmd": "save_artist_packet", "packet": {"id": 11, "channel": "", "artist": "Vasco Rossi",
                     "values": ["Liga", "Ruggeri", "Stadio"]}})",
                  rdx),
              R"({"Ok":{"type":"packet_saved","id":11,"notes":[]}})");
    EXPECT_EQ(rows("zn_artist_packet WHERE Artist LIKE 'Vasco%'", "ID, Channel, Artist, Value", "ID"),
              "10||Vasco Rossi|Liga|\n11||Vasco Rossi|Ruggeri|\n17||Vasco Rossi|Stadio|\n");
    EXPECT_EQ(changed_tables(), (std::vector<std::string>{"artist_packet"}));

    EXPECT_EQ(run(R"({"cmd": "save_artist_packet", "packet": {"id": null, "artist": "mina", "values": ["X"]}})", rdx),
              invalid("Artista già inserito"));
    EXPECT_TRUE(events_.empty());
    EXPECT_EQ(log_lines(), (std::vector<std::string>{
                               "(Channel:TVP)(Type:2)(User=anna) Record inserted : zn_artist_packet Artist=Dalla",
                               "(Type:4)(User=anna) Record modified : zn_artist_packet Artist=Vasco Rossi"}));
}

TEST_F(PacketsOnDatabase, ADeletionRefusedForEveryPacketAnnouncesNothingAndStartsNoTool) {
    const fs::path tool = broken_export_tool();
    const std::string anna = login("anna");
    // Song 3's pairs are all in the common channel: RDX may not delete them.
    EXPECT_EQ(parsed(delete_rows(grid("song_packet", anna), "[3]", anna)),
              json::parse(R"j({"Ok": {"type": "deleted", "deleted": [], "not_deleted": [{"id": 3, "text": "Terza - Vasco",
                  "reason": "i pacchetti sono di un altro canale (comune o di riferimento)"}]}})j"));
    EXPECT_TRUE(events_.empty());
    EXPECT_EQ(todays_log(), "");

    // Song 2's pairs are RDX's: they go, with the catalog's line and the tool's failure last.
    EXPECT_EQ(parsed(delete_rows(grid("song_packet", anna), "[2]", anna)),
              json::parse(R"({"Ok": {"type": "deleted", "deleted": [2], "not_deleted": []}})"));
    EXPECT_EQ(changed_tables(), (std::vector<std::string>{"song_packet"}));
    EXPECT_EQ(log_lines(),
              (std::vector<std::string>{"(Channel:RDX)(Type:7)(User=anna) Record deleted : zn_song_packet IdSongOrigin=2 "
                                        "(Simile - Mina)",
                                        "(Type:8)(User=anna) " + tool.string() + ": Permission denied"}));
}

TEST_F(PacketsOnDatabase, ADeletionStoppedPartWayReportsWhatWentAndWhy) {
    const fs::path tool = broken_export_tool();
    schema_->run(R"(CREATE TRIGGER refused BEFORE DELETE ON zn_artist_packet FOR EACH ROW
  IF OLD.Artist = 'Zucchero' THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'pacchetto bloccato'; END IF)");
    const std::string anna = login("anna");
    // The grid's table in its own letter case: still the packets' deletion.
    const std::uint64_t artists = grid("Artist_Packet", anna);
    // A packet is a row of the grid, named by its lowest row; the grid's order decides: the
    // common Vasco packet, RDX's Mina packet, then Zucchero's.
    EXPECT_EQ(delete_rows(artists, "[14, 12, 10]", anna),
              R"({"Ok":{"type":"deleted","deleted":[10,12],"not_deleted":[],)"
              R"("notes":["Cancellazione interrotta: database: pacchetto bloccato"]}})");
    // The notice names the table by its own name.
    EXPECT_EQ(changed_tables(), (std::vector<std::string>{"artist_packet"}));
    EXPECT_EQ(rows("zn_artist_packet", "ID"), "14|\n");
    const std::vector<std::string> logged = {
        "(Type:7)(User=anna) Record deleted : zn_artist_packet Artist=Vasco (2 righe)",
        "(Channel:RDX)(Type:7)(User=anna) Record deleted : zn_artist_packet Artist=Mina (2 righe)",
        "(Type:8)(User=anna) " + tool.string() + ": Permission denied"};
    EXPECT_EQ(log_lines(), logged);

    // Stopped before anything went: the failure is the answer, and nothing else happens.
    EXPECT_EQ(delete_rows(artists, "[14]", anna), invalid("database: pacchetto bloccato"));
    EXPECT_TRUE(events_.empty());
    EXPECT_EQ(log_lines(), logged);
}

TEST_F(PacketsOnDatabase, WithoutASharedFolderNothingIsLoggedAndChangesStillWork) {
    engine_->start.site.reset();
    const std::string anna = login("anna");
    EXPECT_EQ(run(R"({"cmd": "save_song_packet", "song": 1, "similar": [2, 4]})", anna),
              R"j({"Ok":{"type":"packet_saved","id":1,"notes":["Restano i pacchetti di altri canali: Terza (comune)"]}})j");
    EXPECT_EQ(changed_tables(), (std::vector<std::string>{"song_packet"}));
    EXPECT_EQ(rows("table_last_update", "TABLE_NAME, UPDATE_NAME"), "zn_song_packet||\nzn_song_packet:rdx||\n");
    EXPECT_EQ(run(R"({"cmd": "save_artist_packet", "packet": {"id": 12, "channel": "RDX", "artist": "Mina",
                     "values": ["Celentano"]}})",
                  anna),
              R"({"Ok":{"type":"packet_saved","id":12,"notes":[]}})");
    EXPECT_EQ(parsed(delete_rows(grid("artist_packet", anna), "[12]", anna)),
              json::parse(R"({"Ok": {"type": "deleted", "deleted": [12], "not_deleted": []}})"));
    EXPECT_EQ(changed_tables(), (std::vector<std::string>{"artist_packet"}));
    EXPECT_EQ(rows("zn_artist_packet WHERE Artist='Mina'", "ID"), "");
    EXPECT_FALSE(fs::exists(shared() / "Log"));
}

TEST_F(PacketsOnDatabase, TheSheetsSongSearchNeedsASheetWithPackets) {
    // ivo may not touch the packet tables, but the open song sheet is enough.
    const std::string ivo = login("ivo");
    json song = open(grid("songs", ivo), 1, ivo)["Ok"];
    json clip = open(grid("clips", ivo), 40, ivo)["Ok"];
    ASSERT_EQ(song.value("type", ""), "sheet") << song.dump();
    ASSERT_EQ(clip.value("type", ""), "sheet") << clip.dump();
    const auto search = [&](std::uint64_t sheet) {
        return run(fmt::format(R"({{"cmd": "packet_songs", "sheet": {}, "text": "vasco"}})", sheet), ivo);
    };
    EXPECT_EQ(search(song["sheet"]),
              R"({"Ok":{"type":"songs","songs":[{"id":3,"title":"Terza","artist":"Vasco","album":"","year":1980,)"
              R"("code":"S3","channel":""}]}})");
    EXPECT_EQ(search(clip["sheet"]), invalid("la scheda non ha pacchetti"));
    EXPECT_EQ(search(999), invalid("scheda non aperta (chiusa o scaduta)"));
    const std::string anna = login("anna");
    EXPECT_EQ(run(fmt::format(R"({{"cmd": "packet_songs", "sheet": {}}})", song["sheet"].get<std::uint64_t>()), anna),
              invalid("scheda non aperta (chiusa o scaduta)"))
        << "another session's sheet";
}

}  // namespace
