// The LIKE test of the day export's alternative rules: the database's cases, escapes, a
// pattern that would backtrack exponentially if matched naively, and agreement with a plain
// matcher on random inputs.
#include "schedule/dayexport/sql_like.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace nuv::schedule::dayexport {
namespace {

// The doubled backslashes are C++ escapes, so the pattern a\\%c reaches the matcher with a single
// backslash that makes the percent sign literal. That backslash is used up by the escape and
// matches nothing itself. At the very end of a pattern it has nothing to escape and stands for
// itself, so it must be present in the text.
TEST(SqlLike, MatchesTheWholeTextAgainstTheWholePattern) {
    const struct {
        std::u32string text;
        std::u32string pattern;
        bool match;
    } cases[] = {
        {U"abc", U"a%", true},      {U"abc", U"%c", true},      {U"abc", U"a_c", true},
        {U"abc", U"%", true},       {U"abc", U"%b%", true},     {U"abc", U"ab", false},
        {U"abc", U"a_", false},     {U"", U"%", true},          {U"", U"_", false},
        {U"", U"", true},           {U"a", U"", false},         {U"abc", U"%%%", true},
        {U"a%c", U"a\\%c", true},   {U"abc", U"a\\%c", false},  {U"a\\c", U"a\\%c", false},
        {U"a_c", U"a\\_c", true},   {U"abc", U"a\\_c", false},  {U"a\\c", U"a\\\\c", true},
        {U"a\\", U"a\\", true},     {U"a", U"a\\", false},      {U"\u00e8", U"_", true},
    };
    for (const auto& c : cases) EXPECT_EQ(sql_like(c.text, c.pattern), c.match);
}

// Inputs here are UTF-8 bytes, but "_" has to consume a whole character. Lowering must reach
// beyond ASCII, or the accented capital would not match its small letter.
TEST(SqlLike, IgnoringCaseLowersBothTextsFully) {
    const struct {
        const char* text;
        const char* pattern;
        bool match;
    } cases[] = {
        {"ROCK", "%rock%", true},
        {"Hard Rock Cafe", "%ROCK%", true},
        {"\xC3\x88TUDE", "\xC3\xA8%", true},  // È lowered to è
        {"\xC3\xA8", "_", true},              // one character, two bytes
        {"Pop", "%rock%", false},
        {"\xFF", "_", true},                  // an ill-formed byte is one character
    };
    for (const auto& c : cases) EXPECT_EQ(sql_like_ignore_case(c.text, c.pattern), c.match) << c.text;
}

// Seven "a" runs precede a "b" that the first text lacks, so trying each placement would take
// around 10,000 to the seventh power over 5,040 attempts. There is no time limit to assert;
// returning at all is the check. Appending "b" shows that the same pattern can also succeed.
TEST(SqlLike, ManyRunsOverALongTextFinish) {
    const std::u32string text(10'000, U'a');
    EXPECT_FALSE(sql_like(text, U"%a%a%a%a%a%a%a%b"));
    EXPECT_TRUE(sql_like(text + U"b", U"%a%a%a%a%a%a%a%b"));
}

// LIKE as it reads: each "%" tries every suffix of the text. Exponential, so only for short
// inputs.
bool plain_like(const std::u32string& text, std::size_t t, const std::u32string& pattern, std::size_t p) {
    if (p == pattern.size()) return t == text.size();
    if (pattern[p] == U'%') {
        // The bound includes text.size(), so "%" can take the whole rest or, on an empty rest,
        // nothing. With "<" an empty text would never match "%".
        for (std::size_t suffix = t; suffix <= text.size(); ++suffix) {
            if (plain_like(text, suffix, pattern, p + 1)) return true;
        }
        return false;
    }
    // This has to come after the "%" branch, because "%" may still match an empty rest. The
    // branches below each need one character and read text[t].
    if (t == text.size()) return false;
    // Tested before "_" and plain characters so that an escaped character is compared literally. A
    // final backslash fails the bound and falls through to the last line as an ordinary character.
    if (pattern[p] == U'\\' && p + 1 < pattern.size()) {
        return pattern[p + 1] == text[t] && plain_like(text, t + 1, pattern, p + 2);
    }
    if (pattern[p] == U'_') return plain_like(text, t + 1, pattern, p + 1);
    return pattern[p] == text[t] && plain_like(text, t + 1, pattern, p + 1);
}

TEST(SqlLike, AgreesWithThePlainMatcherOnRandomInputs) {
    // Both alphabets are tiny and hold the wildcards and the backslash, so escapes, literal
    // wildcards and real matches come up often in short strings.
    const std::u32string text_alphabet = U"ab%_\\";
    const std::u32string pattern_alphabet = U"ab%_\\";
    std::mt19937 random(20251231);
    const auto make = [&](const std::u32string& alphabet, std::size_t max_length) {
        // Both ends of the range are included, so empty texts and patterns occur. The blanks only
        // set the length and are overwritten below.
        std::u32string out(std::uniform_int_distribution<std::size_t>(0, max_length)(random), U' ');
        for (auto& c : out) c = alphabet[std::uniform_int_distribution<std::size_t>(0, alphabet.size() - 1)(random)];
        return out;
    };
    int matches = 0;
    for (int i = 0; i < 30'000; ++i) {
        const std::u32string text = make(text_alphabet, 7);
        const std::u32string pattern = make(pattern_alphabet, 7);
        const bool expected = plain_like(text, 0, pattern, 0);
        ASSERT_EQ(sql_like(text, pattern), expected) << i;
        matches += expected ? 1 : 0;
    }
    // Guards against a run in which both matchers agree merely by answering false: over one
    // percent of the 30,000 pairs must match.
    EXPECT_GT(matches, 300);
}

}  // namespace
}  // namespace nuv::schedule::dayexport
