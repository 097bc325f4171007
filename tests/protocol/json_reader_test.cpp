/*
 * Fixes what the JSON reader accepts, the exact message and position for what it refuses, and how
 * the writer turns values back into text. Most tests walk a table of short texts through
 * parse_json and compare the error message, the description of the value or the value itself. One
 * test drives a JsonReader directly, with a watch that checks a tag during the parse. The writer
 * tests feed output back through the reader, or compare it with fixed bytes.
 */
#include "protocol/json/json_reader.hpp"
#include "protocol/json/json_writer.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace json_reader_test {

using nuv::protocol::JsonMember;
using nuv::protocol::JsonReader;
using nuv::protocol::JsonValue;
using nuv::protocol::parse_json;

// Folds both outcomes into one string, so that accepted and refused texts can be compared in the
// same way. Unlike description, message() includes the line and column.
std::string error_of(std::string_view text) {
    auto result = parse_json(text);
    return result ? "ok" : result.error().message();
}

TEST(JsonReader, MalformedInputsFailWithTheirTextAndPosition) {
    struct Case {
        std::string text;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"", "EOF while parsing a value at line 1 column 0"},
        {"   ", "EOF while parsing a value at line 1 column 3"},
        {"\"abc", "EOF while parsing a string at line 1 column 4"},
        {"[\"a", "EOF while parsing a string at line 1 column 3"},
        {"[", "EOF while parsing a list at line 1 column 1"},
        {"[1", "EOF while parsing a list at line 1 column 2"},
        {"[1,", "EOF while parsing a value at line 1 column 3"},
        {"{", "EOF while parsing an object at line 1 column 1"},
        {"{\"a\"", "EOF while parsing an object at line 1 column 4"},
        {"{\"a\":", "EOF while parsing a value at line 1 column 5"},
        {"{\"a\":1", "EOF while parsing an object at line 1 column 6"},
        {"{\"a\":1,", "EOF while parsing a value at line 1 column 7"},
        {"[1,2,]", "trailing comma at line 1 column 6"},
        {"{\"a\":1,}", "trailing comma at line 1 column 8"},
        {"[\n1,\n]", "trailing comma at line 3 column 1"},
        {"{1:2}", "key must be a string at line 1 column 2"},
        {"{\"a\":1,2:3}", "key must be a string at line 1 column 8"},
        {"{\"a\" 1}", "expected `:` at line 1 column 6"},
        {"[1 2]", "expected `,` or `]` at line 1 column 4"},
        {"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
        {"\"\\x\"", "invalid escape at line 1 column 3"},
        {"\"\\", "EOF while parsing a string at line 1 column 2"},
        {"\"a\tb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
        {"\"a\nb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0"},
        {"\"\\u12\"", "EOF while parsing a string at line 1 column 6"},
        {"\"\\u12x4\"", "invalid escape at line 1 column 7"},
        {"\"\\udc00\"", "lone leading surrogate in hex escape at line 1 column 7"},
        {"\"\\ud800\"", "unexpected end of hex escape at line 1 column 8"},
        {"\"\\ud800\\n\"", "unexpected end of hex escape at line 1 column 9"},
        {"\"\\ud800\\u0041\"", "lone leading surrogate in hex escape at line 1 column 13"},
        {"\"\\ud800", "EOF while parsing a string at line 1 column 7"},
        {"\"\xff\"", "invalid unicode code point at line 1 column 2"},
        {"\"\xed\xa0\x80\"", "invalid unicode code point at line 1 column 2"},
        {"{} x", "trailing characters at line 1 column 4"},
        {"[1] [2]", "trailing characters at line 1 column 5"},
        {"1 2", "trailing characters at line 1 column 3"},
        {"nul", "EOF while parsing a value at line 1 column 3"},
        {"nulx", "expected ident at line 1 column 4"},
        {"True", "expected value at line 1 column 1"},
        {"'a'", "expected value at line 1 column 1"},
        {"\xef\xbb\xbf{}", "expected value at line 1 column 1"},
        {"01", "invalid number at line 1 column 2"},
        {"-", "EOF while parsing a value at line 1 column 1"},
        {"-x", "invalid number at line 1 column 2"},
        {"+1", "expected value at line 1 column 1"},
        {"1.", "EOF while parsing a value at line 1 column 2"},
        {"1.x", "invalid number at line 1 column 3"},
        {"1e", "EOF while parsing a value at line 1 column 2"},
        {"1e+", "EOF while parsing a value at line 1 column 3"},
        {"1ex", "invalid number at line 1 column 3"},
        {"1e999", "number out of range at line 1 column 5"},
        {"-1e999", "number out of range at line 1 column 6"},
        {"0.001e400", "number out of range at line 1 column 9"},
        {"[1,\n  {\"a\": tru}]", "expected ident at line 2 column 12"},
    };
    for (const auto& c : cases) EXPECT_EQ(error_of(c.text), c.expected) << c.text;
}

std::string nested_arrays(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(JsonReader, NestingStopsAtTheHundredAndTwentyEighthLevel) {
    EXPECT_EQ(error_of(nested_arrays(127)), "ok");
    // The error falls on the bracket that opens the 128th level, hence column 128.
    EXPECT_EQ(error_of(nested_arrays(128)), "recursion limit exceeded at line 1 column 128");
    std::string objects;
    for (int i = 0; i < 128; ++i) objects += "{\"a\":";
    // Each level adds the five bytes {"a": to the text, so 127 levels take 635 bytes and the
    // refused brace is byte 636.
    EXPECT_EQ(error_of(objects), "recursion limit exceeded at line 1 column 636");
    // The limit counts levels, not containers: many siblings at depth 127 are fine.
    const std::string wide = std::string(126, '[') + "[],[],[]" + std::string(126, ']');
    // The siblings sit inside 126 arrays, at level 127. This passes only if a closing bracket
    // gives its level back; otherwise the second sibling would count as level 128.
    EXPECT_EQ(error_of(wide), "ok");
    // Far deeper than the limit fails the same way, without exhausting the stack.
    EXPECT_EQ(error_of(std::string(1'000'000, '[')), "recursion limit exceeded at line 1 column 128");
}

TEST(JsonReader, DescribesWhatItFound) {
    struct Case {
        std::string text;
        std::string description;
    };
    // The spelling decides the kind: 5 is an integer, while 5.0 and 5e0 are floating point. Whole
    // numbers beyond the 64-bit ranges become floating point too and show rounded digits. A value
    // too small for a double becomes a zero that keeps its sign, where one too large is an error.
    // Small numbers are spelled out here, so 1e-7 reads 0.0000001, although the writer uses an
    // exponent for such values.
    const std::vector<Case> cases = {
        {"true", "boolean `true`"},
        {"false", "boolean `false`"},
        {"5", "integer `5`"},
        {"-5", "integer `-5`"},
        {"-0", "integer `0`"},
        {"18446744073709551615", "integer `18446744073709551615`"},
        {"-9223372036854775808", "integer `-9223372036854775808`"},
        {"5.0", "floating point `5.0`"},
        {"5e0", "floating point `5.0`"},
        {"1e3", "floating point `1000.0`"},
        {"100.5", "floating point `100.5`"},
        {"-0.0", "floating point `-0.0`"},
        {"1e-7", "floating point `0.0000001`"},
        {"1e-400", "floating point `0.0`"},
        {"-1e-400", "floating point `-0.0`"},
        {"0e99999", "floating point `0.0`"},
        {"1000e-400", "floating point `0.0`"},
        {"18446744073709551616", "floating point `18446744073709552000.0`"},
        {"-9223372036854775809", "floating point `-9223372036854776000.0`"},
        {"\"abc\"", "string \"abc\""},
        {"\"a\\\"b\\\\c\\n\\t\\u0000\\u001b\\u0085é\"", "string \"a\\\"b\\\\c\\n\\t\\0\\u{1b}\\u{85}é\""},
        {"null", "unit value"},
        {"[1]", "sequence"},
        {"{}", "map"},
    };
    for (const auto& c : cases) {
        auto value = parse_json(c.text);
        // Must stop the test rather than carry on, because the next line dereferences the value.
        ASSERT_TRUE(value) << c.text << ": " << value.error().message();
        EXPECT_EQ(nuv::protocol::describe(*value), c.description) << c.text;
    }
}

TEST(JsonReader, KeepsTheKindsOfNumbers) {
    // The largest unsigned value does not fit a signed 64-bit integer, and the smallest signed one
    // does not fit an unsigned integer, so both ends are checked without a detour through double.
    EXPECT_EQ(*parse_json("18446744073709551615"), JsonValue::integer(std::numeric_limits<std::uint64_t>::max()));
    EXPECT_EQ(*parse_json("-9223372036854775808"), JsonValue::integer(std::numeric_limits<std::int64_t>::min()));
    EXPECT_EQ(*parse_json("-1"), JsonValue::integer(std::int64_t{-1}));
    // Minus zero written as an integer loses its sign and joins the unsigned numbers; -0.0 keeps
    // it, as the table above shows.
    EXPECT_EQ(parse_json("-0")->kind(), JsonValue::Kind::Unsigned);
    EXPECT_EQ(*parse_json("5.0"), JsonValue::real(5.0));
    EXPECT_EQ(*parse_json("0.1"), JsonValue::real(0.1));
    // The smallest normal double: reading it back exactly needs correct rounding at the edge of
    // the subnormal range.
    EXPECT_EQ(*parse_json("2.2250738585072014e-308"), JsonValue::real(2.2250738585072014e-308));
    // One more than the largest unsigned 64-bit integer, which is where the reader changes to
    // floating point.
    EXPECT_EQ(*parse_json("18446744073709551616"), JsonValue::real(18446744073709551616.0));
}

TEST(JsonReader, DecodesEscapesAndKeepsMembersInOrder) {
    EXPECT_EQ(*parse_json(R"("\"\\\/\b\f\n\r\t\u00e9\ud83d\ude00")"),
              JsonValue::string("\"\\/\b\f\n\r\t\xc3\xa9\xf0\x9f\x98\x80"));
    // The parser keeps both members named b. Refusing a repeated name is left to the record
    // readers and to the tag watch, so code that walks a parsed object must expect duplicates.
    // Whitespace around the value is accepted.
    EXPECT_EQ(*parse_json(" {\"b\": 1, \"a\": [], \"b\": null}\r\n\t"),
              JsonValue::object({JsonMember{"b", JsonValue::integer(std::uint64_t{1})},
                                 JsonMember{"a", JsonValue::array({})}, JsonMember{"b", JsonValue::null()}}));
}

// The tag of a tagged value is looked up as soon as it has been read, so errors come in the
// order of the text.
TEST(JsonReader, LooksUpAWatchedTagAsSoonAsItIsRead) {
    // Pairs the tag's name with a check that receives its parsed value. The check returns an error
    // with an empty position, yet the messages below carry a line and column, which are added
    // during the parse.
    const nuv::protocol::TagWatch watch{"cmd", [](const JsonValue& tag) -> nuv::protocol::ReadResult<void> {
        if (tag == JsonValue::string("close_grid")) return {};
        return nuv::fail(nuv::protocol::ReadError{"unknown " + nuv::protocol::describe(tag), {}});
    }};
    const auto read = [&](std::string_view text) {
        JsonReader reader(text);
        auto value = reader.parse_value(&watch);
        return value ? std::string("ok") : value.error().message();
    };
    // The tag ends at column 15 and its error wins over the trailing comma further on. In the next
    // row the comma comes first and the tag is never reached.
    EXPECT_EQ(read(R"({"cmd": "close", "x": [1,]})"), "unknown string \"close\" at line 1 column 15");
    EXPECT_EQ(read(R"({"x": [1,], "cmd": "close"})"), "trailing comma at line 1 column 10");
    // In an array the first element is taken as the tag.
    EXPECT_EQ(read(R"(["close", [1,]])"), "unknown string \"close\" at line 1 column 8");
    // The repeated name is refused at column 27, where the name ends, before its value is checked.
    EXPECT_EQ(read(R"({"cmd": "close_grid", "cmd": 1})"), "duplicate field `cmd` at line 1 column 27");
    // The watch covers the outermost value alone: the inner cmd holds 1, which the check would
    // refuse.
    EXPECT_EQ(read(R"({"cmd": "close_grid", "grid": {"cmd": 1}})"), "ok");
}

TEST(JsonWriter, WritesCompactTextThatReadsBack) {
    // The text is already in the writer's own style, with no spaces, short escapes where JSON has
    // them and lowercase hex digits, so it must come back byte for byte.
    const std::string text = R"({"a":[1,-2,1.5,null,true,false,"x\"\\\n\u001f"],"b":{},"c":[]})";
    nuv::protocol::JsonWriter writer;
    write_json_value(writer, *parse_json(text));
    EXPECT_EQ(writer.text(), text);
}

TEST(JsonWriter, WritesNumbersWithTheFewestDigits) {
    struct Case {
        double value;
        std::string text;
    };
    // Plain decimals are used from 1e-5 up to 1e15, and an exponent at 1e-6 and 1e16. A whole
    // number keeps its .0 so that it reads back as floating point. JSON has no form for infinity
    // or NaN, so they come out as null.
    const std::vector<Case> cases = {
        {0.0, "0.0"},           {-0.0, "-0.0"},        {1.5, "1.5"},         {100.0, "100.0"},
        {1e15, "1000000000000000.0"}, {1e16, "1e16"},  {1.25e17, "1.25e17"}, {0.001, "0.001"},
        {1e-5, "0.00001"},      {1e-6, "1e-6"},        {1.5e300, "1.5e300"}, {-2.5e-10, "-2.5e-10"},
        {0.1 + 0.2, "0.30000000000000004"},
        {std::numeric_limits<double>::infinity(), "null"},
        {std::numeric_limits<double>::quiet_NaN(), "null"},
    };
    for (const auto& c : cases) {
        nuv::protocol::JsonWriter writer;
        writer.real(c.value);
        EXPECT_EQ(writer.text(), c.text);
        // Rows written as null cannot be read back as a number.
        if (c.text != "null") {
            EXPECT_EQ(*parse_json(c.text), JsonValue::real(c.value)) << c.text;
        }
    }
}

TEST(JsonWriter, WritesInvalidUtf8AsReplacementCharacter) {
    nuv::protocol::JsonWriter writer;
    // The literal is split because a hex escape swallows every hex digit after it, and b is one.
    // The final \xc3 opens a two-byte sequence that never ends; like \xff, it turns into one
    // U+FFFD.
    writer.string("a\xff" "b\xc3");
    EXPECT_EQ(writer.text(), "\"a\xef\xbf\xbd" "b\xef\xbf\xbd\"");
}

}  // namespace json_reader_test
