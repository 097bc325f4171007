// The work on one media file of a media import, on the MySQL catalog of the harness's MariaDB
// with Debian's ffmpeg on media the test makes: the worker (the destination written, the
// media read, the cover saved in "Metadata", the file's own metadata document found, the new
// element's code checked) and the import that follows it (the element inserted or replaced,
// or the segment prepared for an open sheet; duplicates and taken codes; the source removed
// after a move only when the worker wrote the destination from it; exactly one line per file).

#include "engine/imports/import_file.hpp"
#include "engine/imports/import_worker.hpp"
#include "engine/site/process_runner.hpp"
#include "engine_on_database.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <thread>

namespace import_file_server_test {

using namespace nuv;
using nlohmann::json;
using nuv::testing::parsed;
using protocol::ImportOutcome;
namespace fs = std::filesystem;

// RDX is a radio channel, TVP a television one. Source 1 is the media folder (its path set
// by the fixture). Song 30 already holds the file "a\b\dup.mp3"; program 50 has three
// segments, program 51 none.
constexpr const char* kData = R"(
INSERT INTO zn_channel (ID, Acronym, Name, Type, LengthFormat) VALUES (1, 'RDX', 'Radio X', 0, 0), (2, 'TVP', 'Tele P', 1, 0);
INSERT INTO zn_users (User, Pwd, UserType) VALUES ('anna', 'a', 'M');
INSERT INTO zn_songs (ID, Channel, Code, Title, Artist, Source, Filename, Year) VALUES
  (30, 'RDX', 'S30', 'Vecchia', 'Qualcuno', '1', 'a\\b\\dup.mp3', 1977);
INSERT INTO zn_programs (ID, Channel, Code, Title, Source, Filename) VALUES
  (50, 'TVP', 'P50', 'Rubrica', '1', 'rubrica.mp3'), (51, 'TVP', 'P51', 'Vuoto', '1', '');
INSERT INTO zn_programs_segment (ID, ID_Element, Segment, Title, Filename) VALUES
  (1, 50, 1, 'Prima', 'uno.mp3'), (2, 50, 2, 'Seconda', 'due.mp3'), (3, 50, 3, 'Terza', 'tre.mp3');
)";

const engine::MediaTools kTools{"/usr/bin/ffmpeg", "/usr/bin/ffprobe"};

// An MP3 of three seconds of a tone, with an attached cover picture when asked.
void make_mp3(const fs::path& file, const fs::path& scratch, bool cover) {
    fs::create_directories(file.parent_path());
    std::vector<std::string> arguments = {"/usr/bin/ffmpeg", "-v", "error", "-y", "-f", "lavfi",
                                          "-i", "sine=frequency=440:duration=3"};
    if (cover) {
        const fs::path picture = scratch / "picture.png";
        ASSERT_TRUE(engine::run_program({"/usr/bin/ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                         "testsrc=size=64x64:rate=1", "-frames:v", "1", "file:" + picture.string()})
                        .succeeded());
        arguments.insert(arguments.end(), {"-i", "file:" + picture.string(), "-map", "0", "-map", "1", "-c:v", "mjpeg",
                                           "-disposition:v", "attached_pic", "-id3v2_version", "3"});
    }
    arguments.insert(arguments.end(), {"-c:a", "libmp3lame", "-b:a", "64k", "file:" + file.string()});
    const engine::ProgramRun run = engine::run_program(arguments);
    ASSERT_TRUE(run.succeeded()) << run.err;
}

class ImportFileOnDatabase : public nuv::testing::EngineOnDatabase {
protected:
    void SetUp() override {
        media_ = folder_.path() / "media";
        in_ = folder_.path() / "in";
        fs::create_directories(media_);
        fs::create_directories(in_);
        start("import_file", kData);
        schema_->run(fmt::format("INSERT INTO zn_source (ID, Name, Type, Path) VALUES (1, 'Media', 0, '{}')",
                                 media_.string()));
        engine_->start.media_tools = kTools;
    }

    // A job of a grid import into the table, as the media step starts it.
    std::unique_ptr<engine::ImportJob> job(catalog::TableRef table, std::string channel = "RDX") {
        auto made = std::make_unique<engine::ImportJob>(table);
        made->status.table = table.name();
        made->status.running = true;
        made->context.channel = std::move(channel);
        made->context.user = "anna";
        made->settings.source = 1;
        made->source_folder = media_.string();
        made->import_roots = {in_, media_};
        made->administrator_roots = {in_};
        return made;
    }

    // The decisions of the media step for a file written (or not) to `stored` under the media
    // folder, with the table's new element.
    engine::ImportFile decisions(const engine::ImportJob& job, const fs::path& file, const std::string& stored,
                                 bool write) {
        engine::ImportFile decided;
        decided.file = file.string();
        auto element = catalog_->elements().new_element({job.table, job.context.channel, "regia", 0, 0, domain::local_now(), {}});
        EXPECT_TRUE(element) << element.error().message();
        if (element) decided.element = std::move(*element);
        decided.channel = job.context.channel == "TVP" || job.context.channel == "RDX" ? job.context.channel : "";
        decided.stored_name = stored;
        decided.destination = media_.string() + "/" + stored;
        decided.write = write;
        return decided;
    }

    // The worker's input for those decisions, as the media step gives it: the source opened
    // beneath its import folder.
    engine::WorkerInput input(const engine::ImportJob& job, const engine::ImportFile& decided,
                              const std::string& subfolder, const engine::SourceCheck& source) {
        engine::WorkerInput worker;
        worker.destination = decided.destination;
        worker.source = decided.file;
        worker.opened = source.opened;
        worker.source_folder = source.folder;
        worker.source_name = source.name;
        worker.media_folder = job.source_folder;
        worker.subfolder = subfolder;
        worker.tools = kTools;
        worker.progress = job.progress;
        worker.cancel = job.cancel;
        worker.write = decided.write;
        worker.metadata = job.settings.metadata;
        if (job.code_checker) {
            worker.code_checker = job.code_checker;
            worker.code_check = catalog::import::CodeCheck{
                job.table, decided.channel, catalog::import::field_text(decided.element.values, "code"), 0};
        }
        return worker;
    }

    // Runs the worker on its thread, waits for it, and imports the file; `before_save` runs
    // between the two.
    void import(engine::ImportJob& job, engine::ImportFile decided, const std::string& subfolder,
                const std::function<void(const engine::ImportedMedia&)>& before_save = {}) {
        const std::string file = decided.file;
        const engine::SourceCheck source = engine::open_import_source(job, file);
        decided.source_folder = source.folder;
        decided.source_name = source.name;
        engine::WorkerInput given = input(job, decided, subfolder, source);
        engine::ImportWorker worker = engine::start_import_worker(std::move(given), std::move(decided));
        for (int i = 0; i < 600 && !engine::worker_ended(worker); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_TRUE(engine::worker_ended(worker));
        engine::ImportedMedia media = engine::join_import_worker(worker);
        if (before_save) before_save(media);
        engine::import_file(*engine_, job, file, std::move(worker.file), std::move(media));
    }

    // "import" of the files into the grid with those settings; the job's last status once it
    // has ended.
    json import_command(const std::string& session, std::uint64_t grid, const std::vector<std::string>& files,
                        std::string_view settings) {
        const json started = parsed(run(fmt::format(R"({{"cmd": "import", "grid": {}, "files": {}, "source": 1, {}}})",
                                                    grid, json(files).dump(), settings),
                                        session));
        EXPECT_TRUE(started.contains("Ok")) << started.dump();
        json reply;
        for (int i = 0; i < 1500; ++i) {
            reply = parsed(run(R"({"cmd": "import_status"})", session));
            if (!reply.contains("Ok") || !reply["Ok"].value("running", true)) return reply["Ok"];
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ADD_FAILURE() << "the import did not end: " << reply.dump();
        return reply;
    }

    std::vector<std::string> row(const std::string& columns, std::int64_t id, const std::string& table = "zn_songs") {
        auto conn = catalog_->backend().pool().acquire();
        EXPECT_TRUE(conn);
        auto rows = (*conn)->query(fmt::format("SELECT {} FROM {}.{} WHERE ID={}", columns, schema_->name(), table, id));
        EXPECT_TRUE(rows);
        std::vector<std::string> found;
        if (!rows || !rows->next()) return found;
        for (std::size_t i = 0; i < rows->row().size(); ++i)
            found.push_back(db::column_text(rows->row(), db::ColumnRef(i)).value_or("NULL"));
        return found;
    }

    fs::path media_;
    fs::path in_;
};

TEST_F(ImportFileOnDatabase, TwoSongsCopiedIntoASubfolderGetTheirLengthAndOneItsCover) {
    make_mp3(in_ / "primo.mp3", folder_.path(), false);
    make_mp3(in_ / "secondo.mp3", folder_.path(), true);
    auto songs = job("songs");
    import(*songs, decisions(*songs, in_ / "primo.mp3", "a\\b\\P1.mp3", true), "a\\b\\");
    import(*songs, decisions(*songs, in_ / "secondo.mp3", "a\\b\\P2.mp3", true), "a\\b\\");

    ASSERT_EQ(songs->status.lines.size(), 2u);
    EXPECT_EQ(songs->status.imported, 2u);
    EXPECT_EQ(songs->status.done, 2u);
    const std::regex hex32("a\\\\b\\\\Metadata\\\\[0-9A-F]{32}\\.jpg");
    std::vector<std::string> images;
    for (const protocol::ImportLine& line : songs->status.lines) {
        EXPECT_EQ(line.outcome, ImportOutcome::Inserted) << line.text;
        ASSERT_TRUE(line.id);
        const std::vector<std::string> values = row("Filename, Duration, Image, Source, Channel, MediaExist, Code", *line.id);
        ASSERT_EQ(values.size(), 7u);
        EXPECT_TRUE(values[0] == "a\\b\\P1.mp3" || values[0] == "a\\b\\P2.mp3") << values[0];
        EXPECT_NEAR(std::stod(values[1]), 3000.0, 50.0);
        EXPECT_EQ(values[3], "1");
        EXPECT_EQ(values[4], "RDX");
        EXPECT_EQ(values[5], "1");
        EXPECT_EQ(line.text.substr(0, line.text.find(" (")), values[6] + " → " + values[0]);
        images.push_back(values[2]);
    }
    EXPECT_EQ(songs->status.first_id, songs->status.lines[0].id);
    EXPECT_EQ(images[0], "");
    ASSERT_TRUE(std::regex_match(images[1], hex32)) << images[1];
    std::string cover = images[1];
    std::replace(cover.begin(), cover.end(), '\\', '/');
    EXPECT_TRUE(fs::is_regular_file(media_ / cover));
    EXPECT_TRUE(fs::is_regular_file(media_ / "a/b/P1.mp3"));
    EXPECT_TRUE(fs::exists(in_ / "primo.mp3"));  // a copy keeps the source
}

TEST_F(ImportFileOnDatabase, DuplicatesAreSkippedReplacedOrCopiedAndASkippedFileLeavesNoCover) {
    make_mp3(in_ / "dup.mp3", folder_.path(), true);
    auto skip = job("songs");
    skip->settings.duplicate = protocol::DuplicateMode::Skip;
    import(*skip, decisions(*skip, in_ / "dup.mp3", "a\\b\\dup.mp3", true), "a\\b\\");
    ASSERT_EQ(skip->status.lines.size(), 1u);
    EXPECT_EQ(skip->status.lines[0].outcome, ImportOutcome::Skipped);
    EXPECT_EQ(skip->status.lines[0].text, "c'è già l'elemento 30 con il file a\\b\\dup.mp3 (il file è stato copiato)");
    EXPECT_EQ(skip->status.lines[0].id, 30);
    EXPECT_EQ(skip->status.skipped, 1u);
    EXPECT_FALSE(fs::exists(media_ / "a/b/Metadata") && !fs::is_empty(media_ / "a/b/Metadata"));

    auto overwrite = job("songs");
    overwrite->settings.duplicate = protocol::DuplicateMode::Overwrite;
    import(*overwrite, decisions(*overwrite, in_ / "dup.mp3", "a\\b\\dup.mp3", false), "a\\b\\");
    ASSERT_EQ(overwrite->status.lines.size(), 1u);
    EXPECT_EQ(overwrite->status.lines[0].outcome, ImportOutcome::Overwritten) << overwrite->status.lines[0].text;
    EXPECT_EQ(overwrite->status.lines[0].id, 30);
    // The element keeps its code and its own values the file does not give.
    EXPECT_EQ(row("Code, Year", 30), (std::vector<std::string>{"S30", "1977"}));

    auto copy = job("songs");
    copy->settings.duplicate = protocol::DuplicateMode::Copy;
    import(*copy, decisions(*copy, in_ / "dup.mp3", "a\\b\\dup.mp3", false), "a\\b\\");
    ASSERT_EQ(copy->status.lines.size(), 1u);
    EXPECT_EQ(copy->status.lines[0].outcome, ImportOutcome::Inserted);
    EXPECT_NE(copy->status.lines[0].id, 30);
    EXPECT_EQ(first_column(fmt::format("SELECT COUNT(*) FROM {}.zn_songs WHERE Filename='a\\\\b\\\\dup.mp3'",
                                       schema_->name())),
              std::vector<std::string>{"2"});
}

TEST_F(ImportFileOnDatabase, AMoveRemovesTheSourceOnlyWhenTheWorkerWroteTheDestinationFromIt) {
    make_mp3(in_ / "mosso.mp3", folder_.path(), false);
    make_mp3(in_ / "tenuto.mp3", folder_.path(), false);
    make_mp3(media_ / "tenuto.mp3", folder_.path(), false);
    auto move = job("songs");
    move->settings.operation = protocol::ImportOperation::Move;
    import(*move, decisions(*move, in_ / "mosso.mp3", "mosso.mp3", true), "");
    // existing_file "original": the destination was there and nothing was copied.
    import(*move, decisions(*move, in_ / "tenuto.mp3", "tenuto.mp3", false), "");

    ASSERT_EQ(move->status.lines.size(), 2u);
    EXPECT_EQ(move->status.imported, 2u);
    EXPECT_FALSE(fs::exists(in_ / "mosso.mp3"));
    EXPECT_TRUE(fs::exists(media_ / "mosso.mp3"));
    EXPECT_TRUE(fs::exists(in_ / "tenuto.mp3"));
    EXPECT_NE(todays_log().find("[IMPORTCTX] Deleting source file: " + (in_ / "mosso.mp3").string()), std::string::npos);
    EXPECT_EQ(todays_log().find("Deleting source file: " + (in_ / "tenuto.mp3").string()), std::string::npos);
}

TEST_F(ImportFileOnDatabase, AFailedWorkerGivesOneFailedLineWithItsTextAndALogLine) {
    auto songs = job("songs");
    import(*songs, decisions(*songs, in_ / "assente.mp3", "assente.mp3", true), "");
    ASSERT_EQ(songs->status.lines.size(), 1u);
    const protocol::ImportLine& line = songs->status.lines[0];
    EXPECT_EQ(line.outcome, ImportOutcome::Failed);
    EXPECT_EQ(line.text, (in_ / "assente.mp3").string() + " : File not copied : " + engine::os_error_text(ENOENT));
    EXPECT_EQ(line.id, std::nullopt);
    EXPECT_EQ(songs->status.failed, 1u);
    EXPECT_NE(todays_log().find("[IMPORTCTX] " + line.text), std::string::npos);
    EXPECT_EQ(first_column(fmt::format("SELECT COUNT(*) FROM {}.zn_songs", schema_->name())),
              std::vector<std::string>{"1"});
}

// What no program reads as media (a sparse file of zeros, taking no room on disk but its whole
// size in a copy) and a file that would not fit in the media folder's free room (a sound
// sparse beyond any disk: Sun audio, whose header says where the sound ends, so that its
// probe reads no further) fail before anything is copied: no file in the media folder, no
// element.
TEST_F(ImportFileOnDatabase, WhatIsNoMediaOrWouldNotFitIsNotCopied) {
    const fs::path zeros = in_ / "vuoto.mp3";
    std::ofstream(zeros).close();
    fs::resize_file(zeros, std::uintmax_t{64} << 20);
    const fs::path sound = in_ / "grande.au";
    ASSERT_TRUE(engine::run_program({"/usr/bin/ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                     "sine=frequency=440:duration=1", "file:" + sound.string()})
                    .succeeded());
    // 15 TiB, the most a file of ext4 may have, and more than any test machine's disk.
    constexpr std::uintmax_t kHuge = std::uintmax_t{15} << 40;
    std::error_code grown;
    fs::resize_file(sound, kHuge, grown);
    const struct {
        fs::path file;
        std::string text;
    } cases[] = {
        {zeros, zeros.string() + ": non è un file multimediale (ffprobe non vi trova flussi audio o video): non si importa"},
        {sound, sound.string() + " : File not copied : spazio insufficiente in " + media_.string() + ": il file è di " +
                    std::to_string(kHuge) + " byte e ne restano liberi "},
    };
    // Should the check ever let the sound through, its copy stops at 1 GiB with "File too
    // large" instead of filling the disk.
    struct FileSizeBound {
        rlimit before{};
        void (*signal_before)(int) = nullptr;
        FileSizeBound() {
            ::getrlimit(RLIMIT_FSIZE, &before);
            const rlimit bound{rlim_t{1} << 30, before.rlim_max};
            ::setrlimit(RLIMIT_FSIZE, &bound);
            signal_before = ::signal(SIGXFSZ, SIG_IGN);
        }
        ~FileSizeBound() {
            ::setrlimit(RLIMIT_FSIZE, &before);
            ::signal(SIGXFSZ, signal_before);
        }
    } const bound;
    for (const auto& c : cases) {
        if (c.file == sound && grown) {
            ADD_FAILURE() << "this file system keeps no sparse file of 15 TiB: " << grown.message();
            continue;
        }
        auto songs = job("songs");
        const std::string stored = c.file.filename().string();
        import(*songs, decisions(*songs, c.file, stored, true), "");
        ASSERT_EQ(songs->status.lines.size(), 1u) << c.file;
        const protocol::ImportLine& line = songs->status.lines[0];
        EXPECT_EQ(line.outcome, ImportOutcome::Failed) << c.file;
        EXPECT_TRUE(line.text.starts_with(c.text)) << line.text;
        EXPECT_FALSE(fs::exists(media_ / stored)) << c.file;
    }
    EXPECT_EQ(first_column(fmt::format("SELECT COUNT(*) FROM {}.zn_songs", schema_->name())),
              std::vector<std::string>{"1"});
}

TEST_F(ImportFileOnDatabase, AProgramWithThreeSegmentsKeepsThemAndANewOneGetsOne) {
    make_mp3(in_ / "rubrica.mp3", folder_.path(), false);
    auto programs = job("programs", "TVP");
    programs->settings.duplicate = protocol::DuplicateMode::Overwrite;
    import(*programs, decisions(*programs, in_ / "rubrica.mp3", "rubrica.mp3", true), "");
    ASSERT_EQ(programs->status.lines.size(), 1u);
    EXPECT_EQ(programs->status.lines[0].outcome, ImportOutcome::Overwritten);
    EXPECT_TRUE(programs->status.lines[0].text.ends_with("; il programma ha 3 segmenti: lasciati come sono"))
        << programs->status.lines[0].text;
    EXPECT_EQ(first_column(fmt::format("SELECT Title FROM {}.zn_programs_segment WHERE ID_Element=50 ORDER BY Segment",
                                       schema_->name())),
              (std::vector<std::string>{"Prima", "Seconda", "Terza"}));

    import(*programs, decisions(*programs, in_ / "rubrica.mp3", "nuovo.mp3", true), "");
    ASSERT_EQ(programs->status.lines.size(), 2u);
    ASSERT_TRUE(programs->status.lines[1].id);
    EXPECT_EQ(first_column(fmt::format("SELECT Filename FROM {}.zn_programs_segment WHERE ID_Element={}",
                                       schema_->name(), *programs->status.lines[1].id)),
              std::vector<std::string>{"nuovo.mp3"});
}

TEST_F(ImportFileOnDatabase, TheFilesOwnMetadataDocumentIsTheFirstThatBelongsToIt) {
    make_mp3(in_ / "canzone.mp3", folder_.path(), false);
    const auto document = [](std::string_view title) {
        return fmt::format("<Metadata type=\"Songs\"><Filename>x</Filename><Album>{}</Album></Metadata>", title);
    };
    folder_.write("in/canzone.mp3.1.velmomd", document("Uno"));
    folder_.write("in/canzone.mp3.0.velmomd", document("Zero"));
    folder_.write("in/canzone.mp3.velmomd", document("Nessuno"));
    auto songs = job("songs");
    songs->settings.metadata = true;
    import(*songs, decisions(*songs, in_ / "canzone.mp3", "canzone.mp3", true), "");
    ASSERT_EQ(songs->status.lines.size(), 1u);
    const protocol::ImportLine& line = songs->status.lines[0];
    ASSERT_TRUE(line.id);
    EXPECT_TRUE(line.text.ends_with(fmt::format("; metadati scritti in songs ({})", *line.id))) << line.text;
    EXPECT_EQ(row("Album", *line.id), std::vector<std::string>{"Zero"});

    // A document that cannot be read is told in the line; the file is imported all the same.
    make_mp3(in_ / "altra.mp3", folder_.path(), false);
    const fs::path bad = folder_.write("in/altra.mp3.x.velmomd", "<Altro>x</Altro>");
    import(*songs, decisions(*songs, in_ / "altra.mp3", "altra.mp3", true), "");
    ASSERT_EQ(songs->status.lines.size(), 2u);
    EXPECT_EQ(songs->status.lines[1].outcome, ImportOutcome::Inserted);
    EXPECT_TRUE(songs->status.lines[1].text.ends_with("; " + bad.string() + ": radice Altro: serve <Metadata>"))
        << songs->status.lines[1].text;

    EXPECT_EQ(engine::metadata_companion("canzone.mp3", {"CANZONE.MP3.b.velmomd", "canzone.mp3.a.VELMOMD", "canzone.mp3.velmomd"}),
              "CANZONE.MP3.b.velmomd");
    EXPECT_EQ(engine::metadata_companion("canzone.mp3", {"canzone.mp3.velmomd", "altro.mp3.0.velmomd"}), std::nullopt);
}

TEST_F(ImportFileOnDatabase, IntoAnOpenSheetsSegmentsDuplicatesFollowTheJobsListOfFiles) {
    make_mp3(in_ / "Uno.MP3", folder_.path(), false);
    make_mp3(in_ / "nuovo.mp3", folder_.path(), false);
    const std::string session = login("anna", "TVP");
    const std::uint64_t grid = this->grid("programs", session);
    const json opened = open(grid, 51, session);
    ASSERT_TRUE(opened.contains("Ok")) << opened.dump();
    const std::uint64_t sheet = opened["Ok"]["sheet"].get<std::uint64_t>();

    auto segments = job("programs", "TVP");
    segments->sheet = sheet;
    segments->segment_files = {"uno.mp3"};
    segments->settings.duplicate = protocol::DuplicateMode::Skip;
    import(*segments, decisions(*segments, in_ / "Uno.MP3", "Uno.MP3", false), "");
    segments->settings.duplicate = protocol::DuplicateMode::Copy;
    import(*segments, decisions(*segments, in_ / "nuovo.mp3", "nuovo.mp3", true), "");
    import(*segments, decisions(*segments, in_ / "nuovo.mp3", "NUOVO.mp3", true), "");

    ASSERT_EQ(segments->status.lines.size(), 3u);
    EXPECT_EQ(segments->status.lines[0].outcome, ImportOutcome::Skipped);
    EXPECT_EQ(segments->status.lines[0].text, "c'è già il segmento 1 con il file Uno.MP3");
    EXPECT_EQ(segments->status.lines[1].outcome, ImportOutcome::Inserted);
    EXPECT_TRUE(segments->status.lines[1].text.starts_with("segmento 2 → nuovo.mp3 (00:00:03,"))
        << segments->status.lines[1].text;
    EXPECT_TRUE(segments->status.lines[2].text.starts_with("segmento 3 → NUOVO.mp3 (00:00:03,"))
        << segments->status.lines[2].text;
    ASSERT_EQ(segments->status.segments.size(), 2u);
    EXPECT_EQ(segments->status.segments[0].copy_of, std::nullopt);
    EXPECT_EQ(segments->status.segments[0].values.count("imported"), 1u);
    EXPECT_EQ(segments->status.segments[1].copy_of, 1u);
    EXPECT_EQ(segments->status.segments[1].values.count("imported"), 0u);
    EXPECT_EQ(segments->segment_files, (std::vector<std::string>{"uno.mp3", "nuovo.mp3", "NUOVO.mp3"}));
    // Nothing reaches the catalog: the segments go to the sheet through the job's status.
    EXPECT_EQ(first_column(fmt::format("SELECT COUNT(*) FROM {}.zn_programs_segment WHERE ID_Element=51",
                                       schema_->name())),
              std::vector<std::string>{"0"});

    close(sheet, session);
    import(*segments, decisions(*segments, in_ / "nuovo.mp3", "altro.mp3", false), "");
    EXPECT_EQ(segments->status.lines.back().text, "la scheda è stata chiusa");
    EXPECT_EQ(segments->status.lines.back().outcome, ImportOutcome::Failed);
}

// The worker checks the new element's code beside its copy, and the save then looks only at
// the rows added since: a code an older row has, or a row added after the check, is refused
// with the save's own text, as when the save looked at every row.
TEST_F(ImportFileOnDatabase, ACodeCheckedByTheWorkerIsRefusedWhenTakenBeforeOrAfterTheCheck) {
    engine_->general.code_mode = 1;  // no second reading of the highest code: the refusal is the file's line
    make_mp3(in_ / "brano.mp3", folder_.path(), false);
    auto songs = job("songs");
    auto checker = catalog_->imports().code_checker("songs");
    ASSERT_TRUE(checker) << checker.error().message();
    songs->code_checker = std::move(*checker);
    const auto with_code = [&](const std::string& stored, const std::string& code) {
        engine::ImportFile decided = decisions(*songs, in_ / "brano.mp3", stored, true);
        decided.element.values.insert_or_assign("code", domain::Value::text(code));
        return decided;
    };
    const auto highest_id = [&] {
        return std::stoll(first_column(fmt::format("SELECT MAX(ID) FROM {}.zn_songs", schema_->name())).at(0));
    };

    std::optional<std::int64_t> checked;
    std::int64_t highest = highest_id();
    import(*songs, with_code("libero.mp3", "K1"), "",
           [&](const engine::ImportedMedia& media) { checked = media.code_free_up_to; });
    EXPECT_EQ(checked, highest);
    import(*songs, with_code("vecchio.mp3", "S30"), "",
           [&](const engine::ImportedMedia& media) { checked = media.code_free_up_to; });
    EXPECT_EQ(checked, std::nullopt);
    highest = highest_id();
    import(*songs, with_code("dopo.mp3", "K2"), "", [&](const engine::ImportedMedia& media) {
        checked = media.code_free_up_to;
        schema_->run("INSERT INTO zn_songs (ID, Channel, Code, Title) VALUES (900, 'RDX', 'K2', 'Arrivata dopo')");
    });
    EXPECT_EQ(checked, highest);

    ASSERT_EQ(songs->status.lines.size(), 3u);
    EXPECT_EQ(songs->status.lines[0].outcome, ImportOutcome::Inserted) << songs->status.lines[0].text;
    ASSERT_TRUE(songs->status.lines[0].id);
    EXPECT_EQ(row("Code", *songs->status.lines[0].id), std::vector<std::string>{"K1"});
    for (const protocol::ImportLine& line : {songs->status.lines[1], songs->status.lines[2]}) {
        EXPECT_EQ(line.outcome, ImportOutcome::Failed);
        EXPECT_EQ(line.text, "Codice già inserito");
    }
    EXPECT_EQ(songs->status.failed, 2u);
    EXPECT_NE(todays_log().find("Error insert record : Table=songs ERR=Codice già inserito"), std::string::npos);
    EXPECT_EQ(first_column(fmt::format("SELECT COUNT(*) FROM {}.zn_songs WHERE Code IN ('S30', 'K2')", schema_->name())),
              std::vector<std::string>{"2"});
}

TEST_F(ImportFileOnDatabase, TheImportCommandNamesFilesAfterTheirCodes) {
    engine_->general.code_mode = 1;
    const fs::path incoming = shared() / "in";
    make_mp3(incoming / "primo.mp3", folder_.path(), false);
    make_mp3(incoming / "secondo.mp3", folder_.path(), true);
    const std::string session = login("anna", "RDX");
    const std::uint64_t songs = grid("songs", session);
    const json ended = import_command(session, songs, {(incoming / "primo.mp3").string(), (incoming / "secondo.mp3").string()},
                                      R"("subfolder": "a/b", "operation": "COPY")");
    ASSERT_EQ(ended.value("imported", 0), 2) << ended.dump();

    const std::regex cover("a\\\\b\\\\Metadata\\\\[0-9A-F]{32}\\.jpg");
    std::vector<std::string> images;
    for (const json& line : ended["lines"]) {
        const std::vector<std::string> values = row("Code, Filename, Duration, Image", line.value("id", 0));
        ASSERT_EQ(values.size(), 4u) << line.dump();
        EXPECT_EQ(values[1], "a\\b\\" + values[0] + ".mp3");
        EXPECT_NEAR(std::stod(values[2]), 3000.0, 50.0);
        images.push_back(values[3]);
        EXPECT_TRUE(fs::is_regular_file(media_ / "a" / "b" / (values[0] + ".mp3")));
    }
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0], "");
    EXPECT_TRUE(std::regex_match(images[1], cover)) << images[1];
    EXPECT_EQ(ended.value("first_id", 0), ended["lines"][0].value("id", -1));
}

TEST_F(ImportFileOnDatabase, TheImportCommandKeepsExistingFilesAndElements) {
    const fs::path incoming = shared() / "in";
    make_mp3(incoming / "x.mp3", folder_.path(), false);
    folder_.write("media/a/b/x.mp3", "already there");
    folder_.write("media/a/b/x (2).mp3", "already there too");
    const std::string session = login("anna", "RDX");
    const std::uint64_t songs = grid("songs", session);
    const std::vector<std::string> files{(incoming / "x.mp3").string()};
    const auto text_of_line = [](const json& ended) { return ended["lines"][0].value("text", ""); };

    json ended = import_command(session, songs, files, R"("subfolder": "a/b", "existing_file": "copy")");
    EXPECT_EQ(row("Filename", ended["lines"][0].value("id", 0)), std::vector<std::string>{"a\\b\\x (3).mp3"})
        << ended.dump();
    EXPECT_EQ(text_of(media_ / "a" / "b" / "x.mp3"), "already there");

    ended = import_command(session, songs, files, R"("subfolder": "a/b", "existing_file": "skip")");
    EXPECT_EQ(ended["lines"][0].value("outcome", ""), "skipped");
    EXPECT_TRUE(text_of_line(ended).starts_with("il file ") && text_of_line(ended).ends_with("x.mp3 c'è già"))
        << text_of_line(ended);

    // "original": the file already there is used, nothing is copied; the element it gets is
    // then found by the next import of the same file.
    ended = import_command(session, songs, files, R"("subfolder": "a/b", "existing_file": "original")");
    ASSERT_EQ(ended["lines"][0].value("outcome", ""), "inserted") << ended.dump();
    const std::int64_t id = ended["lines"][0].value("id", 0);
    EXPECT_EQ(text_of(media_ / "a" / "b" / "x.mp3"), "already there");
    ended = import_command(session, songs, files,
                           R"("subfolder": "a/b", "existing_file": "original", "duplicate": "skip", "operation": "MOVE")");
    EXPECT_EQ(text_of_line(ended), fmt::format("c'è già l'elemento {} con il file a\\b\\x.mp3", id));
    EXPECT_TRUE(fs::exists(incoming / "x.mp3"));  // nothing was written from it: a move keeps it
}

// The subfolder of the media folder swapped for a link to a folder outside that holds the
// file already: whether the destination is taken is never decided by a file outside. The
// import goes on as for a free name, and its write is refused on the link.
TEST_F(ImportFileOnDatabase, TheDestinationIsNeverLookedAtThroughALink) {
    const fs::path incoming = shared() / "in";
    make_mp3(incoming / "x.mp3", folder_.path(), false);
    const fs::path outside = folder_.path() / "fuori";
    folder_.write("fuori/b/x.mp3", "outside");
    fs::create_directories(media_);
    fs::create_directory_symlink(outside, media_ / "a");
    const std::string session = login("anna", "RDX");
    const std::vector<std::string> files{(incoming / "x.mp3").string()};
    for (const std::string_view mode : {"skip", "copy", "original"}) {
        SCOPED_TRACE(mode);
        const json ended = import_command(session, grid("songs", session), files,
                                          fmt::format(R"("subfolder": "a/b", "existing_file": "{}")", mode));
        EXPECT_EQ(ended["lines"][0].value("outcome", ""), "failed") << ended.dump();
        EXPECT_EQ(text_of(outside / "b" / "x.mp3"), "outside");
        EXPECT_EQ(std::distance(fs::directory_iterator(outside / "b"), fs::directory_iterator()), 1);
    }
}

}  // namespace import_file_server_test
