// The Like match of colour rules: the desktop program's cases, a rule that would backtrack
// exponentially if matched naively, and agreement with a plain matcher on random inputs.
#include "schedule/colours/vb_like.hpp"

#include "domain/text.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace nuv::schedule {
namespace {

TEST(VbLike, MatchesAsTheDesktopProgramDoes) {
    const struct {
        const char* text;
        const char* pattern;
        bool match;
    } cases[] = {
        {"A1", "A#", true},        {"AB", "A#", false},       {"A\xD9\xA3", "A#", false},  // only ASCII digits
        {"AB", "A?", true},        {"A\xC3\xA8", "A?", true},  // "è" is one character
        {"A\xF0\x9F\x8E\xB5", "A?", true},                     // so is an emoji
        {"ABC", "A*", true},       {"ABC", "*C", true},        {"ABC", "*", true},
        {"", "*", true},           {"", "?", false},           {"", "", true},
        {"ABC", "AB", false},      {"AB", "ABC", false},       {"ABC", "A*B", false},
        {"B", "[A-C]", true},      {"B", "[!A-C]", false},     {"D", "[!A-C]", true},
        {"-", "[A-]", true},       {"B", "[A-]", false},       {"-", "[-A]", true},
        {"-", "[!-A]", false},     {"B", "[C-A]", false},      // a reversed range holds nothing
        {"[", "[", true},          {"[X", "[X", true},         {"X", "[X", false},
        {"A", "[!]", true},        {"", "[!]", false},         {"A", "[]", false},
        {"", "[]", false},         {"]", "]", true},           {"!", "[!!]", false},
        {"[", "[[]", true},        {"AB]", "[A-B]B]", true},   // the class ends at the first "]"
        {"CALL THE OFFICE", "CALL*", true},                    {"HELLO", "CALL*", false},
        {"X1Y", "*#*", true},      {"XAY", "*#*", false},      {"\xC3\x88", "[\xC3\x80-\xC3\x8A]", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vb_like(c.text, c.pattern), c.match) << '"' << c.text << "\" like \"" << c.pattern << '"';
    }
}

TEST(VbLike, ManyStarsOverALongTextFinish) {
    // Trying every tail for each "*" would take on the order of 10,000^7 steps here.
    const std::string text(10'000, 'A');
    EXPECT_FALSE(vb_like(text, "*A*A*A*A*A*A*A*B"));
    EXPECT_TRUE(vb_like(text + "B", "*A*A*A*A*A*A*A*B"));
}

// The match as the desktop program describes it: each "*" tries every tail of the text,
// longest first. Exponential, so only for short inputs.
bool plain_like(const std::u32string& text, std::size_t t, const std::u32string& pattern, std::size_t p) {
    if (p == pattern.size()) return t == text.size();
    const char32_t c = pattern[p];
    if (c == U'*') {
        for (std::size_t tail = t; tail <= text.size(); ++tail) {
            if (plain_like(text, tail, pattern, p + 1)) return true;
        }
        return false;
    }
    const std::size_t close = c == U'[' ? pattern.find(U']', p + 1) : std::u32string::npos;
    if (t == text.size()) return false;
    const char32_t x = text[t];
    if (close != std::u32string::npos) {
        const std::u32string inside = pattern.substr(p + 1, close - p - 1);
        bool ok = false;
        if (inside == U"!") {
            ok = true;
        } else if (!inside.empty()) {
            const bool negated = inside[0] == U'!';
            bool found = false;
            for (std::size_t k = negated ? 1 : 0; k < inside.size(); ++k) {
                if (k + 2 < inside.size() && inside[k + 1] == U'-') {
                    found = found || (inside[k] <= x && x <= inside[k + 2]);
                    k += 2;
                } else {
                    found = found || inside[k] == x;
                }
            }
            ok = found != negated;
        }
        return ok && plain_like(text, t + 1, pattern, close + 1);
    }
    const bool ok = c == U'?' || (c == U'#' ? (x >= U'0' && x <= U'9') : x == c);
    return ok && plain_like(text, t + 1, pattern, p + 1);
}

TEST(VbLike, AgreesWithThePlainMatcherOnRandomInputs) {
    // Symbols as UTF-8 and as characters, so the plain matcher never decodes.
    const std::vector<std::pair<std::string, char32_t>> text_symbols = {
        {"A", U'A'}, {"B", U'B'}, {"1", U'1'}, {"-", U'-'}, {"[", U'['}, {"]", U']'}, {"!", U'!'}, {"\xC3\xA8", U'\u00E8'},
    };
    const std::vector<std::pair<std::string, char32_t>> pattern_symbols = {
        {"A", U'A'}, {"B", U'B'}, {"1", U'1'}, {"-", U'-'}, {"[", U'['}, {"]", U']'},
        {"!", U'!'}, {"*", U'*'}, {"?", U'?'}, {"#", U'#'}, {"\xC3\xA8", U'\u00E8'},
    };
    std::mt19937 random(20240305);
    const auto make = [&](const auto& symbols, std::size_t max_length, std::string& bytes, std::u32string& chars) {
        bytes.clear();
        chars.clear();
        const std::size_t length = std::uniform_int_distribution<std::size_t>(0, max_length)(random);
        for (std::size_t i = 0; i < length; ++i) {
            const auto& s = symbols[std::uniform_int_distribution<std::size_t>(0, symbols.size() - 1)(random)];
            bytes += s.first;
            chars += s.second;
        }
    };
    int matches = 0;
    std::string text, pattern;
    std::u32string text_chars, pattern_chars;
    for (int i = 0; i < 30'000; ++i) {
        make(text_symbols, 7, text, text_chars);
        make(pattern_symbols, 7, pattern, pattern_chars);
        const bool expected = plain_like(text_chars, 0, pattern_chars, 0);
        ASSERT_EQ(vb_like(text, pattern), expected) << '"' << text << "\" like \"" << pattern << '"';
        matches += expected ? 1 : 0;
    }
    EXPECT_GT(matches, 300);  // the inputs exercise matches, not only refusals
}

}  // namespace
}  // namespace nuv::schedule
