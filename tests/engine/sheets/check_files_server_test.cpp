// "check_files" on the MySQL catalog of the harness's MariaDB with a folder of media files:
// the missing-files check of the session's channel with the MediaExist it writes, the report
// of the files that no element names, the refusals and the failures.

#include "engine/host/engine_thread.hpp"
#include "engine_on_database.hpp"
#include "protocol/commands/command_handle.hpp"
#include "protocol/json/json_writer.hpp"
#include "protocol/replies/result_handle.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace check_files_test {

using namespace nuv;
using nlohmann::json;
namespace fs = std::filesystem;
using nuv::testing::invalid;
using nuv::testing::parsed;

// Source 1 is the media folder, source 2 a stream; the test sets their paths. Of R1's songs,
// 1 is present, 2 missing, 3 a stream, 4 on the stream source (not checked), 5 has no file
// name and a missing audio file, 6 is a link that leads out of the media folder, 7 lies in a
// subfolder (named with backslashes) and 8 climbs out of the folder. Song 9 is R2's, and so
// is song 10, whose file is on disk in other letter case. Segment 2 of programme 1 is
// missing; segment 12 belongs to a programme that is gone, segment 13 to R2's programme.
// Every MediaExist starts as the opposite of what the check finds, or as 5 where it must stay.
constexpr const char* kData = R"(
INSERT INTO zn_channel (ID, Acronym, Name, Type, LengthFormat) VALUES (1, 'R1', 'Radio 1', 0, 0), (2, 'R2', 'Radio 2', 0, 0);
INSERT INTO zn_users (User, Pwd, UserType) VALUES ('anna', 'a', 'M'), ('ivo', 'i', 'M'), ('pia', 'p', 'M');
INSERT INTO zn_userrights (User, Channel, Operation, Rights) VALUES
  ('ivo', NULL, 'MENU-TOOLS-CHECKFILE', 1), ('pia', NULL, 'MENU-TOOLS-CHECKFILE', 2);
INSERT INTO zn_source (ID, Name, Type, Path) VALUES (1, 'Archivio', 0, ''), (2, 'Diretta', 1, 'http://radio/live');
INSERT INTO zn_songs (ID, Channel, Code, Title, Source, Filename, FileAudio, RadioFileAudio, MediaExist) VALUES
  (1, 'R1', 'S1', 'Uno', '1', 'a.mp3', '', '', 0), (2, 'R1', 'S2', 'Due', '1', 'gone.mp3', '', '', 1),
  (3, 'R1', 'S3', 'Tre', '1', 'http://radio/live', '', '', 0), (4, 'R1', 'S4', 'Quattro', '2', 'gone.mp3', '', '', 5),
  (5, 'R1', 'S5', 'Cinque', '1', '', 'gone.wav', '', 1), (6, 'R1', 'S6', 'Sei', '1', 'link.mp3', '', '', 1),
  (7, 'R1', 'S7', 'Sette', '1', 'sub\\inner.mp3', '', 'sub/inner.mp3', 0),
  (8, 'R1', 'S8', 'Otto', '1', '..\\outside\\secret.mp3', '', '', 1),
  (9, 'R2', 'S9', 'Nove', '1', 'gone.mp3', '', '', 5), (10, 'R2', 'S10', 'Dieci', '1', 'Jingle\\NEW.MP3', '', '', 5);
INSERT INTO zn_clips (ID, Channel, Code, Title, Source, Filename, MediaExist) VALUES (1, 'R1', 'C1', 'Sigla', '1', 'a.mp3', 0);
INSERT INTO zn_programs (ID, Channel, Title, Source) VALUES (1, 'R1', 'Mattino', '1'), (2, 'R2', 'Sera', '1');
INSERT INTO zn_programs_segment (ID, ID_Element, Segment, Title, Filename, MediaExist) VALUES
  (11, 1, 2, 'Parte due', 'seg2.mp3', 1), (12, 99, 1, 'Orfano', 'seg2.mp3', 5), (13, 2, 1, 'Di sera', 'seg2.mp3', 5);
)";

class CheckFilesOnDatabase : public nuv::testing::EngineOnDatabase {
protected:
    void SetUp() override {
        start("engine_check_files", kData);
        for (const char* folder : {"sub", "jingle"}) fs::create_directories(media() / folder);
        fs::create_directories(folder_.path() / "outside");
        for (const fs::path& file : {media() / "a.mp3", media() / "stray.wav", media() / "sub" / "inner.mp3",
                                     media() / "sub" / "Other.mp3", media() / "jingle" / "new.mp3",
                                     folder_.path() / "outside" / "secret.mp3"})
            std::ofstream(file) << "audio";
        fs::create_symlink(folder_.path() / "outside" / "secret.mp3", media() / "link.mp3");
        fs::create_directory_symlink(media(), media() / "sub" / "loop");
        sql(fmt::format("UPDATE zn_source SET Path='{}' WHERE ID=1", media().string()));
    }

    fs::path media() const { return folder_.path() / "media"; }
    std::string in_media(std::string_view file) const { return (media() / file).string(); }

    bool logged(const std::string& line) { return todays_log().find(line) != std::string::npos; }
    void sql(const std::string& statement) { schema_->run(statement); }
    // How many songs are flagged present.
    std::string flagged_songs() {
        auto conn = catalog_->backend().pool().acquire();
        EXPECT_TRUE(conn);
        auto count = (*conn)->query_i64(fmt::format("SELECT COUNT(*) FROM {}.zn_songs WHERE MediaExist=1", schema_->name()));
        EXPECT_TRUE(count);
        return std::to_string(count ? count->value_or(-1) : -1);
    }
    std::string flags(std::string_view table) {
        std::string found;
        auto conn = catalog_->backend().pool().acquire();
        EXPECT_TRUE(conn);
        auto rows = (*conn)->query(fmt::format("SELECT ID, MediaExist FROM {}.{} ORDER BY ID", schema_->name(), table));
        EXPECT_TRUE(rows);
        for (db::Row row : *rows)
            found += fmt::format("{}:{} ", db::column_i64(row, "ID"), db::column_i64(row, "MediaExist"));
        return found;
    }
    json check(const std::optional<std::string>& session, bool unlisted = false) {
        return parsed(run(fmt::format(R"({{"cmd": "check_files", "unlisted": {}}})", unlisted), session));
    }
};

TEST_F(CheckFilesOnDatabase, MissingFilesAreListedAndEveryCheckedElementFlagged) {
    const std::string session = login("anna", "R1");
    const json reply = check(session);
    ASSERT_TRUE(reply.contains("Ok")) << reply.dump();
    const json& out = reply["Ok"];
    EXPECT_EQ(out.value("title", ""), "File mancanti");
    EXPECT_EQ(out.value("summary", ""), "9 elementi controllati, 5 con file mancanti");
    EXPECT_EQ(out["columns"], json::parse(R"([{"caption":"Tabella","width":110},{"caption":"ID","width":70},
        {"caption":"Segmento","width":260},{"caption":"Titolo","width":260},{"caption":"File mancanti","width":520}])"));
    // By file name within a table: the empty name, the climb out of the folder, the missing
    // file, the link; then the programme's segment.
    const std::vector<std::vector<std::string>> rows = {
        {"Canzoni", "5", "", "Cinque", "File: (nessun nome)\nFile audio: " + in_media("gone.wav")},
        {"Canzoni", "8", "", "Otto", "File: " + media().string() + "/../outside/secret.mp3"},
        {"Canzoni", "2", "", "Due", "File: " + in_media("gone.mp3")},
        {"Canzoni", "6", "", "Sei", "File: " + in_media("link.mp3")},
        {"Programmi", "1", "Mattino \u2013 segmento 2", "Parte due", "File: " + in_media("seg2.mp3")},
    };
    ASSERT_EQ(out["rows"].size(), rows.size()) << out.dump();
    for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(out["rows"][i]["cells"], json(rows[i])) << i;
    const std::string rule(49, '=');
    EXPECT_EQ(out.value("text", ""),
              rule + "\r\n        Table : zn_songs\r\n" + rule + "\r\n" +
                  "  ID : 5  Title : Cinque  File :   File audio : " + in_media("gone.wav") + "\r\n" +
                  "  ID : 8  Title : Otto  File : " + media().string() + "/../outside/secret.mp3\r\n" +
                  "  ID : 2  Title : Due  File : " + in_media("gone.mp3") + "\r\n" +
                  "  ID : 6  Title : Sei  File : " + in_media("link.mp3") + "\r\n" + "\r\n" + rule +
                  "\r\n        Table : zn_programs\r\n" + rule + "\r\n" +
                  "  ID : 1  Segment : 2  Title Segment : Mattino  Title : Parte due  File : " + in_media("seg2.mp3") +
                  "\r\n");
    // Songs 4 (stream source), 9 and 10 (R2) and the segments outside R1 keep their flags.
    EXPECT_EQ(flags("zn_songs"), "1:1 2:0 3:1 4:5 5:0 6:0 7:1 8:0 9:5 10:5 ");
    EXPECT_EQ(flags("zn_clips"), "1:1 ");
    EXPECT_EQ(flags("zn_programs_segment"), "11:0 12:5 13:5 ");
    EXPECT_TRUE(logged("(Channel:R1)(User=anna) Checking for missing files...\r\n")) << todays_log();
    EXPECT_TRUE(logged("(Channel:R1)(User=anna) 5 missing files found\r\n")) << todays_log();
}

TEST_F(CheckFilesOnDatabase, UnlistedFilesAreTheFilesNoElementNames) {
    // The folder again with a slash at its end is walked again; in capitals, or as a drive
    // path of another computer, it is not.
    std::string capitals = media().string();
    for (char& c : capitals) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    sql(fmt::format("INSERT INTO zn_source (ID, Name, Type, Path, Path1, Path2) VALUES (3, 'Copia', 0, '{}/', '{}', "
                    "'D:\\\\Media')",
                    media().string(), capitals));
    const std::string session = login("anna", "R1");
    const json reply = check(session, true);
    ASSERT_TRUE(reply.contains("Ok")) << reply.dump();
    const json& out = reply["Ok"];
    EXPECT_EQ(out.value("title", ""), "File non presenti nel database");
    // Five files each time (links passed over); song 10 names jingle/new.mp3 in other case.
    EXPECT_EQ(out.value("summary", ""), "10 file in 2 cartelle, 2 non usati da nessun elemento");
    EXPECT_EQ(out["columns"], json::parse(R"([{"caption":"File","width":900}])"));
    EXPECT_EQ(out["rows"], json::parse(fmt::format(R"([{{"cells":["{}"]}},{{"cells":["{}"]}}])", in_media("stray.wav"),
                                                   in_media("sub/Other.mp3"))));
    const std::string rule(49, '=');
    EXPECT_EQ(out.value("text", ""), rule + "\r\n        MISSING FILE IN DATABASE : " + schema_->name() + "\r\n" + rule +
                                         "\r\n" + in_media("stray.wav") + "\r\n" + in_media("sub/Other.mp3"));
    // Nothing is written.
    EXPECT_EQ(flags("zn_songs"), "1:0 2:1 3:0 4:5 5:1 6:1 7:0 8:1 9:5 10:5 ");
}

TEST_F(CheckFilesOnDatabase, RefusedUsersAreToldAndReadOnlyUsersMayCheck) {
    const struct {
        const char* user;
        bool unlisted;
        const char* expected;  // the refusal, or the reply's type
    } cases[] = {
        {"ivo", false, "controllo dei file non permesso"},
        {"ivo", true, "controllo dei file non permesso"},
        {"pia", false, "check_files"},
        {"pia", true, "check_files"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("{} {}", c.user, c.unlisted));
        const std::string reply = run(fmt::format(R"({{"cmd": "check_files", "unlisted": {}}})", c.unlisted),
                                      login(c.user, "R1"));
        if (std::string_view(c.expected) == "check_files") {
            EXPECT_EQ(parsed(reply)["Ok"].value("type", ""), "check_files") << reply;
        } else {
            EXPECT_EQ(reply, invalid(c.expected));
        }
    }
    // A refused check writes nothing and logs nothing.
    EXPECT_EQ(flags("zn_clips"), "1:1 ");
    EXPECT_FALSE(logged("(User=ivo) Checking for missing files")) << todays_log();
}

TEST_F(CheckFilesOnDatabase, FailuresOfTheListAndOfTheFlags) {
    const std::string session = login("anna", "R1");
    // The songs' flags fail: they stay as they were, the other tables are written, and the
    // report says so.
    sql("CREATE TRIGGER refused BEFORE UPDATE ON zn_songs FOR EACH ROW IF NEW.ID = 8 "
        "THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'flag rifiutato'; END IF");
    const json reply = check(session);
    sql("DROP TRIGGER refused");
    ASSERT_TRUE(reply.contains("Ok")) << reply.dump();
    EXPECT_EQ(reply["Ok"].value("summary", ""),
              "9 elementi controllati, 5 con file mancanti (MediaExist non scritto: songs: database: flag rifiutato)");
    EXPECT_EQ(flags("zn_songs"), "1:0 2:1 3:0 4:5 5:1 6:1 7:0 8:1 9:5 10:5 ");
    EXPECT_EQ(flags("zn_clips"), "1:1 ");
    EXPECT_EQ(flags("zn_programs_segment"), "11:0 12:5 13:5 ");

    // The list cannot be read: the failure is logged and answered, nothing is written.
    sql("DROP TABLE zn_clips");
    const std::string error = fmt::format("database: Table '{}.zn_clips' doesn't exist", schema_->name());
    EXPECT_EQ(run(R"({"cmd": "check_files"})", session), invalid(error));
    EXPECT_TRUE(logged("(Channel:R1)(Type:8)(User=anna) An error occurred while checking "
                                                   "for missing files: " + error + "\r\n")) << todays_log();
    EXPECT_EQ(flags("zn_songs"), "1:0 2:1 3:0 4:5 5:1 6:1 7:0 8:1 9:5 10:5 ");
}

TEST_F(CheckFilesOnDatabase, TheWalkOfTheFoldersStopsAtItsBound) {
    // The media folder holds five files, met in the order the file system gives.
    const struct {
        std::size_t limit;
        bool stopped;
    } cases[] = {{5, false}, {4, true}, {1, true}};
    const std::string session = login("anna", "R1");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit);
        engine_->start.media_walk_limit = c.limit;
        const json reply = check(session, true);
        ASSERT_TRUE(reply.contains("Ok")) << reply.dump();
        const std::string summary = reply["Ok"].value("summary", "");
        const std::size_t rows = reply["Ok"]["rows"].size();
        const std::string unused =
            rows == 1 ? "1 non usato da nessun elemento" : fmt::format("{} non usati da nessun elemento", rows);
        const std::string expected = fmt::format("{} file in 1 cartella, {}", c.limit, unused);
        EXPECT_EQ(summary, c.stopped ? expected + fmt::format(" (ricerca fermata dopo {} file)", c.limit) : expected);
    }
}

// The same checks on an engine that runs on its own thread, whose worker the test holds
// until it lets it go.
class CheckFilesOnEngineThread : public CheckFilesOnDatabase {
protected:
    void TearDown() override {
        release();
        if (host_) {
            host_->handle.stop();
            host_->thread.join();
        }
        CheckFilesOnDatabase::TearDown();
    }

    // The engine reads the media records `page` at a time; `on_turn`, when given, runs on
    // the engine thread before each turn of a check.
    void start_thread(std::size_t page = engine::kMediaListPage, std::function<void()> on_turn = nullptr) {
        db::DbSettings settings = schema_->settings();
        settings.max_connections = 1;
        auto opened = catalog::mysql::connect(settings, catalog::ChannelScope::all(), {});
        ASSERT_TRUE(opened) << opened.error().message();
        engine::StartConfig config;
        config.catalog = std::move(opened->catalog);
        config.site = engine::Site{shared(), "regia", std::nullopt, "0123456789ABCDEF0123456789ABCDEF", "", std::nullopt};
        config.media_list_page = page;
        engine::EngineThreadOptions options;
        options.on_deferred_work = [this] {
            std::unique_lock lock(mutex_);
            ++held_;
            changed_.notify_all();
            changed_.wait(lock, [&] { return released_; });
        };
        options.on_deferred_turn = std::move(on_turn);
        host_ = engine::start_engine_thread(std::move(config), std::move(options));
        // The tables whose change was told, in order.
        host_->handle.subscribe(engine::EventSubscriber{[this](const engine::SeqEvent& event) {
                                                            const auto* changed = std::get_if<engine::TableChanged>(&event.event);
                                                            const std::lock_guard lock(mutex_);
                                                            if (changed) changed_tables_.emplace_back(changed->table.name());
                                                            return true;
                                                        },
                                                        nullptr});
    }

    // The reply of a request, once it has come: none while it has not, a closed channel as "closed".
    struct Pending {
        std::mutex mutex;
        std::condition_variable came;
        std::optional<std::string> reply;
        std::vector<std::string> changed_before;  // the tables told changed when the reply came
    };
    std::shared_ptr<Pending> send(std::string_view command, const std::optional<std::string>& session) {
        auto pending = std::make_shared<Pending>();
        auto held = protocol::read_held_command(command);
        EXPECT_TRUE(held) << command;
        host_->handle.request(engine::EngineRequest{std::move(*held), session, 1},
                              engine::ReplySender([this, pending](std::optional<engine::EngineReply> reply) {
                                  std::string text = "closed";
                                  if (reply) {
                                      protocol::JsonWriter writer(protocol::OutputForm::Text);
                                      protocol::write_held_result(writer, *reply->result);
                                      text = writer.text();
                                  }
                                  std::vector<std::string> changed;
                                  {
                                      const std::lock_guard lock(mutex_);
                                      changed = changed_tables_;
                                  }
                                  const std::lock_guard lock(pending->mutex);
                                  pending->changed_before = std::move(changed);
                                  pending->reply = std::move(text);
                                  pending->came.notify_all();
                              }));
        return pending;
    }
    static std::string wait(Pending& pending) {
        std::unique_lock lock(pending.mutex);
        pending.came.wait_for(lock, std::chrono::seconds(20), [&] { return pending.reply.has_value(); });
        return pending.reply.value_or("(no reply)");
    }
    static bool answered(Pending& pending) {
        const std::lock_guard lock(pending.mutex);
        return pending.reply.has_value();
    }
    std::string ask(std::string_view command, const std::optional<std::string>& session) {
        return wait(*send(command, session));
    }
    std::string login_on_thread(std::string_view user) {
        return nuv::testing::session_of(ask(nuv::testing::login_command(user, user.substr(0, 1), "R1"), std::nullopt));
    }

    bool wait_held(int count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return held_ >= count; });
    }
    void release() {
        const std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

    std::optional<engine::EngineThread> host_;
    std::mutex mutex_;
    std::condition_variable changed_;
    int held_ = 0;
    bool released_ = false;
    std::vector<std::string> changed_tables_;
};

TEST_F(CheckFilesOnEngineThread, OtherSessionsAreServedWhileTheFilesAreLookedUp) {
    start_thread();
    const std::string anna = login_on_thread("anna");
    const std::string pia = login_on_thread("pia");
    ASSERT_FALSE(anna.empty());
    const std::string before = flags("zn_songs");

    const auto checking = send(R"({"cmd": "check_files"})", anna);
    ASSERT_TRUE(wait_held(1));
    // Another session's grid opens while the check's worker is held, and nothing of the
    // check has been written or answered yet.
    const json grid = parsed(ask(R"({"cmd": "open_grid", "table": "songs"})", pia));
    EXPECT_TRUE(grid.contains("Ok")) << grid.dump();
    EXPECT_FALSE(answered(*checking));
    EXPECT_EQ(flags("zn_songs"), before);
    EXPECT_FALSE(logged("missing files found")) << todays_log();
    {
        const std::lock_guard lock(mutex_);
        EXPECT_TRUE(changed_tables_.empty());
    }

    release();
    const json reply = parsed(wait(*checking));
    ASSERT_TRUE(reply.contains("Ok")) << reply.dump();
    EXPECT_EQ(reply["Ok"].value("summary", ""), "9 elementi controllati, 5 con file mancanti");
    EXPECT_EQ(reply["Ok"]["rows"].size(), 5u);
    // The tables whose grids show the flags were told changed, after the lookups and before the
    // reply, in the order of the table of tables.
    EXPECT_EQ(checking->changed_before, (std::vector<std::string>{"songs", "clips", "commercials", "announces",
                                                                   "voiceover", "programs", "shows"}));
    EXPECT_EQ(flags("zn_songs"), "1:1 2:0 3:1 4:5 5:0 6:0 7:1 8:0 9:5 10:5 ");
    EXPECT_EQ(flags("zn_programs_segment"), "11:0 12:5 13:5 ");
    EXPECT_TRUE(logged("(Channel:R1)(User=anna) 5 missing files found\r\n")) << todays_log();
}

TEST_F(CheckFilesOnEngineThread, TwoChecksAtOnceAndASessionClosedMeanwhile) {
    start_thread();
    const std::string anna = login_on_thread("anna");
    const std::string pia = login_on_thread("pia");
    const auto missing = send(R"({"cmd": "check_files"})", anna);
    const auto unlisted = send(R"({"cmd": "check_files", "unlisted": true})", pia);
    ASSERT_TRUE(wait_held(2));
    // Anna leaves before her check is done: it still writes what it found and answers.
    EXPECT_TRUE(parsed(ask(R"({"cmd": "logout"})", anna)).contains("Ok"));
    release();
    const json first = parsed(wait(*missing));
    const json second = parsed(wait(*unlisted));
    ASSERT_TRUE(first.contains("Ok")) << first.dump();
    ASSERT_TRUE(second.contains("Ok")) << second.dump();
    EXPECT_EQ(first["Ok"].value("summary", ""), "9 elementi controllati, 5 con file mancanti");
    EXPECT_EQ(second["Ok"].value("summary", ""), "5 file in 1 cartella, 2 non usati da nessun elemento");
    EXPECT_EQ(flags("zn_songs"), "1:1 2:0 3:1 4:5 5:0 6:0 7:1 8:0 9:5 10:5 ");
}

TEST_F(CheckFilesOnEngineThread, AnotherSessionIsAnsweredBetweenTheTurnsOfACheck) {
    // Two records a page: R1's ten records take the request and five turns to read, then
    // come the lookups and a turn for each table's flags. Before the first turn after the
    // request, another session's request comes: it is answered before the check's next turn.
    std::vector<std::string> seen;
    std::mutex seen_mutex;
    const auto note = [&](std::string what) {
        const std::lock_guard lock(seen_mutex);
        seen.push_back(std::move(what));
    };
    std::string pia;
    std::shared_ptr<Pending> other;
    start_thread(2, [&] {
        if (!other) other = send(R"({"cmd": "tools_options"})", pia);
        note(answered(*other) ? "turn" : "turn, the other request waiting");
    });
    release();
    const std::string anna = login_on_thread("anna");
    pia = login_on_thread("pia");
    const json reply = parsed(wait(*send(R"({"cmd": "check_files"})", anna)));
    ASSERT_TRUE(reply.contains("Ok")) << reply.dump();
    EXPECT_EQ(reply["Ok"].value("summary", ""), "9 elementi controllati, 5 con file mancanti");
    EXPECT_EQ(parsed(wait(*other))["Ok"].value("type", ""), "tools_options");
    // Five pages, then the flags of the clip, the programme's segment and the songs, a turn
    // each: the other request waited for one turn alone.
    std::vector<std::string> expected(8, "turn");
    expected[0] = "turn, the other request waiting";
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(flags("zn_songs"), "1:1 2:0 3:1 4:5 5:0 6:0 7:1 8:0 9:5 10:5 ");
}

TEST_F(CheckFilesOnEngineThread, TheFlagsAreWrittenTwoThousandAtATime) {
    // 4,500 songs on disk, whose flags are written 2000, 2000 and 500 at a time, a turn each;
    // a failing write is told and the table's later chunks are not written, while those
    // written before stay written.
    sql("DELETE FROM zn_songs");
    sql("INSERT INTO zn_songs (ID, Channel, Title, Source, Filename, MediaExist) "
        "SELECT seq, 'R1', 'Canzone', '1', 'a.mp3', 5 FROM seq_1_to_4500");
    const struct {
        std::optional<int> refused;  // the song whose flag fails
        std::vector<std::string> turns;  // the songs flagged before each turn that changed them
        std::string flagged;         // at the end
    } cases[] = {
        {std::nullopt, {"0", "2000", "4000"}, "4500"},
        {3000, {"0", "2000"}, "2000"},
        {4001, {"0", "2000", "4000"}, "4000"},
    };
    std::vector<std::string> turns;
    start_thread(engine::kMediaListPage, [&] {
        const std::string flagged = flagged_songs();
        if (turns.empty() || turns.back() != flagged) turns.push_back(flagged);
    });
    release();
    const std::string anna = login_on_thread("anna");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refused.value_or(0));
        sql("UPDATE zn_songs SET MediaExist=5");
        if (c.refused)
            sql(fmt::format("CREATE TRIGGER refused BEFORE UPDATE ON zn_songs FOR EACH ROW IF NEW.ID = {} "
                            "THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'flag rifiutato'; END IF",
                            *c.refused));
        turns.clear();
        {
            const std::lock_guard lock(mutex_);
            changed_tables_.clear();
        }
        const auto checking = send(R"({"cmd": "check_files"})", anna);
        const json reply = parsed(wait(*checking));
        if (c.refused) sql("DROP TRIGGER refused");
        ASSERT_TRUE(reply.contains("Ok")) << reply.dump();
        // The clip and the programme's segment are checked too; the segment's file is missing.
        EXPECT_EQ(reply["Ok"].value("summary", ""),
                  std::string("4502 elementi controllati, 1 con file mancanti") +
                      (c.refused ? " (MediaExist non scritto: songs: database: flag rifiutato)" : ""));
        EXPECT_EQ(turns, c.turns);
        EXPECT_EQ(flagged_songs(), c.flagged);
        EXPECT_EQ(flags("zn_clips"), "1:1 ");
        EXPECT_EQ(checking->changed_before, (std::vector<std::string>{"songs", "clips", "commercials", "announces",
                                                                       "voiceover", "programs", "shows"}));
    }
}

TEST_F(CheckFilesOnEngineThread, ASessionRunsOneCheckAtATime) {
    start_thread();
    const std::string anna = login_on_thread("anna");
    const std::string pia = login_on_thread("pia");
    const auto checking = send(R"({"cmd": "check_files"})", anna);
    ASSERT_TRUE(wait_held(1));
    // While anna's check looks up its files, her second one, either way, is refused; pia's
    // runs beside it.
    EXPECT_EQ(ask(R"({"cmd": "check_files"})", anna), invalid("controllo dei file già in corso"));
    EXPECT_EQ(ask(R"({"cmd": "check_files", "unlisted": true})", anna), invalid("controllo dei file già in corso"));
    const auto beside = send(R"({"cmd": "check_files", "unlisted": true})", pia);
    ASSERT_TRUE(wait_held(2));
    release();
    EXPECT_TRUE(parsed(wait(*checking)).contains("Ok"));
    EXPECT_TRUE(parsed(wait(*beside)).contains("Ok"));
    // Once it has answered, or failed, she may check again.
    EXPECT_EQ(parsed(ask(R"({"cmd": "check_files", "unlisted": true})", anna))["Ok"].value("type", ""), "check_files");
    sql("DROP TABLE zn_clips");
    EXPECT_EQ(ask(R"({"cmd": "check_files"})", anna),
              invalid(fmt::format("database: Table '{}.zn_clips' doesn't exist", schema_->name())));
    EXPECT_EQ(ask(R"({"cmd": "check_files"})", anna),
              invalid(fmt::format("database: Table '{}.zn_clips' doesn't exist", schema_->name())));
}

TEST_F(CheckFilesOnEngineThread, AnEngineStoppedMeanwhileWritesNothingAndClosesTheReply) {
    start_thread();
    const std::string anna = login_on_thread("anna");
    const auto checking = send(R"({"cmd": "check_files"})", anna);
    ASSERT_TRUE(wait_held(1));
    host_->handle.stop();
    release();
    host_->thread.join();
    host_.reset();
    EXPECT_EQ(wait(*checking), "closed");
    EXPECT_EQ(flags("zn_songs"), "1:0 2:1 3:0 4:5 5:1 6:1 7:0 8:1 9:5 10:5 ");
    EXPECT_FALSE(logged("missing files found")) << todays_log();
}

}  // namespace check_files_test
