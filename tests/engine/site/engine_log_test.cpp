// The engine log: its lines, one file per day and computer, single-byte text.

#include "config/open_folder.hpp"
#include "engine/site/engine_log.hpp"
#include "temp_folder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

namespace {

using nuv::catalog::LogEntry;
using nuv::domain::DateTime;
using namespace nuv::engine;
using nuv::testing::TempFolder;

// Checks how log entries become text and where that text is stored. format_log_line builds a line,
// encode_single_byte turns UTF-8 into Windows-1252 bytes, append_log_entry stores the result under
// the shared folder, and read_text_utf8_or_cp1252 turns stored bytes back into UTF-8. read_bytes
// reads in binary mode, so line ends and single bytes are compared exactly as stored; a file that
// cannot be opened reads as an empty string, which then fails against the expected line.
std::string read_bytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

TEST(EngineLog, LinesHaveTheirPartsInOrder) {
    // The fraction is in nanoseconds and is cut, not rounded: 7,999,999 ns prints as .007.
    const DateTime time{2024, 3, 9, 9, 15, 2, 7'999'999};
    struct Case {
        std::optional<std::string> user;
        LogEntry entry;
        std::string line;
    };
    // An empty channel, type 0 and an absent or empty user are left out. The space before the text
    // comes with the user part, so without a user "(Type:6)" runs straight into it. Each carriage
    // return or line feed becomes one space, so "\r\n" leaves two.
    const std::vector<Case> cases = {
        {"user1", {"CHA", "Start export database", 6}, "09:15:02.007 (Channel:CHA)(Type:6)(User=user1) Start export database\r\n"},
        {std::nullopt, {"CHA", "Start export database", 6}, "09:15:02.007 (Channel:CHA)(Type:6)Start export database\r\n"},
        {"", {"", "Nota", 0}, "09:15:02.007 Nota\r\n"},
        {std::nullopt, {"", "x", 12}, "09:15:02.007 (Type:12)x\r\n"},
        // A client's text cannot make one entry look like two lines.
        {"a\nb", {"R\rX", "riga\r\n09:00:00.000 falsa", 0}, "09:15:02.007 (Channel:R X)(User=a b) riga  09:00:00.000 falsa\r\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(format_log_line(time, c.user, c.entry), c.line);
}

TEST(EngineLog, SingleByteTextBothWays) {
    // The expected literal is split after \x80 because the hex escape would otherwise swallow the
    // 5. U+0085 becomes "?" since byte 0x85 already stands for the ellipsis in this code page.
    EXPECT_EQ(encode_single_byte("caffè €5 – ł \u0085"), "caff\xE8 \x80" "5 \x96 ? ?");
    const std::string all = "A\u00E9\u00FF\u20AC\u201A\u201E\u2026\u2018\u2019\u201C\u201D\u2022\u2013\u2014\u2122";
    TempFolder folder;
    const auto held = nuv::config::OpenFolder::open_root(folder.path());
    ASSERT_TRUE(held);
    // A byte order mark does not settle the encoding: the bytes after it are not valid UTF-8, so
    // the text is read as Windows-1252 and the mark is dropped.
    std::ofstream(folder.path() / "cp1252.txt", std::ios::binary) << "\xEF\xBB\xBF" << encode_single_byte(all);
    EXPECT_EQ(read_text_utf8_or_cp1252(*held, "cp1252.txt"), all);
    std::ofstream(folder.path() / "utf8.txt", std::ios::binary) << "\xEF\xBB\xBF" << all;
    EXPECT_EQ(read_text_utf8_or_cp1252(*held, "utf8.txt"), all);
    // These two bytes have no character in the code page and come back as the code points of the
    // same number.
    std::ofstream(folder.path() / "gaps.txt", std::ios::binary) << "\x81\x9D";
    EXPECT_EQ(read_text_utf8_or_cp1252(*held, "gaps.txt"), "\u0081\u009D");
    // An empty file gives an empty string, which callers can tell from the nullopt of a missing
    // one.
    std::ofstream(folder.path() / "empty.txt", std::ios::binary);
    EXPECT_EQ(read_text_utf8_or_cp1252(*held, "empty.txt"), "");
    EXPECT_EQ(read_text_utf8_or_cp1252(*held, "missing.txt"), std::nullopt);
}

// The year folder and file name come from the time passed in, so entries on either side of
// midnight land in 20241231.txt and 20250101.txt. The missing folders are made on the way, and a
// later entry is added after the earlier one.
TEST(EngineLog, OneFilePerDayAndComputer) {
    TempFolder folder;
    const Site site{folder.path(), "REGIA", std::nullopt, ""};
    append_log_entry(site, {2024, 12, 31, 23, 59, 59, 999'000'000}, "anna", {"RDX", "prima", 4});
    append_log_entry(site, {2025, 1, 1, 0, 0, 0, 0}, std::nullopt, {"", "dopo", 0});
    append_log_entry(site, {2025, 1, 1, 0, 0, 1, 0}, std::nullopt, {"", "città", 0});
    const auto base = folder.path() / "Log" / "Application" / "Zentaro";
    EXPECT_EQ(read_bytes(base / "2024" / "REGIA" / "20241231.txt"),
              "23:59:59.999 (Channel:RDX)(Type:4)(User=anna) prima\r\n");
    EXPECT_EQ(read_bytes(base / "2025" / "REGIA" / "20250101.txt"),
              "00:00:00.000 dopo\r\n00:00:01.000 citt\xE0\r\n");
    // The temporary folder handle lives until the end of this full expression, long enough for the
    // read.
    EXPECT_EQ(read_text_utf8_or_cp1252(*nuv::config::OpenFolder::open_root(base), "2025/REGIA/20250101.txt"),
              "00:00:00.000 dopo\r\n00:00:01.000 città\r\n");
}

TEST(EngineLog, NeverWritesThroughALinkOrOutsideTheSharedFolder) {
    TempFolder folder;
    const auto day = folder.path() / "Log" / "Application" / "Zentaro" / "2024" / "REGIA";
    std::filesystem::create_directories(day);
    const auto target = folder.path() / "target.txt";
    std::ofstream(target) << "intatto";
    // The day's file itself is a link here, and the append must not follow it.
    std::filesystem::create_symlink(target, day / "20240309.txt");
    append_log_entry({folder.path(), "REGIA", std::nullopt, ""}, {2024, 3, 9, 10, 0, 0, 0}, std::nullopt, {"", "x", 0});
    EXPECT_EQ(read_bytes(target), "intatto");
    // A folder of the shared "Log" planted as a link: nothing is written in the folder it
    // points to (the computer's folder, and "Log" itself).
    const auto outside = folder.path() / "fuori";
    std::filesystem::create_directories(outside);
    // The real folder is moved aside so that a link can take its place in the path.
    std::filesystem::rename(day, folder.path() / "REGIA-prima");
    std::filesystem::create_symlink(outside, day);
    append_log_entry({folder.path(), "REGIA", std::nullopt, ""}, {2024, 3, 9, 10, 0, 0, 0}, std::nullopt, {"", "x", 0});
    EXPECT_TRUE(std::filesystem::is_empty(outside));
    // This removes the link and not the folder it points to.
    std::filesystem::remove(day);
    std::filesystem::rename(folder.path() / "Log", folder.path() / "Log-prima");
    std::filesystem::create_symlink(outside, folder.path() / "Log");
    append_log_entry({folder.path(), "REGIA", std::nullopt, ""}, {2024, 3, 9, 10, 0, 0, 0}, std::nullopt, {"", "x", 0});
    EXPECT_TRUE(std::filesystem::is_empty(outside));
    // The real folder goes back in place, so the next check depends on the computer name alone.
    std::filesystem::remove(folder.path() / "Log");
    std::filesystem::rename(folder.path() / "Log-prima", folder.path() / "Log");
    // A computer name that is no plain folder name writes nothing anywhere.
    append_log_entry({folder.path(), "../fuori", std::nullopt, ""}, {2024, 3, 9, 10, 0, 0, 0}, std::nullopt, {"", "x", 0});
    // Taken from the year folder, "../fuori" would end up here.
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "Log" / "Application" / "Zentaro" / "fuori"));
    // Without a site nothing is written and nothing fails.
    write_log_entries(std::nullopt, "anna", std::vector<LogEntry>{{"", "x", 0}});
}

}  // namespace
