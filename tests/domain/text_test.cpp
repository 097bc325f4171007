#include "domain/text.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace nuv::domain;

TEST(Text, TrimsUnicodeWhiteSpaceAtBothEndsOnly) {
    struct Case {
        std::string text;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"  a b  ", "a b"},
        {"\t\n\v\f\r x \r\n", "x"},
        {"\xc2\x85" "a" "\xc2\xa0", "a"},                       // NEL and NO-BREAK SPACE
        {"\xe3\x80\x80" "a" "\xe2\x80\xa9", "a"},               // IDEOGRAPHIC SPACE, PARAGRAPH SEPARATOR
        {"\xe1\x9a\x80\xe2\x80\x8a\xe2\x80\xaf\xe2\x81\x9f" "a", "a"},  // U+1680 U+200A U+202F U+205F
        {"\xe2\x80\x8b" "a", "\xe2\x80\x8b" "a"},               // ZERO WIDTH SPACE is not White_Space
        {"\xff a \xff", "\xff a \xff"},                        // invalid bytes stop the trim
        {"   ", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(trim_white_space(c.text), c.expected) << c.text;
}

TEST(Text, TrimsOneEndOnly) {
    EXPECT_EQ(trim_white_space_end(" a b \xc2\xa0\t"), " a b");
    EXPECT_EQ(trim_white_space_start(" a b \xc2\xa0\t"), "a b \xc2\xa0\t");
    EXPECT_EQ(trim_white_space_end("a \xff "), "a \xff");
    EXPECT_EQ(trim_white_space_end(" \u3000 "), "");
}

TEST(Text, AlphabeticAndNumericCharacters) {
    struct Case {
        char32_t c;
        bool alphabetic;
        bool numeric;
    };
    const std::vector<Case> cases = {
        {U'a', true, false},      {U'\u00F1', true, false},  // ñ
        {U'\u00B5', true, false},  // MICRO SIGN, a letter
        {U'\u0345', true, false},  // a combining mark that belongs to letters
        {U'\u216B', true, true},   // ROMAN NUMERAL TWELVE, a letter number
        {U'7', false, true},      {U'\u0663', false, true},  // ARABIC-INDIC DIGIT THREE
        {U'\u00B2', false, true},  // SUPERSCRIPT TWO
        {U'\u00BD', false, true},  // VULGAR FRACTION ONE HALF
        {U'-', false, false},     {U'_', false, false},     {U'\u0301', false, false},  // COMBINING ACUTE
    };
    for (const Case& c : cases) {
        EXPECT_EQ(is_alphabetic(c.c), c.alphabetic) << static_cast<std::uint32_t>(c.c);
        EXPECT_EQ(is_numeric(c.c), c.numeric) << static_cast<std::uint32_t>(c.c);
    }
}

TEST(Text, LowerCaseIsTheFullUnicodeMapping) {
    struct Case {
        std::string text;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"ABC xyz", "abc xyz"},
        {"\xc3\x84PFEL", "\xc3\xa4pfel"},
        // Capital I with dot above becomes i and a combining dot: one character, two.
        {"\xc4\xb0", "i\xcc\x87"},
        // ΟΔΟΣ: the sigma at the end of the word becomes final sigma.
        {"\xce\x9f\xce\x94\xce\x9f\xce\xa3", "\xce\xbf\xce\xb4\xce\xbf\xcf\x82"},
        {"\xce\xa3\xce\x91", "\xcf\x83\xce\xb1"},
        {"a\xff", "a\xef\xbf\xbd"},
    };
    for (const auto& c : cases) EXPECT_EQ(to_lower_unicode(c.text), c.expected) << c.text;
}

TEST(Text, UpperCaseIsTheFullUnicodeMapping) {
    struct Case {
        std::string text;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"studio 1", "STUDIO 1"},
        {"\xc3\xa4pfel", "\xc3\x84PFEL"},
        {"stra\xc3\x9f" "e", "STRASSE"},  // sharp s becomes two letters
        {"a\xff", "A\xef\xbf\xbd"},
    };
    for (const auto& c : cases) EXPECT_EQ(to_upper_unicode(c.text), c.expected) << c.text;
}

TEST(Text, AsciiCaseFoldingLeavesOtherLettersAlone) {
    EXPECT_TRUE(equals_ascii_ci("Songs", "SONGS"));
    EXPECT_FALSE(equals_ascii_ci("\xc3\x84", "\xc3\xa4"));
    EXPECT_FALSE(equals_ascii_ci("ab", "abc"));
    EXPECT_EQ(ascii_lower("\xc3\x84 ABC"), "\xc3\x84 abc");
    EXPECT_EQ(ascii_upper("\xc3\xa4 abc"), "\xc3\xa4 ABC");
    EXPECT_EQ(compare_ascii_ci("abc", "ABD"), std::strong_ordering::less);
    EXPECT_EQ(compare_ascii_ci("ABC", "abc"), std::strong_ordering::equal);
    EXPECT_EQ(compare_ascii_ci("ab", "abc"), std::strong_ordering::less);
    // Bytes compare unsigned: a non-ASCII byte sorts after every ASCII one.
    EXPECT_EQ(compare_ascii_ci("\xc3", "z"), std::strong_ordering::greater);
}

TEST(Text, SplitKeepsEveryPiece) {
    using Pieces = std::vector<std::string_view>;
    EXPECT_EQ(split_all("", '.'), Pieces{""});
    EXPECT_EQ(split_all("a", '.'), Pieces{"a"});
    EXPECT_EQ(split_all("x..x.", '.'), (Pieces{"x", "", "x", ""}));
    EXPECT_EQ(split_all(".", '.'), (Pieces{"", ""}));
}

TEST(Text, ReplaceAllDoesNotSearchItsReplacements) {
    const auto replaced = [](std::string text, std::string_view from, std::string_view to) {
        replace_all(text, from, to);
        return text;
    };
    EXPECT_EQ(replaced("ID=%ID% OR X=%ID%", "%ID%", "7"), "ID=7 OR X=7");
    EXPECT_EQ(replaced("ID_ELEMENT IN (1)", "ID_ELEMENT", "s.ID_ELEMENT"), "s.ID_ELEMENT IN (1)");
    EXPECT_EQ(replaced("aaa", "a", "aa"), "aaaaaa");
    EXPECT_EQ(replaced("", "a", "b"), "");
    EXPECT_EQ(replaced("abc", "x", "y"), "abc");
}

TEST(Text, Utf8ValidityAndReplacementOfIllFormedBytes) {
    struct Case {
        std::string bytes;
        bool valid;
        std::string repaired;
    };
    const std::string fffd = "\xef\xbf\xbd";
    const std::vector<Case> cases = {
        {"", true, ""},
        {"plain", true, "plain"},
        {"\xc3\xa8\xe2\x82\xac\xf0\x9f\x8e\xb5", true, "\xc3\xa8\xe2\x82\xac\xf0\x9f\x8e\xb5"},
        {"a\xe8" "b", false, "a" + fffd + "b"},                 // a lone Latin-1 byte
        {"\xc0\xaf", false, fffd + fffd},                      // overlong '/'
        {"\xed\xa0\x80", false, fffd + fffd + fffd},           // a surrogate
        {"\xf4\x90\x80\x80", false, fffd + fffd + fffd + fffd},  // above U+10FFFF
        {"\xe2\x82", false, fffd},                             // cut short: one maximal subpart
        {std::string("a\0b", 3), true, std::string("a\0b", 3)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << c.bytes;
        EXPECT_EQ(to_valid_utf8(c.bytes), c.repaired) << c.bytes;
    }
}

TEST(Text, CharactersCountEveryIllFormedByteAlone) {
    const struct {
        std::string bytes;
        std::u32string characters;
    } cases[] = {
        {"", U""},
        {"a\xc3\xa8\xf0\x9f\x8e\xb5", U"a\u00e8\U0001F3B5"},
        {"\xe2\x82" "A", U"\uFFFD\uFFFDA"},  // cut short: each byte alone, the A kept
        {"\xed\xa0\x80", U"\uFFFD\uFFFD\uFFFD"},
    };
    for (const auto& c : cases) EXPECT_EQ(utf8_characters(c.bytes), c.characters) << c.bytes;
}

TEST(Text, SortByLowerCaseIsStable) {
    std::vector<std::string> texts = {"b", "\xc3\x89t\xc3\xa9", "B", "a-x", "A", "a.x", "\xc3\xa9" "a", "a"};
    sort_by_lower_case(texts);
    // "A" and "a" (and "b" and "B") have one lower-case form and keep their order; "é"
    // sorts after ASCII, "éa" before "Été" ("a" < "t"); a prefix comes first.
    EXPECT_EQ(texts, (std::vector<std::string>{"A", "a", "a-x", "a.x", "b", "B", "\xc3\xa9" "a", "\xc3\x89t\xc3\xa9"}));
}

TEST(Text, Utf16LittleEndianAsUtf8) {
    struct Case {
        std::string bytes;
        std::string text;
    };
    const std::string fffd = "\xef\xbf\xbd";
    const std::vector<Case> cases = {
        {"", ""},
        {std::string("<\0c\0g\0", 6), "<cg"},
        {std::string("\xff\xfe" "A\0", 4), "\xef\xbb\xbf" "A"},          // the mark is kept
        {std::string("\xe8\0\xac\x20", 4), "\xc3\xa8\xe2\x82\xac"},     // è€
        {"\x3c\xd8\xb5\xdf", "\xf0\x9f\x8e\xb5"},                         // a surrogate pair
        {std::string("\x3c\xd8" "A\0", 4), fffd + "A"},                  // high surrogate alone
        {"\xb5\xdf\x3c\xd8", fffd + fffd},                               // low first, high last
        {std::string("A\0B", 3), "A"},                                     // odd last byte
    };
    for (const auto& c : cases) EXPECT_EQ(utf16le_to_utf8(c.bytes), c.text) << c.text;
}

TEST(Text, CharactersAreCodePoints) {
    EXPECT_EQ(nuv::domain::character_count(""), 0u);
    EXPECT_EQ(nuv::domain::character_count("abc"), 3u);
    EXPECT_EQ(nuv::domain::character_count("àèì"), 3u);
    EXPECT_EQ(nuv::domain::character_count("\xF0\x9F\x8E\xB5!"), 2u);  // a note sign outside the basic plane
    EXPECT_EQ(nuv::domain::character_count("a\x80\x80z"), 4u);         // stray continuation bytes count one each
}

TEST(Text, CountsAgreeWithTheirWords) {
    struct Case {
        std::uint64_t n;
        const char* text;
    };
    const std::vector<Case> cases = {
        {0, "0 righe trovate"}, {1, "1 riga trovata"}, {2, "2 righe trovate"}, {11, "11 righe trovate"}, {21, "21 righe trovate"},
    };
    for (const auto& c : cases) EXPECT_EQ(nuv::domain::counted(c.n, "{n} riga trovata", "{n} righe trovate"), c.text);
    // The number stands wherever the words put it, as often as they name it; other braces stay.
    EXPECT_EQ(nuv::domain::counted(1, "Copiata {n} riga ({n})", "x"), "Copiata 1 riga (1)");
    EXPECT_EQ(nuv::domain::counted(3, "x", "{} {n}{n"), "{} 3{n");
}

}  // namespace
