// "export_database" on the harness's MariaDB: who may run it, which rows of the channel
// reach which folder, and a folder that cannot be written costing its tables only, each
// with a note and a failure line in the engine log.

#include "engine/host/engine_thread.hpp"
#include "engine_on_database.hpp"
#include "protocol/commands/command_handle.hpp"
#include "protocol/json/json_writer.hpp"
#include "protocol/replies/result_handle.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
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

namespace database_export_server_test {

using namespace nuv;
using nlohmann::json;
using nuv::testing::invalid;
using nuv::testing::parsed;
namespace fs = std::filesystem;

// Runs the export command against seeded MariaDB rows and checks its JSON answer against the files
// on disk and the engine log. The rows below set up the outcomes: channels RDX, TVY and RDZ carry
// the modes '2', '1' and NULL, and the three songs belong to RDX, to TVY and to no channel. The
// fixture logs in, sends the command and reads back table files; the tests vary user, channel, or
// what stands in the export folder's place. The last test starts a second engine on its own thread
// and must release its held worker before stopping it.
constexpr const char* kData = R"(
INSERT INTO zn_channel (ID, Acronym, Name, Type, LengthFormat, HosmerMode) VALUES
  (1, 'RDX', 'Radio X', 0, 0, '2'), (2, 'TVY', 'Tele Y', 0, 0, '1'), (3, 'RDZ', 'Radio Z', 0, 0, NULL);
INSERT INTO zn_users (User, Pwd, UserType) VALUES ('anna', 'a', 'M'), ('ivo', 'i', 'U');
INSERT INTO zn_userrights (User, Channel, Operation, Rights) VALUES ('ivo', NULL, 'MENU-SCHEDULE-DATABASE', 1);
INSERT INTO zn_songs (ID, Channel, Code, Title) VALUES
  (1, 'RDX', 'S1', 'Prima'), (2, 'TVY', 'S2', 'Seconda'), (3, '', 'S3', 'Comune');
INSERT INTO zn_source (ID, Type, Name, Path) VALUES (7, 1, 'Musica', 'M:\\Musica');
)";

class DatabaseExportOnDatabase : public nuv::testing::EngineOnDatabase {
protected:
    // Runs before each test, so every one starts from the rows of kData and not from what an
    // earlier test left.
    void SetUp() override { start("engine_database_export", kData); }

    // A failed login is only an EXPECT here, because ASSERT needs a function returning void. The
    // command is then still sent, with the empty session.
    json export_on(std::string_view user, std::string_view channel) {
        const std::string session = login(user, channel);
        EXPECT_FALSE(session.empty()) << user << " on " << channel;
        return parsed(run(R"({"cmd": "export_database"})", session));
    }

    fs::path base() const { return shared() / "Data" / "Database"; }

    // The song codes (zn_songs' third column: ID, Channel, Code) of the table file's lines.
    std::vector<std::string> song_codes_in(const fs::path& file) {
        // A missing file gives an empty list, since the first getline fails. The order of lines is
        // kept, so callers compare order as well as content.
        std::vector<std::string> codes;
        std::ifstream in(file, std::ios::binary);
        for (std::string line; std::getline(in, line);) {
            // Starting with one empty cell lets characters before the first tab have a place to
            // go: "1, tab, RDX, tab, S1" becomes the cells 1, RDX and S1, and index 2 is the code.
            std::vector<std::string> cells(1);
            for (const char c : line) {
                if (c == '\t') cells.emplace_back();
                else cells.back() += c;
            }
            // A line with fewer than three cells yields an empty code instead of being skipped, so
            // a malformed line makes the comparison fail.
            codes.push_back(cells.size() > 2 ? cells[2] : "");
        }
        return codes;
    }

    // The table files (".txt") of the folder, not below it.
    std::size_t table_files_in(const fs::path& folder) {
        // The iterator throws when the folder is missing, so a folder never created fails the test
        // instead of counting as 0. Schema.ini is left out by its extension.
        std::size_t count = 0;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.is_regular_file() && entry.path().extension() == ".txt") ++count;
        return count;
    }
};

TEST_F(DatabaseExportOnDatabase, RefusalsWriteNothing) {
    struct Case {
        std::string_view user, channel, reason;
    };
    // Each case meets one obstacle: CMN has no row in zn_channel, RDZ has a NULL mode, and ivo
    // lacks the right on RDX, where anna's export succeeds in the next test.
    const Case cases[] = {
        {"anna", "CMN", "scegliere un canale"},
        {"anna", "RDZ", "esportazione del database non attiva nella configurazione del canale"},
        {"ivo", "RDX", "esportazione non permessa"},
    };
    for (const Case& c : cases) {
        const std::string session = login(c.user, c.channel);
        ASSERT_FALSE(session.empty()) << c.user << " on " << c.channel;
        EXPECT_EQ(run(R"({"cmd": "export_database"})", session), invalid(c.reason)) << c.channel;
        const json info = parsed(run(R"({"cmd": "database_info"})", session));
        // The database window shows the same reason beside its disabled export.
        ASSERT_TRUE(info.contains("Ok")) << info.dump();
        EXPECT_EQ(info["Ok"]["export"], false) << c.channel;
        EXPECT_EQ(info["Ok"].value("export_reason", ""), c.reason) << c.channel;
    }
    // Checked after the loop, so one look covers all three refusals. The folder itself must be
    // absent, not merely empty.
    EXPECT_FALSE(fs::exists(base()));
    // The lower-case text is part of both the "Start export database" and the "End export
    // database" line, so neither may have been logged.
    EXPECT_EQ(todays_log().find("export database"), std::string::npos);
}

TEST_F(DatabaseExportOnDatabase, ChannelRowsByModeInTheirFolders) {
    struct Case {
        std::string_view channel;
        std::vector<std::string> songs;
    };
    // Mode 2: the channel's own rows; mode 1: the common ones too.
    const Case cases[] = {{"RDX", {"S1"}}, {"TVY", {"S2", "S3"}}};
    for (const Case& c : cases) {
        const json answer = export_on("anna", c.channel);
        ASSERT_TRUE(answer.contains("Ok")) << answer.dump();
        const json& done = answer["Ok"];
        EXPECT_EQ(done["type"], "database_exported");
        EXPECT_EQ(done["folder"], base().string());
        EXPECT_FALSE(done.contains("notes")) << done.dump();
        // Both exports share base(), but each is compared with its own channel folder, so RDX's
        // files from the first round do not enter TVY's count.
        const fs::path channel_folder = base() / std::string(c.channel);
        EXPECT_EQ(song_codes_in(channel_folder / "zn_songs.txt"), c.songs) << c.channel;
        // Every table counted is a file written, the common setup tables beside the channels.
        EXPECT_TRUE(fs::exists(base() / "zn_channel.txt"));
        EXPECT_TRUE(fs::exists(base() / "Schema.ini"));
        EXPECT_FALSE(fs::exists(channel_folder / "zn_channel.txt"));
        EXPECT_TRUE(fs::exists(channel_folder / "zn_nationality.txt"));
        EXPECT_EQ(done["tables"].get<std::size_t>(), table_files_in(base()) + table_files_in(channel_folder))
            << c.channel;
    }
    // The seed's doubled backslash is an SQL escape inside a raw string, while here it is a C++
    // escape: both stand for M:\Musica with a single backslash.
    EXPECT_NE(text_of(shared() / "Config" / "Source_Configuration.xml").find("M:\\Musica"), std::string::npos);
    const std::string log = todays_log();
    EXPECT_NE(log.find("(Channel:RDX)(Type:6)(User=anna) Start export database"), std::string::npos) << log;
    EXPECT_NE(log.find("Start export table : zn_songs"), std::string::npos);
    EXPECT_NE(log.find("End export table : zn_songs"), std::string::npos);
    EXPECT_NE(log.find("(Channel:TVY)(Type:6)(User=anna) End export database"), std::string::npos) << log;
    EXPECT_EQ(log.find("Error export table"), std::string::npos) << log;
}

TEST_F(DatabaseExportOnDatabase, UnwritableChannelFolderCostsItsTablesOnly) {
    // The parent must exist first, as ofstream creates no folders and would fail silently.
    fs::create_directories(base());
    // A regular file occupies the channel folder's name, so no folder can be made there. The
    // temporary stream closes at the end of the statement, so its bytes are on disk before the
    // export runs.
    std::ofstream(base() / "RDX") << "not a folder";
    const json answer = export_on("anna", "RDX");
    ASSERT_TRUE(answer.contains("Ok")) << answer.dump();
    const json& done = answer["Ok"];
    EXPECT_EQ(done["tables"].get<std::size_t>(), table_files_in(base()));
    // Without this, an export that wrote nothing at all would pass the line above as 0 equal to 0.
    EXPECT_GT(done["tables"].get<std::size_t>(), 0u);
    ASSERT_TRUE(done.contains("notes"));
    bool songs_noted = false;
    // rfind from position 0 tests for a prefix, so the table name must open the note and not just
    // occur in it.
    for (const json& note : done["notes"]) songs_noted |= note.get<std::string>().rfind("zn_songs: ", 0) == 0;
    EXPECT_TRUE(songs_noted) << done["notes"].dump();
    const std::string log = todays_log();
    EXPECT_NE(log.find("(Channel:RDX)(Type:8)(User=anna) Error export table : zn_songs : "), std::string::npos) << log;
    EXPECT_NE(log.find("End export database"), std::string::npos);
    EXPECT_EQ(text_of(base() / "RDX"), "not a folder");
}

// A link planted in place of the channel's folder or of Data/Database to a folder outside:
// the tables of the folder fail, naming the link, and the files outside keep their bytes
// (neither a table's file nor Schema.ini is read or written there).
TEST_F(DatabaseExportOnDatabase, ALinkInPlaceOfAnExportFolderWritesNothingOutside) {
    const fs::path outside = folder_.path() / "fuori";
    const struct {
        fs::path link;
        std::vector<fs::path> kept;  // the files the link would have the export rewrite
    } cases[] = {
        {base() / "RDX", {outside / "zn_songs.txt", outside / "Schema.ini"}},
        {base(), {outside / "zn_channel.txt", outside / "Schema.ini", outside / "RDX" / "zn_songs.txt"}},
    };
    for (const auto& c : cases) {
        // Data goes first, taking the previous round's link with it; remove_all deletes a link
        // without following it. The outside folder is then rebuilt from nothing, so the file count
        // below belongs to this case alone.
        fs::remove_all(shared() / "Data");
        fs::remove_all(outside);
        for (const fs::path& file : c.kept) {
            fs::create_directories(file.parent_path());
            std::ofstream(file) << "kept";
        }
        // Only the parent is created, because create_symlink throws if the link's own name is
        // already taken.
        fs::create_directories(c.link.parent_path());
        fs::create_symlink(outside, c.link);
        const json answer = export_on("anna", "RDX");
        ASSERT_TRUE(answer.contains("Ok")) << answer.dump();
        // In the second case the link is Data/Database, above the RDX folder, and the note must
        // name that link and not the folder below it.
        const std::string refused = "zn_songs: " + c.link.string() + ": è un collegamento o porta fuori dalla sua cartella";
        const json notes = answer["Ok"].value("notes", json::array());
        EXPECT_NE(std::find(notes.begin(), notes.end(), json(refused)), notes.end()) << answer.dump();
        std::size_t files = 0;
        // Counts new files as well as old ones: 2 are expected in the first case and 3 in the
        // second. A changed file is caught by the loop after it.
        for (const auto& entry : fs::recursive_directory_iterator(outside)) files += entry.is_regular_file() ? 1 : 0;
        EXPECT_EQ(files, c.kept.size()) << c.link;
        for (const fs::path& file : c.kept) EXPECT_EQ(text_of(file), "kept") << file;
    }
}

// On an engine with its own thread the files are written on a worker, which the test holds:
// another session is answered meanwhile, and the export answers once the worker goes on.
TEST_F(DatabaseExportOnDatabase, AnotherSessionIsAnsweredWhileTheFilesAreWritten) {
    // Guards held and released, which the worker and the test share; changed signals in both
    // directions. They are declared before the engine so that they outlive the thread using them.
    std::mutex mutex;
    std::condition_variable changed;
    int held = 0;
    bool released = false;
    db::DbSettings settings = schema_->settings();
    // With a single connection, an export that kept it while held would leave none for the other
    // session.
    settings.max_connections = 1;
    auto opened = catalog::mysql::connect(settings, catalog::ChannelScope::all(), {});
    ASSERT_TRUE(opened) << opened.error().message();
    engine::StartConfig config;
    config.catalog = std::move(opened->catalog);
    config.site = engine::Site{shared(), "regia", std::nullopt, "0123456789ABCDEF0123456789ABCDEF", "", std::nullopt};
    engine::EngineThreadOptions options;
    // Counts the arrival, then blocks. The wait gives up the mutex, so the test can read held and
    // set released. Once released is true, later calls pass straight through.
    options.on_deferred_work = [&] {
        std::unique_lock lock(mutex);
        ++held;
        changed.notify_all();
        changed.wait(lock, [&] { return released; });
    };
    std::optional<engine::EngineThread> host = engine::start_engine_thread(std::move(config), std::move(options));
    // May be called twice, as the test and StopAtEnd both do: the flag simply stays true.
    const auto release = [&] {
        const std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    };
    // Lets a held worker go and stops the engine on every way out of the test.
    struct StopAtEnd {
        std::optional<engine::EngineThread>& host;
        std::function<void()> release;
        // The order matters: a worker still blocked in the hook could keep join from returning, so
        // it is released first. A failed ASSERT returns early and also ends here.
        ~StopAtEnd() {
            release();
            if (!host) return;
            host->handle.stop();
            host->thread.join();
        }
    } stop_at_end{host, release};

    struct Pending {
        std::mutex mutex;
        std::condition_variable came;
        std::optional<std::string> reply;
    };
    const auto send = [&](std::string_view command, const std::optional<std::string>& session) {
        // Shared with the reply callback, so a reply arriving after the waiter has given up still
        // finds its mutex and storage.
        auto pending = std::make_shared<Pending>();
        auto held_command = protocol::read_held_command(command);
        EXPECT_TRUE(held_command) << command;
        host->handle.request(engine::EngineRequest{std::move(*held_command), session, 1},
                             engine::ReplySender([pending](std::optional<engine::EngineReply> reply) {
                                 // Stays "closed" when the sender is called without a reply, which
                                 // keeps that case apart from the "(no reply)" of a timeout.
                                 std::string text = "closed";
                                 if (reply) {
                                     protocol::JsonWriter writer(protocol::OutputForm::Text);
                                     protocol::write_held_result(writer, *reply->result);
                                     text = writer.text();
                                 }
                                 const std::lock_guard lock(pending->mutex);
                                 pending->reply = std::move(text);
                                 pending->came.notify_all();
                             }));
        return pending;
    };
    const auto wait = [](Pending& pending) {
        std::unique_lock lock(pending.mutex);
        // The predicate is tested before sleeping, so a reply that came earlier is not missed.
        // After 20 seconds the wait ends and the test fails instead of hanging.
        pending.came.wait_for(lock, std::chrono::seconds(20), [&] { return pending.reply.has_value(); });
        return pending.reply.value_or("(no reply)");
    };
    // The seeded passwords are the first letters of the user names, 'a' for anna and 'i' for ivo.
    const auto login_on_thread = [&](std::string_view user) {
        return nuv::testing::session_of(
            wait(*send(nuv::testing::login_command(user, user.substr(0, 1), "RDX"), std::nullopt)));
    };

    const std::string anna = login_on_thread("anna");
    const std::string ivo = login_on_thread("ivo");
    ASSERT_FALSE(anna.empty());
    const auto exporting = send(R"({"cmd": "export_database"})", anna);
    {
        std::unique_lock lock(mutex);
        // Waits until the worker is really inside the hook; otherwise the next question could be
        // answered before the export had begun its deferred work.
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(20), [&] { return held >= 1; }));
    }
    const json info = parsed(wait(*send(R"({"cmd": "database_info"})", ivo)));
    EXPECT_TRUE(info.contains("Ok")) << info.dump();
    {
        // Checked after ivo's answer and before the release, which proves that the answer overtook
        // an export still pending.
        const std::lock_guard lock(exporting->mutex);
        EXPECT_FALSE(exporting->reply.has_value());
    }
    release();
    const json done = parsed(wait(*exporting));
    ASSERT_TRUE(done.contains("Ok")) << done.dump();
    // Read only after the export's reply, by which time the files must be complete.
    EXPECT_EQ(song_codes_in(base() / "RDX" / "zn_songs.txt"), std::vector<std::string>{"S1"});
    EXPECT_EQ(done["Ok"]["tables"].get<std::size_t>(), table_files_in(base()) + table_files_in(base() / "RDX"));
    EXPECT_NE(todays_log().find("End export database"), std::string::npos);
}

}  // namespace database_export_server_test
