// The commercials import on the MySQL catalog of the harness's MariaDB, with Debian's ffprobe
// on media the test makes: where the import is offered, the new commercials of two lists of
// one day with their probed durations, the day document for the playout, spots without a
// day, a cancel while the worker probes, the joined lists of the lists folder, and the codes
// that cannot name a file.

#include "config/settings_doc.hpp"
#include "engine/imports/adv_import.hpp"
#include "engine/site/process_runner.hpp"
#include "engine_on_database.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace adv_import_test {

using namespace nuv;
using nlohmann::json;
namespace fs = std::filesystem;
using nuv::testing::invalid;
using nuv::testing::parsed;

// R1 has a lists folder (the test sets it), R2 none; ivo may only read commercials; OLD1 is
// a commercial of the common channel already.
constexpr const char* kData = R"(
INSERT INTO zn_channel (ID, Acronym, Name, Type, LengthFormat) VALUES (1, 'R1', 'Radio 1', 0, 0), (2, 'R2', 'Radio 2', 0, 0);
INSERT INTO zn_users (User, Pwd, UserType) VALUES ('anna', 'a', 'M'), ('ivo', 'i', 'U');
INSERT INTO zn_userrights (User, Channel, Operation, Rights) VALUES ('ivo', NULL, 'MENU-DB-COMMERCIALS', 2);
INSERT INTO zn_source (ID, Name, Type, Path) VALUES (1, 'Spot', 0, '');
INSERT INTO zn_commercials (ID, Channel, Code, Title) VALUES (1, '', 'OLD1', 'Vecchio');
)";

constexpr const char* kRefusal =
    "la pubblicità si importa nelle commercial, sul canale comune o su un canale con la cartella delle liste";

const engine::MediaTools kTools{"/usr/bin/ffmpeg", "/usr/bin/ffprobe"};

// Three seconds of a tone.
void make_mp3(const fs::path& file) {
    fs::create_directories(file.parent_path());
    const engine::ProgramRun run =
        engine::run_program({"/usr/bin/ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=3",
                             "-c:a", "libmp3lame", "-b:a", "64k", "-f", "mp3", "file:" + file.string()});
    ASSERT_TRUE(run.succeeded()) << run.err;
}

// A comma-separated list: a break at each time with its spots (code, title).
std::string lista(const std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>>& breaks) {
    std::string text;
    for (const auto& [time, spots] : breaks) {
        text += fmt::format("20,\"{}:00\"\r\n", time);
        for (const auto& [code, title] : spots) text += fmt::format("1,\"{}\",3,x,\"{}|C\"\r\n", code, title);
        text += "21\r\n";
    }
    return text;
}

// A fixed-column list of spots of one day (YYMMDD) at a time (HHMM): titles of 30 columns,
// codes of 6.
std::string etere(std::string_view day, std::string_view time, const std::vector<std::string>& codes) {
    std::string text;
    for (const std::string& code : codes)
        text += fmt::format("0001 {}{}000030{:<30}{}\r\n", day, time, "Spot " + code, code);
    return text + "9999T000001\r\n";
}

class AdvImportOnDatabase : public nuv::testing::EngineOnDatabase {
protected:
    void SetUp() override {
        start("engine_adv_import", kData);
        fs::create_directories(media());
        fs::create_directories(incoming());
        schema_->run(fmt::format("UPDATE zn_source SET Path='{}' WHERE ID=1", media().string()));
        schema_->run(fmt::format("UPDATE zn_channel SET PathImportAdv='{}' WHERE Acronym='R1'", lists().string()));
        engine_->start.media_tools = kTools;
    }

    fs::path media() const { return folder_.path() / "media"; }
    fs::path lists() const { return folder_.path() / "lists"; }
    fs::path incoming() const { return shared() / "in"; }  // inside an import folder

    std::string write_list(const std::string& name, const std::string& text) {
        const fs::path file = incoming() / name;
        std::ofstream(file, std::ios::binary) << text;
        return file.string();
    }

    bool advertising(const std::string& session, std::string_view table) {
        const json opened = parsed(run(fmt::format(R"({{"cmd": "open_grid", "table": "{}"}})", table), session));
        EXPECT_TRUE(opened.contains("Ok")) << opened.dump();
        return opened["Ok"].value("advertising", true);
    }

    json import(const std::string& session, const std::vector<std::string>& files) {
        return parsed(run(fmt::format(R"({{"cmd": "import", "advertising": true, "grid": {}, "files": {}, "source": 1}})",
                                      grid("commercials", session), json(files).dump()),
                          session));
    }
    json finished(const std::string& session) {
        json reply;
        for (int i = 0; i < 1000; ++i) {
            reply = parsed(run(R"({"cmd": "import_status"})", session));
            if (!reply.contains("Ok") || !reply["Ok"].value("running", true)) return reply["Ok"];
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ADD_FAILURE() << "the import did not end: " << reply.dump();
        return reply;
    }
    // The line of a file or code.
    static json line_of(const json& status, std::string_view file) {
        for (const json& line : status["lines"])
            if (line.value("file", "") == file) return line;
        return json();
    }
    static bool has_text(const json& status, std::string_view text) {
        for (const json& line : status["lines"])
            if (line.value("text", "") == text) return true;
        return false;
    }
};

TEST_F(AdvImportOnDatabase, TheImportIsOfferedOnCommercialsOfTheCommonChannelOrOfAChannelWithListsFolder) {
    const std::string anna = login("anna", "R1");
    EXPECT_TRUE(advertising(anna, "commercials"));
    EXPECT_FALSE(advertising(anna, "songs"));
    EXPECT_TRUE(advertising(login("anna", "CMN"), "commercials"));
    const std::string ivo = login("ivo", "R1");
    EXPECT_FALSE(advertising(ivo, "commercials"));
    const std::string without_folder = login("anna", "R2");
    EXPECT_FALSE(advertising(without_folder, "commercials"));

    const std::string list = write_list("15-03-24.txt", lista({{"06:00", {{"NEW1", "Primo"}}}}));
    EXPECT_EQ(run(fmt::format(R"({{"cmd": "import", "advertising": true, "grid": {}, "files": ["{}"], "source": 1}})",
                              grid("commercials", without_folder), list),
                  without_folder),
              invalid(kRefusal));
    EXPECT_EQ(run(fmt::format(R"({{"cmd": "import_options", "advertising": true, "grid": {}}})",
                              grid("songs", anna)),
                  anna),
              invalid(kRefusal));
    EXPECT_EQ(engine_->import_job, nullptr);

    // What the dialog is offered for the lists.
    const json options = parsed(run(fmt::format(R"({{"cmd": "import_options", "advertising": true, "grid": {}}})",
                                                grid("commercials", anna)),
                                    anna))["Ok"];
    EXPECT_EQ(options.value("table", ""), "commercials");
    EXPECT_TRUE(options.value("advertising", false));
    EXPECT_EQ(options.value("day_folder", ""), lists().string());
    EXPECT_EQ(options.value("reader", ""), "ffprobe");
    EXPECT_EQ(options["filters"][0].value("text", ""), "Liste (txt)");
    EXPECT_EQ(options["settings"].value("source", 0), 1);
}

TEST_F(AdvImportOnDatabase, TwoListsOfOneDayGiveTheNewCommercialsTheirDurationsAndTheDayDocument) {
    make_mp3(media() / "NEW1.mp3");
    make_mp3(media() / "new2.MP3");  // found whatever its letter case, and preferred to .wav
    std::ofstream(media() / "NEW2.wav") << "no audio";
    const std::string a = write_list("15-03-24 a.txt", lista({{"06:00", {{"NEW1", "Primo"}, {"OLD1", "Vecchio"}}},
                                                              {"07:00", {{"NEW2", "Secondo"}}}}));
    const std::string b = write_list("15-03-24 b.txt", lista({{"06:30", {{"NEW1", "Altro"}, {"MISS1", "Manca"}}}}));
    const std::string undated = write_list("spots.txt", etere("240315", "0800", {"NEW300"}));
    const std::string none = write_list("note.txt", "niente di utile\r\n");

    const std::string session = login("anna", "R1");
    const json started = import(session, {a, b, undated, none});
    ASSERT_TRUE(started.contains("Ok")) << started.dump();
    const json ended = finished(session);
    EXPECT_FALSE(ended.value("cancelled", true));
    EXPECT_EQ(ended.value("total", 0), 5) << ended.dump();  // the skipped file and four new codes
    EXPECT_EQ(ended.value("imported", 0), 4) << ended.dump();
    EXPECT_EQ(ended.value("skipped", 0), 1) << ended.dump();
    EXPECT_EQ(ended.value("failed", 0), 1) << ended.dump();  // the spot without a day

    EXPECT_EQ(line_of(ended, a).value("text", ""), "lista: 3 spot, 15/03/2024");
    EXPECT_EQ(line_of(ended, undated).value("text", ""), "Etere: 1 spot, senza data");
    EXPECT_EQ(line_of(ended, none).value("text", ""), "non è una lista della pubblicità (né Etere né l'altro formato)");
    EXPECT_TRUE(has_text(ended, "1 codici già nelle commercial")) << ended.dump();
    EXPECT_TRUE(has_text(ended, "spot senza data: niente lista del giorno")) << ended.dump();
    EXPECT_EQ(line_of(ended, "MISS1").value("text", ""), "Manca → MISS1.mp3 (00:00:00,000); file non trovato o non letto: senza durata");

    // One commercial per new code, of the common channel, with the title of its first spot.
    EXPECT_EQ(first_column("SELECT CONCAT_WS('|', Code, Title, Filename, Channel, MediaExist, IgnoreMark, Source) "
                           "FROM zn_commercials ORDER BY ID"),
              (std::vector<std::string>{"OLD1|Vecchio||0|0", "NEW300|Spot NEW300|NEW300.mp3||0|3|1",
                                        "NEW1|Primo|NEW1.mp3||1|3|1", "MISS1|Manca|MISS1.mp3||0|3|1",
                                        "NEW2|Secondo|NEW2.mp3||1|3|1"}));
    for (const std::string& duration :
         first_column("SELECT CONCAT(Duration, '/', MarkOut) FROM zn_commercials WHERE Code IN ('NEW1', 'NEW2')")) {
        const int milliseconds = std::stoi(duration);
        EXPECT_GT(milliseconds, 2900) << duration;
        EXPECT_LT(milliseconds, 3200) << duration;
        EXPECT_EQ(duration, fmt::format("{}/{}", milliseconds, milliseconds));
    }
    EXPECT_EQ(ended["first_id"], 2);

    // The day document of the playout: its breaks in time order, each spot once in its break.
    const fs::path document = lists() / "2024" / "20240315.xml";
    ASSERT_TRUE(fs::exists(document));
    EXPECT_EQ(line_of(ended, (lists().string() + "\\2024\\20240315.xml")).value("text", ""), "lista del 15/03/2024: 5 spot");
    auto day = config::SettingsDoc::load(document);
    ASSERT_TRUE(day) << day.error().message();
    std::vector<std::string> sections;
    for (const config::SettingsSection& section : day->sections()) sections.push_back(section.name());
    EXPECT_EQ(sections, (std::vector<std::string>{"h0600", "h0630", "h0700"}));
    EXPECT_EQ(day->get("h0600", "code2", ""), "OLD1");
    EXPECT_EQ(day->get("h0630", "title1", ""), "Altro");

    EXPECT_NE(todays_log().find("Start import Adv (zn_commercials)"), std::string::npos);
    EXPECT_NE(todays_log().find("End import Adv (zn_commercials)"), std::string::npos);
    auto saved = config::SettingsDoc::load(shared() / "Config" / "Computer" / "regia" / "Zentaro_Configuration.xml");
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->get("Import_Adv", "Source", ""), "1");
    EXPECT_EQ(saved->get("Import_Adv", "Folder", ""), incoming().string());
}

TEST_F(AdvImportOnDatabase, ACancelWhileProbingEndsTheJobWithoutDocumentAndKeepsTheJoinedList) {
    // A probe that takes its time and finds nothing, of files that are there (no program is
    // run on a file that is not).
    const fs::path slow = folder_.path() / "slow-ffprobe.sh";
    std::ofstream(slow) << "#!/bin/sh\nsleep 1\n";
    fs::permissions(slow, fs::perms::owner_all);
    engine_->start.media_tools = engine::MediaTools{std::nullopt, slow.string()};
    for (const char* code : {"AAA001", "AAA002", "AAA003"}) std::ofstream(media() / fmt::format("{}.mp3", code)) << "spot";
    const std::string joined = write_list("Zut_FileJoin_2024-03-15.txt", etere("240315", "0600", {"AAA001", "AAA002", "AAA003"}));

    const std::string session = login("anna", "R1");
    const json started = import(session, {joined});
    ASSERT_TRUE(started.contains("Ok")) << started.dump();
    EXPECT_EQ(started["Ok"].value("current", ""), "durata dei file delle commercial nuove");
    // The cancel kills the probe at once: the reply may find the worker still probing or
    // already ended, and then ended as cancelled.
    const json cancelled = parsed(run(R"({"cmd": "import_cancel"})", session));
    ASSERT_TRUE(cancelled.contains("Ok")) << cancelled.dump();
    EXPECT_TRUE(cancelled["Ok"].value("running", false) || cancelled["Ok"].value("cancelled", false)) << cancelled.dump();

    const json ended = finished(session);
    EXPECT_TRUE(ended.value("cancelled", false));
    EXPECT_EQ(ended.value("imported", 0), 0) << ended.dump();
    EXPECT_EQ(first_column("SELECT COUNT(*) FROM zn_commercials"), (std::vector<std::string>{"1"}));
    EXPECT_FALSE(fs::exists(lists() / "2024" / "20240315.xml"));
    EXPECT_TRUE(fs::exists(joined));
}

TEST_F(AdvImportOnDatabase, AJoinedListGoesAtTheEndOfTheJobAndStaysWhenTheCommandIsRefused) {
    const std::string session = login("anna", "R1");
    const std::string joined = write_list("Zut_FileJoin_2024-03-15.txt", etere("240315", "0600", {"BBB001"}));
    const std::uint64_t commercials = grid("commercials", session);

    // The catalog cannot tell which codes exist: nothing is started, and the list stays.
    schema_->run("RENAME TABLE zn_commercials TO zn_commercials_away");
    const json refused = parsed(run(fmt::format(R"({{"cmd": "import", "advertising": true, "grid": {}, "files": ["{}"], "source": 1}})",
                                                commercials, joined),
                                    session));
    EXPECT_TRUE(refused.contains("Err")) << refused.dump();
    EXPECT_EQ(engine_->import_job, nullptr);
    EXPECT_TRUE(fs::exists(joined));
    schema_->run("RENAME TABLE zn_commercials_away TO zn_commercials");

    ASSERT_TRUE(import(session, {joined}).contains("Ok"));
    const json ended = finished(session);
    EXPECT_EQ(ended.value("imported", 0), 1) << ended.dump();
    EXPECT_TRUE(fs::exists(lists() / "2024" / "20240315.xml"));
    EXPECT_FALSE(fs::exists(joined));
}

// The joined list goes at the end of the job from the folder it was read in: its folder
// swapped for a link to another folder while the job runs, the file of the same name there
// stays (the list read goes, from where it now lies).
TEST_F(AdvImportOnDatabase, AJoinedListIsRemovedWhereItWasReadNotThroughALinkPlantedSince) {
    const fs::path slow = folder_.path() / "slow-ffprobe.sh";
    std::ofstream(slow) << "#!/bin/sh\nsleep 1\n";
    fs::permissions(slow, fs::perms::owner_all);
    engine_->start.media_tools = engine::MediaTools{std::nullopt, slow.string()};
    for (const char* code : {"CCC001", "CCC002"}) std::ofstream(media() / fmt::format("{}.mp3", code)) << "spot";
    const std::string name = "Zut_FileJoin_2024-03-15.txt";
    write_list(name, etere("240315", "0600", {"CCC001", "CCC002"}));
    const fs::path outside = folder_.path() / "fuori";
    fs::create_directories(outside);
    std::ofstream(outside / name) << "di un altro";

    const std::string session = login("anna", "R1");
    ASSERT_TRUE(import(session, {(incoming() / name).string()}).contains("Ok"));
    // The worker probes for two seconds: the folder is swapped meanwhile.
    const fs::path aside = incoming().string() + "-prima";
    fs::rename(incoming(), aside);
    fs::create_symlink(outside, incoming());
    const json ended = finished(session);
    EXPECT_EQ(ended.value("imported", 0), 2) << ended.dump();
    EXPECT_EQ(text_of(outside / name), "di un altro");
    EXPECT_FALSE(fs::exists(aside / name));
    fs::remove(incoming());
    fs::rename(aside, incoming());
}

TEST_F(AdvImportOnDatabase, AListOutsideTheImportFoldersIsNotRead) {
    const fs::path outside = folder_.path() / "15-03-24.txt";
    std::ofstream(outside) << lista({{"06:00", {{"NEW1", "Primo"}}}});
    const std::string session = login("anna", "R1");
    ASSERT_TRUE(import(session, {outside.string()}).contains("Ok"));
    const json ended = finished(session);
    EXPECT_EQ(line_of(ended, outside.string()).value("text", ""), "file fuori dalle cartelle dell'importazione");
    EXPECT_EQ(ended.value("imported", 0), 0);
}

// A FIFO among the lists is skipped in words; the other lists are read.
TEST_F(AdvImportOnDatabase, AFifoAmongTheListsIsSkipped) {
    const std::string fifo = (incoming() / "16-03-24.txt").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
    const std::string list = write_list("15-03-24.txt", lista({{"06:00", {{"NEW1", "Primo"}}}}));
    const std::string session = login("anna", "R1");
    ASSERT_TRUE(import(session, {fifo, list}).contains("Ok"));
    const json ended = finished(session);
    EXPECT_EQ(line_of(ended, fifo).value("outcome", ""), "skipped") << ended.dump();
    EXPECT_EQ(line_of(ended, fifo).value("text", ""),
              "non è un file normale (una cartella, una FIFO o un dispositivo): non si importa");
    EXPECT_EQ(line_of(ended, list).value("outcome", ""), "listed") << ended.dump();
}

// The worker alone: names matched to the folder's entries, the default extension, a code with
// its own media extension, codes that cannot be file names, a link in the folder to a file
// outside it (never measured), and a cancel.
TEST(AdvImportWorker, FindsEachCodesFileInTheFolderListedOnce) {
    nuv::testing::TempFolder folder;
    const fs::path media = folder.path() / "spot" / "sub";
    make_mp3(media / "ab12.MP3");
    std::ofstream(media / "AB12.wav") << "x";
    std::ofstream(media / "CD34.jpg") << "x";
    make_mp3(media / "sp01.WAV");
    make_mp3(folder.path() / "fuori.mp3");
    fs::create_symlink(folder.path() / "fuori.mp3", media / "EF56.mp3");

    engine::ProbeInput input;
    input.codes = {"AB12", "CD34", "SP01.wav", "../x", "a:b", "x/y", "EF56"};
    input.folder = media;
    input.default_extension = ".mpg";
    input.subfolder = "sub\\";
    input.tools = kTools;
    input.cancel = std::make_shared<std::atomic<bool>>(false);
    const std::vector<engine::ProbeResult> results = engine::probe_new_commercials(input);
    ASSERT_EQ(results.size(), 7U);
    EXPECT_EQ(results[0].stored_name, "sub\\AB12.mp3");
    EXPECT_TRUE(results[0].probe);  // the file on disk is ab12.MP3
    EXPECT_EQ(results[1].stored_name, "sub\\CD34.mpg");
    EXPECT_FALSE(results[1].probe);
    EXPECT_EQ(results[2].stored_name, "sub\\SP01.wav");
    EXPECT_TRUE(results[2].probe);
    for (std::size_t i = 3; i < 6; ++i) {
        EXPECT_TRUE(results[i].unusable_code) << input.codes[i];
        EXPECT_FALSE(results[i].probe);
    }
    EXPECT_EQ(results[6].stored_name, "sub\\EF56.mp3");
    EXPECT_FALSE(results[6].probe);

    input.cancel->store(true);
    EXPECT_TRUE(engine::probe_new_commercials(input).empty());
}

}  // namespace adv_import_test
