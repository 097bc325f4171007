// The value forms of every reply: numbers, dates and date-times, strings with their
// escapes, invalid UTF-8, and JSON values, in the reply's two forms.

#include "protocol/json/json_writer.hpp"
#include "protocol/replies/reply_writer.hpp"
#include "protocol/wire/cell_value_codec.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace json_writer_test {

using namespace nuv::protocol;
using nuv::domain::DateTime;
using nuv::domain::Value;

// Runs the callback on a fresh writer of the given form and returns what it wrote, so one value
// can be checked in both forms without text left over from an earlier case.
std::string in_form(OutputForm form, const std::function<void(JsonWriter&)>& write) {
    JsonWriter writer(form);
    write(writer);
    return writer.text();
}

TEST(JsonWriter, Numbers) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double value;
        std::string expected;
    };
    // For doubles the two forms agree. The digits are the fewest that read back as the same value:
    // 123456789012345678.0 needs 17 of them, while 5e-324, the smallest subnormal, needs one.
    const std::vector<Case> doubles = {
        {1.0, "1.0"},
        {-1.0, "-1.0"},
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {0.1, "0.1"},
        {12.5, "12.5"},
        {1e15, "1000000000000000.0"},
        {1e16, "1e16"},
        {123456789012345678.0, "1.2345678901234568e17"},
        {0.0001, "0.0001"},
        {0.00001, "0.00001"},
        {0.000001, "1e-6"},
        {1.5e300, "1.5e300"},
        {5e-324, "5e-324"},
        {std::nan(""), "null"},
        {inf, "null"},
        {-inf, "null"},
    };
    for (const Case& c : doubles) {
        for (const OutputForm form : {OutputForm::Text, OutputForm::Tree})
            EXPECT_EQ(in_form(form, [&](JsonWriter& w) { w.real(c.value); }), c.expected) << c.value;
    }
    // Both integer extremes must come out digit for digit, which a detour through double would not
    // allow.
    EXPECT_EQ(in_form(OutputForm::Text, [](JsonWriter& w) { w.integer(std::numeric_limits<std::int64_t>::min()); }),
              "-9223372036854775808");
    EXPECT_EQ(in_form(OutputForm::Text, [](JsonWriter& w) { w.unsigned_integer(std::numeric_limits<std::uint64_t>::max()); }),
              "18446744073709551615");
}

TEST(JsonWriter, Floats32FollowTheirForm) {
    struct Case {
        float value;
        std::string text;
        std::string tree;
    };
    // Text writes the fewest digits that identify the float, while Tree widens it to double first:
    // 0.1f becomes 0.10000000149011612, the double nearest to what the float really holds. Values
    // such as 12.5 are exact in both types and look the same, so they would not reveal a mix-up of
    // the forms.
    const std::vector<Case> cases = {
        {12.5f, "12.5", "12.5"},
        {0.1f, "0.1", "0.10000000149011612"},
        {100.0f, "100.0", "100.0"},
        {1e-7f, "1e-7", "1.0000000116860974e-7"},
        {std::numeric_limits<float>::quiet_NaN(), "null", "null"},
        {-std::numeric_limits<float>::infinity(), "null", "null"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(in_form(OutputForm::Text, [&](JsonWriter& w) { w.real(c.value); }), c.text) << c.value;
        EXPECT_EQ(in_form(OutputForm::Tree, [&](JsonWriter& w) { w.real(c.value); }), c.tree) << c.value;
    }
}

TEST(JsonWriter, DatesAndDateTimes) {
    struct Case {
        DateTime value;
        std::string expected;
    };
    // The last field counts nanoseconds. The fraction is left out when zero and otherwise takes
    // three, six or nine digits, whichever is the shortest that loses nothing: 250,000,000 gives
    // .250, 1,000 gives .000001 and 1,500 gives .000001500. Second 60 is written as it stands.
    // Years have at least four digits, with a minus below zero and a plus above 9999.
    const std::vector<Case> cases = {
        {{2024, 3, 9, 14, 5, 0, 0}, R"("2024-03-09T14:05:00")"},
        {{2024, 3, 9, 14, 5, 0, 250'000'000}, R"("2024-03-09T14:05:00.250")"},
        {{2024, 3, 9, 14, 5, 0, 1'000}, R"("2024-03-09T14:05:00.000001")"},
        {{2024, 3, 9, 14, 5, 0, 1'500}, R"("2024-03-09T14:05:00.000001500")"},
        {{2024, 3, 9, 14, 5, 0, 1}, R"("2024-03-09T14:05:00.000000001")"},
        {{2016, 12, 31, 23, 59, 60, 0}, R"("2016-12-31T23:59:60")"},
        {{0, 1, 1, 0, 0, 0, 0}, R"("0000-01-01T00:00:00")"},
        {{9999, 12, 31, 23, 59, 59, 999'999'999}, R"("9999-12-31T23:59:59.999999999")"},
        {{-44, 3, 15, 12, 0, 0, 0}, R"("-0044-03-15T12:00:00")"},
        {{10000, 1, 1, 0, 0, 0, 0}, R"("+10000-01-01T00:00:00")"},
    };
    for (const Case& c : cases) {
        for (const OutputForm form : {OutputForm::Text, OutputForm::Tree}) {
            EXPECT_EQ(in_form(form, [&](JsonWriter& w) { write_cell_value(w, Value::date_time(c.value)); }), c.expected)
                << c.expected;
        }
    }
    HistoryOut history;
    // Dates without a time follow the same rule for years: -1 is padded to -0001 and 12345 gets a
    // plus sign.
    history.rows = {{{-1, 12, 31}, "", false, {}}, {{12345, 6, 7}, "", false, {}}};
    JsonWriter writer(OutputForm::Text);
    write_reply_result(writer, history);
    // Looks for the rows alone, so other members of the history reply can change without breaking
    // this check.
    EXPECT_NE(writer.text().find(R"("rows":[{"date":"-0001-12-31","cells":[]},{"date":"+12345-06-07","cells":[]}])"),
              std::string::npos)
        << writer.text();
}

TEST(JsonWriter, Escapes) {
    struct Case {
        std::string value;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"plain", R"("plain")"},
        {"", R"("")"},
        {"say \"hi\"", R"("say \"hi\"")"},
        {"C:\\Media", R"("C:\\Media")"},
        {"a\bb\fc\nd\re\tf", R"("a\bb\fc\nd\re\tf")"},
        {std::string("\x00\x01\x1f", 3), R"("\u0000\u0001\u001f")"},
        {"\x7f/", "\"\x7f/\""},
        {"città è più", "\"città è più\""},
        {"\xF0\x9F\x8E\xB5 note", "\"\xF0\x9F\x8E\xB5 note\""},
    };
    for (const Case& c : cases) {
        for (const OutputForm form : {OutputForm::Text, OutputForm::Tree})
            EXPECT_EQ(in_form(form, [&](JsonWriter& w) { w.string(c.value); }), c.expected) << c.expected;
    }
}

// Texts from the database, file names and logs may hold any bytes: each invalid sequence
// comes out as U+FFFD, in values and in names, and the writer never fails.
TEST(JsonWriter, InvalidUtf8BecomesReplacementCharacters) {
    struct Case {
        std::string value;
        std::string expected;
    };
    const std::string fffd = "\xEF\xBF\xBD";
    // The count of replacements depends on where a sequence stops being possible. C0 can never
    // start one, and A0 may not follow ED, so in those rows each byte is replaced by itself. The
    // row ending in a quote and a newline shows that valid characters after bad bytes are still
    // escaped.
    const std::vector<Case> cases = {
        {"a\x80z", "\"a" + fffd + "z\""},
        {"caff\xE8", "\"caff" + fffd + "\""},  // Latin-1 from an old file name
        {"\xC3", "\"" + fffd + "\""},          // cut short
        {"\xC0\xAF", "\"" + fffd + fffd + "\""},  // overlong
        {"\xED\xA0\x80", "\"" + fffd + fffd + fffd + "\""},  // a surrogate
        {"\xFF\xFE\"\n", "\"" + fffd + fffd + "\\\"\\n\""},
        {"\xF4\x90\x80\x80", "\"" + fffd + fffd + fffd + fffd + "\""},  // beyond U+10FFFF
    };
    for (const Case& c : cases) {
        for (const OutputForm form : {OutputForm::Text, OutputForm::Tree})
            EXPECT_EQ(in_form(form, [&](JsonWriter& w) { w.string(c.value); }), c.expected) << c.expected;
    }
    // Puts invalid bytes into a member name, a value and a note, to cover the three places at
    // once.
    outcome::MediaEdit edit{false, {{"caff\xE8", JsonValue::string("\xC3")}}, std::nullopt, {"log \x80"}};
    for (const OutputForm form : {OutputForm::Text, OutputForm::Tree}) {
        JsonWriter writer(form);
        write_reply_result(writer, edit);
        // Text writes the reply's members in a fixed order starting with type, while Tree sorts
        // them by name, which puts notes first and values last. The wrapping Ok is the same in
        // both.
        const std::string body = form == OutputForm::Text
                                     ? R"({"type":"media_edit","running":false,"values":{"caff)" + fffd + R"(":")" + fffd +
                                           R"("},"notes":["log )" + fffd + R"("]})"
                                     : R"({"notes":["log )" + fffd + R"("],"running":false,"type":"media_edit","values":{"caff)" +
                                           fffd + R"(":")" + fffd + R"("}})";
        EXPECT_EQ(writer.text(), R"({"Ok":)" + body + "}");
    }
}

// Names are ordered as they are written: a name whose invalid bytes become U+FFFD moves
// after one that holds a valid character there, and names that become equal are written
// once.
TEST(JsonWriter, NamesOrderedAsWritten) {
    const std::string fffd = "\xEF\xBF\xBD";
    // By raw bytes the cut-short abc name sorts before the complete one. Once written, its tail is
    // EF BF BD, which is greater than ED 9A 99, so it must come second. The two x names become
    // identical when written, and the later value, 4, is the one that stays.
    outcome::MediaEdit edit{false,
                            {{"abc\xED\x9A", JsonValue::integer(std::int64_t{1})},
                             {"abc\xED\x9A\x99", JsonValue::integer(std::int64_t{2})},
                             {"x\x80", JsonValue::integer(std::int64_t{3})},
                             {"x\x81", JsonValue::integer(std::int64_t{4})}},
                            std::nullopt,
                            {}};
    const std::string values = "\"values\":{\"abc\xED\x9A\x99\":2,\"abc" + fffd + "\":1,\"x" + fffd + "\":4}";
    for (const OutputForm form : {OutputForm::Text, OutputForm::Tree}) {
        JsonWriter writer(form);
        write_reply_result(writer, edit);
        EXPECT_NE(writer.text().find(values), std::string::npos) << writer.text();
    }
    // The same rule for a plain JSON object in the Tree form: the name with the bad byte is given
    // first but ends up last, because EF sorts after C3.
    const JsonValue object = JsonValue::object({{"b\xFF", JsonValue::null()}, {"b\xC3\xA0", JsonValue::null()}});
    EXPECT_EQ(in_form(OutputForm::Tree, [&](JsonWriter& w) { write_json_value(w, object); }),
              "{\"b\xC3\xA0\":null,\"b" + fffd + "\":null}");
}

TEST(JsonWriter, JsonValuesAsTheyAreOrSortedInTheTree) {
    const JsonValue value = JsonValue::object({
        {"b", JsonValue::integer(std::int64_t{-1})},
        {"a", JsonValue::array({JsonValue::object({{"y", JsonValue::null()}, {"x", JsonValue::boolean(true)}})})},
        {"b", JsonValue::real(2.0)},
        {"B", JsonValue::string("upper")},
    });
    // The Text form repeats the object as it was built, in its own order and with both b members.
    EXPECT_EQ(in_form(OutputForm::Text, [&](JsonWriter& w) { write_json_value(w, value); }),
              R"({"b":-1,"a":[{"y":null,"x":true}],"b":2.0,"B":"upper"})");
    // A map holds each name once, with its last value; names compare by their bytes.
    EXPECT_EQ(in_form(OutputForm::Tree, [&](JsonWriter& w) { write_json_value(w, value); }),
              R"({"B":"upper","a":[{"x":true,"y":null}],"b":2.0})");
}

}  // namespace json_writer_test
