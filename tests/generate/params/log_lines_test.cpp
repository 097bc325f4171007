// A slot's log kept as its stored text: the lines read back as they were put, wherever a line
// was inserted, and the text is the lines joined by CR LF.
#include "generate/params/log_lines.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nuv::generate {
namespace {

TEST(LogLines, LinesAndTheirStoredText) {
    using Lines = std::vector<std::string>;
    struct Case {
        const char* name;
        Lines pushed;
        std::size_t insert_at;  // where "R" goes after the pushes
        Lines lines;
        std::string text;
    };
    const Case cases[] = {
        {"none, then one", {}, 2, {"R"}, "R"},
        {"result after two lines", {"Filter = Pop", "(Max.)", "(1) Uno"}, 2,
         {"Filter = Pop", "(Max.)", "R", "(1) Uno"}, "Filter = Pop\r\n(Max.)\r\nR\r\n(1) Uno"},
        {"at the start", {"a", "b"}, 0, {"R", "a", "b"}, "R\r\na\r\nb"},
        {"past the end", {"a"}, 5, {"a", "R"}, "a\r\nR"},
        {"empty lines stay lines", {"", "", ""}, 1, {"", "R", "", ""}, "\r\nR\r\n\r\n"},
        // A title holding a line break is still one line of the log.
        {"a break within a line", {"(1) Due\r\nrighe", "x"}, 1, {"(1) Due\r\nrighe", "R", "x"},
         "(1) Due\r\nrighe\r\nR\r\nx"},
    };
    for (const Case& c : cases) {
        LogLines log(c.pushed);
        log.insert(c.insert_at, "R");
        EXPECT_EQ(log.to_vector(), c.lines) << c.name;
        EXPECT_EQ(log.text(), c.text) << c.name;
        EXPECT_EQ(log, LogLines(c.lines)) << c.name;
    }
}

TEST(LogLines, ClearedLogStartsAgain) {
    LogLines log{"a", "b"};
    log.clear();
    EXPECT_TRUE(log.empty());
    log.push_back("c");
    EXPECT_EQ(log, LogLines{"c"});
    EXPECT_EQ(log.text(), "c");
}

// A log told to keep its first bytes keeps whole lines until it is past them, and measures the
// rest; a line inserted among the kept ones is kept, one inserted after them only measured.
TEST(LogLines, KeptStartAndTheWholeSize) {
    LogLines log;
    log.keep_at_most(10);
    log.push_back("12345");     // 5
    log.push_back("6789");      // 11 with the separator: past the limit, kept whole
    log.push_back("dropped");   // measured: 2 + 7
    EXPECT_EQ(log.text(), "12345\r\n6789");
    EXPECT_EQ(log.whole_size(), 11U + 9U);
    EXPECT_GT(log.whole_size(), log.text().size());
    log.insert(1, "R");         // among the kept lines
    EXPECT_EQ(log.text(), "12345\r\nR\r\n6789");
    log.insert(7, "late");      // after them
    EXPECT_EQ(log.text(), "12345\r\nR\r\n6789");
    EXPECT_EQ(log.whole_size(), 14U + 9U + 6U);
    log.clear();
    EXPECT_EQ(log.whole_size(), log.text().size());
    log.push_back("abcdefghijk");
    log.push_back("x");
    EXPECT_EQ(log.text(), "abcdefghijk");  // the limit stays after clear
    EXPECT_EQ(log.whole_size(), 14U);
}

}  // namespace
}  // namespace nuv::generate
