// The import dialog's engine side on the MySQL catalog of the harness's MariaDB: the import
// targets, the options offered with the settings this computer saved, the subfolders of a
// source and the file browser, confined to the import folders.

#include "config/settings_doc.hpp"
#include "engine/imports/import_options.hpp"
#include "engine_on_database.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace import_options_server_test {

using namespace nuv;
using nlohmann::json;
using nuv::testing::invalid;
using nuv::testing::parsed;
namespace fs = std::filesystem;

// RDX is a radio channel, TVP a television channel. ivo may only read the songs. Program 20
// (source 2) shows segments; show 30 does not take imports. Two profiles are enabled, one is not.
constexpr const char* kData = R"(
INSERT INTO zn_channel (ID, Acronym, Name, Type, LengthFormat) VALUES (1, 'RDX', 'Radio X', 0, 0), (2, 'TVP', 'Tele P', 1, 0);
INSERT INTO zn_users (User, Pwd, UserType) VALUES ('anna', 'a', 'M'), ('ivo', 'i', 'U');
INSERT INTO zn_userrights (User, Channel, Operation, Rights) VALUES ('ivo', NULL, 'MENU-DB-SONGS', 2);
INSERT INTO zn_songs (ID, Channel, Code, Title, Source, Filename) VALUES (5, 'RDX', 'S5', 'Cinque', '1', 'a.mp3');
INSERT INTO zn_programs (ID, Channel, Code, Title, Source, Filename) VALUES (20, 'TVP', 'P20', 'Rubrica', '2x', '');
INSERT INTO zn_mediaconversion (ID, Enable, Name, ExtFrom, ExtTo, Cmd, Argument) VALUES
  (1, 1, 'MP3 128', 'wav', 'mp3', 'ffmpeg', '-i %1 %2'), (2, 0, 'Spento', 'wav', 'mp2', 'ffmpeg', '-i %1 %2'),
  (3, 1, 'AAC', 'wav', 'm4a', 'ffmpeg', '-i %1 %2');
)";

// Fixture for the tests that need a running engine: three folders in a temporary directory and a
// catalog whose sources point at two of them. The third, extra_, belongs to no source and is
// reachable only through import_folders, so the tests can tell the two kinds of root apart.
class ImportOptionsOnDatabase : public nuv::testing::EngineOnDatabase {
protected:
    // The order matters: the folders must be known before the sources are inserted with their
    // paths, and start() must have run before schema_ and engine_ are used.
    void SetUp() override {
        media_ = folder_.path() / "media";
        video_ = folder_.path() / "video";
        extra_ = folder_.path() / "in";
        fs::create_directories(media_);
        fs::create_directories(video_);
        fs::create_directories(extra_);
        start("engine_import_options", kData);
        // Four sources for four situations: 1 and 2 have real folders, 3 is of Type 1 and must not
        // be offered, 12 is of Type 0 with an empty path and is still offered.
        schema_->run(fmt::format("INSERT INTO zn_source (ID, Name, Type, Path) VALUES (1, 'Disco', 0, '{}'), "
                                 "(2, 'Video', 0, '{}'), (3, 'Mixer', 1, ''), (12, 'Dodici', 0, '')",
                                 media_.string(), video_.string())
                         .c_str());
        // Set on the running engine. The tests change these start values again between two
        // requests and expect the next reply to follow them.
        engine_->start.import_folders = {extra_};
        engine_->start.media_tools = engine::MediaTools{"ffmpeg", "ffprobe"};
    }

    // Saves this computer's [Import] and [Import_Adv] settings.
    void save_settings(const std::vector<std::pair<std::string, std::string>>& import) {
        // The document starts empty on each call, so a second call in the same test does not carry
        // over keys from the first: after saving Source alone, no profile or operation remains.
        config::SettingsDoc doc;
        config::SettingsSection& section = doc.section_or_add("Import");
        for (const auto& [key, value] : import) section.set(key, value);
        // ASSERT needs a function returning void, and a failure here leaves only this helper: the
        // test body goes on, with the failure recorded.
        ASSERT_TRUE(doc.save(shared() / "Config" / "Computer" / "regia" / "Zentaro_Configuration.xml"));
    }

    // The target is a piece of JSON without braces, such as "grid": 7, or two members joined by a
    // comma, put into the command as it stands. The doubled braces are fmt's escape for single
    // ones. The reply may be an Err: callers look for Ok themselves.
    json options(std::string_view target, const std::optional<std::string>& session) {
        return parsed(run(fmt::format(R"({{"cmd": "import_options", {}}})", target), session));
    }
    // dump() adds the quotes and escapes the path, so a backslash or a quote in it still gives
    // valid JSON.
    json browse(std::string_view path, std::uint64_t grid, const std::optional<std::string>& session) {
        return parsed(run(fmt::format(R"({{"cmd": "browse", "grid": {}, "path": {}}})", grid, json(path).dump()), session));
    }
    // Opens program 20 through a new programs grid. The program belongs to TVP, so the session
    // passed in is one logged in on that channel.
    std::uint64_t program_sheet(const std::string& session) {
        json opened = open(grid("programs", session), 20, session);
        EXPECT_EQ(opened["Ok"].value("type", ""), "sheet") << opened.dump();
        return opened["Ok"].value("sheet", std::uint64_t{0});
    }

    fs::path media_;
    fs::path video_;
    fs::path extra_;
};

// Refused targets first, each with its exact reply, then the one sheet here that takes files: a
// program, whose segments they become.
TEST_F(ImportOptionsOnDatabase, TargetsOfAnImport) {
    const std::string anna = login("anna");
    const std::string ivo = login("ivo");
    const std::string on_tv = login("anna", "TVP");
    const std::uint64_t songs = grid("songs", anna);
    const std::uint64_t ivo_songs = grid("songs", ivo);
    const std::uint64_t shows = grid("shows", anna);
    // The song is opened from a grid of its own; the grid in songs serves the case that names a
    // grid and a sheet together.
    json opened = open(grid("songs", anna), 5, anna);
    const std::uint64_t song_sheet = opened["Ok"].value("sheet", std::uint64_t{0});

    // One refused request: the target members, who asks, and the whole reply as text.
    struct Case {
        std::string target;
        std::optional<std::string> session;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {R"("advertising": false)", anna, invalid("importazione senza griglia né scheda")},
        {fmt::format(R"("grid": {})", shows), anna, invalid("shows: niente importazione dei file")},
        {fmt::format(R"("grid": {})", ivo_songs), ivo, invalid("songs: sola lettura")},
        {fmt::format(R"("sheet": {})", song_sheet), anna, invalid("songs: niente importazione dei file nei segmenti")},
        // The sheet decides, whatever the grid.
        {fmt::format(R"("grid": {}, "sheet": {})", songs, song_sheet), anna,
         invalid("songs: niente importazione dei file nei segmenti")},
        {R"("grid": 999)", anna, R"({"Err":{"type":"unknown_grid","grid":999}})"},
        // The advertising lists go into commercials only.
        {fmt::format(R"("grid": {}, "advertising": true)", songs), anna,
         invalid("la pubblicità si importa nelle commercial, sul canale comune o su un canale con la cartella delle liste")},
    };
    // Compares the raw text instead of going through options(), so the wording and the order of
    // the members count too.
    for (const Case& c : cases) EXPECT_EQ(run(fmt::format(R"({{"cmd": "import_options", {}}})", c.target), c.session), c.expected) << c.target;

    const json segments = options(fmt::format(R"("sheet": {})", program_sheet(on_tv)), on_tv);
    // The reply is const, and operator[] on a const json must not meet a missing key: the library
    // leaves that undefined. The ASSERT stops the test before the reads below.
    ASSERT_TRUE(segments.contains("Ok")) << segments.dump();
    EXPECT_EQ(segments["Ok"]["table"], "programs");
    EXPECT_EQ(segments["Ok"]["segments"], true);
    EXPECT_EQ(segments["Ok"]["name_formats"], false);
    // The sheet's source "2x" is source 2.
    EXPECT_EQ(segments["Ok"]["settings"]["source"], 2);
}

TEST_F(ImportOptionsOnDatabase, OptionsWithTheSettingsSavedOnThisComputer) {
    fs::create_directories(media_ / "MP3");
    fs::create_directories(media_ / "Metadata");
    fs::create_directories(media_ / "a" / "MP3");
    // Each value is written in a form that has to be tidied: " 1xyz " gives source 1, "aac" finds
    // the profile AAC, " move " becomes MOVE and "OVERWRITE" comes back as "overwrite". The
    // subfolder loses its outer spaces and is kept although no such folder exists on the disk.
    save_settings({{"Source", " 1xyz "}, {"ConversionMediaProfile", "aac"}, {"SubFolder", " pop\\2026 "},
                   {"Operation", " move "}, {"Name-Songs", "title-artist"}, {"ExistingFile", "skip"},
                   {"Duplicate", "OVERWRITE"}, {"Folder", "/srv/in"}});
    const std::string anna = login("anna");
    const json reply = options(fmt::format(R"("grid": {})", grid("songs", anna)), anna);
    ASSERT_TRUE(reply.contains("Ok")) << reply.dump();
    const json& ok = reply["Ok"];
    EXPECT_EQ(ok["table"], "songs");
    // Sources 1, 2 and 12 remain.
    EXPECT_EQ(ok["sources"].size(), 3u);  // the mixer input is no media source
    EXPECT_EQ(ok["sources"][0], (json{{"id", 1}, {"name", "Disco"}, {"path", media_.string()}}));
    // Sorted by name, not by ID: AAC is 3 and MP3 128 is 1. Profile 2 is left out because it is
    // not enabled.
    EXPECT_EQ(ok["profiles"], (json{"AAC", "MP3 128"}));
    EXPECT_EQ(ok["name_formats"], true);
    // Paths are relative to the source and joined by backslashes. The MP3 folder directly under
    // the source is left out, while the one inside a is listed. Capitals sort before small
    // letters, so Metadata precedes a.
    EXPECT_EQ(ok["subfolders"], (json{"Metadata", "a", "a\\MP3"}));
    // ExistingFile counts only in upper case.
    EXPECT_EQ(ok["settings"], (json{{"source", 1}, {"subfolder", "pop\\2026"}, {"operation", "MOVE"},
                                    {"profile", "AAC"}, {"name_format", "TITLE-ARTIST"}, {"metadata", false},
                                    {"existing_file", "copy"}, {"duplicate", "overwrite"}}));
    EXPECT_EQ(ok["filters"], (json::parse(R"([{"text": "Audio", "extensions": ["wav", "mp3", "mpg", "mp2", "m4a", "bwf"]},
        {"text": "Metadata", "extensions": ["velmomd"]}, {"text": "Tutti i file", "extensions": []}])")));
    // Handed back as saved, although /srv/in is not one of the import folders set up here.
    EXPECT_EQ(ok["folder"], "/srv/in");
    EXPECT_EQ(ok["reader"], "ffprobe");
    // With nothing to report the member is absent, not an empty list.
    EXPECT_FALSE(ok.contains("notes"));
    EXPECT_EQ(ok["segments"], false);
    EXPECT_EQ(ok["advertising"], false);
    EXPECT_EQ(ok["day_folder"], "");

    // A television channel is offered video; the common channel both.
    const std::string on_tv = login("anna", "TVP");
    const json tv = options(fmt::format(R"("grid": {})", grid("clips", on_tv)), on_tv);
    ASSERT_TRUE(tv.contains("Ok")) << tv.dump();
    EXPECT_EQ(tv["Ok"]["filters"][0]["text"], "Video");
    // Video, the metadata and all files; the audio entry is not offered here.
    EXPECT_EQ(tv["Ok"]["filters"].size(), 3u);
    const std::string common = login("anna", "CMN");
    const json all = options(fmt::format(R"("grid": {})", grid("songs", common)), common);
    ASSERT_TRUE(all.contains("Ok")) << all.dump();
    EXPECT_EQ(all["Ok"]["filters"].size(), 4u);
}

TEST_F(ImportOptionsOnDatabase, SourcesAndToolsMissing) {
    // Source 12 has no folder: its number is kept; the reader says what is missing.
    save_settings({{"Source", "12abc"}, {"ConversionMediaProfile", "Spento"}, {"ExistingFile", "SKIP"},
                   {"Operation", "somewhere"}});
    // The first tool is missing and the reader is present, so files can still be read but not
    // converted.
    engine_->start.media_tools = engine::MediaTools{std::nullopt, "ffprobe"};
    const std::string anna = login("anna");
    const std::uint64_t songs = grid("songs", anna);
    // Here a missing Ok would give null rather than undefined behaviour, because the reply is not
    // const; the checks below would then fail.
    json ok = options(fmt::format(R"("grid": {})", songs), anna)["Ok"];
    EXPECT_EQ(ok["settings"]["source"], 12);
    EXPECT_EQ(ok["settings"]["profile"], "");  // a disabled profile is never preselected
    // The same word in small letters gives "copy" in the test above.
    EXPECT_EQ(ok["settings"]["existing_file"], "skip");
    // An unknown operation falls back to COPY.
    EXPECT_EQ(ok["settings"]["operation"], "COPY");
    // A braced json with one string is an array of one element, so this expects exactly one note.
    EXPECT_EQ(ok["notes"], (json{"ffmpeg non trovato: niente conversioni né copertine"}));

    // A saved source that is gone selects the first one.
    save_settings({{"Source", "77"}});
    // Now neither tool is there. The session and the grid are the ones opened before the change,
    // which shows that settings and tools are read for each request and not at login.
    engine_->start.media_tools = engine::MediaTools{};
    ok = options(fmt::format(R"("grid": {})", songs), anna)["Ok"];
    EXPECT_EQ(ok["settings"]["source"], 1);
    EXPECT_EQ(ok["reader"], "");

    // Without sources: source 0, no subfolders, and the note says so.
    schema_->run("DELETE FROM zn_source");
    ok = options(fmt::format(R"("grid": {})", songs), anna)["Ok"];
    // The saved 77 is still in the settings, but there is no first source left to fall back to.
    EXPECT_EQ(ok["settings"]["source"], 0);
    EXPECT_EQ(ok["subfolders"], json::array());
    // The note on the tools comes before the one on the source, and it is longer than above
    // because the reader is missing as well.
    EXPECT_EQ(ok["notes"], (json{"ffmpeg non trovato sul computer del motore: i file si importano senza durata né dati "
                                 "del video, senza conversioni né copertine",
                                 "Source not selected"}));
}

TEST_F(ImportOptionsOnDatabase, SubfoldersOfASource) {
    // The folder x lies in the link's target: if links were walked, link\x would show up in the
    // list of source 2.
    fs::create_directories(video_ / "b" / "c");
    fs::create_directories(media_ / "x");
    fs::create_directory_symlink(media_, video_ / "link");  // a link is not walked
    const std::string anna = login("anna");
    const std::uint64_t songs = grid("songs", anna);
    const auto subfolders = [&](int source) {
        return run(fmt::format(R"({{"cmd": "import_subfolders", "grid": {}, "source": {}}})", songs, source), anna);
    };
    // The link itself is not listed either.
    EXPECT_EQ(subfolders(2), R"({"Ok":{"type":"values","values":["b","b\\c"]}})");
    // Source 3 exists in the table, but being a mixer input it is refused as not found.
    EXPECT_EQ(subfolders(3), invalid("sorgente non trovata"));
    EXPECT_EQ(run(R"({"cmd": "import_subfolders", "source": 2})", anna), invalid("importazione senza griglia né scheda"));
}

TEST_F(ImportOptionsOnDatabase, BrowseListsOnlyTheImportFolders) {
    // The names test the order: by plain byte order Zeta would come before alfa, and A.wav before
    // both.
    fs::create_directories(extra_ / "Zeta");
    fs::create_directories(extra_ / "alfa");
    folder_.write("in/b.MP3", "12345");
    folder_.write("in/A.wav", "");
    folder_.write("outside/secret.txt", "x");
    fs::create_symlink(folder_.path() / "outside", extra_ / "fuori");
    const std::string anna = login("anna");
    const std::uint64_t songs = grid("songs", anna);

    // The empty path lists the roots: the sources' folders, the shared folder, --import-folder.
    const json roots = browse(" ", songs, anna);
    // The path sent was a single space, which counts as empty.
    ASSERT_TRUE(roots.contains("Ok")) << roots.dump();
    EXPECT_FALSE(roots["Ok"].contains("parent"));
    std::vector<std::string> listed;
    for (const json& entry : roots["Ok"]["entries"]) listed.push_back(entry["path"]);
    // Compared as a whole, so order and number count: sources 3 and 12 have no path and add no
    // root.
    EXPECT_EQ(listed, (std::vector<std::string>{media_.string(), video_.string(), shared().string(), extra_.string()}));

    // The trailing space is dropped, and the reply gives the path without it.
    const json in = browse(extra_.string() + " ", songs, anna);
    ASSERT_TRUE(in.contains("Ok")) << in.dump();
    EXPECT_EQ(in["Ok"]["path"], extra_.string());
    EXPECT_EQ(in["Ok"]["parent"], "");  // up from a root is the list of roots
    EXPECT_EQ(in["Ok"]["truncated"], false);
    const std::string p = extra_.string() + "/";
    // Folders first, then by lower-case name; a link is neither a folder nor sized.
    EXPECT_EQ(in["Ok"]["entries"], (json{{{"name", "alfa"}, {"path", p + "alfa"}, {"dir", true}},
                                         {{"name", "Zeta"}, {"path", p + "Zeta"}, {"dir", true}},
                                         {{"name", "A.wav"}, {"path", p + "A.wav"}, {"dir", false}, {"size", 0}},
                                         {{"name", "b.MP3"}, {"path", p + "b.MP3"}, {"dir", false}, {"size", 5}},
                                         {{"name", "fuori"}, {"path", p + "fuori"}, {"dir", false}}}));
    EXPECT_EQ(browse(p + "alfa", songs, anna)["Ok"]["parent"], extra_.string());

    // Nothing outside them: not the root, not through "..", not through a link.
    for (const std::string& path : {std::string("/"), std::string("/etc"), p + "../outside", p + "fuori", std::string("in")})
        EXPECT_EQ(run(fmt::format(R"({{"cmd": "browse", "grid": {}, "path": {}}})", songs, json(path).dump()), anna),
                  invalid(path + ": fuori dalle cartelle dell'importazione"))
            << path;
    // A missing folder inside the import folders passes the confinement check and gets the
    // system's own message instead of the refusal above.
    EXPECT_EQ(run(fmt::format(R"({{"cmd": "browse", "grid": {}, "path": {}}})", songs, json(p + "nessuna").dump()), anna),
              invalid(p + "nessuna: No such file or directory"));

    // The file of a sheet's event is chosen from the same folders, whatever the sheet's table.
    const std::uint64_t sheet = open(songs, 5, anna)["Ok"].value("sheet", std::uint64_t{0});
    // This is a song sheet, which import_options refuses; with "events" set it may browse all the
    // same.
    const auto events = [&](const std::string& path) {
        return parsed(run(fmt::format(R"({{"cmd": "browse", "sheet": {}, "events": true, "path": {}}})", sheet,
                                      json(path).dump()),
                          anna));
    };
    EXPECT_EQ(events(extra_.string())["Ok"]["entries"].size(), 5u);
    EXPECT_EQ(events("/etc"), parsed(invalid("/etc: fuori dalle cartelle dell'importazione")));
}

TEST_F(ImportOptionsOnDatabase, BrowseStopsAtTheLimit) {
    // The loop runs up to and including the limit, so there is one file more than a reply may
    // hold. The names are zero-padded and the files empty.
    for (std::size_t n = 0; n <= engine::kBrowseEntryLimit; ++n) std::ofstream(extra_ / fmt::format("f{:05}.mp3", n)).flush();
    const std::string anna = login("anna");
    const json big = browse(extra_.string(), grid("songs", anna), anna);
    ASSERT_TRUE(big.contains("Ok"));
    EXPECT_EQ(big["Ok"]["entries"].size(), engine::kBrowseEntryLimit);
    EXPECT_EQ(big["Ok"]["truncated"], true);
}

TEST_F(ImportOptionsOnDatabase, FilesWithinTheImportFolders) {
    folder_.write("in/a.mp3", "");
    folder_.write("outside/b.mp3", "");
    // The link's target exists, so its refusal below comes from where it leads and not from a
    // missing file.
    fs::create_symlink(folder_.path() / "outside" / "b.mp3", extra_ / "b.mp3");
    // Each path with the answer expected. The last one is built with an explicit length of 7,
    // since a plain literal would end at the NUL and test an ordinary file name.
    const std::vector<std::pair<fs::path, bool>> cases = {
        {extra_ / "a.mp3", true},
        {extra_ / "sub" / "new.mp3", true},  // not there yet: judged by its folder
        {extra_, true},
        {media_ / "x.wav", true},
        {shared() / "Data" / "x.mp3", true},
        {folder_.path() / "outside" / "b.mp3", false},
        {extra_ / "b.mp3", false},  // a link leading outside
        {extra_ / ".." / "outside" / "b.mp3", false},
        {fs::path(extra_.string() + "x") / "a.mp3", false},  // a folder whose name begins alike
        {"in/a.mp3", false},
        {"/etc/passwd", false},
        // A NUL: the system would take the text before it, a file inside, for a path that
        // goes on ("…/a.mp3\0/../../etc/passwd" was checked as a.mp3 and named after the rest).
        {fs::path(extra_.string() + std::string("/a.mp3\0", 7)), false},
    };
    for (const auto& [path, inside] : cases) EXPECT_EQ(engine::within_folders(engine::import_folders(*engine_), path), inside) << path;
}

TEST(ImportOptions, SubfoldersOfADestination) {
    // No value means refused. Both separators are accepted, and those at the ends are dropped, but
    // an empty part in the middle, as in a//b, is refused like "." and "..".
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"", "/m"},
        {" a/b ", "/m/a/b"},
        {"\\a\\b\\", "/m/a/b"},
        {"pop 2026", "/m/pop 2026"},
        {"..\\..\\x", std::nullopt},
        {"a/./b", std::nullopt},
        {"C:\\x", std::nullopt},
        {"a//b", std::nullopt},
        {"a\\..", std::nullopt},
    };
    for (const auto& [subfolder, expected] : cases) {
        const auto folder = engine::subfolder_path("/m", subfolder);
        if (expected) {
            ASSERT_TRUE(folder) << subfolder;
            EXPECT_EQ(folder->string(), *expected);
        } else {
            ASSERT_FALSE(folder) << subfolder;
            // get_if gives null when the error has another form, hence the ASSERT before the
            // reason is read.
            const auto* reason = std::get_if<protocol::CommandError::Invalid>(&folder.error().form);
            ASSERT_NE(reason, nullptr) << subfolder;
            // The message quotes the subfolder as it was given, not a tidied form.
            EXPECT_EQ(reason->reason, "sottocartella non valida: " + subfolder);
        }
    }
}

TEST(ImportOptions, LeadingNumbers) {
    // Spaces around the digits are skipped and reading stops at the first other character; a sign,
    // even a plus, gives 0. The largest 64-bit value is still read, while one more gives 0 rather
    // than being cut to the maximum.
    const std::vector<std::pair<std::string, std::int64_t>> cases = {
        {"12abc", 12}, {" 7 ", 7}, {"-5", 0}, {"+5", 0}, {"", 0}, {"abc", 0},
        {"9223372036854775807", 9223372036854775807}, {"9223372036854775808", 0}, {"007", 7},
    };
    for (const auto& [text, number] : cases) EXPECT_EQ(engine::import::leading_number(text), number) << text;
}

}  // namespace import_options_server_test
