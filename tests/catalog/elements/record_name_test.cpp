// The names records are shown by, and the characters a name may not hold.

#include "catalog/elements/record_name.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace nuv::catalog;

// The separator " - " stands only between two parts that are both filled and differ by more than
// case: "Spot" and "SPOT" give the first part alone, while "Spot" and "Spots" are both shown.
TEST(RecordName, RecordNames) {
    const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
        {"Volare", "Modugno", "Volare - Modugno"},
        {"Volare", "", "Volare"},
        {"", "Modugno", "Modugno"},
        {"", "", ""},
        {"Spot", "SPOT", "Spot"},
        {"Spot", "Spots", "Spot - Spots"},
    };
    for (const auto& [first, second, name] : cases) EXPECT_EQ(join_name_parts(first, second), name);
}

TEST(RecordName, ForbiddenNameCharacters) {
    using Chars = std::vector<std::string>;
    // The argument lists characters to permit, which drop out of the nine without disturbing the
    // order of the rest.
    EXPECT_EQ(forbidden_name_chars(""), (Chars{"\"", "<", ">", "|", ":", "*", "?", "\\", "/"}));
    EXPECT_EQ(forbidden_name_chars("<>"), (Chars{"\"", "|", ":", "*", "?", "\\", "/"}));
    EXPECT_EQ(forbidden_name_chars("\"<>|:*?\\/"), Chars{});
}

}  // namespace
