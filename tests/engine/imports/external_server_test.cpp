// The external-data import and export on the MySQL catalog of the harness's MariaDB, with a
// temporary shared folder: the definition file in each encoding the older programs write,
// songs, clips and the scheduler's code list up to their summary lines, the clip prefixes,
// an update whose key finds no row, a cancel between rows, the refusals (channel ALL, a
// read-only right), the export's files and stored time, and what survives a failure: the
// record files and MMSONG.TXT of rows not written, an older backup of the same name, the
// export time after a file that could not be written, a folder that is not absolute.

#include "config/settings_doc.hpp"
#include "domain/text.hpp"
#include "engine/imports/external_export.hpp"
#include "engine/recycle/recycle_files.hpp"
#include "engine/site/process_runner.hpp"
#include "engine_on_database.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace external_test {

using namespace nuv;
using nlohmann::json;
namespace fs = std::filesystem;
using nuv::testing::invalid;
using nuv::testing::parsed;

// R1 uses the common channel's rows too; A1 track 1 is R1's, C9 the common channel's; ivo
// may only read on the import's menu key and not use the export's; eva may import but only
// read clips, which the import writes.
constexpr const char* kData = R"(
INSERT INTO zn_channel (ID, Acronym, Name, Type, LengthFormat, UseCommonChannel) VALUES (1, 'R1', 'Radio 1', 0, 0, 1);
INSERT INTO zn_users (User, Pwd, UserType) VALUES ('anna', 'a', 'M'), ('ivo', 'i', 'U'), ('eva', 'e', 'U');
INSERT INTO zn_userrights (User, Channel, Operation, Rights) VALUES ('ivo', NULL, 'MENU-TOOLS-IMPORT-MEDIA', 2),
  ('ivo', NULL, 'MENU-TOOLS-EXPORT-MEDIA', 1), ('eva', NULL, 'MENU-DB-CLIPS', 2);
INSERT INTO zn_songs (ID, Channel, Code, Track, Title) VALUES (1, 'R1', 'A1', 1, 'Vecchia'), (2, '', 'C9', 0, 'Comune');
)";

constexpr const char* kNoImport =
    "il canale non ha la cartella dei dati esterni né ImportDAT.txt, o l'utente non può importare";

// The definition file of the import tests: the literal of String20 holds an accented letter,
// so that its value shows how the file was decoded.
constexpr const char* kImportDat =
    "[Song INS]\r\nTitle=CANZONE\r\nArtist=AUTORE\r\nCode=CODICEDISC\r\nTrack=TRACCIA\r\nString20=#Perché\r\n"
    "[Song UPD]\r\nTitle=CANZONE\r\n"
    "[Clip INS]\r\nTitle=NOME\r\nCode=CODICE\r\n"
    "[Clip UPD]\r\nTitle=NOME\r\n"
    "[AB INS]\r\nTitle=#Dal prefisso AB\r\n";

std::string utf16le_with_bom(std::string_view text) {
    std::string out = "\xFF\xFE";
    for (const char32_t c : domain::utf8_characters(text)) {
        out += static_cast<char>(c & 0xFF);
        out += static_cast<char>(c >> 8);
    }
    return out;
}

std::string windows_1252(std::string text) {
    domain::replace_all(text, "é", "\xE9");
    return text;
}

class ExternalOnDatabase : public nuv::testing::EngineOnDatabase {
protected:
    void SetUp() override {
        start("engine_external", kData);
        fs::create_directories(data());
        schema_->run(fmt::format("UPDATE zn_channel SET PathImportData='{}' WHERE Acronym='R1'", data().string()));
    }
    void TearDown() override {
        for (const fs::path& path : immutable_) engine::run_program({"/usr/bin/chattr", "-i", path.string()});
    }

    fs::path data() const { return folder_.path() / "data"; }
    fs::path definitions() const { return shared() / "Data" / "R1"; }

    void write(const fs::path& file, std::string_view bytes) {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << bytes;
    }
    // Makes the file or folder immutable, for root too; false where the file system refuses.
    bool make_immutable(const fs::path& path) {
        if (!engine::run_program({"/usr/bin/chattr", "+i", path.string()}).succeeded()) return false;
        immutable_.push_back(path);
        return true;
    }

    json finished(const std::string& session, json reply) {
        for (int i = 0; i < 1000 && reply.contains("Ok") && reply["Ok"].value("running", false); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            reply = parsed(run(R"({"cmd": "import_status"})", session));
        }
        EXPECT_TRUE(reply.contains("Ok")) << reply.dump();
        return reply["Ok"];
    }
    json import(const std::string& session) { return finished(session, parsed(run(R"({"cmd": "external_import"})", session))); }

    static std::vector<std::string> texts(const json& status) {
        std::vector<std::string> found;
        for (const json& line : status["lines"]) found.push_back(line.value("text", ""));
        return found;
    }
    static std::vector<std::string> last_texts(const json& status, std::size_t count) {
        const std::vector<std::string> all = texts(status);
        return {all.end() - static_cast<std::ptrdiff_t>(std::min(count, all.size())), all.end()};
    }

    std::vector<fs::path> immutable_;
};

TEST_F(ExternalOnDatabase, SongsClipsAndTheSchedulersCodesEndWithThreeSummaryLinesInEveryEncodingOfTheDefinition) {
    struct Case {
        std::string name;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"UTF-16 with byte-order mark", utf16le_with_bom(kImportDat)},
        {"UTF-8 with byte-order mark", "\xEF\xBB\xBF" + std::string(kImportDat)},
        {"Windows-1252", windows_1252(kImportDat)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        schema_->run("DELETE FROM zn_songs WHERE ID > 2; UPDATE zn_songs SET Title='Vecchia' WHERE ID=1; DELETE FROM zn_clips");
        fs::remove_all(data());
        write(definitions() / "ImportDAT.txt", c.bytes);
        write(data() / "SONG-1.DAT", "[CANZONE]Nuova[AUTORE]Ann[CODICEDISC]B1[TRACCIA]2\r\n");
        write(data() / "SONG-2.DAT", "[CANZONE]Rifatta[CODICEDISC]A1[TRACCIA]1\r\n");
        write(data() / "JINGLE.DAT", "[NOME]Sigla[CODICE]JINGLE");
        write(data() / "MMSONG.TXT", "Code=A1~Title=Da MusicMaster\r\nCode=ZZ~Title=Nessuna\r\n");
        const std::string anna = login("anna", "R1");

        const json status = import(anna);
        EXPECT_EQ(last_texts(status, 3), (std::vector<std::string>{"Canzoni: aggiunti 1 di 1, modificati 1 di 1",
                                                                   "Clip: aggiunti 1 di 1, modificati 0 di 0",
                                                                   "MusicMaster: aggiunti 0 di 0, modificati 1 di 1"}));
        EXPECT_EQ(status["imported"], 4);
        EXPECT_EQ(status["skipped"], 1);  // ZZ: no song of the channel
        EXPECT_EQ(first_column("SELECT CONCAT(Code, '/', Track, '/', Title, '/', Channel, '/', String20) FROM zn_songs "
                               "WHERE ID > 2"),
                  std::vector<std::string>{"B1/2/Nuova/R1/Perché"});
        EXPECT_EQ(first_column("SELECT Title FROM zn_songs WHERE ID=1"), std::vector<std::string>{"Da MusicMaster"});
        EXPECT_EQ(first_column("SELECT CONCAT(Code, '/', Title) FROM zn_clips"), std::vector<std::string>{"JINGLE/Sigla"});
        // Written rows' files went to Backup; MMSONG.TXT once its rows were written.
        EXPECT_TRUE(fs::exists(data() / "Backup" / "SONG-1.DAT"));
        EXPECT_TRUE(fs::exists(data() / "Backup" / "JINGLE.DAT"));
        EXPECT_FALSE(fs::exists(data() / "SONG-2.DAT"));
        EXPECT_FALSE(fs::exists(data() / "MMSONG.TXT"));
    }
}

TEST_F(ExternalOnDatabase, AnUpdateWhoseKeyFindsNoRowOfTheChannelIsTriedNotWrittenAndItsFileStays) {
    write(definitions() / "ImportDAT.txt", kImportDat);
    // C9 is the common channel's: R1 sees it, but the update's key is R1's.
    write(data() / "SONG-9.DAT", "[CANZONE]Altra[CODICEDISC]C9");
    const json status = import(login("anna", "R1"));
    EXPECT_EQ(texts(status), (std::vector<std::string>{"C9: nessuna riga del canale R1 con questa chiave",
                                                       "Canzoni: aggiunti 0 di 0, modificati 0 di 1",
                                                       "Clip: niente da aggiungere o modificare",
                                                       "MusicMaster: niente da aggiungere o modificare"}));
    EXPECT_EQ(status["failed"], 1);
    EXPECT_TRUE(fs::exists(data() / "SONG-9.DAT"));
    EXPECT_EQ(first_column("SELECT Title FROM zn_songs WHERE ID=2"), std::vector<std::string>{"Comune"});
}

TEST_F(ExternalOnDatabase, KeysAreAskedInBatchesAndEachFileMatchesItsOwnKey) {
    write(definitions() / "ImportDAT.txt", kImportDat);
    // The last file's key is asked in a later turn than the first files' keys.
    for (int i = 1; i <= 500; ++i) write(data() / fmt::format("SONG-{:03}.DAT", i), fmt::format("[CODICEDISC]N{}", i));
    write(data() / "SONG-999.DAT", "[CANZONE]Rifatta[CODICEDISC]a1[TRACCIA]1");
    const json status = import(login("anna", "R1"));
    EXPECT_EQ(last_texts(status, 3)[0], "Canzoni: aggiunti 500 di 500, modificati 1 di 1");
    EXPECT_EQ(status["total"], 501);
    EXPECT_EQ(first_column("SELECT Title FROM zn_songs WHERE ID=1"), std::vector<std::string>{"Rifatta"});
}

// The rows an update writes are those its key found: both rows of R1 whose code equals the
// file's (whatever the case), not the other track's.
TEST_F(ExternalOnDatabase, AnUpdateWritesEveryRowOfItsKeyAndNoOther) {
    write(definitions() / "ImportDAT.txt", kImportDat);
    schema_->run("INSERT INTO zn_songs (ID, Channel, Code, Track, Title) VALUES (3, 'R1', 'a1', 1, 'Minuscola'), "
                 "(4, 'R1', 'A1', 2, 'Altra traccia')");
    write(data() / "SONG-1.DAT", "[CANZONE]Rifatta[CODICEDISC]A1[TRACCIA]1");
    const json status = import(login("anna", "R1"));
    EXPECT_EQ(texts(status)[0], "modificato A1 traccia 1 (Canzoni), 2 righe");
    EXPECT_EQ(first_column("SELECT CONCAT(ID, '/', Title) FROM zn_songs WHERE ID IN (1, 3, 4) ORDER BY ID"),
              (std::vector<std::string>{"1/Rifatta", "3/Rifatta", "4/Altra traccia"}));
}

TEST_F(ExternalOnDatabase, ClipFilesOfTwoPrefixesGiveOneCodeWithTheirOwnMaps) {
    write(definitions() / "ImportDAT.txt", kImportDat);
    // With a field for Code the name's code only matches the file (and fills a map of its
    // own prefix, which has no Code entry); the clip's Code comes from the field.
    write(data() / "AB-100.DAT", "[NOME]Primo");
    write(data() / "CD-100.DAT", "[NOME]Secondo[CODICE]100");
    const json status = import(login("anna", "R1"));
    EXPECT_EQ(texts(status)[0], "nuovo 100 (Clip)");
    EXPECT_EQ(texts(status)[1], "nuovo 100 (Clip)");
    EXPECT_EQ(first_column("SELECT CONCAT(Code, '/', Title) FROM zn_clips ORDER BY ID"),
              (std::vector<std::string>{"100/Dal prefisso AB", "100/Secondo"}));
}

TEST_F(ExternalOnDatabase, ACancelBetweenRowsLeavesTheFilesOfTheRowsNotWrittenAndTheSchedulersList) {
    write(definitions() / "ImportDAT.txt", kImportDat);
    // Each insert takes longer than a slice: the job stops after every row.
    schema_->run("CREATE TRIGGER slow_songs BEFORE INSERT ON zn_songs FOR EACH ROW SET @slept = SLEEP(0.3)");
    for (int i = 1; i <= 3; ++i) write(data() / fmt::format("SONG-{}.DAT", i), fmt::format("[CODICEDISC]N{}", i));
    write(data() / "MMSONG.TXT", "Code=A1~Title=Da MusicMaster\r\n");
    const std::string anna = login("anna", "R1");
    const json first = parsed(run(R"({"cmd": "external_import"})", anna));
    ASSERT_TRUE(first["Ok"]["running"].get<bool>()) << first.dump();
    const json status = finished(anna, parsed(run(R"({"cmd": "import_cancel"})", anna)));

    EXPECT_TRUE(status["cancelled"].get<bool>());
    EXPECT_EQ(last_texts(status, 3), (std::vector<std::string>{"Canzoni: aggiunti 1 di 1, modificati 0 di 0",
                                                               "Clip: niente da aggiungere o modificare",
                                                               "MusicMaster: niente da aggiungere o modificare"}));
    EXPECT_TRUE(fs::exists(data() / "Backup" / "SONG-1.DAT"));
    EXPECT_TRUE(fs::exists(data() / "SONG-2.DAT"));
    EXPECT_TRUE(fs::exists(data() / "SONG-3.DAT"));
    EXPECT_TRUE(fs::exists(data() / "MMSONG.TXT"));
    EXPECT_EQ(first_column("SELECT Title FROM zn_songs WHERE ID=1"), std::vector<std::string>{"Vecchia"});
}

TEST_F(ExternalOnDatabase, RowsThatFailKeepTheirFilesAndAnOlderBackupKeepsItsName) {
    write(definitions() / "ImportDAT.txt", kImportDat);
    schema_->run("CREATE TRIGGER refuse_f BEFORE INSERT ON zn_songs FOR EACH ROW "
                 "IF NEW.Code = 'F1' THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'rifiutata'; END IF");
    schema_->run("CREATE TRIGGER refuse_mm BEFORE UPDATE ON zn_songs FOR EACH ROW "
                 "IF NEW.Title = 'Da MusicMaster' THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'rifiutata'; END IF");
    write(data() / "SONG-1.DAT", "[CODICEDISC]N1");
    write(data() / "SONG-2.DAT", "[CODICEDISC]F1");
    write(data() / "Backup" / "SONG-1.DAT", "di ieri");
    write(data() / "MMSONG.TXT", "Code=A1~Title=Da MusicMaster\r\n");
    const json status = import(login("anna", "R1"));

    EXPECT_EQ(status["failed"], 2) << status.dump();
    EXPECT_EQ(text_of(data() / "Backup" / "SONG-1.DAT"), "di ieri");
    EXPECT_EQ(text_of(data() / "Backup" / "SONG-1 (1).DAT"), "[CODICEDISC]N1");
    EXPECT_TRUE(fs::exists(data() / "SONG-2.DAT"));
    EXPECT_TRUE(fs::exists(data() / "MMSONG.TXT"));
    EXPECT_NE(todays_log().find("MMSONG.TXT: non cancellato, righe non scritte"), std::string::npos);
}

// A "Backup" folder planted as a link to a folder outside: the written row's file stays where
// it was, nothing reaches the outside folder, and the line says why (the plain move into a
// real "Backup" is the first test's).
TEST_F(ExternalOnDatabase, ABackupFolderPlantedAsALinkTakesNoFileOutside) {
    write(definitions() / "ImportDAT.txt", kImportDat);
    write(data() / "SONG-1.DAT", "[CANZONE]Nuova[CODICEDISC]B1[TRACCIA]2\r\n");
    const fs::path outside = folder_.path() / "fuori";
    fs::create_directories(outside);
    fs::create_symlink(outside, data() / "Backup");
    const json status = import(login("anna", "R1"));

    EXPECT_EQ(status["imported"], 1) << status.dump();
    const std::vector<std::string> all = texts(status);
    const std::string refusal = fmt::format("; non spostato in Backup: {}: è un collegamento o porta fuori dalla sua cartella",
                                            (data() / "Backup").string());
    EXPECT_EQ(std::ranges::count_if(all, [&](const std::string& text) { return text.ends_with(refusal); }), 1)
        << status.dump();
    EXPECT_EQ(text_of(data() / "SONG-1.DAT"), "[CANZONE]Nuova[CODICEDISC]B1[TRACCIA]2\r\n");
    EXPECT_TRUE(fs::is_empty(outside));
}

// MMSONG.TXT planted as a link to a file outside the data folder: not read, nothing of it
// written, and neither it nor the file it points to removed (the plain read and removal are
// the first test's).
TEST_F(ExternalOnDatabase, AMusicMasterListPlantedAsALinkIsNotRead) {
    write(definitions() / "ImportDAT.txt", kImportDat);
    const fs::path outside = folder_.path() / "fuori.txt";
    write(outside, "Code=A1~Title=Da fuori\r\n");
    fs::create_directories(data());
    fs::create_symlink(outside, data() / "MMSONG.TXT");
    const json status = import(login("anna", "R1"));

    EXPECT_EQ(first_column("SELECT Title FROM zn_songs WHERE ID=1"), std::vector<std::string>{"Vecchia"});
    EXPECT_EQ(text_of(outside), "Code=A1~Title=Da fuori\r\n");
    EXPECT_TRUE(fs::is_symlink(data() / "MMSONG.TXT"));
    const std::string refusal = (data() / "MMSONG.TXT").string() + ": è un collegamento o porta fuori dalla sua cartella";
    const std::vector<std::string> all = texts(status);
    EXPECT_EQ(std::ranges::count_if(all, [&](const std::string& text) { return text.find(refusal) != std::string::npos; }), 1)
        << status.dump();
}

// The channel's data folder swapped for a link to a real folder (another disk, say) after the
// options counted its files: the folder is named by the station's settings and must not be a
// link, so the options count nothing and say why, and the import refuses the folder in the
// same words; nothing of it is read, written or moved.
TEST_F(ExternalOnDatabase, ADataFolderThatIsALinkIsRefusedAlikeByTheOptionsAndTheImport) {
    write(definitions() / "ImportDAT.txt", kImportDat);
    const fs::path real = folder_.path() / "disco";
    const std::vector<std::pair<std::string, std::string>> files = {
        {"SONG-1.DAT", "[CANZONE]Nuova[CODICEDISC]A1[TRACCIA]1\r\n"},
        {"JINGLE.DAT", "[NOME]Sigla[CODICE]JINGLE"},
        {"MMSONG.TXT", "Code=A1~Title=Da MusicMaster\r\n"},
    };
    for (const auto& [name, bytes] : files) write(data() / name, bytes);
    const std::string anna = login("anna", "R1");
    const json before = parsed(run(R"({"cmd": "external_options"})", anna))["Ok"];
    EXPECT_EQ(before["song_files"], 1) << before.dump();
    EXPECT_TRUE(before["musicmaster_found"].get<bool>());

    fs::rename(data(), real);
    fs::create_symlink(real, data());
    const std::string refusal = data().string() + ": è un collegamento o porta fuori dalla sua cartella";
    const json options = parsed(run(R"({"cmd": "external_options"})", anna))["Ok"];
    EXPECT_EQ(options["song_files"], 0) << options.dump();
    EXPECT_EQ(options["clip_files"], 0) << options.dump();
    EXPECT_FALSE(options["musicmaster_found"].get<bool>());
    EXPECT_EQ(options["notes"], json::array({refusal})) << options.dump();

    const json status = import(anna);
    EXPECT_EQ(status["imported"], 0) << status.dump();
    const std::vector<std::string> all = texts(status);
    // Songs, clips and the scheduler's list, each refused in the same words.
    EXPECT_EQ(std::ranges::count_if(all, [&](const std::string& text) { return text.ends_with(refusal); }), 3)
        << status.dump();
    EXPECT_EQ(first_column("SELECT Title FROM zn_songs WHERE ID=1"), std::vector<std::string>{"Vecchia"});
    for (const auto& [name, bytes] : files) EXPECT_EQ(text_of(real / name), bytes) << name;
    EXPECT_FALSE(fs::exists(real / "Backup"));
}

TEST_F(ExternalOnDatabase, AListThatCannotBeRemovedIsLoggedAndTheImportGoesOn) {
    write(definitions() / "ImportDAT.txt", kImportDat);
    write(data() / "MMSONG.TXT", "Code=A1~Title=Da MusicMaster\r\n");
    if (!make_immutable(data() / "MMSONG.TXT")) GTEST_SKIP() << "chattr +i is refused here";
    const json status = import(login("anna", "R1"));
    EXPECT_EQ(last_texts(status, 1), std::vector<std::string>{"MusicMaster: aggiunti 0 di 0, modificati 1 di 1"});
    EXPECT_EQ(first_column("SELECT Title FROM zn_songs WHERE ID=1"), std::vector<std::string>{"Da MusicMaster"});
    EXPECT_NE(todays_log().find("MMSONG.TXT: Operation not permitted"), std::string::npos) << todays_log();
}

TEST_F(ExternalOnDatabase, RefusalsNameTheirReasonAndTheOptionsStillCount) {
    write(data() / "SONG-1.DAT", "[CODICEDISC]N1");
    const std::string select = invalid(catalog_->tables().translate("Select single channel"));
    const std::string all = login("anna", "ALL");
    EXPECT_EQ(run(R"({"cmd": "external_import"})", all), select);
    EXPECT_EQ(run(R"({"cmd": "external_export"})", all), select);
    const json options = parsed(run(R"({"cmd": "external_options"})", all))["Ok"];
    EXPECT_EQ(options["notes"], json::array({catalog_->tables().translate("Select single channel")}));
    EXPECT_FALSE(options["available"].get<bool>());

    // Read-only, on the import's key or on a table it writes, is no right to write the catalog.
    const std::string eva = login("eva", "R1");
    EXPECT_EQ(run(R"({"cmd": "external_import"})", eva), invalid(kNoImport));
    EXPECT_FALSE(parsed(run(R"({"cmd": "external_options"})", eva))["Ok"]["available"].get<bool>());
    const std::string ivo = login("ivo", "R1");
    EXPECT_EQ(run(R"({"cmd": "external_import"})", ivo), invalid(kNoImport));
    const json limited = parsed(run(R"({"cmd": "external_options"})", ivo))["Ok"];
    EXPECT_FALSE(limited["available"].get<bool>());
    EXPECT_EQ(limited["song_files"], 1);
    EXPECT_EQ(limited["notes"], json::array({"Senza ImportDAT.txt: i campi predefiniti del programma VB"}));
    EXPECT_EQ(engine_->import_job, nullptr);

    const json anna = parsed(run(R"({"cmd": "external_options"})", login("anna", "R1")))["Ok"];
    EXPECT_TRUE(anna["available"].get<bool>());
    EXPECT_EQ(anna["song_folder"], data().string());
    EXPECT_EQ(anna["musicmaster_file"], data().string() + "\\MMSONG.TXT");
    EXPECT_FALSE(anna["musicmaster_found"].get<bool>());
    EXPECT_FALSE(anna["export"]["config_found"].get<bool>());
    const domain::DateTime today = engine::utc_now();
    EXPECT_EQ(anna["export"]["since"], fmt::format("{:02}/{:02}/{:04} 00:00:00", today.day, today.month, today.year));
}

class ExternalExportOnDatabase : public ExternalOnDatabase {
protected:
    void SetUp() override {
        ExternalOnDatabase::SetUp();
        schema_->run("UPDATE zn_songs SET CreationDate=NOW(), ImportDate='2000-01-01', Artist='Ann' WHERE ID=1");
        schema_->run("UPDATE zn_songs SET Title='Yesterday' WHERE ID=1");
    }
    fs::path out() const { return folder_.path() / "out"; }
    void definition(std::string_view folder) {
        write(definitions() / "ExportDAT.txt",
              fmt::format("[Folder]\r\nSong={}\r\nClip={}\r\n[Song]\r\nTitle=#\r\nArtist=|\r\n[FilterSong]\r\nA1=Category\r\n",
                          folder, folder));
    }
    std::string stored_time() {
        auto document = config::SettingsDoc::load(*engine::main_config_path(*engine_));
        EXPECT_TRUE(document);
        return std::string(document->get("export", "R1", ""));
    }
};

TEST_F(ExternalExportOnDatabase, TheExportWritesOneFilePerChangedSongAndStoresItsStart) {
    definition(out().string());
    const json status = parsed(run(R"({"cmd": "external_export"})", login("anna", "R1")))["Ok"];
    EXPECT_EQ(text_of(out() / "Song-1.dat"), "#Yesterday|Ann\r\n");
    EXPECT_EQ(status["imported"], 1);
    EXPECT_EQ(status["skipped"], 0);
    EXPECT_EQ(texts(status), (std::vector<std::string>{"[FilterSong] A1=Category: manca la virgola tra colonna e valore",
                                                       "Canzoni: esportati 1", "Clip: niente da esportare"}));
    EXPECT_EQ(status["lines"][0]["outcome"], "skipped");
    EXPECT_EQ(stored_time().size(), 19u);
    EXPECT_NE(todays_log().find("Export External Data Song : Exported : 1"), std::string::npos);
}

TEST_F(ExternalExportOnDatabase, RowsAreReadInPagesAndEveryChangedSongGetsItsFile) {
    definition(out().string());
    schema_->run("INSERT INTO zn_songs (ID, Channel, Code, Title, Artist, CreationDate, ImportDate) "
                 "SELECT seq + 10, 'R1', CONCAT('P', seq), CONCAT('T', seq), 'Ann', NOW(), '2000-01-01' FROM seq_1_to_1000");
    const json status = parsed(run(R"({"cmd": "external_export"})", login("anna", "R1")))["Ok"];
    EXPECT_EQ(status["imported"], 1001);
    EXPECT_EQ(text_of(out() / "Song-1010.dat"), "#T1000|Ann\r\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(out()), fs::directory_iterator()), 1001);
}

TEST_F(ExternalExportOnDatabase, AFileThatCannotBeWrittenKeepsTheLastExportTime) {
    definition(out().string());
    fs::create_directories(out());
    if (!make_immutable(out())) GTEST_SKIP() << "chattr +i is refused here";
    const json status = parsed(run(R"({"cmd": "external_export"})", login("anna", "R1")))["Ok"];
    EXPECT_EQ(status["failed"], 1);
    EXPECT_EQ(status["lines"][1]["file"], out().string() + "\\Song-1.dat");
    EXPECT_EQ(stored_time(), "");
}

TEST_F(ExternalExportOnDatabase, AFolderThatIsNotAbsoluteIsRefusedBeforeAnyFile) {
    for (const std::string folder : {"", "a\\b", "D:\\Export"}) {
        SCOPED_TRACE(folder);
        definition(folder);
        const json status = parsed(run(R"({"cmd": "external_export"})", login("anna", "R1")))["Ok"];
        const std::vector<std::string> lines = texts(status);
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[0], "Canzoni: cartella non valida");
        EXPECT_EQ(lines[1], "Clip: cartella non valida");
        EXPECT_TRUE(lines[2].starts_with("2 non esportati: la prossima esportazione riparte dal ")) << lines[2];
        EXPECT_EQ(status["failed"], 2);
        EXPECT_EQ(stored_time(), "");
    }
    EXPECT_FALSE(fs::exists("a"));
    EXPECT_FALSE(fs::exists("D:"));
}

// A link planted in place of the export folder the definition names: no song's file is
// written there, the export says why, and the last export time stays as it was.
TEST_F(ExternalExportOnDatabase, AnExportFolderThatIsALinkTakesNoFileOutside) {
    definition(out().string());
    const fs::path outside = folder_.path() / "fuori";
    write(outside / "Song-1.dat", "kept");
    fs::create_directory_symlink(outside, out());
    const json status = parsed(run(R"({"cmd": "external_export"})", login("anna", "R1")))["Ok"];
    const std::string refused = out().string() + ": è un collegamento o porta fuori dalla sua cartella";
    const std::vector<std::string> lines = texts(status);
    ASSERT_GE(lines.size(), 2u) << status.dump();
    EXPECT_EQ(lines[1], "Canzoni: " + refused);
    EXPECT_EQ(status["failed"], 1);
    EXPECT_EQ(text_of(outside / "Song-1.dat"), "kept");
    EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), 1);
    EXPECT_EQ(stored_time(), "");
}

// Links planted in the shared folder in place of the definition file and of the folder of
// the configuration that keeps the last export's time: the definition outside is not read
// (the channel has none), and the time outside is neither read nor rewritten.
TEST_F(ExternalExportOnDatabase, TheDefinitionAndTheExportTimeAreNotReachedThroughALink) {
    const fs::path outside = folder_.path() / "fuori";
    write(outside / "ExportDAT.txt", fmt::format("[Folder]\r\nSong={}\r\n[Song]\r\nTitle=#\r\n", out().string()));
    fs::create_directories(definitions());
    fs::create_symlink(outside / "ExportDAT.txt", definitions() / "ExportDAT.txt");
    const std::string anna = login("anna", "R1");
    EXPECT_EQ(run(R"({"cmd": "external_export"})", anna),
              invalid("il canale non ha ExportDAT.txt, o l'utente non può esportare"));
    EXPECT_FALSE(fs::exists(out()));

    fs::remove(definitions() / "ExportDAT.txt");
    definition(out().string());
    const fs::path config = *engine::main_config_path(*engine_);
    config::SettingsDoc stored;
    stored.section_or_add("export").set("R1", "2001-02-03 04:05:06");
    ASSERT_TRUE(stored.save(outside / config.filename()));
    const std::string before = text_of(outside / config.filename());
    if (fs::exists(config.parent_path())) fs::remove_all(config.parent_path());
    fs::create_directory_symlink(outside, config.parent_path());
    const json options = parsed(run(R"({"cmd": "external_options"})", anna))["Ok"];
    const domain::DateTime today = engine::utc_now();
    EXPECT_EQ(options["export"]["since"], fmt::format("{:02}/{:02}/{:04} 00:00:00", today.day, today.month, today.year));
    const json status = parsed(run(R"({"cmd": "external_export"})", anna))["Ok"];
    EXPECT_EQ(status["imported"], 1) << status.dump();
    EXPECT_EQ(text_of(outside / config.filename()), before);
    // "{file}: {why}", the refusal naming the file it looked for.
    EXPECT_NE(todays_log().find(config.string() + ": " + config.string() +
                                ": è un collegamento o porta fuori dalla sua cartella"),
              std::string::npos)
        << todays_log();
}

}  // namespace external_test
