// The media editor hand-off of element sheets on the MySQL catalog of the harness's MariaDB:
// stand-ins for the desktop program's editors in a --vb folder, which note their arguments
// and process id, wait for the test's word and put back the document the test prepared; the
// exchange document in a folder for temporary files of the test's own (TMPDIR); real ffprobe
// and ffmpeg measuring a real audio file.

#include "config/settings_doc.hpp"
#include "engine/sheets/media_edit.hpp"
#include "engine/site/process_runner.hpp"
#include "engine_on_database.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>

namespace media_edit_server_test {

using namespace nuv;
using nlohmann::json;
using nuv::testing::parsed;
namespace fs = std::filesystem;

// RDX is a radio channel, TVP a television channel. Source 1 is the folder of the media
// (its path set by the fixture), source 2 a live mixer input. Song 6 has neither title nor
// file; song 9's title names a file that the media folder holds; program 20 has two
// segments, the first of them on the audio file of the media folder.
constexpr const char* kData = R"(
INSERT INTO zn_channel (ID, Acronym, Name, Type, LengthFormat) VALUES (1, 'RDX', 'Radio X', 0, 0), (2, 'TVP', 'Tele P', 1, 0);
INSERT INTO zn_users (User, Pwd, UserType) VALUES ('anna', 'a', 'M'), ('ivo', 'i', 'M');
INSERT INTO zn_songs (ID, Channel, Code, Title, Artist, Source, Filename) VALUES
  (5, 'RDX', 'S5', 'Cinque', 'Cantante', '1', 'tone.wav'), (6, 'RDX', 'S6', '', '', '1', ''),
  (7, 'RDX', 'S7', 'Sette', '', '', ''), (8, 'RDX', 'S8', 'Dal vivo', '', '2', ''),
  (9, 'RDX', 'S9', 'tone', '', '1', '');
INSERT INTO zn_programs (ID, Channel, Code, Title, Source, Filename) VALUES (20, 'TVP', 'P20', 'Rubrica', '1', 'tone.wav');
INSERT INTO zn_programs_segment (ID, ID_Element, Segment, Title, Filename) VALUES
  (1, 20, 1, 'Prima parte', 'tone.wav'), (2, 20, 2, 'Seconda parte', 'assente.wav');
INSERT INTO zn_clips (ID, Channel, Code, Title, Source, Filename, Duration) VALUES
  (40, 'TVP', 'K40', 'Alto', '1', 'tone.wav', 5), (41, 'TVP', 'K41', 'Basso', '1', 'tone.wav', 5);
)";

// The editors' stand-in: its process id, arguments and open descriptors noted, then it waits (at most 30
// seconds) for the file "go" and ends, first putting "reply.xml" in the document's place
// when the test prepared one.
constexpr const char* kEditor = R"(#!/bin/sh
echo "$$" > "$TMPDIR/editor.pid"
echo "$*" > "$TMPDIR/editor.args"
ls -l "/proc/$$/fd/" > "$TMPDIR/editor.fds"
touch "$TMPDIR/editor.ready"
n=0
while [ ! -e "$TMPDIR/go" ] && [ "$n" -lt 600 ]; do sleep 0.05; n=$((n + 1)); done
if [ -e "$TMPDIR/reply.xml" ]; then cp "$TMPDIR/reply.xml" "$TMPDIR/Zentaro.xml"; fi
)";

class MediaEditOnDatabase : public nuv::testing::EngineOnDatabase {
protected:
    void SetUp() override {
        tmp_ = folder_.path() / "tmp";
        media_ = folder_.path() / "media";
        vb_ = folder_.path() / "vb";
        fs::create_directories(tmp_);
        fs::create_directories(media_);
        fs::create_directories(vb_ / "x86");
        for (const fs::path& editor : {vb_ / "Quimbo.exe", vb_ / "x86" / "Drennal.exe"}) {
            std::ofstream(editor) << kEditor;
            fs::permissions(editor, fs::perms::owner_all);
        }
        const engine::ProgramRun tone = engine::run_program(
            {"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=frequency=440:duration=1", "-y", (media_ / "tone.wav").string()});
        ASSERT_TRUE(tone.succeeded()) << tone.err;
        if (const char* old = std::getenv("TMPDIR")) old_tmpdir_ = old;
        ::setenv("TMPDIR", tmp_.c_str(), 1);

        start("engine_media_edit", kData);
        schema_->run(fmt::format("INSERT INTO zn_source (ID, Name, Type, Path) VALUES (1, 'Disco', 0, '{}'), "
                                 "(2, 'Mixer', 1, '')",
                                 media_.string())
                         .c_str());
        engine_->start.site->desktop_folder = vb_;
        engine_->start.media_tools = engine::MediaTools{"ffmpeg", "ffprobe"};
    }

    void TearDown() override {
        // Whatever editor still waits ends now.
        std::ofstream(tmp_ / "go").flush();
        if (old_tmpdir_) ::setenv("TMPDIR", old_tmpdir_->c_str(), 1);
        else ::unsetenv("TMPDIR");
    }

    std::uint64_t sheet(std::string_view table, std::int64_t id, const std::string& session) {
        json opened = open(grid(table, session), id, session);
        EXPECT_EQ(opened["Ok"].value("type", ""), "sheet") << opened.dump();
        return opened["Ok"].value("sheet", std::uint64_t{0});
    }

    // The editor started next waits for `go`.
    void hold_editors() {
        for (const char* name : {"go", "reply.xml", "editor.pid", "editor.args", "editor.fds", "editor.ready"}) fs::remove(tmp_ / name);
    }
    // Waits until the editor started last has noted what it was given (at most 30 seconds).
    void editor_ready() {
        for (int n = 0; n < 1500 && !fs::exists(tmp_ / "editor.ready"); ++n)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_TRUE(fs::exists(tmp_ / "editor.ready"));
    }
    // The document as the editor is to leave it; the editors end.
    void editors_end(const std::optional<config::SettingsDoc>& reply = std::nullopt) {
        if (reply) {
            ASSERT_TRUE(reply->save(tmp_ / "reply.xml"));
        }
        std::ofstream(tmp_ / "go").flush();
    }

    json media_edit(std::uint64_t sheet, const std::string& session, std::string_view members = R"("values": {})") {
        return parsed(run(fmt::format(R"({{"cmd": "media_edit", "sheet": {}, {}}})", sheet, members), session));
    }
    json result(std::uint64_t sheet, const std::string& session) {
        return parsed(run(fmt::format(R"({{"cmd": "media_edit_result", "sheet": {}}})", sheet), session));
    }
    // Asks until the editor has ended (at most 30 seconds).
    json finished(std::uint64_t sheet, const std::string& session) {
        for (int n = 0; n < 1500; ++n) {
            json answer = result(sheet, session);
            if (!answer.contains("Ok") || !answer["Ok"].value("running", false)) return answer;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ADD_FAILURE() << "the editor did not end";
        return {};
    }

    config::SettingsDoc document() {
        auto read = config::SettingsDoc::load(tmp_ / "Zentaro.xml");
        EXPECT_TRUE(read) << read.error().message();
        return read ? *read : config::SettingsDoc();
    }
    std::string editor_file(const char* name) {
        std::string text = text_of(tmp_ / name);
        while (!text.empty() && text.back() == '\n') text.pop_back();
        return text;
    }

    fs::path tmp_, media_, vb_;
    std::optional<std::string> old_tmpdir_;
};

// Whether the text is "Nome del nuovo file: {title} {date and time}.wav", the time written as
// "2026-12-13 23.59.07".
bool new_file_note(const std::string& text, const std::string& title) {
    const std::string head = "Nome del nuovo file: " + title + " ";
    const std::string_view form = "####-##-## ##.##.##.wav";
    if (!text.starts_with(head) || text.size() != head.size() + form.size()) return false;
    for (std::size_t i = 0; i < form.size(); ++i) {
        const char c = text[head.size() + i];
        if (form[i] == '#' ? (c < '0' || c > '9') : c != form[i]) return false;
    }
    return true;
}

json ok_running() { return json{{"Ok", {{"type", "media_edit"}, {"running", true}}}}; }

std::string reason(const json& answer) { return answer["Err"].value("reason", answer.dump()); }

TEST_F(MediaEditOnDatabase, TheVideoEditorGetsTheElementAndItsChangesComeBackMeasured) {
    const std::string anna = login("anna", "TVP");
    const std::uint64_t alto = sheet("clips", 40, anna);
    const std::uint64_t basso = sheet("clips", 41, anna);
    hold_editors();
    // A descriptor of the server's that would pass to a program started without care.
    const int held = ::open((folder_.path() / "victim1").c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(held, 0);
    EXPECT_EQ(media_edit(alto, anna, R"("values": {"Title": "Alto mare"})"), ok_running());
    ::close(held);

    // The element as the sheet shows it, the sent title over the stored one, with its file
    // under the source's folder as the desktop program writes it.
    config::SettingsDoc written = document();
    EXPECT_EQ(written.get("general", "Table", ""), "zn_clips");
    EXPECT_EQ(written.get("general", "Channel", ""), "TVP");
    EXPECT_EQ(written.get("general", "SharedFolder", ""), shared().string());
    EXPECT_EQ(written.get("root", "Title", ""), "Alto mare");
    EXPECT_EQ(written.get("root", "Filename", ""), media_.string() + "\\tone.wav");
    editor_ready();
    EXPECT_EQ(editor_file("editor.args"), "/NEWCVSAROOT");
    EXPECT_EQ(editor_file("editor.fds").find("victim1"), std::string::npos) << editor_file("editor.fds");

    // While it runs: another sheet is refused, the same sheet hears that it runs.
    EXPECT_EQ(reason(media_edit(basso, anna)), "l'editor dei media è già aperto per un'altra scheda");
    EXPECT_EQ(media_edit(alto, anna), ok_running());
    EXPECT_EQ(result(alto, anna), ok_running());
    EXPECT_EQ(reason(result(basso, anna)), "l'editor dei media non è aperto per questa scheda");

    config::SettingsDoc edited = written;
    edited.section_or_add("root").set("Title", "Alto mare e monti");
    edited.section_or_add("root").set("Duration", "7");  // measured again from the file
    editors_end(edited);
    json done = finished(alto, anna);
    ASSERT_TRUE(done.contains("Ok")) << done.dump();
    EXPECT_FALSE(done["Ok"]["running"].get<bool>());
    EXPECT_EQ(done["Ok"]["values"]["Title"], "Alto mare e monti") << done.dump();
    EXPECT_TRUE(done["Ok"]["values"].contains("Duration")) << done.dump();
    EXPECT_FALSE(done["Ok"].contains("notes")) << done.dump();
    EXPECT_EQ(reason(result(alto, anna)), "l'editor dei media non è aperto per questa scheda");

    // The changes are the sheet's pending edits: its save writes them, the duration that
    // ffprobe measured among them.
    json saved = parsed(save(alto, R"("values": {})", anna));
    EXPECT_TRUE(saved.contains("Ok")) << saved.dump();
    EXPECT_EQ(first_column("SELECT CONCAT(Title, '/', Duration) FROM zn_clips WHERE ID = 40"),
              std::vector<std::string>{"Alto mare e monti/1000"});

    // A file that cannot be read: the duration stays the document's, with the note; the next
    // hand-off is free.
    hold_editors();
    EXPECT_EQ(media_edit(basso, anna), ok_running());
    config::SettingsDoc missing = document();
    missing.section_or_add("root").set("Filename", "assente.wav");
    editors_end(missing);
    done = finished(basso, anna);
    EXPECT_EQ(done["Ok"]["notes"], json({"Durata non riletta: il file non si legge"})) << done.dump();
    EXPECT_EQ(done["Ok"]["values"]["Filename"], "assente.wav") << done.dump();
    EXPECT_EQ(done["Ok"]["values"]["Duration"], "00:00:00,005") << done.dump();
    EXPECT_EQ(done["Ok"]["values"]["MediaExist"], false) << done.dump();
}

TEST_F(MediaEditOnDatabase, TheDurationIsTheShorterOfTheReadableFiles) {
    const engine::ProgramRun half = engine::run_program({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                                         "sine=frequency=440:duration=0.5", "-y",
                                                         (media_ / "short.wav").string()});
    ASSERT_TRUE(half.succeeded()) << half.err;
    // A picture: the tools read it, but it has neither sound nor video.
    const engine::ProgramRun picture = engine::run_program({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                                            "color=c=red:s=16x16", "-frames:v", "1", "-y",
                                                            (media_ / "cover.png").string()});
    ASSERT_TRUE(picture.succeeded()) << picture.err;

    struct Case {
        std::string filename, fileaudio;
        std::string duration;  // as the sheet shows it; the document's 5 ms when nothing was measured
        bool note;             // "Durata non riletta: il file non si legge"
    };
    const Case cases[] = {
        {"tone.wav", "", "00:00:01,000", false},
        {"tone.wav", "short.wav", "00:00:00,500", false},
        {"assente.wav", "short.wav", "00:00:00,500", false},
        {"tone.wav", "assente.wav", "00:00:01,000", false},
        {"tone.wav", "cover.png", "00:00:00,005", true},
        {"assente.wav", "", "00:00:00,005", true},
    };
    const std::string anna = login("anna", "TVP");
    const std::uint64_t alto = sheet("clips", 40, anna);
    for (const Case& c : cases) {
        hold_editors();
        ASSERT_EQ(media_edit(alto, anna), ok_running());
        config::SettingsDoc edited = document();
        edited.section_or_add("root").set("Filename", c.filename);
        edited.section_or_add("root").set("Fileaudio", c.fileaudio);
        edited.section_or_add("root").set("Duration", "5");
        editors_end(edited);
        json done = finished(alto, anna);
        EXPECT_EQ(done["Ok"]["values"]["Duration"], c.duration) << c.filename << " " << c.fileaudio << done.dump();
        EXPECT_EQ(done["Ok"].contains("notes"), c.note) << c.filename << " " << c.fileaudio << done.dump();
    }

    // Without the tools nothing is measured, and the user hears why.
    engine_->start.media_tools = engine::MediaTools{};
    hold_editors();
    ASSERT_EQ(media_edit(alto, anna), ok_running());
    editors_end();
    EXPECT_EQ(finished(alto, anna)["Ok"]["notes"],
              json({"Durata e dati del video non riletti: ffmpeg non trovato sul computer del motore"}));
}

TEST_F(MediaEditOnDatabase, SegmentRowsComeBackAsRowsOfTheirOwnMeasuredWhereTheyWereEdited) {
    const std::string anna = login("anna", "TVP");
    const std::uint64_t program = sheet("programs", 20, anna);
    for (const int round : {0, 1}) {
        hold_editors();
        EXPECT_EQ(media_edit(program, anna, R"("values": {}, "segment": 0)"), ok_running());
        config::SettingsDoc written = document();
        EXPECT_EQ(written.get("general", "Segment", ""), "1");
        EXPECT_EQ(written.get("segment1", "Title", ""), "Seconda parte");
        written.section_or_add("segment1").set("Title", "Seconda parte rifatta");
        editors_end(written);
        json done = finished(program, anna);
        ASSERT_EQ(done["Ok"]["segments"].size(), 2u) << done.dump();
        const json& first = done["Ok"]["segments"][0];
        const json& second = done["Ok"]["segments"][1];
        // Numbered after the rows the editor brought before; the edited segment measured.
        EXPECT_EQ(first["imported"], 2 * round) << done.dump();
        EXPECT_EQ(second["imported"], 2 * round + 1) << done.dump();
        EXPECT_EQ(first["Duration"], "00:00:01,000") << done.dump();
        EXPECT_EQ(second["Title"], "Seconda parte rifatta") << done.dump();
        EXPECT_FALSE(done["Ok"].contains("notes")) << done.dump();
    }
    // The sheet's save takes the rows the editor brought as the browser names them.
    json saved = parsed(save(program, R"("values": {}, "segments": [{"imported": 2}, {"imported": 3}])", anna));
    EXPECT_TRUE(saved.contains("Ok")) << saved.dump();
    EXPECT_EQ(first_column("SELECT CONCAT(Segment, '/', Title, '/', Duration) FROM zn_programs_segment "
                           "WHERE ID_Element = 20 ORDER BY Segment"),
              (std::vector<std::string>{"1/Prima parte/1000", "2/Seconda parte rifatta/0"}));
}

TEST_F(MediaEditOnDatabase, TheAudioEditorOfARadioNamesANewFileAndMeasuresNothing) {
    const std::string anna = login("anna");
    const std::uint64_t nameless = sheet("songs", 6, anna);
    EXPECT_EQ(reason(media_edit(nameless, anna, R"("audio": true, "values": {})")),
              "l'editor audio non è per questa scheda");

    hold_editors();
    json started = media_edit(nameless, anna);
    ASSERT_TRUE(started.contains("Ok")) << started.dump();
    ASSERT_EQ(started["Ok"]["notes"].size(), 1u) << started.dump();
    const std::string note = started["Ok"]["notes"][0];
    EXPECT_TRUE(new_file_note(note, "Undefined")) << note;
    const std::string name = note.substr(std::string("Nome del nuovo file: ").size());
    EXPECT_EQ(document().get("root", "Filename", ""), media_.string() + "\\" + name);
    editor_ready();
    EXPECT_EQ(editor_file("editor.args"), "-ZENTARO /NEWCVSAROOT");
    editors_end();
    json done = finished(nameless, anna);
    EXPECT_EQ(done["Ok"]["values"]["Filename"], name) << done.dump();
    EXPECT_FALSE(done["Ok"].contains("notes")) << done.dump();  // a radio measures nothing

    // A title whose file the folder already holds gets the time in its name.
    hold_editors();
    json taken = media_edit(sheet("songs", 9, anna), anna);
    ASSERT_EQ(taken["Ok"]["notes"].size(), 1u) << taken.dump();
    EXPECT_TRUE(new_file_note(taken["Ok"]["notes"][0].get<std::string>(), "tone")) << taken.dump();
}

TEST_F(MediaEditOnDatabase, RefusalsStartNothing) {
    const std::string anna = login("anna");
    const std::string ivo = login("ivo");
    const std::uint64_t song = sheet("songs", 5, anna);
    const std::uint64_t locked = sheet("songs", 5, ivo);  // anna holds the lock
    struct Case {
        std::uint64_t sheet;
        std::string session;
        std::string members;
        std::string reason;
    };
    const Case cases[] = {
        {sheet("songs", 7, anna), anna, R"("values": {})", "Filename missing or incorrect"},
        {sheet("songs", 8, anna), anna, R"("values": {})", "sorgente live: niente file da modificare"},
        {locked, ivo, R"("values": {})", "scheda di sola lettura"},
        {song, ivo, R"("values": {})", "scheda non aperta (chiusa o scaduta)"},
        // Every message of the values, as the sheet's save gives them.
        {song, anna, R"("values": {"Year": "tanti", "MarkIn": "mai"})",
         reason(parsed(save(song, R"("values": {"Year": "tanti", "MarkIn": "mai"})", anna)))},
    };
    EXPECT_NE(cases[4].reason.find("; "), std::string::npos) << cases[4].reason;
    for (const Case& c : cases) {
        EXPECT_EQ(reason(media_edit(c.sheet, c.session, c.members)), c.reason) << c.members;
        EXPECT_FALSE(fs::exists(tmp_ / "Zentaro.xml")) << c.reason;
    }

    // Without the desktop program's folder the answer names the program it would start.
    engine_->start.site->desktop_folder.reset();
    EXPECT_EQ(reason(media_edit(song, anna)),
              "Application not found x86\\Drennal.exe (serve --vb con la cartella del programma VB)");
    const std::string tv = login("anna", "TVP");
    EXPECT_EQ(reason(media_edit(sheet("clips", 40, tv), tv)),
              "Application not found Quimbo.exe (serve --vb con la cartella del programma VB)");
}

TEST_F(MediaEditOnDatabase, ClosingTheSheetDropsTheHandOffAndTheEditorIsReapedWhenItEnds) {
    const std::string anna = login("anna", "TVP");
    const std::uint64_t alto = sheet("clips", 40, anna);
    hold_editors();
    EXPECT_EQ(media_edit(alto, anna), ok_running());
    editor_ready();
    const std::string pid = editor_file("editor.pid");
    ASSERT_FALSE(pid.empty());
    EXPECT_EQ(close(alto, anna), R"({"Ok":{"type":"done"}})");

    // Another sheet may hand its file over at once, while the first editor still runs.
    const std::uint64_t basso = sheet("clips", 41, anna);
    EXPECT_EQ(media_edit(basso, anna), ok_running());
    editors_end();
    EXPECT_FALSE(finished(basso, anna)["Ok"]["running"].get<bool>());
    // The first editor ended too, and nothing of it is left: no zombie in the process table.
    bool gone = false;
    for (int n = 0; n < 1500 && !gone; ++n) {
        gone = !fs::exists(fs::path("/proc") / pid);
        if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(gone) << "process " << pid << " is still in the process table";
}

TEST_F(MediaEditOnDatabase, EveryWayASheetClosesDropsItsHandOff) {
    const std::string ivo = login("ivo", "TVP");
    const std::uint64_t basso = sheet("clips", 41, ivo);
    const std::pair<const char*, std::function<void(std::uint64_t, const std::string&)>> ways[] = {
        {"save_element", [&](std::uint64_t tab, const std::string& session) { save(tab, R"("values": {})", session); }},
        {"logout", [&](std::uint64_t, const std::string& session) { run(R"({"cmd": "logout"})", session); }},
    };
    for (const auto& [way, end] : ways) {
        const std::string anna = login("anna", "TVP");
        const std::uint64_t alto = sheet("clips", 40, anna);
        hold_editors();
        ASSERT_EQ(media_edit(alto, anna), ok_running()) << way;
        end(alto, anna);
        EXPECT_EQ(media_edit(basso, ivo), ok_running()) << way;
        editors_end();
        EXPECT_FALSE(finished(basso, ivo)["Ok"]["running"].get<bool>()) << way;
    }
}

TEST_F(MediaEditOnDatabase, TheDocumentReplacesLinksPlantedAtItsNamesAndAnUnreadableOneFreesTheSlot) {
    const std::string anna = login("anna", "TVP");
    const std::uint64_t alto = sheet("clips", 40, anna);
    for (const char* victim : {"victim1", "victim2"}) std::ofstream(folder_.path() / victim) << "mine";
    fs::create_symlink(folder_.path() / "victim1", tmp_ / "Zentaro.xml");
    fs::create_symlink(folder_.path() / "victim2", tmp_ / "Zentaro.xml.tmp");
    hold_editors();
    EXPECT_EQ(media_edit(alto, anna), ok_running());
    EXPECT_EQ(text_of(folder_.path() / "victim1"), "mine");
    EXPECT_EQ(text_of(folder_.path() / "victim2"), "mine");
    EXPECT_FALSE(fs::is_symlink(tmp_ / "Zentaro.xml"));
    EXPECT_EQ(document().get("root", "Title", ""), "Alto");

    // An editor that leaves a document that is no XML: the answer says so, and the next
    // hand-off is accepted.
    std::ofstream(tmp_ / "reply.xml") << "<Settings><root></general></Settings>";
    editors_end();
    json done = finished(alto, anna);
    EXPECT_TRUE(reason(done).starts_with((tmp_ / "Zentaro.xml").string() + ": ")) << done.dump();
    hold_editors();
    EXPECT_EQ(media_edit(sheet("clips", 41, anna), anna), ok_running());
}

// The document swapped for a link to a document outside while the editor runs: what comes
// back is refused, naming the link, rather than read from outside, and the slot is free again.
TEST_F(MediaEditOnDatabase, ADocumentSwappedForALinkIsNotRead) {
    const std::string anna = login("anna", "TVP");
    const std::uint64_t alto = sheet("clips", 40, anna);
    hold_editors();
    EXPECT_EQ(media_edit(alto, anna), ok_running());
    editor_ready();
    config::SettingsDoc outside = document();
    outside.section_or_add("root").set("Title", "Fuori");
    const fs::path elsewhere = folder_.path() / "fuori.xml";
    ASSERT_TRUE(outside.save(elsewhere));
    fs::remove(tmp_ / "Zentaro.xml");
    fs::create_symlink(elsewhere, tmp_ / "Zentaro.xml");
    editors_end();
    const json done = finished(alto, anna);
    ASSERT_TRUE(done.contains("Err")) << done.dump();
    EXPECT_EQ(reason(done), (tmp_ / "Zentaro.xml").string() + ": è un collegamento o porta fuori dalla sua cartella");
    hold_editors();
    EXPECT_EQ(media_edit(sheet("clips", 41, anna), anna), ok_running());
}

// Links planted in the source's folder, to a file and a folder outside it: whether a name read
// back names a file, and whether a new file's name is taken, never looks through one. A link
// at the name itself takes the name, so the editor is never handed one that leads elsewhere.
TEST_F(MediaEditOnDatabase, FileNamesAreLookedAtBeneathTheSourceFolderOnly) {
    const fs::path outside = folder_.path() / "outside";
    fs::create_directories(outside / "dir");
    std::ofstream(outside / "fuori.wav") << "x";
    std::ofstream(outside / "dir" / "x.wav") << "x";
    fs::create_symlink(outside / "fuori.wav", media_ / "link.wav");
    fs::create_symlink(outside / "dir", media_ / "linkdir");
    fs::create_symlink(outside / "none.wav", media_ / "dangling.wav");
    const struct {
        std::string name;
        bool reachable;
        bool taken;
    } cases[] = {
        {"tone.wav", true, true},
        {"missing.wav", false, false},
        {"link.wav", false, true},
        {"dangling.wav", false, true},
        {"linkdir/x.wav", false, false},
        {(outside / "fuori.wav").string(), false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(engine::mediaedit::file_reachable(media_.string(), false, c.name), c.reachable) << c.name;
        EXPECT_EQ(engine::mediaedit::name_taken("", media_.string(), *engine_, "clips", c.name), c.taken) << c.name;
    }
    EXPECT_TRUE(engine::mediaedit::file_reachable(media_.string(), false, "http://radio/flusso"));
}

}  // namespace media_edit_server_test
