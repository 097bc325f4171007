// Sending elements to other channels on the MySQL catalog of the harness's MariaDB: where a
// grid's elements may go and who may send them, the refusals, two songs sent and sent again
// (skipped, refreshed), the common channel, the media files copied after the records (a file
// another element names is kept), and cancels at random moments that never lose a committed
// copy's lines.

#include "engine/transfers/send_job.hpp"
#include "engine_on_database.hpp"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace send_server_test {

using namespace nuv;
using nlohmann::json;
using nuv::testing::invalid;
using nuv::testing::parsed;
using ::testing::HasSubstr;
namespace fs = std::filesystem;

// R1 sends; R2 has a media folder of its own (source 2), R3 none. ivo may only read songs;
// ugo may not choose R3 and may only read R2's clips. Song 50 of R2 names R2's "due.mp3".
constexpr const char* kData = R"(
INSERT INTO zn_source (ID, Name, Type, Path) VALUES (1, 'Uno', 0, ''), (2, 'Due', 0, '');
INSERT INTO zn_channel (ID, Acronym, Name, Type, Source_Songs, Source_Clip) VALUES
  (1, 'R1', 'Radio 1', 0, 1, 1), (2, 'R2', 'Radio 2', 0, 2, 2), (3, 'R3', 'Radio 3', 0, 0, 0);
INSERT INTO zn_users (User, Pwd, UserType) VALUES ('anna', 'a', 'M'), ('ivo', 'i', 'M'), ('ugo', 'u', 'M');
INSERT INTO zn_userrights (User, Channel, Operation, Rights) VALUES
  ('ivo', NULL, 'MENU-DB-SONGS', 2), ('ugo', 'R3', 'MENU-CHANNELS', 1),
  ('ugo', 'R2', 'MENU-DB-CLIPS', 2);
INSERT INTO zn_songs (ID, Channel, Code, Title, Source, Filename, ID_Universal) VALUES
  (1, 'R1', 'S1', 'Uno', '1', 'uno.mp3', 'AAAA0001'), (2, 'R1', 'S2', 'Due', '1', 'due.mp3', 'AAAA0002'),
  (50, 'R2', 'X50', 'Altro', '2', 'due.mp3', 'BBBB0050');
INSERT INTO zn_songs_artist (ID, IdSong, Artist) VALUES (1, 1, 'Anna'), (2, 1, 'Bruno');
INSERT INTO zn_events (ID, Table_Element, ID_Element, Item, Param, Enable, TimeStart) VALUES
  (1, 'zn_songs', 1, 'JINGLE', '', 1, 100);
)";

// Fixture for the tests below. Commands go as JSON text through run, and their replies are
// compared raw or through ok. A send is a job that outlives its reply, so a test calls finished to
// wait for its end before it reads lines, the catalog or the media folders.
class SendOnDatabase : public nuv::testing::EngineOnDatabase {
protected:
    // The order matters: start comes first because the updates need schema_. The media paths are
    // known only at run time, so they are written over the rows of kData, and this is done before
    // start_engine so that the engine starts on the final paths.
    void SetUp() override {
        start("engine_send", kData);
        // The folders must exist before write is called: an ofstream does not create missing
        // folders, and write would not report the failure.
        for (const fs::path& folder : {media("r1"), media("r2")}) fs::create_directories(folder);
        schema_->run(fmt::format("UPDATE zn_source SET Path='{}' WHERE ID=1; UPDATE zn_source SET Path='{}' WHERE ID=2",
                                 media("r1").string(), media("r2").string()));
        write(media("r1") / "uno.mp3", "uno");
        write(media("r1") / "due.mp3", "due");
        // The same name as R1's file but other contents, so a test can tell by the text whether
        // R2's file was replaced.
        write(media("r2") / "due.mp3", "altro");
        start_engine();
    }

    fs::path media(std::string_view folder) const { return folder_.path() / "media" / folder; }
    // Replaces the contents of a file that exists already. The temporary stream is closed at the
    // end of the statement, so the text is in the file before the caller goes on.
    static void write(const fs::path& file, std::string_view text) { std::ofstream(file, std::ios::binary) << text; }

    // A reply without "Ok" is recorded as a failure but does not stop the test: for such an object
    // the non-const operator[] adds the key, and the caller gets a null value.
    json ok(const std::string& reply) {
        json value = parsed(reply);
        EXPECT_TRUE(value.contains("Ok")) << reply;
        return value["Ok"];
    }
    // The members are pasted as they stand after the grid number, so they must be valid JSON
    // members without outer braces or a trailing comma. The reply comes back unparsed, so that a
    // refusal can be compared whole with invalid(...).
    std::string send(const std::string& session, std::uint64_t grid, std::string_view members) {
        return run(fmt::format(R"({{"cmd": "send", "grid": {}, {}}})", grid, members), session);
    }
    // Asks for the status until the job no longer runs, at most 2000 times with 5 ms between them,
    // so it gives up after at least 10 seconds.
    json finished(const std::string& session) {
        json reply;
        for (int i = 0; i < 2000; ++i) {
            reply = parsed(run(R"({"cmd": "import_status"})", session));
            // A reply without "Ok" ends the wait at once, while an "Ok" without "running" counts
            // as still running, so an incomplete status is not taken for the end of the job.
            if (!reply.contains("Ok") || !reply["Ok"].value("running", true)) return reply["Ok"];
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ADD_FAILURE() << "the send did not end: " << reply.dump();
        return reply;
    }
    // Flattens each status line to "file|outcome|text", so that a whole job can be compared in one
    // go, order included. In a record's line "file" holds the title and the channel, as in "Uno →
    // R2"; in a media file's line it holds the source path.
    static std::vector<std::string> lines(const json& status) {
        std::vector<std::string> found;
        for (const json& line : status["lines"])
            found.push_back(fmt::format("{}|{}|{}", line["file"].get<std::string>(), line["outcome"].get<std::string>(),
                                        line["text"].get<std::string>()));
        return found;
    }
    // The engine log's lines of the sends, as "kind text".
    std::vector<std::string> send_log() {
        std::vector<std::string> found;
        std::istringstream log(todays_log());
        for (std::string line; std::getline(log, line);) {
            // A line of kind 0 has no "(Type:".
            const std::size_t type = line.find("(Type:");
            // The message starts after the first ") " that follows "(User=". Without "(User=" the
            // inner find gives npos, the outer search from npos finds nothing either, and the line
            // is left out.
            const std::size_t text = line.find(") ", line.find("(User="));
            if (text == std::string::npos) continue;
            // 6 is the length of "(Type:", so the kind is what stands between it and the next ")".
            // A line with "(Type:2)" and the message "Record inserted" becomes "2 Record
            // inserted".
            std::string entry = (type == std::string::npos ? std::string("0") : line.substr(type + 6, line.find(')', type) - type - 6)) +
                                " " + line.substr(text + 2);
            // getline takes away the "\n" only, so a line ending in "\r\n" would keep its "\r" and
            // fail the exact comparisons.
            if (!entry.empty() && entry.back() == '\r') entry.pop_back();
            // Entries that contain "Events" are left out, so the expected lists hold just the
            // lines of the records and of the job itself.
            if (entry.find("Events") == std::string::npos) found.push_back(std::move(entry));
        }
        return found;
    }
    // Gives an ID only when exactly one song has this title in the channel. With none or several
    // it gives "?", which matches no expected line, so a duplicate copy shows up as a failed
    // comparison. Call it after finished, when the copies are in the catalog.
    std::string copy_id(std::string_view channel, std::string_view title) {
        const auto found = first_column(fmt::format("SELECT ID FROM zn_songs WHERE Channel='{}' AND Title='{}'", channel, title));
        return found.size() == 1 ? found[0] : "?";
    }
};

TEST_F(SendOnDatabase, WhereAGridsElementsMayGo) {
    const std::string anna = login("anna", "R1");
    const json options = ok(run(fmt::format(R"({{"cmd": "send_options", "grid": {}}})", grid("songs", anna)), anna));
    EXPECT_TRUE(options["available"].get<bool>());
    EXPECT_EQ(options["tables"], json::parse(R"([{"name": "songs", "caption": "Canzoni"}, {"name": "clips", "caption": "Clip"},
        {"name": "commercials", "caption": "Commercial"}, {"name": "voiceover", "caption": "Voice over"},
        {"name": "announces", "caption": "Annunci"}])"));
    ASSERT_FALSE(options["channels"].empty());
    // The common channel comes first in the list, ahead of the channels of zn_channel.
    EXPECT_EQ(options["channels"][0], json::parse(R"({"acronym": "CMN", "name": "<Comune>",
        "tables": ["songs", "clips", "commercials", "voiceover", "announces"]})"));
    EXPECT_TRUE(options["duplicate"].get<bool>());

    const std::string ugo = login("ugo", "R1");
    const json limited = ok(run(fmt::format(R"({{"cmd": "send_options", "grid": {}}})", grid("songs", ugo)), ugo));
    std::vector<std::string> acronyms;
    for (const json& channel : limited["channels"]) acronyms.push_back(channel["acronym"]);
    // R3 is missing because of ugo's right 1 on MENU-CHANNELS there. R1, the channel he is logged
    // in to, remains a possible target.
    EXPECT_EQ(acronyms, (std::vector<std::string>{"CMN", "R1", "R2"}));
    // Index 2 is R2, as the comparison above has shown. A read-only table is taken out of that
    // channel's list alone; the channel stays, with its other four tables.
    EXPECT_EQ(limited["channels"][2]["tables"], json::parse(R"(["songs", "commercials", "voiceover", "announces"])"))
        << "R2's clips are read-only for ugo";

    const std::string ivo = login("ivo", "R1");
    const json refused = ok(run(fmt::format(R"({{"cmd": "send_options", "grid": {}}})", grid("songs", ivo)), ivo));
    // A grid that may not be sent is still answered with "Ok": the refusal is in "available" and
    // "reason", and the list of tables is empty. ivo's row has a NULL channel, and it applies to
    // him on R1.
    EXPECT_FALSE(refused["available"].get<bool>());
    EXPECT_EQ(refused["reason"], "songs: sola lettura");
    EXPECT_TRUE(refused["tables"].empty());
}

TEST_F(SendOnDatabase, RefusalsStartNoJob) {
    const std::string anna = login("anna", "R1");
    const std::string ugo = login("ugo", "R1");
    // The session is a pointer to one of the two logins above, which therefore have to outlive the
    // cases.
    struct Case {
        const std::string* session;
        std::string members;
        std::string reason;
    };
    // One bad channel refuses the whole send, even beside a good one: R2 with R9, or R1 with R2
    // for ugo's clips. The reason repeats the channel as the request wrote it ("r3") but puts the
    // table in lower case ("Rules" becomes "rules"). IDs that are no numbers, such as "x" and
    // null, are dropped, and a list left empty by this counts as no element chosen.
    const Case cases[] = {
        {&anna, R"("ids": [1], "table": "Rules", "channels": ["R2"])", "songs: non si invia a rules"},
        {&anna, R"("ids": [1], "table": "songs", "channels": [])", "scegli almeno un canale"},
        {&anna, R"("ids": [1], "table": "songs", "channels": ["R2", "R9"])", "il canale R9 non riceve songs"},
        {&ugo, R"("ids": [1], "table": "songs", "channels": ["r3"])", "il canale r3 non riceve songs"},
        {&ugo, R"("ids": [1], "table": "clips", "channels": ["R1", "R2"])", "il canale R2 non riceve clips"},
        {&anna, R"("ids": ["x", null], "table": "songs", "channels": ["R2"])", "scegli almeno un elemento"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.members);
        const std::uint64_t songs = grid("songs", *c.session);
        EXPECT_EQ(send(*c.session, songs, c.members), invalid(c.reason));
        // The check must refuse with the same words as the send, so a client learns the reason
        // before it starts anything.
        EXPECT_EQ(run(fmt::format(R"({{"cmd": "send_check", "grid": {}, {}}})", songs, c.members), *c.session),
                  invalid(c.reason));
    }
    // Sends report through the import status, so the answer that there is no import shows that
    // none of anna's refused sends left a job behind.
    EXPECT_EQ(run(R"({"cmd": "import_status"})", anna), invalid("nessuna importazione"));
    // The three songs are those of kData: nothing was copied before a refusal.
    EXPECT_EQ(first_column("SELECT COUNT(*) FROM zn_songs"), std::vector<std::string>{"3"});
}

// Two songs to R2 (the channel written in lower case, twice): new copies with their lines and
// log; the check then finds them; sent again with "skip" nothing is copied; with "overwrite"
// the copies are refreshed in place.
TEST_F(SendOnDatabase, TwoSongsSentThenSkippedThenRefreshed) {
    const std::string anna = login("anna", "R1");
    const std::uint64_t songs = grid("songs", anna);
    // An ID may come as a number or as a numeric string. "r2" and "R2" are one channel: the job
    // below has two lines, where counting the channel twice would give four.
    ASSERT_TRUE(parsed(send(anna, songs, R"("ids": [1, "2"], "table": "songs", "channels": ["r2", "R2"])")).contains("Ok"));
    const json sent = finished(anna);
    const std::string uno = copy_id("R2", "Uno"), due = copy_id("R2", "Due");
    // The counts come from kData: song 1 has two rows in zn_songs_artist and one in zn_events,
    // hence "dettagli 2, eventi 1". Song 2 has neither, and its line ends after the ID.
    EXPECT_EQ(lines(sent), (std::vector<std::string>{
                               fmt::format("Uno → R2|inserted|inserito \"Uno\" (ID {}), dettagli 2, eventi 1", uno),
                               fmt::format("Due → R2|inserted|inserito \"Due\" (ID {})", due),
                           }));
    EXPECT_EQ(sent["imported"], 2);
    EXPECT_EQ(sent["table"], "songs");

    const json check = ok(run(fmt::format(R"({{"cmd": "send_check", "grid": {}, "ids": [1, 2], "table": "songs",
                                              "channels": ["R2"]}})",
                                          songs),
                              anna));
    // One entry for each pair of element and channel that has a copy, with the copy's own ID and
    // title, so the IDs must be those the send has just reported.
    EXPECT_EQ(check["copies"], json::parse(fmt::format(R"([
        {{"id": 1, "channel": "R2", "title": "Uno", "copy": {}, "copy_title": "Uno"}},
        {{"id": 2, "channel": "R2", "title": "Due", "copy": {}, "copy_title": "Due"}}])",
                                                       uno, due)));

    ASSERT_TRUE(parsed(send(anna, songs, R"("ids": [1, 2], "table": "songs", "channels": ["R2"], "copies": "skip")"))
                    .contains("Ok"));
    const json skipped = finished(anna);
    EXPECT_EQ(lines(skipped), (std::vector<std::string>{
                                  "Uno → R2|skipped|il canale ne ha già una copia: saltato",
                                  "Due → R2|skipped|il canale ne ha già una copia: saltato",
                              }));
    EXPECT_EQ(skipped["imported"], 0);

    // Only the original's title changes, so the send below has to recognise the copy although the
    // two titles now differ.
    schema_->run("UPDATE zn_songs SET Title='Uno nuovo' WHERE ID=1");
    ASSERT_TRUE(parsed(send(anna, songs, R"("ids": [1], "table": "songs", "channels": ["R2"], "copies": "overwrite")"))
                    .contains("Ok"));
    const json refreshed = finished(anna);
    // The line carries the ID of the first send: the row is updated, not deleted and inserted
    // anew. Its details and events are counted again, and they are still 2 and 1.
    EXPECT_EQ(lines(refreshed), (std::vector<std::string>{
                                    fmt::format("Uno → R2|overwritten|sovrascritto \"Uno\" (ID {}), dettagli 2, eventi 1", uno),
                                }));
    // The order by ID confirms it: a newly inserted row would come after "Due", not before it.
    EXPECT_EQ(first_column("SELECT Title FROM zn_songs WHERE Channel='R2' ORDER BY ID"),
              (std::vector<std::string>{"Altro", "Uno nuovo", "Due"}));

    const std::vector<std::string> log = send_log();
    // The first send writes six entries: the start, two for each of the two songs, and the end.
    // The min keeps the range valid when the log is shorter, so the comparison fails instead of
    // reading past the end.
    const std::vector<std::string> first(log.begin(), log.begin() + std::min<std::size_t>(log.size(), 6));
    EXPECT_EQ(first, (std::vector<std::string>{
                         "0 Send 2 element(s) of songs to songs of channel(s) R2",
                         "0 Copy record to channel : R2",
                         fmt::format("2 Record inserted : zn_songs ID={} [R2]", uno),
                         "0 Copy record to channel : R2",
                         fmt::format("2 Record inserted : zn_songs ID={} [R2]", due),
                         "0 End send of songs to songs",
                     }));
    // A refreshed copy is logged with kind 4 and an inserted one with kind 2, here with the same
    // ID.
    EXPECT_THAT(log, ::testing::Contains(fmt::format("4 Record modified : zn_songs ID={} [R2]", uno)));
}

TEST_F(SendOnDatabase, TheCommonChannelIsCmnInTheCheckAndComuneInTheLines) {
    const std::string anna = login("anna", "R1");
    const std::uint64_t songs = grid("songs", anna);
    // The common channel is also accepted in lower case. Requests and the check's answer call it
    // CMN, while the job's lines and the log call it "comune".
    ASSERT_TRUE(parsed(send(anna, songs, R"("ids": [2], "table": "songs", "channels": ["cmn"])")).contains("Ok"));
    const json sent = finished(anna);
    // An ASSERT, because the next line reads the first element, which an empty vector does not
    // have.
    ASSERT_EQ(lines(sent).size(), 1u);
    EXPECT_THAT(lines(sent)[0], HasSubstr("Due → comune|inserted|"));
    EXPECT_EQ(first_column("SELECT COUNT(*) FROM zn_songs WHERE Channel=''"), std::vector<std::string>{"1"});
    const json check = ok(run(
        fmt::format(R"({{"cmd": "send_check", "grid": {}, "ids": [2], "table": "songs", "channels": ["CMN"]}})", songs),
        anna));
    ASSERT_EQ(check["copies"].size(), 1u);
    EXPECT_EQ(check["copies"][0]["channel"], "CMN");
    EXPECT_THAT(send_log(), ::testing::Contains("0 Send 1 element(s) of songs to songs of channel(s) comune"));
}

// With the files duplicated, each copy's media file goes into R2's folder after the records;
// R2's "due.mp3", which another element names, stays as it was.
TEST_F(SendOnDatabase, MediaFilesFollowTheRecordsAndAFileInUseIsKept) {
    const std::string anna = login("anna", "R1");
    const std::uint64_t songs = grid("songs", anna);
    ASSERT_TRUE(parsed(send(anna, songs, R"("ids": [1, 2], "table": "songs", "channels": ["R2"], "duplicate_file": true)"))
                    .contains("Ok"));
    const json sent = finished(anna);
    // As the catalog writes them: the source's folder, a backslash, the file.
    const std::string from_uno = media("r1").string() + "\\uno.mp3", to_uno = media("r2").string() + "\\uno.mp3";
    const std::string from_due = media("r1").string() + "\\due.mp3", to_due = media("r2").string() + "\\due.mp3";
    const std::vector<std::string> found = lines(sent);
    // The two lines of the records come first and the two of the files follow, so index 2 is the
    // file of song 1 and index 3 that of song 2.
    ASSERT_EQ(found.size(), 4u);
    EXPECT_EQ(found[2], fmt::format("{}|listed|copiato in {}", from_uno, to_uno));
    // Song 50 of R2 names "due.mp3" in the same source, so the target is taken and the file is
    // refused, although the record of song 2 has been copied.
    EXPECT_EQ(found[3], fmt::format("{}|failed|non copiato in {}: usato da un altro elemento", from_due, to_due));
    EXPECT_EQ(sent["imported"], 2);
    // The counters are about records: two are imported, and the file that was not copied does not
    // raise "failed".
    EXPECT_EQ(sent["failed"], 0);
    EXPECT_EQ(text_of(media("r2") / "uno.mp3"), "uno");
    EXPECT_EQ(text_of(media("r2") / "due.mp3"), "altro");
    // Exactly "due.mp3" and "uno.mp3": the copy leaves no temporary file and puts the refused one
    // under no other name.
    EXPECT_EQ(std::distance(fs::directory_iterator(media("r2")), fs::directory_iterator()), 2);

    // A copy refreshed in place takes its file again: only the copy itself names it.
    write(media("r1") / "uno.mp3", "uno nuovo");
    // The target now exists and is named by a song, but that song is the copy being refreshed, so
    // it does not count as another element. The new text written above shows that the file really
    // was replaced.
    ASSERT_TRUE(parsed(send(anna, songs,
                            R"("ids": [1], "table": "songs", "channels": ["R2"], "duplicate_file": true, "copies": "overwrite")"))
                    .contains("Ok"));
    EXPECT_EQ(lines(finished(anna)).back(), fmt::format("{}|listed|copiato in {}", from_uno, to_uno));
    EXPECT_EQ(text_of(media("r2") / "uno.mp3"), "uno nuovo");
}

// R2's media folder swapped for a link to a folder outside that holds a "due.mp3": whether the
// copy's target is taken is never decided by a file outside. Nothing there counts, and the
// copies fail on the link rather than being kept as in use.
TEST_F(SendOnDatabase, ATargetIsNeverLookedAtThroughALink) {
    const fs::path outside = folder_.path() / "fuori";
    // The rename has to come first, since the link takes the folder's name. The path in zn_source
    // stays the same but now leads to the folder outside, with "due.mp3" in it.
    fs::rename(media("r2"), outside);
    fs::create_directory_symlink(outside, media("r2"));
    const std::string anna = login("anna", "R1");
    const std::uint64_t songs = grid("songs", anna);
    ASSERT_TRUE(parsed(send(anna, songs, R"("ids": [1, 2], "table": "songs", "channels": ["R2"], "duplicate_file": true)"))
                    .contains("Ok"));
    const json sent = finished(anna);
    const std::vector<std::string> found = lines(sent);
    // Still four lines: the link stops the files, not the records.
    ASSERT_EQ(found.size(), 4u);
    for (const std::string& line : {found[2], found[3]}) {
        EXPECT_THAT(line, HasSubstr("|failed|")) << line;
        // Song 50 still names "due.mp3", and through the link the file is there. The refusal must
        // nevertheless speak of the link, because a file reached through it proves nothing about
        // the target.
        EXPECT_THAT(line, ::testing::Not(HasSubstr("usato da un altro elemento"))) << line;
        EXPECT_THAT(line, HasSubstr("è un collegamento o porta fuori dalla sua cartella")) << line;
    }
    EXPECT_EQ(text_of(outside / "due.mp3"), "altro");
    // "uno.mp3" had no file of that name in its way, so it would appear here if the copy had
    // followed the link.
    EXPECT_FALSE(fs::exists(outside / "uno.mp3"));
}

// The worker's body alone: folders made beneath the target's media folder, failures as the
// system's texts, refused files reported untouched, a path through ".." or out of its
// source's folder neither read nor written.
TEST_F(SendOnDatabase, TheFileCopyWorker) {
    const std::string r1 = media("r1").string(), r2 = media("r2").string();
    // Neither "nuova" nor "cartella" exists yet, so the worker has to make both before it can
    // write.
    const fs::path target = media("r2") / "nuova" / "cartella" / "uno.mp3";
    const std::string missing = (media("r1") / "manca.mp3").string();
    // Each entry gives the source, the target, the channel, a refusal decided beforehand, and the
    // folders that source and target must stay in. The results keep the order of the entries. In
    // turn: a good copy, a missing source, a refusal already set, a target through "..", a target
    // outside R2's folder, and a source without a known folder.
    const std::vector<engine::SentFileResult> results = engine::copy_sent_files({
        {(media("r1") / "uno.mp3").string(), target.string(), "R2", std::nullopt, r1, r2},
        {missing, (media("r2") / "x.mp3").string(), "", std::nullopt, r1, r2},
        {(media("r1") / "due.mp3").string(), (media("r2") / "due.mp3").string(), "R2", "usato da un altro elemento", r1, r2},
        {(media("r1") / "uno.mp3").string(), r2 + "\\..\\fuori.mp3", "R2", std::nullopt, r1, r2},
        {(media("r1") / "uno.mp3").string(), (folder_.path() / "fuori.mp3").string(), "R2", std::nullopt, r1, r2},
        {(media("r1") / "uno.mp3").string(), (media("r2") / "senza.mp3").string(), "R2", std::nullopt, std::nullopt, r2},
    });
    ASSERT_EQ(results.size(), 6u);
    EXPECT_EQ(results[3].error, "percorso non valido (passa per una cartella \"..\")");
    // With ".." resolved, the target would have been "fuori.mp3" directly beneath "media", so this
    // is the place to look.
    EXPECT_FALSE(fs::exists(folder_.path() / "media" / "fuori.mp3"));
    EXPECT_FALSE(results[0].error) << *results[0].error;
    EXPECT_EQ(text_of(target), "uno");
    // An ASSERT, because the next line dereferences the optional.
    ASSERT_TRUE(results[1].error);
    EXPECT_THAT(*results[1].error, HasSubstr("No such file or directory"));
    // A source that cannot be read leaves no empty target behind.
    EXPECT_FALSE(fs::exists(media("r2") / "x.mp3"));
    // The refusal passed in comes back word for word as the error, and the existing file keeps its
    // text.
    EXPECT_EQ(results[2].error, "usato da un altro elemento");
    EXPECT_EQ(text_of(media("r2") / "due.mp3"), "altro");
    EXPECT_EQ(results[4].error, "il file è fuori dalla cartella della sua sorgente");
    EXPECT_FALSE(fs::exists(folder_.path() / "fuori.mp3"));
    // Without a folder to compare with, the source cannot be shown to lie inside it, so it is
    // refused with the same text as a path outside.
    EXPECT_EQ(results[5].error, "il file è fuori dalla cartella della sua sorgente");
    EXPECT_FALSE(fs::exists(media("r2") / "senza.mp3"));
}

// The send checked its names on the engine thread; the worker copies later. Whatever was
// swapped for a link in between (the song's file, the song's media folder, the target
// channel's media folder, a folder below it) makes the copy fail: nothing outside is read
// into the target, nothing is written outside. A control first: the plain copy works.
TEST_F(SendOnDatabase, LinksPlantedAfterTheCheckLeadTheCopyNowhere) {
    const fs::path outside = folder_.path() / "fuori";
    fs::create_directories(outside);
    write(outside / "segreto.mp3", "SEGRETO");
    const std::string r1 = media("r1").string(), r2 = media("r2").string();
    // Repeats one copy with r1 and r2 as they were before any swap, like a job whose names were
    // settled earlier. The return type is a value, so the result outlives the vector it is taken
    // from.
    const auto copy_uno = [&] {
        return engine::copy_sent_files({{(media("r1") / "uno.mp3").string(), (media("r2") / "sub" / "uno.mp3").string(),
                                         "R2", std::nullopt, r1, r2}})
            .front();
    };
    const engine::SentFileResult control = copy_uno();
    ASSERT_FALSE(control.error) << *control.error;
    EXPECT_EQ(text_of(media("r2") / "sub" / "uno.mp3"), "uno");
    // "sub" has to go again, because the last case puts a link under that very name.
    fs::remove_all(media("r2") / "sub");

    // Each swap, undone after its case: the path swapped and what stands there instead.
    struct Case {
        std::string name;
        fs::path swapped;
        fs::path link_to;
        std::string error;
    };
    // The expected error names the path that is the link, not the file asked for: with the media
    // folder swapped it is R1's folder, not "uno.mp3" in it.
    const std::vector<Case> cases = {
        {"the song's file", media("r1") / "uno.mp3", outside / "segreto.mp3",
         (media("r1") / "uno.mp3").string() + ": è un collegamento o porta fuori dalla sua cartella"},
        {"the song's media folder", media("r1"), outside,
         r1 + ": è un collegamento o porta fuori dalla sua cartella"},
        {"the target channel's media folder", media("r2"), outside,
         r2 + ": è un collegamento o porta fuori dalla sua cartella"},
        {"a folder below the target's", media("r2") / "sub", outside,
         (media("r2") / "sub").string() + ": è un collegamento o porta fuori dalla sua cartella"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path aside = c.swapped.string() + ".prima";
        // In the last case nothing stands at "sub" yet, so there is nothing to move aside, and
        // nothing is moved back later.
        if (fs::exists(c.swapped)) fs::rename(c.swapped, aside);
        fs::create_symlink(c.link_to, c.swapped);
        const engine::SentFileResult result = copy_uno();
        EXPECT_EQ(result.error, c.error);
        // Nothing outside was written, and nothing of it reached the target.
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(outside)) names.insert(entry.path().filename().string());
        // The whole set is compared, so a folder counts too: with R2's folder swapped, a worker
        // that made "sub" through the link would leave it here.
        EXPECT_EQ(names, std::set<std::string>{"segreto.mp3"});
        EXPECT_EQ(text_of(outside / "segreto.mp3"), "SEGRETO");
        // This removes the link itself, not what it points to, and it must happen before the
        // rename, which needs the name free. The check after it then looks through the real
        // folders.
        fs::remove(c.swapped);
        if (fs::exists(aside)) fs::rename(aside, c.swapped);
        EXPECT_FALSE(fs::exists(media("r2") / "sub" / "uno.mp3"));
        // A failed copy may already have made "sub"; clearing it gives the next case the same
        // start. It does no harm when there is none.
        fs::remove_all(media("r2") / "sub");
    }
}

// Fifty sends of forty songs with their files, each cancelled at a random moment: every job
// ends, and every copy committed has its line (with its ID) and its file's line.
TEST_F(SendOnDatabase, CancelsAtRandomMomentsLoseNoCommittedCopy) {
    std::string rows;
    // Songs 100 to 139, each with a file of its own of 4096 bytes, so no target is shared between
    // two copies.
    for (int n = 100; n < 140; ++n) {
        rows += fmt::format("{}({}, 'R1', 'C{}', 'Brano {}', '1', 'b{}.mp3', 'CCCC{}')", rows.empty() ? "" : ",", n, n, n, n, n);
        write(media("r1") / fmt::format("b{}.mp3", n), std::string(4096, 'x'));
    }
    schema_->run("INSERT INTO zn_songs (ID, Channel, Code, Title, Source, Filename, ID_Universal) VALUES " + rows);
    const std::string anna = login("anna", "R1");
    const std::uint64_t songs = grid("songs", anna);
    std::string ids;
    for (int n = 100; n < 140; ++n) ids += fmt::format("{}{}", ids.empty() ? "" : ",", n);

    // The fixed seed repeats the same waits from run to run. Where in the job a cancel falls still
    // depends on the machine's speed.
    std::mt19937 random(52);
    std::uniform_int_distribution<int> wait(0, 400);
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE(round);
        // Without this, the copies of the round before would be found again and little would be
        // left to insert. Their files stay in R2's folder, but no song names them any more, so
        // they do not block the new copies.
        schema_->run("DELETE FROM zn_songs WHERE Channel='R2' AND ID<>50");
        ASSERT_TRUE(parsed(send(anna, songs,
                                fmt::format(R"("ids": [{}], "table": "songs", "channels": ["R2"], "duplicate_file": true)", ids)))
                        .contains("Ok"));
        // The wait is drawn in whole milliseconds from 0 to 400: a draw of 250 gives 250000
        // microseconds. The loop leaves early when the job has ended by itself.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::microseconds(wait(random) * 1000);
        while (std::chrono::steady_clock::now() < deadline) {
            if (!ok(run(R"({"cmd": "import_status"})", anna))["running"].get<bool>()) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Sent even when the job is already over, and it must be answered with "Ok" then too. The
        // cancel is a request, so finished still has to wait for the job's last lines.
        ok(run(R"({"cmd": "import_cancel"})", anna));
        const json status = finished(anna);

        std::set<std::string> inserted;
        std::size_t files = 0;
        for (const json& line : status["lines"]) {
            if (line["outcome"] == "inserted") inserted.insert(std::to_string(line["id"].get<std::int64_t>()));
            if (line["outcome"] == "listed") ++files;
        }
        const std::vector<std::string> committed = first_column("SELECT ID FROM zn_songs WHERE Channel='R2' AND ID<>50");
        // The comparison works both ways: a committed copy without a line fails, and so does a
        // line for a copy that is not in the catalog.
        EXPECT_EQ(std::set<std::string>(committed.begin(), committed.end()), inserted);
        // Files are copied after the records, yet a cancel must not drop them: every inserted song
        // needs its "listed" line.
        EXPECT_EQ(files, inserted.size());
        // A cancelled job still accounts for all forty songs. Those it did not reach count as
        // skipped: 15 imported leave 25 skipped.
        EXPECT_EQ(status["done"], 40);
        EXPECT_EQ(status["imported"].get<std::size_t>() + status["skipped"].get<std::size_t>(), 40u);
    }
}

}  // namespace send_server_test
