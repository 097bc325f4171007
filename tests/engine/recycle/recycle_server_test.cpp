// The recycle bin of media files on the MySQL catalog of the harness's MariaDB, with the
// media in a temporary folder: files moved into the RecycleBin folder beside them (or
// deleted at once with 0 days), files other records still name left in place, rows restored
// and deleted from the list's grid, the hourly purge on an injected date, and rows of the
// shared list that name files outside any RecycleBin folder left alone.

#include "catalog/mysql/core/mysql_catalog.hpp"
#include "db/row_values.hpp"
#include "db/test_database.hpp"
#include "engine/core/engine.hpp"
#include "engine/recycle/recycle_files.hpp"
#include "engine_commands.hpp"
#include "engine_on_database.hpp"
#include "temp_folder.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace recycle_server_test {

using namespace nuv;
using nlohmann::json;
using nuv::testing::invalid;
using nuv::testing::parsed;
namespace fs = std::filesystem;

// RDX is a radio channel, TVX a television channel (kind Tv). Songs name their files by
// the absolute paths written into the statements below ({m} is the media folder).
constexpr const char* kData = R"(
INSERT INTO zn_channel (ID, Acronym, Name, Type, LengthFormat) VALUES (1, 'RDX', 'Radio X', 0, 0), (2, 'TVX', 'Tele X', 2, 0);
INSERT INTO zn_users (User, Pwd, UserType) VALUES ('anna', 'a', 'M');
)";

class RecycleOnDatabase : public nuv::testing::EngineOnDatabase {
protected:
    void SetUp() override {
        media_ = folder_.path() / "media";
        fs::create_directories(media_);
        fs::create_directories(shared());
        start("eng_recycle", kData);
        const std::string m = media_.string();
        schema_->run(fmt::format(R"(
INSERT INTO zn_source (ID, Name, Type, Path) VALUES (1, 'Disco', 0, '{0}');
INSERT INTO zn_songs (ID, Channel, Code, Title, Source, Filename, Fileaudio) VALUES
  (1, 'RDX', 'S1', 'Uno', '1', '{0}/x.mp3', '{0}/x.wav'),
  (2, 'RDX', 'S2', 'Due', '1', '{0}/shared.mp3', NULL),
  (3, 'RDX', 'S3', 'Tre', '1', '{0}/gone.mp3', NULL),
  (4, 'TVX', 'S4', 'Quattro', '1', '{0}/tv.mp4', '{0}/tv.wav'),
  (5, 'RDX', 'S5', 'Cinque', '1', '  ', ''),
  (6, 'RDX', 'S6', 'Fuori', '1', '{1}', NULL),
  (7, 'RDX', 'S7', 'Risale', '1', '..\\secret.txt', NULL),
  (8, 'RDX', 'S8', 'Senza', '0', '{0}/solo.mp3', NULL),
  (9, 'RDX', 'S9', 'Legame', '1', 'link.mp3', NULL);
INSERT INTO zn_clips (ID, Channel, Code, Title, Source, Filename) VALUES (1, 'TVX', 'K1', 'Clip', '1', '{0}/SHARED.mp3');
)", m, secret().string()));
        start_engine();
        session_ = login("anna", "RDX");
    }

    // A file beside the media folder, which no record's file may reach.
    fs::path secret() const { return folder_.path() / "secret.txt"; }
    fs::path make(const fs::path& file, std::string_view text = "audio") {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }
    void set_days(std::string_view days) {
        make(shared() / "Config" / "Zentaro_Configuration.xml",
             fmt::format("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Settings>\n  <root>\n    <recyclebin_days>{}"
                         "</recyclebin_days>\n  </root>\n</Settings>\n",
                         days));
    }
    std::string recycle(std::int64_t id, const std::optional<std::string>& session) {
        const std::uint64_t songs = grid("songs", session);
        return run(fmt::format(R"({{"cmd": "recycle_file", "grid": {}, "id": {}}})", songs, id), session);
    }
    std::vector<std::string> bin_rows() {
        return first_column("SELECT CONCAT(FilenameFrom, '|', Filename, '|', Source, '|', "
                            "IFNULL(DATE_FORMAT(DateTimeUTC, '%Y-%m-%d %H:%i:%s'), 'NULL')) FROM zn_recyclebin ORDER BY ID");
    }
    std::int64_t add_row(const std::string& from, const std::string& in_bin, std::string_view date = "2024-01-01") {
        schema_->run(fmt::format("INSERT INTO zn_recyclebin (FilenameFrom, Filename, Source, DateTimeUTC) VALUES "
                                 "('{}', '{}', '0', '{} 00:00:00');",
                                 from, in_bin, date));
        return std::stoll(first_column("SELECT MAX(ID) FROM zn_recyclebin").front());
    }
    bool changed_recyclebin() {
        for (const engine::SeqEvent& event : events_)
            if (const auto* changed = std::get_if<engine::TableChanged>(&event.event); changed && changed->table == "recyclebin")
                return true;
        return false;
    }

    fs::path media_;
    std::optional<std::string> session_;
};

TEST_F(RecycleOnDatabase, AFileGoesIntoTheRecycleBinBesideIt) {
    const fs::path x = make(media_ / "x.mp3"), wav = make(media_ / "x.wav");
    make(media_ / "RecycleBin" / "x.mp3", "older");
    const json reply = parsed(recycle(1, session_));
    const std::string target = (media_ / "RecycleBin" / "x (1).mp3").string();
    // A radio channel leaves the audio file where it is.
    EXPECT_EQ(reply["Ok"]["done"], json({x.string()})) << reply.dump();
    EXPECT_EQ(reply["Ok"]["kept"], json::array()) << reply.dump();
    EXPECT_FALSE(fs::exists(x));
    EXPECT_TRUE(fs::exists(wav));
    EXPECT_EQ(text_of(target), "audio");
    const std::vector<std::string> rows = bin_rows();
    ASSERT_EQ(rows.size(), 1U);
    EXPECT_TRUE(rows[0].starts_with(fmt::format("{}|{}|0|", x.string(), target))) << rows[0];
    const domain::DateTime now = engine::utc_now();
    EXPECT_NE(rows[0].find(fmt::format("|{:04}-{:02}-{:02} ", now.year, now.month, now.day)), std::string::npos)
        << rows[0];
    EXPECT_TRUE(changed_recyclebin());
    EXPECT_NE(todays_log().find(fmt::format("RECYCLE BIN. File moved from {} to {}", x.string(), target)),
              std::string::npos);
    EXPECT_EQ(first_column("SELECT UPDATE_NAME FROM table_last_update WHERE TABLE_NAME='zn_recyclebin'"),
              (std::vector<std::string>{"REGIA"}));

    // A television channel of the kind Tv moves the audio file too.
    const fs::path tv = make(media_ / "tv.mp4"), tv_wav = make(media_ / "tv.wav");
    const std::optional<std::string> tele = login("anna", "TVX");
    const json moved = parsed(recycle(4, tele));
    EXPECT_EQ(moved["Ok"]["done"], json({tv.string(), tv_wav.string()})) << moved.dump();
    EXPECT_TRUE(fs::exists(media_ / "RecycleBin" / "tv.wav"));
}

TEST_F(RecycleOnDatabase, FilesStillNamedOrMissingOrAbsentStay) {
    const fs::path shared_file = make(media_ / "shared.mp3");
    const json kept = parsed(recycle(2, session_));
    EXPECT_EQ(kept["Ok"]["done"], json::array()) << kept.dump();
    EXPECT_EQ(kept["Ok"]["kept"],
              json::parse(fmt::format(R"([{{"file": "{}", "reason": "usato da un altro elemento, lasciato al suo posto"}}])",
                                      shared_file.string())));
    EXPECT_TRUE(fs::exists(shared_file));
    // A file not on disk is passed over in silence.
    const json silent = parsed(recycle(3, session_));
    EXPECT_EQ(silent["Ok"]["done"], json::array()) << silent.dump();
    EXPECT_EQ(silent["Ok"]["kept"], json::array()) << silent.dump();
    EXPECT_TRUE(bin_rows().empty());
    EXPECT_EQ(recycle(5, session_), invalid("nessun file per l'elemento Cinque"));
    EXPECT_EQ(recycle(99, session_), invalid("elemento non trovato nella griglia"));
    const std::uint64_t programs = grid("programs", session_);
    EXPECT_EQ(run(fmt::format(R"({{"cmd": "recycle_file", "grid": {}, "id": 1}})", programs), session_),
              invalid("programs: niente file da togliere"));
    // A dcp sheet keeps media marks and its writer's stamp, yet a dcp has no file of its own to
    // recycle: only the elements that own their file give it up.
    const std::uint64_t dcp = grid("dcp", session_);
    EXPECT_EQ(run(fmt::format(R"({{"cmd": "recycle_file", "grid": {}, "id": 1}})", dcp), session_),
              invalid("dcp: niente file da togliere"));
    // A grid opened as "SONGS" is the songs table, with the same checks: the shared file stays.
    const std::uint64_t upper = grid("SONGS", session_);
    EXPECT_EQ(parsed(run(fmt::format(R"({{"cmd": "recycle_file", "grid": {}, "id": 2}})", upper), session_)), kept);
    EXPECT_TRUE(fs::exists(shared_file));
}

// A stored path is any text a client or another program saved: a file outside the record's
// source folder (named whole, climbing out with "..", a link out of the folder, or of a record
// without a source) is
// never moved or deleted, with the bin on or deleting at once, by "recycle_file" or "delete".
TEST_F(RecycleOnDatabase, FilesOutsideTheirSourcesFolderStay) {
    const fs::path solo = make(media_ / "solo.mp3");
    const fs::path outside = make(secret(), "not the station's");
    fs::create_symlink(outside, media_ / "link.mp3");
    const auto left = [](const std::string& file) {
        return json::parse(fmt::format(
            R"([{{"file": {}, "reason": "lasciato al suo posto, è fuori dalla cartella della sua sorgente"}}])",
            json(file).dump()));
    };
    for (const std::string_view days : {"31", "0"}) {
        SCOPED_TRACE(days);
        set_days(days);
        const std::vector<std::pair<std::int64_t, std::string>> cases = {
            {6, outside.string()}, {7, (media_.string() + "\\..\\secret.txt")}, {8, solo.string()},
            {9, (media_.string() + "\\link.mp3")}};
        for (const auto& [id, file] : cases) {
            const json reply = parsed(recycle(id, session_));
            EXPECT_EQ(reply["Ok"]["done"], json::array()) << reply.dump();
            EXPECT_EQ(reply["Ok"]["kept"], left(file)) << reply.dump();
        }
        EXPECT_EQ(text_of(outside), "not the station's");
        EXPECT_EQ(text_of(solo), "audio");
        EXPECT_FALSE(fs::exists(folder_.path() / "RecycleBin"));
        EXPECT_FALSE(fs::exists(media_ / "RecycleBin"));
        EXPECT_TRUE(bin_rows().empty());
    }
    // Deleting the records removes their rows and leaves their files.
    const json deleted =
        parsed(run(fmt::format(R"({{"cmd": "delete", "grid": {}, "ids": [6, 7, 8, 9]}})", grid("songs", session_)), session_));
    EXPECT_TRUE(deleted.contains("Ok")) << deleted.dump();
    EXPECT_EQ(first_column("SELECT COUNT(*) FROM zn_songs WHERE ID IN (6, 7, 8, 9)"), (std::vector<std::string>{"0"}));
    EXPECT_EQ(text_of(outside), "not the station's");
    EXPECT_EQ(text_of(solo), "audio");
    EXPECT_TRUE(fs::is_symlink(media_ / "link.mp3"));
}

TEST_F(RecycleOnDatabase, ZeroDaysDeletesAtOnce) {
    set_days("0");
    const fs::path x = make(media_ / "x.mp3");
    const json reply = parsed(recycle(1, session_));
    EXPECT_EQ(reply["Ok"]["done"], json({x.string()})) << reply.dump();
    EXPECT_FALSE(fs::exists(x));
    EXPECT_FALSE(fs::exists(media_ / "RecycleBin"));
    EXPECT_TRUE(bin_rows().empty());
    EXPECT_NE(todays_log().find(fmt::format("Removed file [MaxDays = 0]: {}", x.string())), std::string::npos);
    // A days text that is not a number keeps the default rather than deleting at once.
    set_days("abc");
    const fs::path again = make(media_ / "x.mp3");
    EXPECT_EQ(parsed(recycle(1, session_))["Ok"]["done"], json({again.string()}));
    EXPECT_TRUE(fs::exists(media_ / "RecycleBin" / "x.mp3"));
}

// The station's configuration reached through a link planted as the shared folder's Config
// is not read: the bin keeps its default, and a file goes to it rather than being deleted at
// once as the configuration outside says.
TEST_F(RecycleOnDatabase, TheBinsSettingsAreNotReadThroughALink) {
    set_days("0");
    const fs::path outside = folder_.path() / "fuori";
    fs::rename(shared() / "Config", outside);
    fs::create_directory_symlink(outside, shared() / "Config");
    const fs::path x = make(media_ / "x.mp3");
    EXPECT_EQ(parsed(recycle(1, session_))["Ok"]["done"], json({x.string()}));
    EXPECT_TRUE(fs::exists(media_ / "RecycleBin" / "x.mp3"));
}

TEST_F(RecycleOnDatabase, RestoreAsksBeforeReplacingAndMovesOver) {
    const fs::path origin = make(media_ / "back.mp3", "new one");
    const fs::path in_bin = make(media_ / "RecycleBin" / "back.mp3", "old one");
    const std::int64_t id = add_row(origin.string(), in_bin.string());
    const std::uint64_t bin = grid("recyclebin", session_);
    const auto restore = [&](bool overwrite) {
        return parsed(run(fmt::format(R"({{"cmd": "recycle_restore", "grid": {}, "ids": [{}], "overwrite": {}}})", bin, id,
                                      overwrite),
                          session_));
    };
    const json asked = restore(false);
    EXPECT_EQ(asked["Ok"]["done"], json::array()) << asked.dump();
    EXPECT_EQ(asked["Ok"]["exist"], json({id})) << asked.dump();
    EXPECT_EQ(text_of(origin), "new one");
    EXPECT_EQ(bin_rows().size(), 1U);
    EXPECT_EQ(restore(true)["Ok"]["done"], json({origin.string()}));
    EXPECT_EQ(text_of(origin), "old one");
    EXPECT_FALSE(fs::exists(in_bin));
    EXPECT_TRUE(bin_rows().empty());
    EXPECT_TRUE(changed_recyclebin());
}

TEST_F(RecycleOnDatabase, GridDeleteRemovesFilesAndRows) {
    const fs::path in_bin = make(media_ / "RecycleBin" / "a.mp3");
    const std::int64_t present = add_row((media_ / "a.mp3").string(), in_bin.string());
    const std::int64_t missing = add_row((media_ / "b.mp3").string(), (media_ / "RecycleBin" / "b.mp3").string());
    const std::uint64_t bin = grid("recyclebin", session_);
    json reply =
        parsed(run(fmt::format(R"({{"cmd": "delete", "grid": {}, "ids": [{}, {}]}})", bin, present, missing), session_));
    ASSERT_TRUE(reply.contains("Ok")) << reply.dump();
    EXPECT_EQ(reply["Ok"]["deleted"], json({present, missing})) << reply.dump();
    EXPECT_FALSE(fs::exists(in_bin));
    EXPECT_TRUE(bin_rows().empty());
    EXPECT_EQ(run(fmt::format(R"({{"cmd": "recycle_restore", "grid": {}, "ids": [1]}})", grid("songs", session_)), session_),
              invalid("non è la lista del cestino"));
}

TEST_F(RecycleOnDatabase, HostileRowsTouchNoFile) {
    const fs::path victim = make(media_ / "victim.txt", "keep me");
    const fs::path other = make(media_ / "other.mp3", "keep me too");
    const std::int64_t hostile = add_row((media_ / "x.mp3").string(), victim.string());
    const std::int64_t escape = add_row(other.string(), (media_ / "RecycleBin" / ".." / "other.mp3").string());
    const std::uint64_t bin = grid("recyclebin", session_);
    const json deleted =
        parsed(run(fmt::format(R"({{"cmd": "delete", "grid": {}, "ids": [{}, {}]}})", bin, hostile, escape), session_));
    EXPECT_EQ(deleted["Ok"]["deleted"], json::array()) << deleted.dump();
    EXPECT_EQ(deleted["Ok"]["not_deleted"].size(), 2U) << deleted.dump();
    // A restore of a real bin file to a place it did not come from.
    const fs::path in_bin = make(media_ / "RecycleBin" / "passwd");
    const std::int64_t elsewhere = add_row((folder_.path() / "elsewhere" / "passwd").string(), in_bin.string());
    const json restored = parsed(run(
        fmt::format(R"({{"cmd": "recycle_restore", "grid": {}, "ids": [{}], "overwrite": true}})", bin, elsewhere),
        session_));
    EXPECT_EQ(restored["Ok"]["done"], json::array()) << restored.dump();
    EXPECT_FALSE(fs::exists(folder_.path() / "elsewhere" / "passwd"));
    EXPECT_TRUE(fs::exists(in_bin));
    // Nor does the purge.
    engine::purge_recycle_bin(*engine_, domain::DateTime{2030, 1, 1, 0, 0, 0, 0});
    EXPECT_EQ(text_of(victim), "keep me");
    EXPECT_EQ(text_of(other), "keep me too");
    EXPECT_EQ(bin_rows().size(), 2U);
    EXPECT_NE(todays_log().find("left alone"), std::string::npos);
}

// A row's RecycleBin folder must lie, links followed, in a source's folder or be the shared
// folder's: one elsewhere on the disk, or reached through a link planted in the media folder,
// is neither emptied nor restored from, by a user or by the purge.
TEST_F(RecycleOnDatabase, BinFoldersOutsideTheStationsFoldersTouchNoFile) {
    const fs::path outside = folder_.path() / "outside";
    const fs::path elsewhere = make(folder_.path() / "elsewhere" / "RecycleBin" / "f.mp3", "elsewhere");
    make(outside / "g.mp3", "outside");
    fs::create_directories(media_ / "sub");
    fs::create_symlink(outside, media_ / "sub" / "RecycleBin");
    const std::int64_t far = add_row((folder_.path() / "elsewhere" / "f.mp3").string(), elsewhere.string());
    const std::int64_t linked = add_row((media_ / "sub" / "g.mp3").string(), (media_ / "sub" / "RecycleBin" / "g.mp3").string());
    const std::uint64_t bin = grid("recyclebin", session_);
    const std::string reason = "è fuori dalle cartelle delle sorgenti e dal cestino della cartella condivisa";

    const json restored = parsed(run(
        fmt::format(R"({{"cmd": "recycle_restore", "grid": {}, "ids": [{}, {}], "overwrite": true}})", bin, far, linked),
        session_));
    EXPECT_EQ(restored["Ok"]["done"], json::array()) << restored.dump();
    EXPECT_EQ(restored["Ok"]["kept"],
              json::parse(fmt::format(R"([{{"file": {}, "reason": {}}}, {{"file": {}, "reason": {}}}])",
                                      json(elsewhere.string()).dump(), json("non ripristinato: " + reason).dump(),
                                      json((media_ / "sub" / "RecycleBin" / "g.mp3").string()).dump(),
                                      json("non ripristinato: " + reason).dump())))
        << restored.dump();
    EXPECT_FALSE(fs::exists(media_ / "sub" / "g.mp3"));
    EXPECT_FALSE(fs::exists(folder_.path() / "elsewhere" / "f.mp3"));

    const json deleted = parsed(run(fmt::format(R"({{"cmd": "delete", "grid": {}, "ids": [{}, {}]}})", bin, far, linked), session_));
    EXPECT_EQ(deleted["Ok"]["deleted"], json::array()) << deleted.dump();
    ASSERT_EQ(deleted["Ok"]["not_deleted"].size(), 2U) << deleted.dump();
    EXPECT_NE(deleted.dump().find(json(reason).dump()), std::string::npos) << deleted.dump();

    engine::purge_recycle_bin(*engine_, domain::DateTime{2030, 1, 1, 0, 0, 0, 0});
    EXPECT_EQ(text_of(elsewhere), "elsewhere");
    EXPECT_EQ(text_of(outside / "g.mp3"), "outside");
    EXPECT_EQ(bin_rows().size(), 2U);
    EXPECT_NE(todays_log().find("outside the station's folders"), std::string::npos);
}

// The bin's own steps reach their files beneath the folders' descriptors, whatever `hold`
// saw before: a RecycleBin folder swapped for a link to a folder outside moves and deletes
// nothing there, by the steps alone or through "recycle_file". The control first: the same
// steps within the media folder.
TEST_F(RecycleOnDatabase, TheBinsStepsNeverPassALink) {
    const fs::path outside = folder_.path() / "outside";
    make(outside / "g.mp3", "outside");
    make(outside / "x.mp3", "outside");
    const fs::path file = media_ / "sub" / "g.mp3", in_bin = media_ / "sub" / "RecycleBin" / "g.mp3";
    const engine::BinFolders bins(*engine_);
    make(file, "media");
    EXPECT_EQ(bins.move(file.string(), in_bin.string(), false), std::nullopt);
    EXPECT_EQ(text_of(in_bin), "media");
    EXPECT_EQ(bins.remove(in_bin.string()), std::nullopt);
    EXPECT_FALSE(fs::exists(in_bin));

    const auto refused = [](const fs::path& folder) {
        return std::optional(folder.string() + ": è un collegamento o porta fuori dalla sua cartella");
    };
    fs::remove_all(media_ / "sub" / "RecycleBin");
    fs::create_symlink(outside, media_ / "sub" / "RecycleBin");
    make(file, "media");
    EXPECT_EQ(bins.move(file.string(), in_bin.string(), true), refused(media_ / "sub" / "RecycleBin"));
    EXPECT_EQ(bins.remove(in_bin.string()), refused(media_ / "sub" / "RecycleBin"));
    EXPECT_EQ(bins.move(in_bin.string(), file.string(), true), refused(media_ / "sub" / "RecycleBin"));
    EXPECT_EQ(text_of(outside / "g.mp3"), "outside");
    EXPECT_EQ(text_of(file), "media");

    // A song's bin planted as a link: its file stays where it is, the folder outside as it was.
    const fs::path x = make(media_ / "x.mp3", "song");
    fs::create_symlink(outside, media_ / "RecycleBin");
    const json reply = parsed(recycle(1, session_));
    EXPECT_EQ(reply["Ok"]["done"], json::array()) << reply.dump();
    EXPECT_EQ(reply["Ok"]["kept"],
              json::parse(fmt::format(R"([{{"file": {}, "reason": {}}}])", json(x.string()).dump(),
                                      json("non spostato nel cestino: " + *refused(media_ / "RecycleBin")).dump())));
    EXPECT_EQ(text_of(x), "song");
    EXPECT_EQ(text_of(outside / "x.mp3"), "outside");
    EXPECT_TRUE(bin_rows().empty());
}

TEST_F(RecycleOnDatabase, HourlyPurgeDeletesRowsAtOrBeforeTheLimit) {
    const fs::path january = make(media_ / "RecycleBin" / "jan.mp3");
    const fs::path march = make(media_ / "RecycleBin" / "mar.mp3");
    add_row((media_ / "jan.mp3").string(), january.string(), "2024-01-05");
    add_row((media_ / "mar.mp3").string(), march.string(), "2024-03-01");
    set_days("9223372036854775807");  // a limit before any date: nothing
    engine::purge_recycle_bin(*engine_, domain::DateTime{2024, 2, 5, 0, 0, 0, 0});
    EXPECT_EQ(bin_rows().size(), 2U);
    set_days("31");
    engine::purge_recycle_bin(*engine_, domain::DateTime{2024, 2, 5, 0, 0, 0, 0});
    EXPECT_FALSE(fs::exists(january));
    EXPECT_TRUE(fs::exists(march));
    ASSERT_EQ(bin_rows().size(), 1U);
    EXPECT_NE(todays_log().find(fmt::format("RECYCLE BIN AUTOMATIC. File deleted {} because 05/01/2024 00:00:00 <= "
                                            "05/01/2024 00:00:00",
                                            january.string())),
              std::string::npos);
    EXPECT_EQ(engine::purge_limit(domain::DateTime{2024, 2, 5, 0, 0, 0, 0}, 9223372036854775807), std::nullopt);
    EXPECT_EQ(engine::purge_limit(domain::DateTime{2024, 2, 5, 0, 0, 0, 0}, 31),
              (domain::DateTime{2024, 1, 5, 0, 0, 0, 0}));
}

TEST_F(RecycleOnDatabase, ASegmentsFileAndADeletedSongsFileGoIntoTheBin) {
    const std::string m = media_.string();
    schema_->run(fmt::format(R"(
INSERT INTO zn_programs (ID, Channel, Code, Title, Source) VALUES (20, 'RDX', 'P20', 'Rubrica', '1');
INSERT INTO zn_programs_segment (ID, ID_Element, Segment, Title, Filename) VALUES (8, 20, 1, 'Prima', '{}/seg.mp4');
)", m));
    const fs::path segment = make(media_ / "seg.mp4");
    const json opened = open(grid("programs", session_), 20, session_);
    ASSERT_TRUE(opened.contains("Ok")) << opened.dump();
    const std::uint64_t sheet = opened["Ok"]["sheet"].get<std::uint64_t>();
    const auto recycle_segment = [&](int index) {
        return run(fmt::format(R"({{"cmd": "recycle_segment_file", "sheet": {}, "segment": {}}})", sheet, index),
                   session_);
    };
    EXPECT_EQ(recycle_segment(1), invalid("segmento non ancora salvato"));
    const json moved = parsed(recycle_segment(0));
    EXPECT_EQ(moved["Ok"]["done"], json({segment.string()})) << moved.dump();
    EXPECT_TRUE(fs::exists(media_ / "RecycleBin" / "seg.mp4"));

    // Deleting a song from its grid sends its file to the bin too.
    const fs::path x = make(media_ / "x.mp3");
    const json deleted =
        parsed(run(fmt::format(R"({{"cmd": "delete", "grid": {}, "ids": [1]}})", grid("songs", session_)), session_));
    ASSERT_TRUE(deleted.contains("Ok")) << deleted.dump();
    EXPECT_EQ(deleted["Ok"]["deleted"], json({1})) << deleted.dump();
    EXPECT_FALSE(fs::exists(x));
    EXPECT_TRUE(fs::exists(media_ / "RecycleBin" / "x.mp3"));
    EXPECT_EQ(bin_rows().size(), 2U);
}

}  // namespace recycle_server_test
