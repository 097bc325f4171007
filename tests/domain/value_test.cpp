/*
 * Pins how a cell value of any kind is written as text, read as a number or record id, ordered
 * against another value and matched against a choice's code. Each test is mostly a table of inputs
 * and expected results. The groups depend on one another: comparison and matching use the numeric
 * readings where both sides have one, and some orderings fall back to the text forms.
 */
#include "domain/value.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using nuv::domain::DateTime;
using nuv::domain::Value;

// NaN equals nothing, itself included, so tables that compare with == can take it as input but
// never as an expected result.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

Value text(const char* s) { return Value::text(s); }

TEST(ValueText, TextForms) {
    struct Case {
        Value value;
        std::string expected;
    };
    // Whole reals lose their decimal point, yet negative zero keeps its sign. The date is written
    // day first, and its fraction of 999'000'000 is dropped instead of rounding the second up to
    // 10.
    const std::vector<Case> cases = {
        {Value::null(), ""},
        {Value::boolean(true), "1"},
        {Value::boolean(false), "0"},
        {Value::integer(0), "0"},
        {Value::integer(-42), "-42"},
        {Value::integer(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808"},
        {Value::real(1.0), "1"},
        {Value::real(3.0), "3"},
        {Value::real(2.5), "2.5"},
        {Value::real(-0.0), "-0"},
        {Value::real(0.1), "0.1"},
        {Value::real(0.1 + 0.2), "0.30000000000000004"},
        {Value::real(1.5e-7), "0.00000015"},
        {Value::real(1e20), "100000000000000000000"},
        {Value::real(1e21), "1000000000000000000000"},
        {Value::real(kNaN), "NaN"},
        {Value::real(kInf), "inf"},
        {Value::real(-kInf), "-inf"},
        {Value::date_time(DateTime{2024, 3, 5, 7, 8, 9, 999'000'000}), "05/03/2024 07:08:09"},
        {text(" as it is "), " as it is "},
    };
    for (const auto& c : cases) EXPECT_EQ(c.value.to_text(), c.expected) << c.expected;
}

TEST(ValueText, LargestAndSmallestDoublesArePositional) {
    const std::string largest = Value::real(std::numeric_limits<double>::max()).to_text();
    // The largest double is about 1.8 * 10^308, which takes 309 digits when written without an
    // exponent.
    EXPECT_EQ(largest.size(), 309u);
    EXPECT_EQ(largest.substr(0, 5), "17976");
    const std::string tiny = Value::real(std::numeric_limits<double>::denorm_min()).to_text();
    EXPECT_EQ(tiny.substr(0, 2), "0.");
    EXPECT_EQ(tiny.back(), '5');
}

// The shortest digits that read back as the same double, then zeros: what users see in
// grids, CSV files and sheets, never the double's exact binary expansion.
TEST(ValueText, FloatsInShortestPositionalDigits) {
    const auto zeros = [](std::size_t n) { return std::string(n, '0'); };
    struct Case {
        double value;
        std::string expected;
    };
    // Zeros fill the places the shortest digits leave open. 123456789012345678 needs only 17
    // digits to be told from its neighbours, so it ends in 680. Below one, an exponent of -n puts
    // n - 1 zeros after the point: 1e-300 has 299, and the smallest subnormal, whose shortest form
    // is 5e-324, has 323.
    const std::vector<Case> cases = {
        {1e15, "1" + zeros(15)},
        {1e16, "1" + zeros(16)},
        {123456789012345678.0, "123456789012345680"},
        {1.2345678901234568e20, "123456789012345680000"},
        {1e23, "1" + zeros(23)},
        {9.999999999999997e22, "9999999999999997" + zeros(7)},
        {-1e23, "-1" + zeros(23)},
        {9007199254740994.0, "9007199254740994"},
        {1e300, "1" + zeros(300)},
        {-std::numeric_limits<double>::max(), "-17976931348623157" + zeros(292)},
        {0.1 + 0.2, "0.30000000000000004"},
        {-1.5e-7, "-0.00000015"},
        {1e-300, "0." + zeros(299) + "1"},
        {std::numeric_limits<double>::min(), "0." + zeros(307) + "22250738585072014"},
        {1.23e-310, "0." + zeros(309) + "123"},
        {std::numeric_limits<double>::denorm_min(), "0." + zeros(323) + "5"},
        {-std::numeric_limits<double>::denorm_min(), "-0." + zeros(323) + "5"},
    };
    for (const auto& c : cases) {
        const std::string text = Value::real(c.value).to_text();
        EXPECT_EQ(text, c.expected) << c.value;
        // Compared with == and no tolerance: the text has to lead back to the very same double.
        EXPECT_EQ(nuv::domain::parse_f64_lenient(text), c.value) << text;
    }
}

TEST(ValueReading, IntegerReadings) {
    struct Case {
        Value value;
        std::optional<std::int64_t> expected;
    };
    const std::int64_t max = std::numeric_limits<std::int64_t>::max();
    const std::int64_t min = std::numeric_limits<std::int64_t>::min();
    // Text and reals follow different rules. Text must be a whole number after trimming, so "4.0"
    // and "1e3" give nothing, and neither does a number past the 64-bit range. A real is cut
    // toward zero, -2.9 to -2, held at the nearest limit when too large, and read as 0 when it is
    // NaN. Null and date-times have no integer reading.
    const std::vector<Case> cases = {
        {text(" 42 "), 42},
        {text("+7"), 7},
        {text("-9223372036854775808"), min},
        {text("9223372036854775807"), max},
        {text("4.0"), std::nullopt},
        {text("1e3"), std::nullopt},
        {text("+"), std::nullopt},
        {text(""), std::nullopt},
        {text("1 2"), std::nullopt},
        {text("\xd9\xa3"), std::nullopt},  // ARABIC-INDIC DIGIT THREE: only ASCII digits count
        {text("9223372036854775808"), std::nullopt},
        {Value::real(-2.9), -2},
        {Value::real(1e30), max},
        {Value::real(-1e30), min},
        {Value::real(kInf), max},
        {Value::real(-kInf), min},
        {Value::real(kNaN), 0},
        {Value::boolean(true), 1},
        {Value::integer(-5), -5},
        {Value::null(), std::nullopt},
        {Value::date_time(DateTime{}), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(c.value.as_i64(), c.expected) << c.value.to_text();
}

// A grid's id cell: a whole number, as an integer or as text; a flag or a fraction is no
// record's id although as_i64 reads them as numbers.
TEST(ValueReading, RecordIds) {
    struct Case {
        Value value;
        std::optional<std::int64_t> expected;
    };
    // The kind decides, not the amount: the real 3.0 is refused although it is whole, while text
    // that as_i64 accepts, spaces around it included, is taken.
    const std::vector<Case> cases = {
        {Value::integer(17), 17},
        {text(" 42 "), 42},
        {text("-9223372036854775808"), std::numeric_limits<std::int64_t>::min()},
        {text("9223372036854775808"), std::nullopt},
        {text("12a"), std::nullopt},
        {Value::real(3.0), std::nullopt},
        {Value::boolean(true), std::nullopt},
        {Value::null(), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(nuv::domain::record_id(c.value), c.expected) << c.value.to_text();
}

TEST(ValueReading, NumberReadings) {
    struct Case {
        Value value;
        std::optional<double> expected;
    };
    // A single comma counts as the decimal point, but a second separator makes the text
    // unreadable, so "1.234,5" is no grouped number. Digits may be missing on one side of the
    // point, not on both. Too large an exponent gives an infinity rather than nothing. Hexadecimal
    // and the "nan(1)" form are refused.
    const std::vector<Case> cases = {
        {text("1,5"), 1.5},
        {text(" -2.5e3 "), -2500.0},
        {text("1.234,5"), std::nullopt},
        {text("1,234,5"), std::nullopt},
        {text("INF"), kInf},
        {text("-Infinity"), -kInf},
        {text("+inf"), kInf},
        {text("5."), 5.0},
        {text(".5"), 0.5},
        {text("."), std::nullopt},
        {text("1e"), std::nullopt},
        {text("1e+2"), 100.0},
        {text("1e400"), kInf},
        {text("-1e400"), -kInf},
        {text("0x10"), std::nullopt},
        {text("nan(1)"), std::nullopt},
        {text("\xc2\xa0" "7\xe3\x80\x80"), 7.0},  // no-break space and ideographic space
        {Value::boolean(false), 0.0},
        {Value::integer(3), 3.0},
        {Value::null(), std::nullopt},
        {Value::date_time(DateTime{}), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(c.value.as_f64(), c.expected) << c.value.to_text();
    // Kept out of the table because NaN == NaN is false; isnan is the way to check it.
    const auto nan = text("NaN").as_f64();
    ASSERT_TRUE(nan.has_value());
    EXPECT_TRUE(std::isnan(*nan));
    // Too small a number also still counts as readable and becomes zero.
    const auto tiny = text("1e-400").as_f64();
    ASSERT_TRUE(tiny.has_value());
    EXPECT_EQ(*tiny, 0.0);
}

TEST(ValueOrder, CompareTextCaseInsensitive) {
    struct Case {
        const char* left;
        const char* right;
        std::strong_ordering expected;
    };
    // The lower-case forms are compared first and the original bytes only break a tie. So "A" (41)
    // comes before "a" (61), and only identical texts are equal. In the pair ending in z and b the
    // lowered letters already differ, so the smaller byte of the capital Ä no longer matters.
    const std::vector<Case> cases = {
        {"abc", "ABD", std::strong_ordering::less},
        {"A", "a", std::strong_ordering::less},
        {"a", "A", std::strong_ordering::greater},
        {"same", "same", std::strong_ordering::equal},
        {"ab", "abc", std::strong_ordering::less},
        {"", "", std::strong_ordering::equal},
        // Lowered alike, so the unchanged bytes decide: Ä (C3 84) before ä (C3 A4).
        {"\xc3\x84rger", "\xc3\xa4rger", std::strong_ordering::less},
        // Ä lowers to ä, which sorts before b whatever their upper-case bytes.
        {"\xc3\x84", "B", std::strong_ordering::greater},
        {"\xc3\x84z", "\xc3\xa4" "b", std::strong_ordering::greater},
        // The capital sigma lowers to final sigma at the end of a word.
        {"\xce\x9f\xce\x94\xce\x9f\xce\xa3", "\xce\xbf\xce\xb4\xce\xbf\xcf\x82", std::strong_ordering::less},
    };
    for (const auto& c : cases)
        EXPECT_EQ(nuv::domain::compare_text_ci(c.left, c.right), c.expected)
            << c.left << " vs " << c.right;
}

TEST(ValueOrder, FinalSigmaLowersAsFinalSigma) {
    // ΟΔΟΣ and οδος with a final sigma lower alike; οδοσ with a medial sigma does not.
    const char* upper = "\xce\x9f\xce\x94\xce\x9f\xce\xa3";
    const char* final_sigma = "\xce\xbf\xce\xb4\xce\xbf\xcf\x82";
    const char* medial_sigma = "\xce\xbf\xce\xb4\xce\xbf\xcf\x83";
    // ς (CF 82) sorts before σ (CF 83): equal lowered forms fall back to raw bytes, while a
    // medial sigma is a different lowered text.
    EXPECT_EQ(nuv::domain::compare_text_ci(upper, medial_sigma), std::strong_ordering::less);
    EXPECT_EQ(nuv::domain::compare_text_ci(final_sigma, medial_sigma), std::strong_ordering::less);
}

TEST(ValueOrder, Compare) {
    struct Case {
        Value left;
        Value right;
        std::weak_ordering expected;
    };
    using W = std::weak_ordering;
    // These two print the same text, so the row that uses them shows that two date-times are
    // compared by their fields, down to the fraction.
    const DateTime morning{2024, 3, 5, 7, 0, 0, 0};
    const DateTime later_fraction{2024, 3, 5, 7, 0, 0, 1};
    // Two texts compare as text, so "10" precedes "9", while an integer against a numeric text
    // compares by number. If one side has no number, text decides: "5" before "abc". NaN is
    // equivalent to any number, which breaks transitivity: 5 and 6 both equal NaN but not each
    // other. The end of 2023 precedes March 2024 although its text, "31/12/2023", would sort
    // later.
    const std::vector<Case> cases = {
        {Value::null(), Value::null(), W::equivalent},
        {Value::null(), text(""), W::less},
        {text(""), Value::null(), W::greater},
        {Value::integer(10), text("9"), W::greater},
        {text("10"), text("9"), W::less},
        {text(" 9 "), Value::integer(9), W::equivalent},
        {Value::boolean(true), Value::integer(1), W::equivalent},
        {Value::real(kNaN), Value::integer(5), W::equivalent},
        {Value::integer(5), Value::real(kNaN), W::equivalent},
        {Value::integer(5), text("abc"), W::less},
        {text("1,5"), Value::real(1.5), W::equivalent},
        {Value::real(-kInf), Value::integer(-5), W::less},
        {Value::date_time(morning), Value::date_time(later_fraction), W::less},
        {Value::date_time(DateTime{2023, 12, 31, 23, 0, 0, 0}), Value::date_time(morning), W::less},
        // A date-time compares with a number by text form: "05/..." before "1", after "0".
        {Value::date_time(morning), Value::integer(1), W::less},
        {Value::date_time(morning), Value::integer(0), W::greater},
        {Value::date_time(morning), text("05/03/2024 07:00:00"), W::equivalent},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Value::compare(c.left, c.right), c.expected)
            << c.left.to_text() << " vs " << c.right.to_text();
}

TEST(ValueChoices, ValueMatches) {
    struct Case {
        Value code;
        Value cell;
        bool expected;
    };
    // The sides are not interchangeable. An empty or blank cell matches a code that is blank text
    // or reads as zero, "0,0" and false included, but a null code does not match a cell of 0.
    // Otherwise numbers match by amount, 2 with "2" or 2.0, and texts match without regard to
    // ASCII case only: Ä and ä stay different, and a leading space counts. NaN matches nothing,
    // not even itself.
    const std::vector<Case> cases = {
        {Value::integer(0), Value::null(), true},
        {Value::integer(0), text("  "), true},
        {text("0,0"), Value::null(), true},
        {Value::real(-0.0), text(""), true},
        {Value::boolean(false), Value::null(), true},
        {text(" "), Value::null(), true},
        {Value::integer(1), Value::null(), false},
        {Value::integer(2), text("2"), true},
        {Value::integer(2), Value::real(2.0), true},
        {text("abc"), text("ABC"), true},
        {text("x"), text(" x"), false},
        {text("\xc3\x84x"), text("\xc3\xa4x"), false},
        {Value::null(), Value::integer(0), false},
        {Value::real(kNaN), Value::real(kNaN), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(nuv::domain::value_matches(c.code, c.cell), c.expected)
            << c.code.to_text() << " / " << c.cell.to_text();
}

}  // namespace
