#include "domain/result.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

struct ParseError {
    std::string message;
};

nuv::Result<int, ParseError> parse_digit(char c) {
    if (c < '0' || c > '9') return nuv::fail(ParseError{std::string("not a digit: ") + c});
    return c - '0';
}

nuv::Result<int, ParseError> parse_pair(const char* text) {
    const int tens = NUV_TRY(parse_digit(text[0]));
    const int units = NUV_TRY(parse_digit(text[1]));
    return tens * 10 + units;
}

nuv::Result<void, ParseError> check_digit(char c) {
    NUV_TRY(parse_digit(c));
    return {};
}

// A move-only value goes through NUV_TRY without a copy.
nuv::Result<std::unique_ptr<int>, ParseError> boxed(char c) {
    return std::make_unique<int>(NUV_TRY(parse_digit(c)));
}

nuv::Result<int, ParseError> unboxed(char c) {
    std::unique_ptr<int> box = NUV_TRY(boxed(c));
    return *box;
}

TEST(Result, TryReturnsTheFirstFailure) {
    auto good = parse_pair("42");
    ASSERT_TRUE(good);
    EXPECT_EQ(*good, 42);
    auto bad = parse_pair("4x");
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().message, "not a digit: x");
    EXPECT_EQ(bad.value_or(-1), -1);
}

TEST(Result, VoidAndMoveOnlyValues) {
    EXPECT_TRUE(check_digit('3'));
    EXPECT_EQ(check_digit('z').error().message, "not a digit: z");
    EXPECT_EQ(*unboxed('7'), 7);
    EXPECT_FALSE(unboxed('?'));
}

TEST(Result, SameValueAndErrorTypes) {
    nuv::Result<std::string, std::string> ok = std::string("value");
    nuv::Result<std::string, std::string> failed = nuv::fail(std::string("error"));
    EXPECT_TRUE(ok);
    EXPECT_EQ(*ok, "value");
    EXPECT_FALSE(failed);
    EXPECT_EQ(failed.error(), "error");
}

}  // namespace
