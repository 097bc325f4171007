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

}  // namespace
}  // namespace nuv::generate
