// Pre-listening on the MySQL catalog of the harness's MariaDB: "play" of songs and program
// segments with their files resolved against the source's folder, "play_row" on an open day
// with the row's own marks, "play_sheet" with typed values over the sheet's, the tokens each
// of them registers, and typed file fields that must not reach a file outside the media.

#include "engine/play/commands.hpp"
#include "engine_on_database.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace play_server_test {

using namespace nuv;
using nlohmann::json;
using nuv::testing::invalid;
using nuv::testing::parsed;

// Source 1 is the test's media folder, which holds a.mp3. Song 1 plays a.mp3 by its default
// marks, song 2 names a file that is not there and plays its short marks (mode 8). Program 10
// (source 1) has an untitled segment and a titled one. ivo may only read the songs and may
// not see the programs. Tomorrow's day has a row of song 1 with marks of its own and a note;
// a manual playlist and a clock have a row of song 1 with marks of their own.
constexpr const char* kData = R"(
INSERT INTO zn_channel (ID, Acronym, Name, Type, LengthFormat) VALUES (1, 'R1', 'Radio 1', 0, 0);
INSERT INTO zn_users (User, Pwd, UserType) VALUES ('anna', 'a', 'M'), ('ivo', 'i', 'M');
INSERT INTO zn_userrights (User, Channel, Operation, Rights) VALUES
  ('ivo', '', 'MENU-DB-SONGS', 2), ('ivo', '', 'MENU-DB-PROGRAMS', 1);
INSERT INTO zn_source (ID, Name, Type, Path) VALUES (1, 'Disco', 0, '{media}'), (2, 'Altro', 0, '{other}');
INSERT INTO zn_songs (ID, Channel, Code, Title, Artist, Source, Filename, Duration, MarkIn, MarkOut, Intro,
                      Outtro, MixIn, MixOut, ShortMarkIn, ShortMarkOut, Volume, ExecutionMode) VALUES
  (1, 'R1', 'S1', 'Alpha', 'ABBA', '1', 'a.mp3', 180000, 1000, 170000, 5000, 3000, 2000, 168000, 0, 0, 90, 0),
  (2, 'R1', 'S2', 'Beta', 'Bee', '1', 'missing.mp3', 200000, 500, 190000, 0, 0, 0, 0, 60000, 90000, 0, 8);
INSERT INTO zn_songs (ID, Channel, Code, Title, Source, Filename) VALUES
  (3, 'R1', 'S3', 'Fuori', '1', '/etc/hostname'), (4, 'R1', 'S4', 'Risale', '1', '..\\..\\etc\\hostname'),
  (5, 'R1', 'S5', 'Senza', '0', 'a.mp3'), (6, 'R1', 'S6', 'Unita', '1', '{media}/../other/b.mp3'),
  (7, 'R1', 'S7', 'Legame', '1', 'link.mp3');
INSERT INTO zn_programs (ID, Channel, Code, Title, Source, Filename) VALUES (10, 'R1', 'P10', 'Rubrica', '1', 'p.mp3');
INSERT INTO zn_programs_segment (ID, ID_Element, Segment, Title, Filename, Duration, MarkIn) VALUES
  (11, 10, 2, '', 'seg2.mp3', 60000, 100), (12, 10, 3, 'Terza parte', 'C:\\Media\\seg3.mp3', 30000, 0);
INSERT INTO zn_playlist (Channel, DT_Element, Position, Table_Element, ID_Element, Title, Duration, RunTime,
                         DT_StartAt, Id_Id, ModifiedByUser, MarkIn, MarkOut, Intro) VALUES
  ('R1', CURDATE() + INTERVAL 1 DAY, 1, 'zn_songs', 1, 'Alpha', 180000, 32400000,
   TIMESTAMP(CURDATE() + INTERVAL 1 DAY, '09:00:00'), 'k1', 1, 7000, 77000, 1500),
  ('R1', CURDATE() + INTERVAL 1 DAY, 2, 'NOTE', 0, 'Un annuncio', 0, 32580000,
   TIMESTAMP(CURDATE() + INTERVAL 1 DAY, '09:03:00'), 'k2', 0, 0, 0, 0);
INSERT INTO zn_manual_playlist (ID, Channel, Description) VALUES (1, 'R1', 'Mattino');
INSERT INTO zn_manual_playlist_detail (ID_Parent, Position, Table_Element, ID_Element, Title, Duration,
                                       ModifiedByUser, MarkIn, MarkOut) VALUES
  (1, 1, 'zn_songs', 1, '', 180000, 1, 3000, 33000);
INSERT INTO zn_clock_list (ID, Channel, Name, Duration) VALUES (1, 'R1', 'Ora', 3600000);
INSERT INTO zn_clock_element (ID_Clock, Channel, Position, Table_Element, ID_Element, Title, Duration,
                              ModifiedByUser, MarkIn, MarkOut) VALUES
  (1, 'R1', 0, 'zn_songs', 1, 'Alpha', 180000, 1, 4000, 44000);
)";

class PlayOnDatabase : public nuv::testing::EngineOnDatabase {
protected:
    void SetUp() override {
        folder_.write("media/a.mp3", "not really audio");
        folder_.write("other/b.mp3", "not really audio");
        std::filesystem::create_symlink(folder_.path() / "other" / "b.mp3", media_folder() / "link.mp3");
        std::string data = kData;
        data.replace(data.find("{media}"), 7, media_folder().string());
        data.replace(data.find("{media}"), 7, media_folder().string());
        data.replace(data.find("{other}"), 7, (folder_.path() / "other").string());
        start("engine_play", data.c_str());
        anna_ = login("anna", "R1");
        ivo_ = login("ivo", "R1");
    }

    std::filesystem::path media_folder() const { return folder_.path() / "media"; }
    // A file of a source's folder as the item names it, joined as the desktop program joins
    // it ("\\"), and as "play_file" gives it to the media route.
    std::string item_file(std::string_view source, std::string_view name) const {
        return (folder_.path() / source).string() + "\\" + std::string(name);
    }
    std::string local_file(std::string_view source, std::string_view name) const {
        return (folder_.path() / source / name).string();
    }

    std::string play(std::string_view members, const std::string& session) {
        return run(fmt::format(R"({{"cmd": "play", {}}})", members), session);
    }
    json item(const std::string& reply) {
        json parsed_reply = parsed(reply);
        EXPECT_TRUE(parsed_reply.contains("Ok")) << reply;
        return parsed_reply["Ok"];
    }
    std::string play_file(const std::string& token, const std::string& session) {
        return run(R"({"cmd": "play_file", "token": ")" + token + "\"}", session);
    }
    // The file "play_file" gives for the item's token.
    std::string served(const json& played, const std::string& session) {
        const json reply = parsed(play_file(played.value("token", ""), session));
        return reply["Ok"].value("path", "");
    }
    std::uint64_t open_song(std::int64_t id, const std::string& session) {
        const json opened = open(grid("songs", session), id, session);
        EXPECT_TRUE(opened.contains("Ok")) << opened.dump();
        return opened["Ok"].value("sheet", std::uint64_t{0});
    }
    std::string play_sheet(std::uint64_t sheet, std::string_view values, const std::string& session) {
        return run(fmt::format(R"({{"cmd": "play_sheet", "sheet": {}, "values": {{{}}}}})", sheet, values), session);
    }

    std::string anna_;
    std::string ivo_;
};

TEST_F(PlayOnDatabase, SongsWithTheirFilesMarksAndTokens) {
    const json alpha = item(play(R"("table": "zn_songs", "id": 1)", anna_));
    EXPECT_EQ(alpha.value("token", "").size(), 32u);
    EXPECT_EQ(alpha.value("title", ""), "Alpha");
    EXPECT_EQ(alpha.value("artist", ""), "ABBA");
    EXPECT_EQ(alpha.value("file", ""), item_file("media", "a.mp3"));
    EXPECT_TRUE(alpha.value("exists", false));
    for (const auto& [field, value] : std::vector<std::pair<std::string, std::int64_t>>{
             {"duration", 180000}, {"mark_in", 1000}, {"mark_out", 170000}, {"mix_in", 2000}, {"mix_out", 168000},
             {"intro", 5000}, {"outtro", 3000}, {"volume", 90}, {"execution_mode", 0}})
        EXPECT_EQ(alpha.value(field, std::int64_t{-1}), value) << field;
    EXPECT_EQ(served(alpha, anna_), local_file("media", "a.mp3"));
    // The token is this session's only.
    EXPECT_EQ(play_file(alpha.value("token", ""), ivo_), invalid("file non più disponibile"));

    // A missing file is no failure; execution mode 8 plays the short marks. The lists name
    // their tables without prefix.
    const json beta = item(play(R"("table": "songs", "id": 2)", anna_));
    EXPECT_EQ(beta.value("file", ""), item_file("media", "missing.mp3"));
    EXPECT_FALSE(beta.value("exists", true));
    EXPECT_EQ(beta.value("mark_in", 0), 60000);
    EXPECT_EQ(beta.value("mark_out", 0), 90000);
    EXPECT_EQ(beta.value("execution_mode", 0), 8);

    // Read-only rights are enough to listen.
    EXPECT_TRUE(item(play(R"("table": "zn_songs", "id": 1)", ivo_)).value("exists", false));
}

TEST_F(PlayOnDatabase, Refusals) {
    struct Case {
        std::string members;
        std::string session;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {R"("table": "zn_clock_list", "id": 1)", anna_, "clock_list: niente da ascoltare"},
        {R"("table": "zn_shows_episodes_segment", "id": 1)", anna_, "shows_episodes: niente da ascoltare"},
        {R"("table": "zn_songs", "id": 99)", anna_, "elemento non trovato"},
        {R"("table": "zn_programs", "id": 10)", ivo_, "tabella programs non permessa"},
        {R"("table": "zn_programs_segment", "id": 11)", ivo_, "tabella programs non permessa"},
    };
    for (const Case& c : cases) EXPECT_EQ(play(c.members, c.session), invalid(c.reason)) << c.members;
}

TEST_F(PlayOnDatabase, ProgramSegmentsTakeTheProgramsTitleAndSource) {
    const json untitled = item(play(R"("table": "zn_programs_segment", "id": 11)", anna_));
    EXPECT_EQ(untitled.value("title", ""), "Rubrica #2");
    EXPECT_EQ(untitled.value("file", ""), item_file("media", "seg2.mp3"));
    EXPECT_EQ(untitled.value("mark_in", 0), 100);
    // A drive path of another folder would be read from this computer's working folder.
    EXPECT_EQ(play(R"("table": "programs_segment", "id": 12)", anna_),
              invalid("Terza parte: il file è fuori dalla cartella della sua sorgente"));
}

// The media route streams whatever a token names: a stored file outside its source's folder
// gets no token, as the image route shows no such image.
TEST_F(PlayOnDatabase, StoredFilesOutsideTheirSourcesFolderPlayNothing) {
    const std::vector<std::pair<int, std::string>> cases = {
        {3, "Fuori"},   // absolute, elsewhere
        {4, "Risale"},  // relative, climbing out
        {5, "Senza"},   // no source, so no folder to be under
        {6, "Unita"},   // the folder's path, then ".." into another folder
        {7, "Legame"},  // a link in the folder to a file of another
    };
    for (const auto& [id, title] : cases)
        EXPECT_EQ(play(fmt::format(R"("table": "zn_songs", "id": {})", id), anna_),
                  invalid(title + ": il file è fuori dalla cartella della sua sorgente"))
            << id;
    // A sheet of such a record plays nothing either, whatever a reader types.
    const std::uint64_t sheet = open_song(3, ivo_);
    EXPECT_EQ(play_sheet(sheet, R"("Filename": "a.mp3")", ivo_),
              invalid("Fuori: il file è fuori dalla cartella della sua sorgente"));
}

TEST_F(PlayOnDatabase, RowsOfAnOpenDayPlayWithTheirOwnMarks) {
    const domain::DateTime at = domain::add_seconds(domain::local_now(), 86400);
    const json opened = parsed(run(
        fmt::format(R"({{"cmd": "open_schedule", "date": "{:04}-{:02}-{:02}"}})", at.year, at.month, at.day), anna_));
    ASSERT_TRUE(opened.contains("Ok")) << opened.dump();
    const std::uint64_t sheet = opened["Ok"].value("sheet", std::uint64_t{0});
    const auto play_row = [&](std::int64_t key, const std::string& session) {
        return run(fmt::format(R"({{"cmd": "play_row", "sheet": {}, "key": {}}})", sheet, key), session);
    };
    const json row = item(play_row(1, anna_));
    EXPECT_EQ(row.value("title", ""), "Alpha");
    EXPECT_EQ(row.value("mark_in", 0), 7000);
    EXPECT_EQ(row.value("mark_out", 0), 77000);
    EXPECT_EQ(row.value("intro", 0), 1500);
    EXPECT_EQ(row.value("file", ""), item_file("media", "a.mp3"));

    EXPECT_EQ(play_row(2, anna_), invalid("la riga non ha un file da ascoltare"));

    // The rows of a manual playlist and of a clock alike.
    for (const auto& [open, mark_in] : std::vector<std::pair<std::string, std::int64_t>>{
             {R"({"cmd": "open_playlist", "id": 1})", 3000}, {R"({"cmd": "open_clock", "id": 1})", 4000}}) {
        const json document = parsed(run(open, anna_));
        ASSERT_TRUE(document.contains("Ok")) << document.dump();
        const std::uint64_t tab = document["Ok"].value("sheet", std::uint64_t{0});
        const json played = item(run(fmt::format(R"({{"cmd": "play_row", "sheet": {}, "key": 1}})", tab), anna_));
        EXPECT_EQ(played.value("mark_in", 0), mark_in) << open;
        EXPECT_EQ(played.value("title", ""), "Alpha") << open;
    }
    EXPECT_EQ(play_row(9, anna_), invalid("riga non trovata"));
    EXPECT_EQ(play_row(1, ivo_), invalid("scheda non aperta (chiusa o scaduta)"));
    EXPECT_EQ(run(R"({"cmd": "play_row", "sheet": 999, "key": 1})", anna_),
              invalid("scheda non aperta (chiusa o scaduta)"));
}

TEST_F(PlayOnDatabase, SheetValuesOverTheSheets) {
    const std::uint64_t sheet = open_song(1, anna_);
    struct Case {
        std::string values;
        std::int64_t mark_in;
    };
    const std::vector<Case> cases = {
        {R"("MarkIn": "00:00:05.000")", 5000},
        {R"("markin": "5000")", 5000},
        {R"("MarkIn": 4000)", 4000},
        {R"("MarkIn": "abc")", 1000},
        {R"("MarkIn": true)", 1000},
    };
    for (const Case& c : cases) {
        const json played = item(play_sheet(sheet, c.values, anna_));
        EXPECT_EQ(played.value("mark_in", 0), c.mark_in) << c.values;
    }
    const json typed = item(play_sheet(sheet, R"("Title": "  Nuovo titolo ", "ExecutionMode": "8",
                                                 "ShortMarkIn": "00:01", "ShortMarkOut": "00:02")",
                                       anna_));
    EXPECT_EQ(typed.value("title", ""), "Nuovo titolo");
    EXPECT_EQ(typed.value("mark_in", 0), 1000);
    EXPECT_EQ(typed.value("mark_out", 0), 2000);
    EXPECT_EQ(play_sheet(sheet, R"("Filename": "", "FileAudio": null)", anna_), invalid("nessun file"));
    EXPECT_EQ(play_sheet(sheet + 100, "", anna_), invalid("scheda non aperta (chiusa o scaduta)"));
}

// A typed file path counts only for a user who may write the table and only under a media
// source's folder: the media route streams whatever a token names.
TEST_F(PlayOnDatabase, TypedFilesStayWithinTheMedia) {
    const std::string stored = item_file("media", "a.mp3");
    const std::string other = local_file("other", "b.mp3");
    const std::uint64_t sheet = open_song(1, anna_);
    struct Case {
        std::string values;
        std::string file;    // the item's
        std::string served;  // what the media route gets
    };
    const std::vector<Case> cases = {
        {R"("Filename": "/etc/passwd")", stored, local_file("media", "a.mp3")},
        {R"("Fileaudio": "/etc/passwd", "Source": "0")", stored, local_file("media", "a.mp3")},
        {fmt::format(R"("Filename": "{}/../../../etc/passwd")", media_folder().string()), stored,
         local_file("media", "a.mp3")},
        {R"("Filename": "../../../../etc/passwd")", stored, local_file("media", "a.mp3")},
        // Another source's file, by its path or by the source.
        {fmt::format(R"("Filename": "{}")", other), other, other},
        {R"("Filename": "b.mp3", "Source": "2")", item_file("other", "b.mp3"), other},
    };
    for (const Case& c : cases) {
        const json played = item(play_sheet(sheet, c.values, anna_));
        EXPECT_EQ(played.value("file", ""), c.file) << c.values;
        EXPECT_EQ(served(played, anna_), c.served) << c.values;
    }

    // A reader's typed file never counts, even one under the media.
    const std::uint64_t read_only = open_song(1, ivo_);
    for (const std::string_view values : {R"("Filename": "/etc/passwd")", R"("Filename": "b.mp3", "Source": "2")"})
        EXPECT_EQ(item(play_sheet(read_only, values, ivo_)).value("file", ""), stored) << values;
}

// The descriptors of this process open on the file.
std::size_t descriptors_open_on(const std::filesystem::path& file) {
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        if (std::filesystem::read_symlink(entry.path(), error) == file) ++count;
    }
    return count;
}

// A token holds its file open, as "play" checked it: the tokens' bound is the bound of those
// descriptors, and a token that goes closes its file.
TEST_F(PlayOnDatabase, TheFirstOf201UnusedTokensIsGone) {
    std::vector<std::string> tokens;
    for (int i = 0; i < 201; ++i) {
        engine_->now += std::chrono::milliseconds(1);
        tokens.push_back(item(play(R"("table": "zn_songs", "id": 1)", anna_)).value("token", ""));
    }
    EXPECT_EQ(play_file(tokens[0], anna_), invalid("file non più disponibile"));
    EXPECT_EQ(parsed(play_file(tokens[1], anna_))["Ok"].value("path", ""), local_file("media", "a.mp3"));
    EXPECT_EQ(descriptors_open_on(media_folder() / "a.mp3"), engine::kPlayTokenLimit);
}

}  // namespace play_server_test
