// The engine's job slot with a media import on the MySQL catalog of the harness's MariaDB:
// the start and its refusals, the status and the cancel of the job's owner, the end of the
// job (its log lines and the settings saved for this computer), and the import's limits:
// files outside the import folders, a subfolder that leaves the source, a configuration
// that cannot be read, the engine's end while a worker runs.

#include "engine/host/tick.hpp"
#include "engine/imports/import_job.hpp"
#include "engine/imports/import_settings.hpp"
#include "engine/site/media_tools.hpp"
#include "engine_on_database.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace import_job_test {

using namespace nuv;
using nlohmann::json;
namespace fs = std::filesystem;
using nuv::testing::invalid;
using nuv::testing::parsed;

// Source 1 is the media folder (the test sets its path); song 1 holds "old.mp3".
constexpr const char* kData = R"(
INSERT INTO zn_channel (ID, Acronym, Name, Type, LengthFormat) VALUES (1, 'R1', 'Radio 1', 0, 0);
INSERT INTO zn_users (User, Pwd, UserType) VALUES ('anna', 'a', 'M'), ('ivo', 'i', 'M');
INSERT INTO zn_source (ID, Name, Type, Path) VALUES (1, 'Archivio', 0, '');
INSERT INTO zn_songs (ID, Channel, Code, Title, Source, Filename) VALUES (1, 'R1', 'S1', 'Vecchia', '1', 'old.mp3');
)";

class ImportJobOnDatabase : public nuv::testing::EngineOnDatabase {
protected:
    void SetUp() override {
        start("engine_import_job", kData);
        fs::create_directories(media());
        fs::create_directories(incoming());
        schema_->run(fmt::format("UPDATE zn_source SET Path='{}' WHERE ID=1", media().string()));
        for (const char* name : {"uno.mp3", "due.mp3", "tre.mp3"}) std::ofstream(incoming() / name) << "audio " << name;
    }

    fs::path media() const { return folder_.path() / "media"; }
    // Inside the shared folder, one of the import folders.
    fs::path incoming() const { return shared() / "in"; }
    fs::path config_file() const { return shared() / "Config" / "Computer" / "regia" / "Zentaro_Configuration.xml"; }

    json import(const std::optional<std::string>& session, std::uint64_t grid, const std::vector<std::string>& files,
                std::string_view settings = R"("subfolder": "a/b")") {
        return parsed(run(fmt::format(R"({{"cmd": "import", "grid": {}, "files": {}, "source": 1, {}}})", grid,
                                      json(files).dump(), settings),
                          session));
    }
    json status(const std::optional<std::string>& session) {
        return parsed(run(R"({"cmd": "import_status"})", session));
    }
    // Asks for the status until the job has ended; its last status.
    json finished(const std::optional<std::string>& session) {
        json reply;
        for (int i = 0; i < 1000; ++i) {
            reply = status(session);
            if (!reply.contains("Ok") || !reply["Ok"].value("running", true)) return reply;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ADD_FAILURE() << "the import did not end: " << reply.dump();
        return reply;
    }
    // Waits, at most 20 s, until the worker of the job's current file has handed back its
    // result: the job takes it at its next slice (a request or a tick), and nothing runs
    // meanwhile, since no engine thread ticks here.
    bool file_handed_back() {
        if (engine_->import_job == nullptr || !engine_->import_job->worker) return false;
        return engine_->import_job->worker->result.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    }
    static std::string refusal(const json& reply) {
        return reply.contains("Err") ? reply["Err"].value("reason", "") : reply.dump();
    }
    std::string in(std::string_view name) const { return (incoming() / name).string(); }
    bool logged(const std::string& line) { return todays_log().find(line) != std::string::npos; }

    // A conversion profile whose command is a script of the test.
    void profile(const std::string& name, const std::string& script) {
        const fs::path program = folder_.path() / (name + ".sh");
        std::ofstream(program) << "#!/bin/sh\n" << script;
        fs::permissions(program, fs::perms::owner_all);
        schema_->run(fmt::format("INSERT INTO zn_mediaconversion (Enable, Name, ExtFrom, ExtTo, Cmd, Argument) "
                                 "VALUES (1, '{}', 'mp3', 'mp3', '{}', '-i \"%1\" \"%2\"')",
                                 name, program.string()));
    }
};

TEST_F(ImportJobOnDatabase, WithoutAJobStatusAndCancelSayThereIsNone) {
    const std::string session = login("anna", "R1");
    EXPECT_EQ(run(R"({"cmd": "import_status"})", session), invalid("nessuna importazione"));
    EXPECT_EQ(run(R"({"cmd": "import_cancel"})", session), invalid("nessuna importazione"));
}

TEST_F(ImportJobOnDatabase, AnImportRunsToItsEndAndSavesItsSettings) {
    const std::string session = login("anna", "R1");
    const std::uint64_t songs = grid("songs", session);
    const json started = import(session, songs, {in("uno.mp3"), " " + in("due.mp3"), in("UNO.MP3"), ""});
    ASSERT_TRUE(started.contains("Ok")) << started.dump();
    EXPECT_EQ(started["Ok"].value("table", ""), "songs");
    EXPECT_EQ(started["Ok"].value("total", 0), 2);
    EXPECT_TRUE(started["Ok"].value("running", false));

    const json ended = finished(session)["Ok"];
    EXPECT_FALSE(ended.value("running", true));
    EXPECT_FALSE(ended.value("cancelled", true));
    EXPECT_EQ(ended.value("current", "?"), "");
    EXPECT_FALSE(ended.contains("percent"));
    EXPECT_EQ(ended.value("done", 0), 2) << ended.dump();
    EXPECT_EQ(ended.value("imported", 0), 2) << ended.dump();
    EXPECT_TRUE(fs::exists(media() / "a" / "b" / "uno.mp3"));
    EXPECT_TRUE(fs::exists(media() / "a" / "b" / "due.mp3"));
    EXPECT_TRUE(logged("Start import Media (zn_songs)"));
    EXPECT_TRUE(logged("End import Media (zn_songs)"));

    // The ended job keeps answering until another replaces it.
    EXPECT_EQ(status(session)["Ok"], ended);

    auto saved = config::SettingsDoc::load(config_file());
    ASSERT_TRUE(saved) << saved.error().message();
    const config::SettingsSection* section = saved->find_section("Import");
    ASSERT_NE(section, nullptr);
    const std::vector<std::pair<std::string, std::string>> expected{
        {"Operation", "COPY"},    {"Source", "1"},           {"SubFolder", "a/b"},
        {"Folder", incoming().string()}, {"Name-Songs", "DEFAULT"}, {"ExistingFile", "COPY"},
        {"Duplicate", "SKIP"}};
    EXPECT_EQ(section->pairs(), expected);  // the empty profile is not written
}

TEST_F(ImportJobOnDatabase, OnlyTheOwnerFollowsTheJobAndNobodyStartsAnotherWhileItRuns) {
    const std::string anna = login("anna", "R1");
    const std::string ivo = login("ivo", "R1");
    // A conversion that tells it is half way, then waits, over a file that is there already.
    profile("lenta", "echo 'Duration: 00:01:00.00, start: 0.000000' >&2\n"
                     "echo 'size=    1024kB time=00:00:30.00 bitrate= 279.6kbits/s' >&2\n"
                     "sleep 30\n");
    fs::create_directories(media() / "a" / "b");
    std::ofstream(media() / "a" / "b" / "uno.mp3") << "the element's media";
    const json started = import(anna, grid("songs", anna), {in("uno.mp3")},
                                R"("subfolder": "a/b", "profile": "LENTA", "existing_file": "overwrite")");
    ASSERT_TRUE(started.contains("Ok")) << started.dump();

    json running;
    for (int i = 0; i < 250 && !running.contains("percent"); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        running = status(anna)["Ok"];
    }
    EXPECT_EQ(running.value("percent", 0.0), 50.0) << running.dump();
    EXPECT_EQ(running.value("current", ""), in("uno.mp3"));

    EXPECT_EQ(run(R"({"cmd": "import_status"})", ivo), invalid("l'importazione in corso è di un altro utente"));
    EXPECT_EQ(run(R"({"cmd": "import_cancel"})", ivo), invalid("l'importazione in corso è di un altro utente"));
    EXPECT_EQ(refusal(import(ivo, grid("songs", ivo), {in("due.mp3")})),
              "c'è già un'importazione in corso: aspetta che finisca");

    // A cancel during a conversion: the job ends once the worker returns (the reply may find it
    // still running or already ended as cancelled), and the file that was there is as it was.
    const json cancelled = parsed(run(R"({"cmd": "import_cancel"})", anna));
    ASSERT_TRUE(cancelled.contains("Ok")) << cancelled.dump();
    EXPECT_TRUE(cancelled["Ok"].value("running", false) || cancelled["Ok"].value("cancelled", false)) << cancelled.dump();
    const json ended = finished(anna)["Ok"];
    EXPECT_TRUE(ended.value("cancelled", false));
    EXPECT_EQ(ended.value("failed", 0), 1) << ended.dump();
    EXPECT_EQ(text_of(media() / "a" / "b" / "uno.mp3"), "the element's media");

    // Ended, it is replaced by the next import.
    const json next = import(ivo, grid("songs", ivo), {in("due.mp3")});
    ASSERT_TRUE(next.contains("Ok")) << next.dump();
    EXPECT_EQ(run(R"({"cmd": "import_status"})", anna), invalid("l'importazione in corso è di un altro utente"));
}

TEST_F(ImportJobOnDatabase, ACancelBetweenFilesEndsTheJobInTheSameRequest) {
    const std::string session = login("anna", "R1");
    ASSERT_TRUE(import(session, grid("songs", session), {in("uno.mp3"), in("due.mp3"), in("tre.mp3")}).contains("Ok"));
    // The first file is copied; the job has not taken it yet.
    ASSERT_TRUE(file_handed_back());
    const json reply = parsed(run(R"({"cmd": "import_cancel"})", session));
    ASSERT_TRUE(reply.contains("Ok")) << reply.dump();
    EXPECT_FALSE(reply["Ok"].value("running", true)) << reply.dump();
    EXPECT_TRUE(reply["Ok"].value("cancelled", false));
    EXPECT_EQ(reply["Ok"].value("done", 0), 1) << reply.dump();
    EXPECT_FALSE(fs::exists(media() / "a" / "b" / "due.mp3"));
}

TEST_F(ImportJobOnDatabase, AJobWhoseSessionIsGoneIsCancelled) {
    const std::string session = login("anna", "R1");
    ASSERT_TRUE(import(session, grid("songs", session), {in("uno.mp3"), in("due.mp3")}).contains("Ok"));
    ASSERT_TRUE(file_handed_back());
    run(R"({"cmd": "logout"})", session);
    engine_->now = engine::Clock::now();
    engine::tick(*engine_);
    ASSERT_NE(engine_->import_job, nullptr);
    EXPECT_FALSE(engine_->import_job->status.running);
    EXPECT_TRUE(engine_->import_job->status.cancelled);
}

TEST_F(ImportJobOnDatabase, TheImportRefusesWhatItMustNotTouch) {
    const std::string session = login("anna", "R1");
    const std::uint64_t songs = grid("songs", session);
    EXPECT_EQ(import(session, songs, {" ", ""}).dump(), parsed(invalid("nessun file da importare")).dump());
    EXPECT_EQ(refusal(import(session, songs, {in("uno.mp3")}, R"("subfolder": "..\\x")")),
              "sottocartella non valida: ..\\x");
    EXPECT_EQ(refusal(import(session, songs, {in("uno.mp3")}, R"("subfolder": "a/C:\\x")")),
              "sottocartella non valida: a/C:\\x");
    EXPECT_EQ(import(session, songs, {in("uno.mp3")}, R"("advertising": true)").dump(),
              parsed(invalid("la pubblicità si importa nelle commercial, sul canale comune o su un canale con la cartella delle liste")).dump());
    EXPECT_EQ(run(R"({"cmd": "import", "grid": )" + std::to_string(songs) + R"(, "files": ["x"], "source": 9})", session),
              invalid("Source not selected"));
    // Another session's grid is unknown to this one, even for a table it may import into.
    const std::string other = login("anna", "R1");
    EXPECT_EQ(run(R"({"cmd": "import", "grid": )" + std::to_string(songs) + R"(, "files": ["x"], "source": 1})", other),
              fmt::format(R"({{"Err":{{"type":"unknown_grid","grid":{}}}}})", songs));

    // A file outside the import folders is neither read nor, with MOVE, removed.
    fs::create_directories(folder_.path() / "outside");
    const fs::path secret = folder_.path() / "outside" / "secret.mp3";
    std::ofstream(secret) << "secret";
    ASSERT_TRUE(import(session, songs, {secret.string(), incoming().string() + "/../../outside/secret.mp3"},
                       R"("operation": "MOVE")").contains("Ok"));
    const json ended = finished(session)["Ok"];
    ASSERT_EQ(ended["lines"].size(), 2u) << ended.dump();
    for (const json& line : ended["lines"]) {
        EXPECT_EQ(line.value("outcome", ""), "failed");
        EXPECT_EQ(line.value("text", ""), "file fuori dalle cartelle dell'importazione");
    }
    EXPECT_TRUE(fs::exists(secret));
    EXPECT_FALSE(fs::exists(media() / "secret.mp3"));
}

// The job reads the highest code once and numbers its files from it; a song created
// elsewhere meanwhile with the next number makes that file read the highest code again
// rather than fail. Each file's line stays in the order of the list, also for a file
// refused while the one before it is saved.
TEST_F(ImportJobOnDatabase, CodesFollowOneReadingOfTheHighestAndLinesKeepTheListOrder) {
    const std::string session = login("anna", "R1");
    const std::uint64_t songs = grid("songs", session);
    fs::create_directories(folder_.path() / "outside");
    const fs::path outside = folder_.path() / "outside" / "x.mp3";
    std::ofstream(outside) << "x";
    ASSERT_TRUE(import(session, songs, {in("uno.mp3"), outside.string(), in("due.mp3"), in("tre.mp3")}).contains("Ok"));
    // The first file's element has code 1 and its copy is under way: the job would give 2 next.
    schema_->run("INSERT INTO zn_songs (ID, Channel, Code, Title) VALUES (50, 'R1', '2', 'Di un altro')");

    const json ended = finished(session)["Ok"];
    EXPECT_EQ(ended.value("imported", 0), 3) << ended.dump();
    std::vector<std::pair<std::string, std::string>> lines;
    for (const json& line : ended["lines"]) lines.emplace_back(line.value("file", ""), line.value("outcome", ""));
    const std::vector<std::pair<std::string, std::string>> expected{
        {in("uno.mp3"), "inserted"}, {outside.string(), "failed"}, {in("due.mp3"), "inserted"}, {in("tre.mp3"), "inserted"}};
    EXPECT_EQ(lines, expected) << ended.dump();
    EXPECT_EQ(first_column("SELECT Code FROM zn_songs WHERE Filename LIKE '%.mp3' AND ID<>1 ORDER BY ID"),
              (std::vector<std::string>{"1", "3", "4"}));
}

TEST_F(ImportJobOnDatabase, AFolderWithoutAFreeNameFailsTheFileInsteadOfSearchingOnAndOn) {
    const fs::path folder = media() / "a" / "b";
    fs::create_directories(folder);
    std::ofstream(folder / "uno.mp3") << "taken";
    for (int n = 2; n <= 10'001; ++n) std::ofstream(folder / fmt::format("uno ({}).mp3", n)) << "taken";
    const std::string session = login("anna", "R1");
    ASSERT_TRUE(import(session, grid("songs", session), {in("uno.mp3")}, R"("subfolder": "a/b", "existing_file": "copy")")
                    .contains("Ok"));
    const json ended = finished(session)["Ok"];
    ASSERT_EQ(ended["lines"].size(), 1u) << ended.dump();
    EXPECT_EQ(ended["lines"][0].value("outcome", ""), "failed");
    EXPECT_EQ(ended["lines"][0].value("text", ""), "nessun nome libero per " + (folder / "uno.mp3").string());
    EXPECT_FALSE(fs::exists(folder / "uno (10002).mp3"));
}

TEST_F(ImportJobOnDatabase, AConfigurationThatCannotBeReadIsNotReplaced) {
    fs::create_directories(config_file().parent_path());
    const std::string broken = "<Settings><Other><Key>v</Key></Other><Import";
    std::ofstream(config_file()) << broken;
    const std::string session = login("anna", "R1");
    ASSERT_TRUE(import(session, grid("songs", session), {in("uno.mp3")}).contains("Ok"));
    finished(session);
    EXPECT_EQ(text_of(config_file()), broken);
    EXPECT_TRUE(logged("(Type:8)")) << todays_log();
    EXPECT_TRUE(logged(config_file().string() + ": ")) << todays_log();
}

TEST_F(ImportJobOnDatabase, TheEngineEndCancelsAndJoinsARunningWorker) {
    profile("ferma", "sleep 60\n");
    const std::string session = login("anna", "R1");
    ASSERT_TRUE(import(session, grid("songs", session), {in("uno.mp3")}, R"("profile": "ferma")").contains("Ok"));
    ASSERT_NE(engine_->import_job, nullptr);
    ASSERT_TRUE(engine_->import_job->worker.has_value());
    const auto before = std::chrono::steady_clock::now();
    engine_.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(20));
}

// A request past one of its bounds is refused with its words before anything is looked at:
// no statement, no job, no log line, no file. The largest request within them is answered
// with its job.
TEST_F(ImportJobOnDatabase, RequestsPastTheirBoundsAreRefusedBeforeAnyWork) {
    const std::string session = login("anna", "R1");
    const std::uint64_t songs = grid("songs", session);
    std::vector<std::string> files;
    for (std::size_t n = 0; n < engine::kMaxImportFiles; ++n) files.push_back(in(fmt::format("brano{}.mp3", n)));
    const std::string long_text(engine::kMaxImportTextBytes + 1, 'a');
    const auto request = [&](const std::vector<std::string>& names, const std::string& more) {
        return fmt::format(R"({{"cmd": "import", "grid": {}, "files": {}, "source": 1{}}})", songs, json(names).dump(), more);
    };
    std::vector<std::string> one_more = files;
    one_more.push_back(in("uno.mp3"));
    const std::vector<std::string> segments(engine::kMaxImportSegmentFiles + 1, "uno.mp3");
    const struct {
        std::string command;
        std::string refusal;
    } cases[] = {
        {request(one_more, ""), "troppi file: se ne importano al massimo 10000 per volta"},
        {request({in("uno.mp3")}, R"(, "segment_files": )" + json(segments).dump()),
         "troppi file dei segmenti: al massimo 10000"},
        {request({in("uno.mp3"), "/" + long_text}, ""), "percorso troppo lungo: al massimo 4096 byte"},
        {request({in("uno.mp3")}, R"(, "segment_files": [")" + long_text + R"("])"),
         "percorso troppo lungo: al massimo 4096 byte"},
        {request({in("uno.mp3")}, R"(, "subfolder": ")" + long_text + R"(")"), "percorso troppo lungo: al massimo 4096 byte"},
        {request({in("uno.mp3")}, R"(, "profile": ")" + long_text + R"(")"),
         "nome del profilo troppo lungo: al massimo 4096 byte"},
    };
    for (const auto& [command, refusal] : cases) {
        SCOPED_TRACE(refusal);
        const std::int64_t before = statements();
        EXPECT_EQ(run(command, session), invalid(refusal));
        EXPECT_EQ(statements(), before);
    }
    EXPECT_EQ(engine_->import_job, nullptr);
    EXPECT_FALSE(logged("Start import"));
    EXPECT_TRUE(fs::is_empty(media()));

    // The largest list: every file kept, the job started on the first of them; cancelled, it
    // ends with the files it took.
    const json started = parsed(run(request(files, ""), session));
    ASSERT_TRUE(started.contains("Ok")) << started.dump().substr(0, 500);
    EXPECT_EQ(started["Ok"].value("total", 0u), engine::kMaxImportFiles);
    EXPECT_TRUE(started["Ok"].value("running", false));
    run(R"({"cmd": "import_cancel"})", session);
    const json ended = finished(session)["Ok"];
    EXPECT_TRUE(ended.value("cancelled", false));
    EXPECT_LT(ended.value("done", engine::kMaxImportFiles), engine::kMaxImportFiles);
    EXPECT_EQ(ended["lines"][0].value("file", ""), files[0]);
}

// A FIFO in an import folder held the worker in its open, and with it every later import,
// until a restart. It is skipped, in words, before anything reads it or runs a program on it
// (ffprobe would wait for a writer as the open did), whatever the operation; the next
// import runs.
TEST_F(ImportJobOnDatabase, AFifoInTheImportFolderIsSkippedAndTheNextImportRuns) {
    const fs::path ran = folder_.path() / "probed";
    const fs::path probe = folder_.path() / "ffprobe.sh";
    // It answers as ffprobe does for a file with one audio stream.
    std::ofstream(probe) << "#!/bin/sh\necho \"$@\" >> '" << ran.string() << "'\n"
                         << "echo '{\"streams\": [{\"codec_type\": \"audio\"}], \"format\": {}}'\n";
    fs::permissions(probe, fs::perms::owner_all);
    engine_->start.media_tools = engine::MediaTools{std::nullopt, probe.string()};
    ASSERT_EQ(::mkfifo(in("coda.mp3").c_str(), 0666), 0);
    ASSERT_EQ(::mkfifo(in("coda.velmomd").c_str(), 0666), 0);
    const std::string session = login("anna", "R1");
    const std::uint64_t songs = grid("songs", session);
    for (const char* operation : {"COPY", "MOVE", "LINK"}) {
        SCOPED_TRACE(operation);
        const json started = import(session, songs, {in("coda.mp3"), in("coda.velmomd")},
                                    fmt::format(R"("operation": "{}")", operation));
        ASSERT_TRUE(started.contains("Ok")) << started.dump();
        const json ended = finished(session)["Ok"];
        ASSERT_EQ(ended["lines"].size(), 2u) << ended.dump();
        for (const json& line : ended["lines"]) {
            EXPECT_EQ(line.value("outcome", ""), "skipped");
            EXPECT_EQ(line.value("text", ""), "non è un file normale (una cartella, una FIFO o un dispositivo): non si importa");
        }
        EXPECT_EQ(ended.value("imported", 1), 0);
        EXPECT_EQ(fs::status(in("coda.mp3")).type(), fs::file_type::fifo);
    }
    EXPECT_FALSE(fs::exists(ran)) << text_of(ran);
    EXPECT_EQ(first_column("SELECT COUNT(*) FROM zn_songs"), std::vector<std::string>{"1"});

    const json next = import(session, songs, {in("uno.mp3")});
    ASSERT_TRUE(next.contains("Ok")) << next.dump();
    EXPECT_EQ(finished(session)["Ok"].value("imported", 0), 1);
    // The probe read the imported file as its standard input, as the worker opened it.
    EXPECT_NE(text_of(ran).find(engine::media::ffmpeg_file_argument("/dev/fd/0")), std::string::npos);
}

// A cancel ends a worker whatever it waits for: here ffprobe, which does not answer. The source
// is read before it is copied, so nothing was copied yet.
TEST_F(ImportJobOnDatabase, ACancelEndsAWorkerThatWaitsForItsProbe) {
    const fs::path waiting = folder_.path() / "waiting";
    const fs::path probe = folder_.path() / "ffprobe.sh";
    std::ofstream(probe) << "#!/bin/sh\ntouch '" << waiting.string() << "'\nexec sleep 600\n";
    fs::permissions(probe, fs::perms::owner_all);
    engine_->start.media_tools = engine::MediaTools{std::nullopt, probe.string()};
    const std::string session = login("anna", "R1");
    ASSERT_TRUE(import(session, grid("songs", session), {in("uno.mp3"), in("due.mp3")}).contains("Ok"));
    for (int i = 0; i < 1000 && !fs::exists(waiting); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(fs::exists(waiting));

    const json cancelled = parsed(run(R"({"cmd": "import_cancel"})", session));
    ASSERT_TRUE(cancelled.contains("Ok")) << cancelled.dump();
    const json ended = finished(session)["Ok"];
    EXPECT_FALSE(ended.value("running", true)) << ended.dump();
    EXPECT_TRUE(ended.value("cancelled", false));
    ASSERT_EQ(ended["lines"].size(), 1u) << ended.dump();
    EXPECT_EQ(ended["lines"][0].value("outcome", ""), "failed");
    EXPECT_EQ(ended["lines"][0].value("text", ""), fmt::format("{}: importazione annullata", in("uno.mp3")));
    EXPECT_FALSE(fs::exists(media() / "a" / "b" / "uno.mp3"));
    EXPECT_EQ(first_column("SELECT COUNT(*) FROM zn_songs"), std::vector<std::string>{"1"});
    EXPECT_TRUE(import(session, grid("songs", session), {in("tre.mp3")}).contains("Ok"));
}

TEST(ImportSettings, TheSectionKeepsItsOtherKeysAndLeavesOutWhatTheJobDidNotHave) {
    config::SettingsDoc doc;
    doc.section_or_add("import").set("name-songs", "TITLE-ARTIST");
    doc.section_or_add("import").set("Extra", "1");
    protocol::ImportSettings settings;
    settings.source = 12;
    settings.profile = "MP3 128";
    settings.operation = protocol::ImportOperation::Link;
    settings.existing_file = protocol::ExistingFileMode::Original;
    settings.duplicate = protocol::DuplicateMode::Overwrite;
    engine::set_media_import_settings(doc, settings, "commercials", {});
    const std::vector<std::pair<std::string, std::string>> expected{
        {"name-songs", "TITLE-ARTIST"}, {"Extra", "1"}, {"ConversionMediaProfile", "MP3 128"},
        {"Operation", "LINK"}, {"Source", "12"}, {"SubFolder", ""}, {"ExistingFile", "ORIGINAL"}, {"Duplicate", "OVERWRITE"}};
    EXPECT_EQ(doc.find_section("Import")->pairs(), expected);

    for (const auto& [path, folder] : std::vector<std::pair<std::string, std::string>>{
             {"/srv/in/a.mp3", "/srv/in"}, {"C:\\in\\a.mp3", "C:\\in"}, {"a.mp3", ""}, {"/a.mp3", ""}})
        EXPECT_EQ(engine::folder_of(path), folder) << path;
}

}  // namespace import_job_test
