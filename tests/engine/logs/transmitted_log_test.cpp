// The playout's transmitted-items log read by "log_read": one row per section, its cells and
// colours.

#include "engine/logs/log_viewer.hpp"
#include "engine/logs/transmitted_log.hpp"

#include "engine_test_support.hpp"
#include "temp_folder.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace transmitted_log_test {

using nuv::protocol::LogSource;
using nuv::testing::TempFolder;
using nuv::testing::TestCatalog;
using nuv::testing::TestEngine;

// RDX is the current channel, and its name "Radio X" is what the log's title shows further down.
TestCatalog::State channels() {
    TestCatalog::State state;
    state.channels = {{"ALL", "<Tutti>"}, {"RDX", "Radio X"}};
    state.current_channel = "RDX";
    return state;
}

// Writes the document where the log of RDX, machine PC1 and 31 January 2024 is looked for, then
// sends the read command through the engine. The folder and the engine are local, so the result is
// handed back by value. The function returns a value, which rules out ASSERT: a refused command is
// recorded by EXPECT and gives an empty read-out, on which the callers' row counts then fail.
nuv::protocol::LogReadOut read_transmitted(const std::string& document) {
    TempFolder shared;
    shared.write("Log/RDX/Playout/PC1/2024/20240131.txt", document);
    TestEngine engine(channels(), nuv::engine::Site{shared.path(), "PC1", std::nullopt, ""});
    nuv::engine::SessionContext context;
    context.channel = "RDX";
    auto result = nuv::engine::handle(engine.engine(), context,
                                      nuv::protocol::command::LogRead{LogSource::RastoTransmitted, {2024, 1, 31}, "PC1"});
    EXPECT_TRUE(result.has_value());
    return result ? *result : nuv::protocol::LogReadOut{};
}

// Covers the value formats in one row. The blanks around OnAirPlayed and Title are dropped. A
// length of 185000.7 ms loses its fraction and becomes 3 min 5 s, "3:05,000". The marks accept an
// exponent and a sign, so 1.5e3 gives "1,500" and -2000 gives "-2,000". The played time shows the
// hour alone, while the scheduled one keeps its date.
TEST(TransmittedLog, AnItemsKeysFillItsThirteenCells) {
    const auto log = read_transmitted(
        "[Item]\r\n"
        "OnAirPlayed= 20240131 093015123 \r\n"
        "Title=  Song title\r\n"
        "LengthOnAir=185000.7\r\n"
        "File=C:\\Media\\song.mp3\r\n"
        "Status=Played\r\n"
        "Artist=Artist\r\n"
        "Category=Pop\r\n"
        "InsertBy=Clock\r\n"
        "OnAirMarkIn=1.5e3\r\n"
        "OnAirMarkOut=-2000\r\n"
        "OnAirScheduled=20240131 093000000\r\n"
        "Note=\r\n"
        "TableElement=ZN_SHOWS_EPISODES\r\n");
    EXPECT_TRUE(log.found);
    EXPECT_FALSE(log.details.has_value());
    ASSERT_EQ(log.columns.size(), 13u);
    EXPECT_EQ(log.columns[0].caption, "Hour");
    EXPECT_EQ(log.columns[2].caption, "Length");
    EXPECT_TRUE(log.columns[2].right);
    EXPECT_EQ(log.columns[12].caption, "Table");
    ASSERT_EQ(log.rows.size(), 1u);
    EXPECT_EQ(log.rows[0].cells,
              (std::vector<std::string>{"09:30:15.123", "Song title", "3:05,000", "C:\\Media\\song.mp3", "Played", "Artist",
                                        "Pop", "Clock", "1,500", "-2,000", "31/01/2024 09:30:00.000", "", "Shows"}));
    EXPECT_EQ(log.rows[0].back, "#006400");
    EXPECT_EQ(log.rows[0].fore, "#ffffff");
}

// Lines here end in a bare LF, unlike the CRLF above. Each section makes its own row, even when
// its name repeats, so two [A] and one [B] give three rows.
TEST(TransmittedLog, MissingAndUnreadableValuesGiveEmptyCellsOrZero) {
    const auto log = read_transmitted(
        "[A]\nNote=BREAK h36\nStatus=skipped\nOnAirScheduled=20240131 09300012\nTableElement=zn_songs_old\n"
        "OnAirPlayed=20240132 093015123\nLengthOnAir=abc\n"
        "[A]\nNote=break h36\nStatus=Skipped by user\n"
        "[B]\nStatus=File not found\nTableElement=zn_programs_segment\n");
    ASSERT_EQ(log.rows.size(), 3u);
    const std::vector<std::string>& first = log.rows[0].cells;
    // The scheduled time has eight digits instead of nine and the played date is a 32nd of
    // January, so both cells stay empty. An unreadable length and absent marks show "0,000"
    // instead. With no Title, the note fills the description as well as its own cell. A table name
    // that only begins like a known one gives no label.
    EXPECT_EQ(first, (std::vector<std::string>{"", "BREAK 01:00", "0,000", "", "skipped", "", "", "", "0,000", "0,000", "",
                                               "BREAK 01:00", ""}));
    // Letter case counts for the colours.
    EXPECT_EQ(log.rows[0].back, "#006400");
    EXPECT_EQ(log.rows[1].cells[1], "break h36");
    EXPECT_EQ(log.rows[1].cells[11], "break h36");
    EXPECT_EQ(log.rows[1].back, "#c0c0c0");
    EXPECT_EQ(log.rows[1].fore, "#000000");
    EXPECT_EQ(log.rows[2].cells[12], "Programs");
    EXPECT_EQ(log.rows[2].back, "#ff0000");
}

// The results agree with a number counted in hundreds of seconds, its fraction dropped: 36 is 3600
// s, so 01:00, and 12.9 counts as 12, 1200 s, so 00:20. The largest number converted,
// 92233720368547, is 9223372036854700000 ms, just under the signed 64-bit limit of
// 9223372036854775807; one more would pass it, and the note stays as written.
TEST(TransmittedLog, ABreaksTimeThatDoesNotFitIsShownAsWritten) {
    using nuv::engine::logs::transmitted_note;
    struct Case {
        std::string note;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {"BREAK h36", "BREAK 01:00"},
        {"BREAK h 12.9 ", "BREAK 00:20"},
        {"BREAK h3600", "BREAK 100:00"},
        {"BREAK h", "BREAK 00:00"},
        {"BREAK hx", "BREAK 00:00"},
        {"BREAK h92233720368547", "BREAK 2562047788015:11"},
        {"BREAK h92233720368548", "BREAK h92233720368548"},
        {"BREAK h9223372036854775807", "BREAK h9223372036854775807"},
        {"BREAK h1e300", "BREAK h1e300"},
        {"BREAK h-1e300", "BREAK h-1e300"},
        {"Break h36", "Break h36"},
        {"BREAK H36", "BREAK H36"},
    };
    for (const Case& c : cases) EXPECT_EQ(transmitted_note(c.note), c.shown) << c.note;
}

TEST(TransmittedLog, AMissingDayHasTheColumnsAndNoRows) {
    TempFolder shared;
    TestEngine engine(channels(), nuv::engine::Site{shared.path(), "PC1", std::nullopt, ""});
    // Sent as JSON text, so that the source's name, the date format and the exact reply are
    // checked too.
    const std::string reply =
        engine.run(R"({"cmd": "log_read", "source": "rasto_transmitted", "date": "2024-01-31", "machine": "PC1"})");
    // The raw string needs the delimiter x because the title itself holds a parenthesis followed
    // by a quote, which would end a plain one. The folder is reported even though nothing was
    // found in it.
    const std::string head = R"x({"Ok":{"type":"log_read","title":"Log : Ras-T Playout (Transmitted) - Radio X (31/01/2024 PC1)",)x"
                             R"("folder":")" + (shared / "Log/RDX/Playout/PC1/2024").string() +
                             R"(","found":false,"columns":[{"caption":"Hour","width":110},{"caption":"Description","width":300},)"
                             R"({"caption":"Length","width":100,"right":true},)";
    EXPECT_EQ(reply.substr(0, head.size()), head);
    EXPECT_TRUE(reply.ends_with(R"({"caption":"Table","width":100}],"rows":[]}})")) << reply;
}

}  // namespace transmitted_log_test

}  // namespace
