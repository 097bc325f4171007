/*
 * Exercises a result type that holds either a value or an error. Small digit parsers hand failures
 * upward through NUV_TRY, across differing value types and with move-only values. A type that
 * counts its living objects then goes through copies, moves and assignments that switch a result
 * from one side to the other, including a copy that throws. The last test reads the side that is
 * not there and expects the process to die with a fixed message.
 */
#include "domain/result.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct ParseError {
    std::string message;
};

nuv::Result<int, ParseError> parse_digit(char c) {
    if (c < '0' || c > '9') return nuv::fail(ParseError{std::string("not a digit: ") + c});
    return c - '0';
}

nuv::Result<int, ParseError> parse_pair(const char* text) {
    // NUV_TRY yields the digit or returns the failure from parse_pair at once. For an empty string
    // text[0] is the terminator, which is no digit, so text[1] is not read.
    const int tens = NUV_TRY(parse_digit(text[0]));
    const int units = NUV_TRY(parse_digit(text[1]));
    return tens * 10 + units;
}

nuv::Result<void, ParseError> check_digit(char c) {
    // The int is dropped here; what matters is that an error from an int result can leave through
    // a void one.
    NUV_TRY(parse_digit(c));
    return {};
}

// A move-only value goes through NUV_TRY without a copy.
nuv::Result<std::unique_ptr<int>, ParseError> boxed(char c) {
    // Here the macro stands inside a call's argument, so it has to work as an expression and not
    // just as a statement.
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
    // With both types equal, the type alone cannot tell the sides apart. A plain string becomes
    // the value, and nuv::fail is what marks the error.
    nuv::Result<std::string, std::string> ok = std::string("value");
    nuv::Result<std::string, std::string> failed = nuv::fail(std::string("error"));
    EXPECT_TRUE(ok);
    EXPECT_EQ(*ok, "value");
    EXPECT_FALSE(failed);
    EXPECT_EQ(failed.error(), "error");
}

// Counts the values alive, so that a copy, a move or an assignment across the sides that
// destroys one twice or leaks one shows in the count; its copy throws when asked to.
struct Tracked {
    // Shared by every Tracked in the program, so a test can rely on exact counts only if earlier
    // ones went back to 0.
    static inline int alive = 0;
    static inline bool copy_throws = false;
    std::string text;
    explicit Tracked(std::string t) : text(std::move(t)) { ++alive; }
    Tracked(const Tracked& other) : text(other.text) {
        // The throw has to come before the count goes up: an object whose constructor throws never
        // runs its destructor, so nothing would take the 1 off again.
        if (copy_throws) throw std::runtime_error("copy refused");
        ++alive;
    }
    Tracked(Tracked&& other) noexcept : text(std::move(other.text)) { ++alive; }
    // Assignment neither begins nor ends an object's life, so the defaulted forms rightly leave
    // the count alone.
    Tracked& operator=(const Tracked&) = default;
    Tracked& operator=(Tracked&&) noexcept = default;
    ~Tracked() { --alive; }
};

TEST(Result, CopiesAndAssignmentsAcrossTheSidesKeepOneValueAlive) {
    using R = nuv::Result<Tracked, Tracked>;
    const auto good = [] { return R(Tracked("value")); };
    const auto bad = [] { return R(nuv::fail(Tracked("error"))); };
    struct Case {
        const char* name;
        // Factories rather than ready results: each case starts from fresh objects, and the table
        // itself holds no Tracked that would upset the counts.
        std::function<R()> target, source;
        bool move;
    };
    const std::vector<Case> cases = {
        {"value = value", good, good, false}, {"value = error", good, bad, false},
        {"error = value", bad, good, false},  {"error = error", bad, bad, false},
        {"value = value, moved", good, good, true}, {"value = error, moved", good, bad, true},
        {"error = value, moved", bad, good, true},  {"error = error, moved", bad, bad, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            R target = c.target();
            R source = c.source();
            // Read before the assignment, since the source may be moved from by the time the
            // target is checked.
            const bool expected = source.has_value();
            if (c.move)
                target = std::move(source);
            else
                target = source;
            ASSERT_EQ(target.has_value(), expected);
            EXPECT_EQ(expected ? target.value().text : target.error().text, expected ? "value" : "error");
            const R copy = target;
            EXPECT_EQ(copy.has_value(), expected);
            // Target, source and copy each hold one object. A moved-from source still counts,
            // because its Tracked lives on with an emptied or unspecified text.
            EXPECT_EQ(Tracked::alive, 3);
        }
        // The inner block has ended, so its three results are destroyed; a leak leaves the count
        // above 0 and a double destruction pushes it below.
        EXPECT_EQ(Tracked::alive, 0);
    }
}

// A copy that fails while a result changes side leaves the result as it was.
TEST(Result, AFailedCopyAcrossTheSidesLeavesTheTargetAsItWas) {
    using R = nuv::Result<Tracked, Tracked>;
    {
        R target = Tracked("value");
        const R source = nuv::fail(Tracked("error"));
        // Raised only after both results are built and lowered right after the assignment, so that
        // no other copy in this or a later test throws.
        Tracked::copy_throws = true;
        EXPECT_THROW(target = source, std::runtime_error);
        Tracked::copy_throws = false;
        ASSERT_TRUE(target.has_value());
        EXPECT_EQ(target.value().text, "value");
        // The value in target and the error in source. The refused copy never counted itself.
        EXPECT_EQ(Tracked::alive, 2);
    }
    EXPECT_EQ(Tracked::alive, 0);
}

// Reading the side a result does not hold ends the program with a message, whatever the
// build type: the release build reads no garbage either.
TEST(ResultDeathTest, AccessingTheMissingSideAborts) {
    // In this style each death test runs in a freshly started process of the test program rather
    // than in a bare fork, which matters when other threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto failed = [] { return nuv::Result<std::string, ParseError>(nuv::fail(ParseError{"no"})); };
    const auto succeeded = [] { return nuv::Result<std::string, ParseError>(std::string("yes")); };
    const auto failed_void = [] { return nuv::Result<void, ParseError>(nuv::fail(ParseError{"no"})); };
    // EXPECT_DEATH matches its message as a regular expression against standard error, so the
    // parentheses need escaping to stand for themselves.
    const std::string no_value = "nuv::Result: value\\(\\) of a failed result";
    const std::string no_error = "nuv::Result: error\\(\\) of a successful result";
    struct Case {
        const char* access;
        std::function<void()> run;
        // A reference to one of the two strings above, which therefore have to outlive the table.
        const std::string& message;
    };
    // The rows go through lvalue, const and rvalue access and the void result separately, since
    // each may be its own overload. Where a reference or an object comes back, size() is called on
    // it so that the access is really used.
    const std::vector<Case> cases = {
        {"value()", [&] { auto r = failed(); (void)r.value().size(); }, no_value},
        {"const value()", [&] { const auto r = failed(); (void)r.value().size(); }, no_value},
        {"value() &&", [&] { (void)failed().value().size(); }, no_value},
        {"release_value()", [&] { (void)failed().release_value(); }, no_value},
        {"operator*", [&] { auto r = failed(); (void)(*r).size(); }, no_value},
        {"operator->", [&] { const auto r = failed(); (void)r->size(); }, no_value},
        {"error()", [&] { auto r = succeeded(); (void)r.error().message.size(); }, no_error},
        {"error() &&", [&] { (void)succeeded().error().message.size(); }, no_error},
        {"void value()", [&] { failed_void().value(); }, no_value},
        {"void release_value()", [&] { failed_void().release_value(); }, no_value},
        {"void error()", [&] { auto r = nuv::Result<void, ParseError>(); (void)r.error().message.size(); }, no_error},
        {"void const error()", [&] { const nuv::Result<void, ParseError> r; (void)r.error().message.size(); }, no_error},
    };
    // The call dies in a child process, so the loop goes on to the next row.
    for (const auto& c : cases) EXPECT_DEATH(c.run(), c.message) << c.access;
}

}  // namespace
