// The save of manual playlists and the Filler on the MySQL catalog of the harness's MariaDB,
// with a shared folder: the refusals before anything is stored, the playlist's file written
// only when asked for or when it had one (with the program's segments and the rows whose
// element is gone), the log lines around it, a rename writing the new file before removing
// the old one, a failed write keeping the old file, a playlist without rows removing its file (never through a link),
// the Filler's own file, the IntermissionType of the desktop program kept, and a new playlist
// taking its id and record lock (not when the lock request fails).

#include "engine/clocks/clock_export.hpp"
#include "engine/core/change_events.hpp"
#include "engine/core/engine.hpp"
#include "engine/playlists/commands.hpp"
#include "engine_on_database.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace playlist_save_test {

using namespace nuv;
using nlohmann::json;
namespace fs = std::filesystem;
using nuv::testing::invalid;
using nuv::testing::parsed;

// R1 is a radio channel, C1 a cinema channel. Playlist 1 of R1 holds song 7, a note, song 17
// that is gone and program 40 with two segments, its note row stored with the desktop
// program's IntermissionType 2; 2 has no rows; 3 is R1's Filler with song 8; 4 holds song 8;
// 5 of C1 holds a note. Ivo may only read manual playlists.
constexpr const char* kData = R"(
INSERT INTO zn_channel (ID, Acronym, Name, Type, LengthFormat) VALUES
  (1, 'R1', 'Radio 1', 0, 0), (2, 'C1', 'Cinema 1', 3, 0);
INSERT INTO zn_users (User, Pwd, UserType) VALUES ('anna', 'a', 'M'), ('ivo', 'i', 'M');
INSERT INTO zn_userrights (User, Channel, Operation, Rights) VALUES ('ivo', NULL, 'MENU-SCHEDULE-MANUAL', 2);
INSERT INTO zn_songs (ID, Channel, Code, Title, Artist, Duration) VALUES
  (7, 'R1', 'S7', 'Sette', 'Cantante', 180000), (8, 'R1', 'S8', 'Otto', 'Altro', 200000);
INSERT INTO zn_programs (ID, Channel, Code, Title) VALUES (40, 'R1', 'P40', 'Notiziario');
INSERT INTO zn_programs_segment (ID, ID_Element, Segment, Title, Duration) VALUES
  (402, 40, 2, 'Meteo', 60000), (401, 40, 1, 'Titoli', 120000);
INSERT INTO zn_manual_playlist (ID, Channel, Description, Duration, CreationDate) VALUES
  (1, 'R1', 'Mattino', 0, '2024-01-02 03:04:05'), (2, 'R1', 'Vuota', 0, NULL), (3, 'R1', '#FILL LIST#', 0, NULL),
  (4, 'R1', 'Estate', 0, NULL), (5, 'C1', 'Film', 0, NULL);
INSERT INTO zn_manual_playlist_detail (ID_Parent, Position, Table_Element, ID_Element, Title, Note,
    IntermissionType) VALUES
  (1, 1, 'zn_songs', 7, 'Sette', '', 0), (1, 2, 'NOTE', 0, 'Annuncio', 'Annuncio', 2),
  (1, 3, 'zn_songs', 17, 'Persa', '', 0), (1, 4, 'zn_programs', 40, 'Notiziario', '', 0),
  (3, 1, 'zn_songs', 8, 'Otto', '', 0), (4, 1, 'zn_songs', 8, 'Otto', '', 0),
  (5, 1, 'NOTE', 0, 'Luci', 'Luci', 0);
)";

// Every save of a stored playlist writes the marker updater's notices; the test site has no
// desktop program folder to start it from.
constexpr const char* kMarkerNote = "Durata cambiata: comando scritto per i playout, ma Faltrim.exe non parte senza --vb";

class PlaylistSaveOnDatabase : public nuv::testing::EngineOnDatabase {
protected:
    void SetUp() override { start("engine_playlist_save", kData); }

    // Opens the playlist (none: a new one) or the channel's Filler; gives the tab.
    std::uint64_t open_playlist(std::optional<std::int64_t> id, const std::string& session, bool filler = false) {
        json opened = parsed(run(fmt::format(R"({{"cmd": "open_playlist"{}{}}})",
                                             id ? fmt::format(R"(, "id": {})", *id) : std::string(),
                                             filler ? R"(, "filler": true)" : ""),
                                 session));
        EXPECT_TRUE(opened.contains("Ok")) << opened.dump();
        return opened["Ok"].value("sheet", std::uint64_t{0});
    }
    json save_as(std::uint64_t sheet, std::string_view description, bool export_file, const std::string& session) {
        return parsed(run(fmt::format(R"({{"cmd": "save_playlist", "sheet": {}, "description": {}, "export": {}}})",
                                      sheet, json(description).dump(), export_file),
                          session));
    }
    std::string stored(std::string_view query) {
        std::string found;
        auto conn = catalog_->backend().pool().acquire();
        EXPECT_TRUE(conn);
        auto rows = (*conn)->query(fmt::format(fmt::runtime(std::string(query)), schema_->name()));
        EXPECT_TRUE(rows);
        for (db::Row row : *rows) {
            if (!found.empty()) found += ";";
            for (std::size_t i = 0; i < row.size(); ++i)
                found += (i ? "," : "") + db::column_text(row, db::ColumnRef(i)).value_or("NULL");
        }
        return found;
    }
    fs::path playlist_file(std::string_view description) {
        return shared() / "Data" / "R1" / "Playlist" / (std::string(description) + ".xml");
    }
    void put_file(const fs::path& file) {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << "vecchio";
    }
    bool logged(const std::string& line) { return todays_log().find(line) != std::string::npos; }
};

TEST_F(PlaylistSaveOnDatabase, RefusalsStoreAndWriteNothing) {
    const std::string anna = login("anna", "R1");
    const std::uint64_t sheet = open_playlist(1, anna);
    struct Refusal {
        std::string description;
        std::string reason;
    };
    const std::vector<Refusal> refusals = {
        {"  ", "Descrizione: campo obbligatorio"},
        {"#fill list#", "Descrizione riservata al Filler"},
        {" #FILL LIST# ", "Descrizione riservata al Filler"},
        {"../x", R"(Descrizione: non può contenere \" < > | : * ? \\ /)"},
        {"..\\x", R"(Descrizione: non può contenere \" < > | : * ? \\ /)"},
        {"a:b", R"(Descrizione: non può contenere \" < > | : * ? \\ /)"},
        {" .. ", R"(Descrizione: \"..\" non può essere il nome di un file, scegline un altro)"},
        {".", R"(Descrizione: \".\" non può essere il nome di un file, scegline un altro)"},
        {"CON", R"(Descrizione: \"CON\" non può essere il nome di un file, scegline un altro)"},
    };
    const std::string before = stored("SELECT ID, Description FROM {}.zn_manual_playlist ORDER BY ID");
    for (const Refusal& refused : refusals)
        EXPECT_EQ(save_as(sheet, refused.description, true, anna), parsed(invalid(refused.reason))) << refused.reason;
    EXPECT_EQ(stored("SELECT ID, Description FROM {}.zn_manual_playlist ORDER BY ID"), before);
    EXPECT_FALSE(fs::exists(shared() / "Data"));
    EXPECT_FALSE(logged("export manual playlist"));

    // A read-only tab saves nothing either.
    const std::string ivo = login("ivo", "R1");
    EXPECT_EQ(save_as(open_playlist(4, ivo), "Estate", true, ivo), parsed(invalid("playlist in sola lettura")));
}

TEST_F(PlaylistSaveOnDatabase, TheFileIsWrittenWhenAskedForWithTheSegmentsAndTheMissingRows) {
    const std::string anna = login("anna", "R1");
    const std::uint64_t sheet = open_playlist(1, anna);

    // Not asked for, and no file yet: none written.
    json saved = save_as(sheet, "Mattino", false, anna)["Ok"];
    ASSERT_EQ(saved["id"], 1) << saved.dump();
    EXPECT_FALSE(fs::exists(playlist_file("Mattino")));
    EXPECT_FALSE(logged("Start export manual playlist"));
    EXPECT_EQ(std::get<engine::TableChanged>(events_.back().event).table.name(), "manual_playlist");

    saved = save_as(sheet, "Mattino", true, anna)["Ok"];
    EXPECT_EQ(saved["notes"], json({"Elemento non trovato: songs ID 17 Persa", kMarkerNote})) << saved.dump();
    EXPECT_FALSE(saved["modified"]);
    const fs::path file = playlist_file("Mattino");
    const std::string text = text_of(file);
    // The song, the note, then the program's segments in their order; the lost song left out.
    for (const std::string_view part : {"<row1>", "<title>Sette</title>", "<row2>", "<note>Annuncio</note>", "<row3>",
                                        "<id_element>401</id_element>", "<id_episode>40</id_episode>",
                                        "<title>Titoli</title>", "<row4>", "<title>Meteo</title>"})
        EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
    EXPECT_EQ(text.find("<row5>"), std::string::npos) << text;
    EXPECT_EQ(text.find("Persa"), std::string::npos) << text;
    // The desktop program's IntermissionType 2 is no intermission, and stays 2 in the table.
    EXPECT_EQ(text.find("intermissiontype"), std::string::npos) << text;
    EXPECT_EQ(stored("SELECT IntermissionType FROM {}.zn_manual_playlist_detail WHERE ID_Parent=1 ORDER BY Position"),
              "0;2;0;0");
    EXPECT_TRUE(logged("Start export manual playlist " + file.string()));
    EXPECT_TRUE(logged("End export manual playlist " + file.string() + " (1)"));

    // Once it has a file, a save without the flag keeps the file up to date.
    fs::remove(file);
    put_file(file);
    save_as(sheet, "Mattino", false, anna);
    EXPECT_NE(text_of(file).find("<row1>"), std::string::npos);
}

TEST_F(PlaylistSaveOnDatabase, ARenameWritesTheNewFileThenRemovesTheOld) {
    const std::string anna = login("anna", "R1");
    const std::uint64_t sheet = open_playlist(4, anna);
    ASSERT_TRUE(save_as(sheet, "Estate", true, anna).contains("Ok"));
    ASSERT_TRUE(fs::exists(playlist_file("Estate")));
    const auto files = [&] {
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(playlist_file("Estate").parent_path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };

    // A name that cannot be a file name is refused before anything is stored or written.
    const std::string before = stored("SELECT ID, Description, Duration FROM {}.zn_manual_playlist ORDER BY ID");
    EXPECT_EQ(save_as(sheet, "..", true, anna),
              parsed(invalid(R"(Descrizione: \"..\" non può essere il nome di un file, scegline un altro)")));
    EXPECT_EQ(stored("SELECT ID, Description, Duration FROM {}.zn_manual_playlist ORDER BY ID"), before);
    EXPECT_EQ(files(), std::vector<std::string>{"Estate.xml"});

    // Renamed without the flag: the old file asks for the new one, which is left alone.
    json renamed = save_as(sheet, "Autunno", false, anna)["Ok"];
    EXPECT_EQ(renamed["notes"], json({kMarkerNote})) << renamed.dump();
    EXPECT_NE(text_of(playlist_file("Autunno")).find("<title>Otto</title>"), std::string::npos);
    EXPECT_EQ(files(), std::vector<std::string>{"Autunno.xml"});
    EXPECT_TRUE(logged("Remove file " + playlist_file("Estate").string()));
    EXPECT_EQ(stored("SELECT Description FROM {}.zn_manual_playlist WHERE ID=4"), "Autunno");

    // A folder stands where the new file goes: the old file stays for the playout.
    fs::create_directories(playlist_file("Inverno"));
    json failed = save_as(sheet, "Inverno", true, anna)["Ok"];
    ASSERT_EQ(failed["notes"].size(), 2u) << failed.dump();
    EXPECT_TRUE(failed["notes"][0].get<std::string>().starts_with("XML della playlist non scritto: ")) << failed.dump();
    EXPECT_TRUE(fs::exists(playlist_file("Autunno")));
    EXPECT_TRUE(logged("End export manual playlist " + playlist_file("Inverno").string() + " (-1)"));
    EXPECT_FALSE(logged("Remove file " + playlist_file("Autunno").string()));
    // The catalog has the new description all the same.
    EXPECT_EQ(stored("SELECT Description FROM {}.zn_manual_playlist WHERE ID=4"), "Inverno");

    // Another program may store a description that is no file name: as the old description
    // of a save it names no file, and removes nothing.
    EXPECT_EQ(close(sheet, anna), R"({"Ok":{"type":"done"}})");
    schema_->run("UPDATE zn_manual_playlist SET Description='..' WHERE ID=4");
    const std::vector<std::string> kept = files();
    ASSERT_TRUE(save_as(open_playlist(4, anna), "Primavera", true, anna).contains("Ok"));
    std::vector<std::string> now = kept;
    now.push_back("Primavera.xml");
    std::sort(now.begin(), now.end());
    EXPECT_EQ(files(), now);
}

TEST_F(PlaylistSaveOnDatabase, OnACinemaChannelTheFileIsAlwaysWritten) {
    const std::string anna = login("anna", "C1");
    ASSERT_TRUE(save_as(open_playlist(5, anna), "Film", false, anna).contains("Ok"));
    const fs::path file = shared() / "Data" / "C1" / "Playlist" / "Film.xml";
    EXPECT_NE(text_of(file).find("<note>Luci</note>"), std::string::npos) << text_of(file);
}

TEST_F(PlaylistSaveOnDatabase, APlaylistWithoutRowsRemovesItsFile) {
    const std::string anna = login("anna", "R1");
    put_file(playlist_file("Vuota"));
    json saved = save_as(open_playlist(2, anna), "Vuota", true, anna)["Ok"];
    EXPECT_EQ(saved["count"], 0) << saved.dump();
    EXPECT_FALSE(fs::exists(playlist_file("Vuota")));
    EXPECT_TRUE(logged("Remove file " + playlist_file("Vuota").string()));
    EXPECT_FALSE(logged("Start export manual playlist"));
}

// A link planted in the shared folder cannot turn the removal of a playlist's file into the
// removal of a file outside it: a link in place of the Playlist folder is not followed, and one
// in place of the file is removed itself, never what it points to.
TEST_F(PlaylistSaveOnDatabase, AFileRemovalNeverReachesThroughALink) {
    const std::string anna = login("anna", "R1");
    const std::uint64_t sheet = open_playlist(2, anna);
    const fs::path outside = folder_.path() / "outside";
    const fs::path playlists = playlist_file("x").parent_path();
    const struct {
        std::string description;
        fs::path link;    // planted in the shared folder
        fs::path target;  // outside it
        bool removed;     // the link goes, with its log line
    } cases[] = {
        {"Vuota", playlists, outside, false},
        {"Sola", playlist_file("Sola"), outside / "Sola.xml", true},
    };
    for (const auto& c : cases) {
        fs::remove_all(playlists);
        put_file(outside / (c.description + ".xml"));
        fs::create_directories(playlists.parent_path());
        if (c.link != playlists) fs::create_directories(playlists);
        fs::create_symlink(c.target, c.link);

        ASSERT_TRUE(save_as(sheet, c.description, true, anna).contains("Ok")) << c.description;
        EXPECT_EQ(text_of(outside / (c.description + ".xml")), "vecchio") << c.description;
        EXPECT_EQ(fs::is_symlink(c.link), !c.removed) << c.description;
        EXPECT_EQ(logged("Remove file " + playlist_file(c.description).string()), c.removed) << c.description;
    }
}

// A rename without the flag writes the new file only when the old one is there. A link
// planted as the old file or as the Playlist folder is as no file: a file outside never
// decides that the playlist is written.
TEST_F(PlaylistSaveOnDatabase, TheOldFileIsLookedAtBeneathTheSharedFolderOnly) {
    const std::string anna = login("anna", "R1");
    const fs::path outside = folder_.path() / "outside";
    const fs::path playlists = playlist_file("x").parent_path();
    const struct {
        std::string why;
        fs::path link;  // planted in the shared folder, to the same name outside; none for a file
        bool written;
    } cases[] = {
        {"a file", "", true},
        {"a link as the file", playlist_file("Estate"), false},
        {"a link as the folder", playlists, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        fs::remove_all(playlists);
        fs::remove_all(outside);
        schema_->run("UPDATE zn_manual_playlist SET Description='Estate' WHERE ID=4");
        put_file(outside / "Estate.xml");
        fs::create_directories(playlists);
        if (c.link.empty()) {
            put_file(playlist_file("Estate"));
        } else {
            fs::remove_all(c.link);
            fs::create_symlink(c.link == playlists ? outside : outside / "Estate.xml", c.link);
        }
        const std::uint64_t sheet = open_playlist(4, anna);
        json renamed = save_as(sheet, "Autunno", false, anna)["Ok"];
        EXPECT_EQ(renamed["notes"], json({kMarkerNote})) << renamed.dump();
        EXPECT_EQ(fs::exists(playlist_file("Autunno")), c.written);
        EXPECT_FALSE(fs::exists(outside / "Autunno.xml"));
        EXPECT_EQ(text_of(outside / "Estate.xml"), "vecchio");
        EXPECT_EQ(close(sheet, anna), R"({"Ok":{"type":"done"}})");
    }
}

TEST_F(PlaylistSaveOnDatabase, TheFillerWritesItsOwnFile) {
    const std::string anna = login("anna", "R1");
    json saved = save_as(open_playlist(std::nullopt, anna, true), "ignorata", false, anna)["Ok"];
    ASSERT_EQ(saved["id"], 3) << saved.dump();
    const fs::path file = shared() / "Data" / "R1" / "FillList.xml";
    EXPECT_NE(text_of(file).find("<title>Otto</title>"), std::string::npos) << text_of(file);
    EXPECT_TRUE(logged("End export manual playlist " + file.string() + " (1)"));
    EXPECT_EQ(stored("SELECT Description FROM {}.zn_manual_playlist WHERE ID=3"), "#FILL LIST#");
    EXPECT_FALSE(fs::exists(shared() / "Data" / "R1" / "Playlist"));
}

TEST_F(PlaylistSaveOnDatabase, ANewPlaylistTakesItsIdAndLock) {
    const std::string anna = login("anna", "R1");
    const std::uint64_t sheet = open_playlist(std::nullopt, anna);
    grid("songs", anna);
    ASSERT_TRUE(parsed(run(fmt::format(R"({{"cmd": "playlist_edit", "sheet": {}, "edit": )"
                                       R"({{"op": "insert", "table": "songs", "ids": [7], "at": 0}}}})",
                                       sheet),
                           anna))
                    .contains("Ok"));
    json saved = save_as(sheet, " Nuova ", true, anna)["Ok"];
    ASSERT_TRUE(saved.contains("id")) << saved.dump();
    const std::int64_t id = saved["id"];
    EXPECT_EQ(locks(), (std::vector<std::string>{fmt::format("zn_manual_playlist/{}/REGIA", id)}));
    EXPECT_EQ(stored(fmt::format("SELECT Channel, Description FROM {{}}.zn_manual_playlist WHERE ID={}", id)),
              "R1,Nuova");
    EXPECT_TRUE(fs::exists(playlist_file("Nuova")));
    // Saved again, the lock is not asked for again; closed, it goes.
    ASSERT_TRUE(save_as(sheet, "Nuova", false, anna).contains("Ok"));
    EXPECT_EQ(close(sheet, anna), R"({"Ok":{"type":"done"}})");
    EXPECT_TRUE(locks().empty());
}

TEST_F(PlaylistSaveOnDatabase, AFailedLockAfterTheFirstSaveHoldsNothing) {
    const std::string anna = login("anna", "R1");
    const std::uint64_t sheet = open_playlist(std::nullopt, anna);
    schema_->run("CREATE TRIGGER refuse_lock BEFORE INSERT ON table_record_lock FOR EACH ROW "
                 "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'blocco rifiutato'");
    json saved = save_as(sheet, "Senza blocco", false, anna)["Ok"];
    ASSERT_TRUE(saved.contains("id")) << saved.dump();
    const std::int64_t id = saved["id"];
    schema_->run("DROP TRIGGER refuse_lock");

    // Another tab of this server then takes the lock, which the first tab's closing leaves alone.
    const std::uint64_t second = open_playlist(id, anna);
    const std::vector<std::string> held = {fmt::format("zn_manual_playlist/{}/REGIA", id)};
    EXPECT_EQ(locks(), held);
    EXPECT_EQ(close(sheet, anna), R"({"Ok":{"type":"done"}})");
    EXPECT_EQ(locks(), held);
    EXPECT_EQ(close(second, anna), R"({"Ok":{"type":"done"}})");
    EXPECT_TRUE(locks().empty());
}

// The files of the playlists: a folder of the channel's data, or, for the Filler, the
// channel's data folder itself; pieces that are no plain names give no path.
TEST(PlaylistFiles, PathsLieInTheChannelsDataFolder) {
    const engine::Site site{"/srv/shared", "regia", std::nullopt, "0123456789ABCDEF0123456789ABCDEF", "", std::nullopt};
    struct Case {
        std::string channel, folder, name;
        std::string expected;  // the path, or the refusal
    };
    const std::vector<Case> cases = {
        {"R1", "Playlist", "Mattino", "/srv/shared/Data/R1/Playlist/Mattino.xml"},
        {"", "Playlist", "Mattino", "/srv/shared/Data/Playlist/Mattino.xml"},
        {"R1", "", "FillList", "/srv/shared/Data/R1/FillList.xml"},
        {"", "", "FillList", "/srv/shared/Data/FillList.xml"},
        {"..", "", "FillList", "il canale \"..\" non è un nome di cartella"},
        {"R1/..", "", "FillList", "il canale \"R1/..\" non è un nome di cartella"},
        {"R1", "", "..", "il nome non è un nome di file"},
    };
    for (const Case& c : cases) {
        const auto path = engine::export_file_path(site, c.channel, c.folder, c.name);
        EXPECT_EQ(path ? path->string() : path.error(), c.expected) << c.channel << "|" << c.folder << "|" << c.name;
    }
}

}  // namespace playlist_save_test
