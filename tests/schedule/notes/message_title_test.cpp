// The title a message becomes on a placeholder or error row.
#include "schedule/notes/message_title.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nuv::schedule::message_title_test {
namespace {

std::string repeated(std::string_view piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

TEST(MessageTitle, AtMost100CharactersElseTheFirst99) {
    struct Case {
        std::string text;
        std::string title;
    };
    const std::vector<Case> cases{
        {"", ""},
        {repeated("a", 100), repeated("a", 100)},
        {repeated("a", 101), repeated("a", 99)},
        {repeated("a", 150), repeated("a", 99)},
        {repeated("è", 100), repeated("è", 100)},  // characters, not bytes
        {repeated("è", 101), repeated("è", 99)},
        {repeated("a", 98) + "😀😀😀", repeated("a", 98) + "😀"},
        {repeated("\xFF", 101), repeated("\xFF", 99)},  // a stray byte counts as one
    };
    for (const Case& c : cases) EXPECT_EQ(notes::message_title(c.text), c.title) << c.text.size();
}

}  // namespace
}  // namespace nuv::schedule::message_title_test
