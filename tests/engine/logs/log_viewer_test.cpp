// The log viewer on a temporary shared folder: which logs a session may read and where they
// lie, the machines and days found in the folders, and a day's text log as rows.

#include "engine/logs/log_viewer.hpp"

#include "engine_test_support.hpp"
#include "temp_folder.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace log_viewer_test {

using nuv::domain::Date;
using nuv::protocol::LogSource;
using nuv::protocol::PrintRowOut;
using nuv::testing::TempFolder;
using nuv::testing::TestCatalog;
using nuv::testing::TestEngine;

// Both error texts are compared with the whole reply, byte for byte, so the key order, the spacing
// and the Italian reason are all part of what the tests hold fixed.
const std::string kNotAllowed = R"({"Err":{"type":"invalid","reason":"log non permesso"}})";
// Only log_read gives this reply. log_days treats a machine it does not know as no choice at all
// and falls back to another one.
const std::string kBadMachine = R"({"Err":{"type":"invalid","reason":"computer non valido"}})";

// The state has no users, so an engine built on it answers without a login. TV1 is the one channel
// given a kind: its playout logs are looked for under PlayoutTv, while those of RDX, which has no
// entry, go under PlayoutRadio.
TestCatalog::State channels() {
    TestCatalog::State state;
    state.channels = {{"ALL", "<Tutti>"}, {"CMN", "<Comune>"}, {"RDX", "Radio X"}, {"TV1", "Tele Uno"}};
    state.kinds = {{"TV1", nuv::catalog::ChannelKind::Tv}};
    state.current_channel = "RDX";
    return state;
}

// anna has no row in the rights and sees every log. ivo has the right 1 on the log menu with an
// empty channel, and that is enough to refuse him on TV1.
TestCatalog::State with_users() {
    TestCatalog::State state = channels();
    state.rights.users = {{"anna", "Segreta", "M"}, {"ivo", "pwd", " I "}};
    state.rights.rights = {{"ivo", "", "MENU-TOOLS-LOG", 1}};
    return state;
}

// The default computer is "pc1" in lower case while the tests create the folder "PC1", so a match
// between the two has to ignore letter case.
nuv::engine::Site site_at(const TempFolder& shared, std::string computer = "pc1") {
    return nuv::engine::Site{shared.path(), std::move(computer), std::nullopt, ""};
}

// A session without a user on a channel, as the handlers see it.
nuv::engine::SessionContext on_channel(std::string channel) {
    nuv::engine::SessionContext context;
    context.channel = std::move(channel);
    return context;
}

// Calls the handler directly with a typed command, without JSON or login. The check is an EXPECT
// because the ASSERT macros cannot be used in a function that returns a value; after a failure the
// empty reply lets the test go on without reading a result that is not there.
nuv::protocol::LogDaysOut days(TestEngine& engine, const std::string& channel, LogSource source, Date date,
                               std::optional<std::string> machine = std::nullopt) {
    auto result = nuv::engine::handle(engine.engine(), on_channel(channel),
                                      nuv::protocol::command::LogDays{source, date, std::move(machine)});
    EXPECT_TRUE(result.has_value());
    return result ? *result : nuv::protocol::LogDaysOut{};
}

// Works as days() does, but the machine is required here: a read has no fallback to the engine's
// computer.
nuv::protocol::LogReadOut read(TestEngine& engine, const std::string& channel, LogSource source, Date date,
                               std::string machine) {
    auto result = nuv::engine::handle(engine.engine(), on_channel(channel),
                                      nuv::protocol::command::LogRead{source, date, std::move(machine)});
    EXPECT_TRUE(result.has_value());
    return result ? *result : nuv::protocol::LogReadOut{};
}

// Leaves out the colours, so that a comparison of rows is about their texts alone.
std::vector<std::vector<std::string>> cells_of(const std::vector<PrintRowOut>& rows) {
    std::vector<std::vector<std::string>> cells;
    for (const PrintRowOut& row : rows) cells.push_back(row.cells);
    return cells;
}

// The same session is asked again after its channel changes, because the answer depends on the
// channel it has at that moment and not on the one given at login.
TEST(LogSources, TheSessionsChannelAndRightsDecideWhichLogsItReads) {
    TempFolder shared;
    TestEngine engine(with_users(), site_at(shared));
    const std::string anna = engine.login("anna", "Segreta", "TV1");
    const std::string ivo = engine.login("ivo", "pwd", "TV1");
    // The raw strings need the delimiter x because captions such as "Ras-T Playout (Details)"
    // contain a parenthesis followed by a quote, which would end a plain raw string. The adjacent
    // pieces join into one line of JSON.
    const std::string all_five =
        R"x({"Ok":{"type":"tools_options","logs":[{"source":"velmo","caption":"Velmo Zentaro"},)x"
        R"x({"source":"rasto","caption":"Ras-T Playout"},{"source":"rasto_details","caption":"Ras-T Playout (Details)"},)x"
        R"x({"source":"rasto_memory","caption":"Ras-T Playout (Memory)"},)x"
        R"x({"source":"rasto_transmitted","caption":"Ras-T Playout (Transmitted)"}],"check_files":true,"database":true}})x";
    EXPECT_EQ(engine.run(R"({"cmd": "tools_options"})", anna), all_five);
    // Refused the log menu: no logs, and none can be listed or read.
    EXPECT_EQ(engine.run(R"({"cmd": "tools_options"})", ivo), R"({"Ok":{"type":"tools_options","check_files":true,"database":true}})");
    // Leaving the logs out of the options is not the only barrier: log_days and log_read each
    // check the right again. In the options the "logs" key is absent altogether, not an empty
    // list.
    EXPECT_EQ(engine.run(R"({"cmd": "log_days", "source": "velmo", "date": "2024-01-31"})", ivo), kNotAllowed);
    EXPECT_EQ(engine.run(R"({"cmd": "log_read", "source": "velmo", "date": "2024-01-31", "machine": "PC1"})", ivo),
              kNotAllowed);
    // On all channels (any letter case) only the engine's own log.
    engine.run(R"({"cmd": "set_channel", "channel": "ALL"})", anna);
    EXPECT_EQ(engine.run(R"({"cmd": "tools_options"})", anna),
              R"({"Ok":{"type":"tools_options","logs":[{"source":"velmo","caption":"Velmo Zentaro"}],"check_files":true,"database":true}})");
    // anna could read this source on TV1 a moment ago. On ALL it is refused, since a playout log
    // belongs to a single channel.
    EXPECT_EQ(engine.run(R"({"cmd": "log_days", "source": "rasto", "date": "2024-01-31"})", anna), kNotAllowed);

    // Without users every session reads all five.
    TestEngine no_users(channels(), site_at(shared));
    EXPECT_EQ(no_users.run(R"({"cmd": "tools_options"})", std::nullopt), all_five);
    // Without a shared folder there is nothing to read.
    TestEngine no_site(channels());
    EXPECT_EQ(no_site.run(R"({"cmd": "log_days", "source": "velmo", "date": "2024-01-31"})"), kNotAllowed);
}

// None of these folders exists. The reply names the place where the log would lie even when there
// is nothing to read, so the paths can be checked without writing a file.
TEST(LogSources, EachLogLiesInItsFolderOfTheSharedFolder) {
    TempFolder shared;
    TestEngine engine(channels(), site_at(shared));
    const Date day{2024, 1, 31};
    const std::filesystem::path tv = shared / "Log/Application/PlayoutTv/TV1/2024/PC1";
    EXPECT_EQ(read(engine, "TV1", LogSource::RastoMemory, day, "PC1").folder, (tv / "Memory").string());
    EXPECT_EQ(read(engine, "TV1", LogSource::RastoDetails, day, "PC1").folder, (tv / "Detail").string());
    EXPECT_EQ(read(engine, "TV1", LogSource::Rasto, day, "PC1").folder, tv.string());
    // Here the order is turned round: the machine comes before the year, and the channel comes
    // right after "Log". The years of one machine therefore lie side by side in its folder, which
    // the listing of this log's days relies on.
    EXPECT_EQ(read(engine, "TV1", LogSource::RastoTransmitted, day, "PC1").folder,
              (shared / "Log/TV1/Playout/PC1/2024").string());
    EXPECT_EQ(read(engine, "RDX", LogSource::Rasto, day, "PC1").folder,
              (shared / "Log/Application/PlayoutRadio/RDX/2024/PC1").string());
    // The engine's own log has no channel in its path: one file serves all channels, and each
    // entry names its channel in a tag.
    EXPECT_EQ(read(engine, "RDX", LogSource::Velmo, day, "PC1").folder,
              (shared / "Log/Application/Zentaro/2024/PC1").string());
}

TEST(LogDays, MachinesAreTheFoldersSortedAndTheEnginesComputerIsChosen) {
    TempFolder shared;
    const std::filesystem::path year = shared / "Log/Application/Zentaro/2024";
    // Created out of order on purpose. Sorted by bytes they would be PC1, Studio, pc2, as capitals
    // come before small letters; the expected PC1, pc2, Studio shows that case is ignored.
    for (const char* machine : {"pc2", "PC1", "Studio"}) std::filesystem::create_directories(year / machine);
    shared.write("Log/Application/Zentaro/2024/notes.txt", "not a machine");
    // Neither the plain file notes.txt nor this link to a real machine folder may appear among the
    // machines: only true folders count.
    std::filesystem::create_directory_symlink(year / "Studio", year / "Alias");
    shared.write("Log/Application/Zentaro/2024/Studio/20240105.txt", "");
    TestEngine engine(channels(), site_at(shared, "pc1"));

    const auto listed = days(engine, "RDX", LogSource::Velmo, {2024, 6, 1});
    EXPECT_EQ(listed.machines, (std::vector<std::string>{"PC1", "pc2", "Studio"}));
    // The computer's name "pc1" finds the folder, and the reply carries the folder's own spelling,
    // "PC1".
    EXPECT_EQ(listed.machine, "PC1");
    EXPECT_TRUE(listed.days.empty());
    // Only the year of the date picks the folder: asked for 1 June, the list still holds 5
    // January. The day's file is empty, which does not matter because the days come from the file
    // names.
    const auto studio = days(engine, "RDX", LogSource::Velmo, {2024, 6, 1}, "studio");
    EXPECT_EQ(studio.machine, "Studio");
    EXPECT_EQ(studio.days, (std::vector<Date>{Date{2024, 1, 5}}));
    // A machine not listed falls back to the engine's computer, and without it to the first.
    EXPECT_EQ(days(engine, "RDX", LogSource::Velmo, {2024, 6, 1}, "../Studio").machine, "PC1");
    // REGIA has no folder here, so the first machine in sorted order is chosen.
    TestEngine elsewhere(channels(), site_at(shared, "REGIA"));
    EXPECT_EQ(days(elsewhere, "RDX", LogSource::Velmo, {2024, 6, 1}).machine, "PC1");
    // A year without a folder: nothing at all.
    const auto empty = days(engine, "RDX", LogSource::Velmo, {2023, 6, 1});
    EXPECT_TRUE(empty.machines.empty());
    EXPECT_FALSE(empty.machine.has_value());
    // With no machine to choose, the "machine" key is left out of the JSON instead of being sent
    // as null.
    EXPECT_EQ(engine.run(R"({"cmd": "log_days", "source": "velmo", "date": "2023-06-01"})"),
              R"({"Ok":{"type":"log_days","machines":[],"days":[]}})");
}

// A day needs eight digits that form a real date and then .txt in any letter case. 2024013 is a
// digit short, 20240132 has no such day, 2024a131 has a letter, and .txt.bak ends wrongly. The
// files 20240131.txt and 20240131.TXT give one day between them.
TEST(LogDays, OnlyNamesThatReadAsADayCountOnce) {
    TempFolder shared;
    const std::string folder = "Log/Application/PlayoutRadio/RDX/2024/PC1/Memory/";
    for (const char* name : {"20240131.txt", "20240131.TXT", "2024013.txt", "20240132.txt", "2024a131.txt",
                             "20240131.txt.bak", "readme.txt", "20240229.tXt"})
        shared.write(folder + name, "x");
    // A folder with a day's name is listed too, since the listing looks at names and does not open
    // anything.
    std::filesystem::create_directories(shared / (folder + "20240201.txt"));
    TestEngine engine(channels(), site_at(shared));
    EXPECT_EQ(days(engine, "RDX", LogSource::RastoMemory, {2024, 3, 1}).days,
              (std::vector<Date>{{2024, 1, 31}, {2024, 2, 1}, {2024, 2, 29}}));
}

// The date asked for is in 2022, a year without a folder, and yet days of 2023 and 2024 come back:
// for this log the year does not limit the list. The folder "old" is not a number and 99999999999
// is beyond 32 bits, so their files are passed over. The result is in date order across the year
// folders.
TEST(LogDays, TheTransmittedLogListsEveryYearFolderOfTheMachine) {
    TempFolder shared;
    for (const char* file : {"Log/RDX/Playout/PC1/2024/20240102.txt", "Log/RDX/Playout/PC1/2023/20231231.txt",
                             "Log/RDX/Playout/PC1/2023/20230101.txt", "Log/RDX/Playout/PC1/old/20220101.txt",
                             "Log/RDX/Playout/PC1/+2021/20210101.txt", "Log/RDX/Playout/PC1/99999999999/20200101.txt"})
        shared.write(file, "[x]");
    TestEngine engine(channels(), site_at(shared));
    const auto listed = days(engine, "RDX", LogSource::RastoTransmitted, {2022, 5, 5});
    EXPECT_EQ(listed.machines, std::vector<std::string>{"PC1"});
    // "+2021" reads as the year 2021, whose folder "2021" does not exist.
    EXPECT_EQ(listed.days, (std::vector<Date>{{2023, 1, 1}, {2023, 12, 31}, {2024, 1, 2}}));
}

TEST(LogRead, AMachineThatIsNotOnePlainFolderNameIsRefused) {
    TempFolder shared;
    shared.write("Log/Application/Zentaro/2024/PC1/20240131.txt", "09:00:00.000 secret\n");
    TestEngine engine(channels(), site_at(shared));
    // The name goes into a path, so separators, a leading dot, a drive prefix and an empty text
    // are all errors, not days without a log. The four backslashes are two in the JSON text and
    // one in the decoded name: a\b.
    for (const char* machine : {"../PC1", "PC1/x", "a\\\\b", ".hidden", "", "..", "C:PC1"})
        EXPECT_EQ(engine.run(std::string(R"({"cmd": "log_read", "source": "velmo", "date": "2024-01-31", "machine": ")") +
                             machine + "\"}"),
                  kBadMachine)
            << machine;
}

// The title shows the channel's name, not its code: "tv1" finds Tele Uno in spite of the case,
// while the unknown XYZ is shown as it was given. The machine pc9 has no folder and is still
// accepted, because its name is well formed.
TEST(LogRead, ADayWithoutAFileHasTheTitleAndTheFolderButNoRows) {
    TempFolder shared;
    TestEngine engine(channels(), site_at(shared));
    const auto log = read(engine, "ALL", LogSource::Velmo, {2024, 1, 31}, "PC1");
    EXPECT_EQ(log.title, "Log : Velmo Zentaro - <Tutti> (31/01/2024 PC1)");
    EXPECT_EQ(log.folder, (shared / "Log/Application/Zentaro/2024/PC1").string());
    EXPECT_FALSE(log.found);
    EXPECT_TRUE(log.rows.empty());
    EXPECT_EQ(log.columns.size(), 3u);
    EXPECT_EQ(read(engine, "tv1", LogSource::Velmo, {2024, 1, 31}, "pc9").title,
              "Log : Velmo Zentaro - Tele Uno (31/01/2024 pc9)");
    EXPECT_EQ(read(engine, "XYZ", LogSource::Velmo, {2024, 1, 31}, "pc9").title,
              "Log : Velmo Zentaro - XYZ (31/01/2024 pc9)");
}

TEST(LogRead, TheEngineLogGivesOneColouredRowPerEntry) {
    TempFolder shared;
    // Four lines begin with a time and so make four rows. The blank line at the start makes no
    // row, and the one at the end adds nothing to the last entry.
    shared.write("Log/Application/Zentaro/2024/PC1/20240131.txt",
                 "\n"
                 "09:15:02.007 (Channel:CHA)(Type:8)(User=user1) Could not export Playlist [CHA] disk full\n"
                 "09:16:00.000 (TYPE:7)(Channel:RDX) Deleted 3 songs\n"
                 "first detail\n"
                 "\n"
                 "second detail\n"
                 "09:17:00.000 (Type:x)(Type:4) Saved\n"
                 "09:18:00.000 (Channel:TV1 Changed\n"
                 "\n");
    TestEngine engine(channels(), site_at(shared));
    const auto log = read(engine, "RDX", LogSource::Velmo, {2024, 1, 31}, "PC1");
    EXPECT_TRUE(log.found);
    EXPECT_EQ(log.details, 2u);
    ASSERT_EQ(log.columns.size(), 3u);
    EXPECT_EQ(log.columns[0].caption, "Hour");
    EXPECT_EQ(log.columns[1].width, 120u);
    EXPECT_EQ(log.columns[2].caption, "Description");
    EXPECT_EQ(log.columns[2].width, 900u);
    ASSERT_EQ(log.rows.size(), 4u);
    // The Channel and Type tags are taken out of the text in whichever order they come.
    // "(User=user1)" has no colon and "[CHA]" is not in parentheses, so both stay in the
    // description.
    EXPECT_EQ(log.rows[0].cells, (std::vector<std::string>{"09:15:02.007", "CHA",
                                                          "(User=user1) Could not export Playlist [CHA] disk full"}));
    EXPECT_EQ(log.rows[0].back, "#ff0000");
    EXPECT_EQ(log.rows[0].fore, "#ffffff");
    // Lines without a time join the entry above them. The blank line between the two details is
    // kept, which gives the double line break.
    EXPECT_EQ(log.rows[1].cells,
              (std::vector<std::string>{"09:16:00.000", "RDX", "Deleted 3 songs\nfirst detail\n\nsecond detail"}));
    EXPECT_EQ(log.rows[1].back, "#ffa07a");
    EXPECT_EQ(log.rows[1].fore, "");
    // A kind that does not read gives no colour; only the first tag is taken.
    EXPECT_EQ(log.rows[2].cells, (std::vector<std::string>{"09:17:00.000", "", "(Type:4) Saved"}));
    // The first Type tag, "x", is used up although it is no number; the second one is not tried in
    // its place and stays in the description.
    EXPECT_EQ(log.rows[2].back, "");
    // A tag without its ')' stays in the text.
    EXPECT_EQ(log.rows[3].cells, (std::vector<std::string>{"09:18:00.000", "", "(Channel:TV1 Changed"}));
}

TEST(LogRead, LinesWithoutATimeStampAndLineEnds) {
    using nuv::engine::logs::text_log_rows;
    // CR LF and LF give the same rows.
    const std::string lf = "09:00:00.000 one\nmore\n09:00:01.000   two  \n";
    std::string crlf;
    for (const char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    // The blanks around "two" are trimmed as well, so a carriage return left at the end of a line
    // cannot make the two results differ.
    EXPECT_EQ(cells_of(text_log_rows(crlf, true)), cells_of(text_log_rows(lf, true)));
    EXPECT_EQ(cells_of(text_log_rows(lf, false)),
              (std::vector<std::vector<std::string>>{{"09:00:00.000", "one\nmore"}, {"09:00:01.000", "two"}}));
    // A first line without a time is a row of its own; twelve bytes are no time stamp, and
    // after an entry they belong to it.
    EXPECT_EQ(cells_of(text_log_rows("started  ok\n09:00:00.000 x", false)),
              (std::vector<std::vector<std::string>>{{"", "started  ok"}, {"09:00:00.000", "x"}}));
    // The first twelve bytes count as the time when a blank follows them; they are not checked for
    // digits.
    EXPECT_EQ(cells_of(text_log_rows("abcdefghijkl  mnop ", false)),
              (std::vector<std::vector<std::string>>{{"abcdefghijkl", "mnop"}}));
    // A time with nothing after it is not a stamp: it becomes the text of a row with an empty
    // time, or a further line of the entry before it, as in the next check.
    EXPECT_EQ(cells_of(text_log_rows("09:00:00.000", false)), (std::vector<std::vector<std::string>>{{"", "09:00:00.000"}}));
    EXPECT_EQ(cells_of(text_log_rows("09:00:00.000 a\n09:00:00.001", false)),
              (std::vector<std::vector<std::string>>{{"09:00:00.000", "a\n09:00:00.001"}}));
    // The playout's logs keep their parentheses.
    EXPECT_EQ(cells_of(text_log_rows("10:00:00.000 (Type:8)(Channel:A) Play", false)),
              (std::vector<std::vector<std::string>>{{"10:00:00.000", "(Type:8)(Channel:A) Play"}}));
}

TEST(LogRead, TakeLogTag) {
    using nuv::engine::logs::take_log_tag;
    struct Case {
        std::string line;
        std::optional<std::string> tag;
        std::string rest;
    };
    // The value comes back untrimmed, " 7 ", and the text closes up around the tag: "a (type: 7
    // )b" becomes "a b". A closing parenthesis ahead of the tag is passed over. An empty tag gives
    // an empty text, which is not the same as no tag, and without a complete tag the line stays
    // unchanged.
    const std::vector<Case> cases = {
        {"a (type: 7 )b", " 7 ", "a b"},
        {"(TyPe:Q)(type:8)", "Q", "(type:8)"},
        {"(Type 8)", std::nullopt, "(Type 8)"},
        {"(Type:8", std::nullopt, "(Type:8"},
        {") (Type:)", "", ") "},
    };
    for (const Case& c : cases) {
        // A copy is needed because take_log_tag cuts the tag out of the line it is given.
        std::string line = c.line;
        EXPECT_EQ(take_log_tag(line, "Type"), c.tag) << c.line;
        EXPECT_EQ(line, c.rest) << c.line;
    }
}

TEST(LogRead, ALogTooLongToReadShowsItsLastPartAfterARowThatSaysSo) {
    TempFolder shared;
    const auto folder = nuv::config::OpenFolder::open_root(shared.path());
    ASSERT_TRUE(folder);
    // Short enough to read whole: nothing is cut.
    shared.write("whole.txt", "\xEF\xBB\xBF" "09:00:00.000 caff\xE8\n");
    const auto small = nuv::engine::logs::read_day_log(*folder, "whole.txt", 64);
    ASSERT_TRUE(small.has_value());
    EXPECT_FALSE(small->cut);
    // The byte order mark is gone, and the single byte E8 has become the two bytes of è in UTF-8,
    // so the mark alone does not make the file pass as UTF-8.
    EXPECT_EQ(small->text, "09:00:00.000 caff\xC3\xA8\n");
    // Past the bound the partial first line is dropped.
    shared.write("cut.txt", "09:00:00.000 first\n09:00:01.000 second\n");
    // The file has 39 bytes, 19 in the first line and 20 in the second. Its last 25 bytes begin
    // with "irst" and a line end; that remainder is dropped and the 20 bytes of the second line
    // are left.
    const auto cut = nuv::engine::logs::read_day_log(*folder, "cut.txt", 25);
    ASSERT_TRUE(cut.has_value());
    EXPECT_TRUE(cut->cut);
    EXPECT_EQ(cut->text, "09:00:01.000 second\n");
    // A missing file gives no value at all, which keeps it apart from a log that exists but is
    // empty.
    EXPECT_FALSE(nuv::engine::logs::read_day_log(*folder, "missing.txt").has_value());

    // Through the command: a file over the bound, its last line still there.
    std::string text = "00:00:00.000 the beginning\n";
    // Long lines of 65550 bytes take the file past the bound in few steps. The loop stops only
    // above kLargestDayLog, and the line added after it makes the excess larger still.
    const std::string line = "09:00:00.000 " + std::string(64 * 1024, 'x') + "\n";
    while (text.size() <= nuv::engine::logs::kLargestDayLog) text += line;
    text += "23:59:59.999 the end\n";
    shared.write("Log/Application/PlayoutRadio/RDX/2024/PC1/20240131.txt", text);
    TestEngine engine(channels(), site_at(shared));
    const auto log = read(engine, "RDX", LogSource::Rasto, {2024, 1, 31}, "PC1");
    ASSERT_FALSE(log.rows.empty());
    // The note is a row like the others with an empty time, placed first, so the reader meets it
    // before the part of the log that was kept.
    EXPECT_EQ(log.rows.front().cells, (std::vector<std::string>{"", std::string(nuv::engine::logs::kCutLogNote)}));
    EXPECT_EQ(log.rows.back().cells, (std::vector<std::string>{"23:59:59.999", "the end"}));
    for (const PrintRowOut& row : log.rows) EXPECT_NE(row.cells[1], "the beginning");
}

// The shared "Log" folder is written by every computer of the station: a day's log, a
// machine's folder or the Log folder itself planted as a link to a file or folder outside
// shows nothing of it, where the plain file of the control shows its rows.
TEST(LogRead, LinksPlantedInTheLogFoldersShowNothingOutside) {
    TempFolder shared;
    TempFolder outside;
    // The same file name lies at the top of the outside folder, so a link in place of the
    // machine's folder would lead to a real log if it were followed.
    const auto secret = outside.write("20240131.txt", "09:00:00.000 SEGRETO\n");
    outside.write("PC1/20240131.txt", "09:00:00.000 SEGRETO\n");
    const std::string day = "Log/Application/Zentaro/2024/PC1/20240131.txt";
    TestEngine engine(channels(), site_at(shared));
    // Reads the log afresh at each call, as the folders change between calls. The last cell is the
    // description, so any text from outside would show up in the result.
    const auto shown = [&] {
        const auto log = read(engine, "RDX", LogSource::Velmo, {2024, 1, 31}, "PC1");
        std::string text;
        for (const PrintRowOut& row : log.rows) text += row.cells.back() + "\n";
        return std::pair(log.found, text);
    };
    shared.write(day, "09:00:00.000 proprio\n");
    EXPECT_EQ(shown(), (std::pair(true, std::string("proprio\n"))));
    EXPECT_EQ(days(engine, "RDX", LogSource::Velmo, {2024, 1, 31}).days, (std::vector<Date>{Date{2024, 1, 31}}));

    // The days are names only: a day's file planted as a link is listed, never read.
    struct Case {
        // The real file or folder at "swapped" is moved away and a link to "link_to" takes its
        // place; "listed" holds the days still expected. A linked machine folder is not a machine,
        // so it has no days.
        std::string name;
        std::filesystem::path swapped;
        std::filesystem::path link_to;
        std::vector<Date> listed;
    };
    const std::vector<Case> cases = {
        {"the day's log", shared / day, secret, {Date{2024, 1, 31}}},
        {"the machine's folder", shared / "Log/Application/Zentaro/2024/PC1", outside.path(), {}},
        {"the Log folder", shared / "Log", outside.path(), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path aside = shared / "aside";  // out of the folders the viewer lists
        std::filesystem::rename(c.swapped, aside);
        std::filesystem::create_symlink(c.link_to, c.swapped);
        EXPECT_EQ(shown(), (std::pair(false, std::string())));
        EXPECT_EQ(days(engine, "RDX", LogSource::Velmo, {2024, 1, 31}).days, c.listed);
        // This removes the link and not what it points to. It has to go before the original is
        // moved back to the same path, and "aside" must be free again for the next case.
        std::filesystem::remove(c.swapped);
        std::filesystem::rename(aside, c.swapped);
    }
    // The plain file shows its row again, so the empty results above came from the links and not
    // from a folder left damaged.
    EXPECT_EQ(shown(), (std::pair(true, std::string("proprio\n"))));
}

}  // namespace log_viewer_test

}  // namespace
