// The steps of the element code sequence and the padding of codes.

#include "catalog/sheet/code_steps.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace nuv::catalog;

// The carry runs from right to left, and the width grows only when it leaves the first character:
// "00ZZ" becomes "0100" but "ZZ" becomes "100". Characters other than digits and capitals count as
// 0, so "a1" gives "02".
TEST(CodeSteps, Base36) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"0009", "000A"}, {"00AZ", "00B0"}, {"ZZ", "100"}, {"a1", "02"}, {"", "0"}, {"00ZZ", "0100"}, {"1 Z", "110"},
    };
    for (const auto& [code, next] : cases) EXPECT_EQ(sheet::base36_increment(code), next) << code;
}

// The leading whole number is read, then raised by one: "-7.5" is cut to -7 and gives -6. Leading
// zeros are lost. Above the range there is no next code, while a number below it is first clamped
// to the minimum.
TEST(CodeSteps, NumbersStopAtTheTopOfTheRange) {
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"00012", "13"},
        {"", "1"},
        {"abc", "1"},
        {"12.9", "13"},
        {"-7.5", "-6"},
        {"9223372036854775806", "9223372036854775807"},
        {"9223372036854775807", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"-99999999999999999999", "-9223372036854775807"},
    };
    for (const auto& [code, next] : cases) EXPECT_EQ(sheet::numeric_increment(code), next) << code;
}

// Padding lengthens but never cuts a code, and the width is capped so that a huge setting cannot
// ask for a huge text.
TEST(CodeSteps, Padding) {
    EXPECT_EQ(sheet::pad_code("1", 5), "00001");
    EXPECT_EQ(sheet::pad_code("12346", 3), "12346");
    EXPECT_EQ(sheet::pad_code("7", 0), "7");
    EXPECT_EQ(sheet::pad_code("7", UINT64_MAX).size(), sheet::kMaxCodeWidth);
}

}  // namespace
