// A submitted setup form converted into the column values to store, field kind by field kind.

#include "catalog/setup/form_values.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace nuv::catalog::setup;
using nuv::domain::JsonValue;
using nuv::domain::Value;

JsonValue text(const char* s) { return JsonValue::string(s); }
JsonValue number(std::int64_t i) { return JsonValue::integer(i); }

// A field of the kind; `first` is a text's most characters or a number's lower bound,
// `second` a number's upper bound.
FieldDef field(FieldKind kind, std::int64_t first = 0, std::int64_t second = 0) {
    FieldDef definition;
    definition.kind = kind;
    // A Number takes both arguments as its bounds; for each other kind `first` lands in max_chars.
    // The kinds built without arguments so carry a limit of 0, which does not cut a Memo or Tags
    // value: the cases below still expect "[1,2]" and "a+5".
    if (kind == FieldKind::Number) {
        definition.min = first;
        definition.max = second;
    } else {
        definition.max_chars = first;
    }
    // The name has to stay clear of those with a rule of their own; a test that wants such a rule
    // sets "Cmd" or "Code" over it.
    definition.name = "F";
    return definition;
}

// The value of one field submitted as `value`.
Value converted(const FieldDef& definition, JsonValue value, const FormContext& context = {}) {
    const std::vector<FieldDef> fields = {definition};
    // The form's key is the definition's own name, so a test may rename its field and still have
    // the value found.
    const ColumnValues values = form_values(fields, JsonValue::object({{std::string(definition.name), std::move(value)}}), context);
    // An ASSERT cannot be used in a function that returns a value, so the check lets the run go on
    // and the next line must guard against an empty result before it indexes.
    EXPECT_EQ(values.size(), 1u);
    return values.empty() ? Value() : values[0].second;
}

// Each kind runs with a default context, so no table rule takes part. For a text the limit counts
// characters, not bytes: "àèì" cut to 2 keeps "àè", four bytes in UTF-8. A limit of 0 empties the
// text, and -1 leaves it whole.
TEST(FormValues, EachKind) {
    struct Case {
        const char* what;
        FieldDef definition;
        JsonValue submitted;
        Value expected;
    };
    // Numbers out of range are clamped, so 25 in 1..10 gives 10, and a text that is no number
    // gives the lower bound. Length and Time stop at the 32-bit limits, Length also at 0. A colour
    // is its RGB value less 16777216, the signed reading of an opaque ARGB: "#FF0000" is 16711680
    // - 16777216 = -65536. White comes to -1, which is also the result for a malformed colour, so
    // the two cannot be told apart once stored.
    const std::vector<Case> cases = {
        {"number above", field(FieldKind::Number, 1, 10), text("25"), Value::integer(10)},
        {"number below", field(FieldKind::Number, 1, 10), text("-3"), Value::integer(1)},
        {"number not a number", field(FieldKind::Number, 1, 10), text("abc"), Value::integer(1)},
        {"number within", field(FieldKind::Number, 1, 10), number(4), Value::integer(4)},
        {"check true", field(FieldKind::Check), JsonValue::boolean(true), Value::integer(1)},
        {"check false", field(FieldKind::Check), JsonValue::boolean(false), Value::integer(0)},
        {"check text 0", field(FieldKind::Check), text("0"), Value::integer(0)},
        {"check 2", field(FieldKind::Check), number(2), Value::integer(1)},
        {"integer choice", field(FieldKind::IntegerChoice), text(" -7 "), Value::integer(-7)},
        {"text choice", field(FieldKind::TextChoice), number(3), Value::text("3")},
        {"memo", field(FieldKind::Memo), JsonValue::array({number(1), number(2)}), Value::text("[1,2]")},
        // An object as a map: a repeated name keeps its first place and its last value, at
        // every depth.
        {"memo of an object", field(FieldKind::Memo),
         JsonValue::object({{"b", number(1)},
                            {"a", JsonValue::object({{"x", number(1)}, {"y", text("\xc3\xa8\"")}, {"x", number(2)}})},
                            {"B", JsonValue::real(1.5)},
                            {"b", JsonValue::array({JsonValue::boolean(true), JsonValue::null()})}}),
         Value::text("{\"b\":[true,null],\"a\":{\"x\":2,\"y\":\"\xc3\xa8\\\"\"},\"B\":1.5}")},
        {"length below", field(FieldKind::Length), number(-5), Value::integer(0)},
        {"length above", field(FieldKind::Length), text("3000000000"), Value::integer(2147483647)},
        {"time", field(FieldKind::Time), text("-3000000000"), Value::integer(-2147483648LL)},
        {"text cut", field(FieldKind::Text, 3), text("abcdef"), Value::text("abc")},
        {"text of a number cut", field(FieldKind::Text, 3), number(12345), Value::text("123")},
        {"text of a flag", field(FieldKind::Text, -1), JsonValue::boolean(true), Value::text("true")},
        {"text of null", field(FieldKind::Text, 5), JsonValue::null(), Value::text("")},
        {"text cut by characters", field(FieldKind::Text, 2), text("àèì"), Value::text("àè")},
        {"text limit 0", field(FieldKind::Text, 0), text("abc"), Value::text("")},
        {"suggest cut", field(FieldKind::Suggest, 2), text("abc"), Value::text("ab")},
        {"password cut", field(FieldKind::Password, 4), text("secret"), Value::text("secr")},
        {"color red", field(FieldKind::Color), text("#FF0000"), Value::integer(-65536)},
        {"color black", field(FieldKind::Color), text(" #000000 "), Value::integer(-16777216)},
        {"color lower case", field(FieldKind::Color), text("#00ff00"), Value::integer(-16711936)},
        {"color white", field(FieldKind::Color), text("#FFFFFF"), Value::integer(-1)},
        {"color without #", field(FieldKind::Color), text("FF0000"), Value::integer(-1)},
        {"color not hex", field(FieldKind::Color), text("#GG0000"), Value::integer(-1)},
        {"tags list", field(FieldKind::Tags),
         JsonValue::array({text("a"), text(""), JsonValue::null(), number(5)}), Value::text("a+5")},
        {"tags text", field(FieldKind::Tags), text("a+b"), Value::text("a+b")},
        {"tags null", field(FieldKind::Tags), JsonValue::null(), Value::text("")},
        {"tags number", field(FieldKind::Tags), number(5), Value::text("5")},
    };
    for (const auto& c : cases) EXPECT_EQ(converted(c.definition, c.submitted), c.expected) << c.what;
}

TEST(FormValues, TextRulesOfFoldersCommandsAndCodes) {
    FieldDef folder = field(FieldKind::Text, -1);
    // A folder gets a closing separator of the style it already uses, a backslash or a slash,
    // while an empty one stays empty. In the "source" context with the second member set, the
    // folder is dropped altogether.
    folder.files_only = true;
    EXPECT_EQ(converted(folder, text("C:\\Media")), Value::text("C:\\Media\\"));
    EXPECT_EQ(converted(folder, text("/srv/media")), Value::text("/srv/media/"));
    EXPECT_EQ(converted(folder, text("")), Value::text(""));
    EXPECT_EQ(converted(folder, text("C:\\Media"), {"source", true, false}), Value::text(""));

    FieldDef command = field(FieldKind::Text, -1);
    // The fixed command replaces the submitted one when the table, the third context member and
    // the exact spelling "Cmd" all agree; "cmd" below keeps its text. The quotes are part of the
    // stored value.
    command.name = "Cmd";
    EXPECT_EQ(converted(command, text("ffmpeg -i"), {"mediaconversion", false, true}), Value::text("\"FFMPEG.EXE\""));
    EXPECT_EQ(converted(command, text("ffmpeg -i"), {"mediaconversion", false, false}), Value::text("ffmpeg -i"));
    command.name = "cmd";
    EXPECT_EQ(converted(command, text("x"), {"mediaconversion", false, true}), Value::text("x"));

    FieldDef code = field(FieldKind::Text, 3);
    // The code is put in upper case and cut to its limit of 3. The table name is compared with its
    // case, so "EPG_CATEGORY" leaves "abc" as it is.
    code.name = "Code";
    EXPECT_EQ(converted(code, text("straße"), {"epg_category", false, false}), Value::text("STR"));
    EXPECT_EQ(converted(code, text("abc"), {"EPG_CATEGORY", false, false}), Value::text("abc"));
}

TEST(FormValues, OnlySavedEditableFieldsInOrder) {
    std::vector<FieldDef> fields(4, field(FieldKind::Text, -1));
    fields[0].name = "Name";
    fields[1].name = "Shown";
    fields[1].stored = false;
    fields[2].name = "Locked";
    fields[2].read_only = true;
    fields[3].name = "Path";
    // The form names its members in another order and in upper case, to show that the result takes
    // both order and spelling from the definitions. "Locked" is submitted and still left out,
    // because a read-only field takes nothing from the form.
    const JsonValue form = JsonValue::object({{"PATH", text("p")}, {"NAME", text("n")}, {"Locked", text("l")}});
    const ColumnValues values = form_values(fields, form, {});
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0], (std::pair<std::string, Value>{"Name", Value::text("n")}));
    EXPECT_EQ(values[1], (std::pair<std::string, Value>{"Path", Value::text("p")}));
    // A field missing from the form reads as null.
    EXPECT_EQ(form_values(fields, JsonValue::object({}), {})[0].second, Value::text(""));
}

TEST(FormValues, EachFieldTakesTheSmallestMatchingNameAndItsLastValue) {
    std::vector<FieldDef> fields(2, field(FieldKind::Text, -1));
    fields[0].name = "Name";
    fields[1].name = "path";
    // Four members match the field "Name" when case is ignored. Capitals sort before small
    // letters, so the order is "NAME", "Name", "name"; the exact spelling with "c" has no
    // precedence.
    const JsonValue form = JsonValue::object({{"name", text("a")},
                                              {"NAME", text("b")},
                                              {"Name", text("c")},
                                              {"NAME", text("d")},
                                              {"path", text("e")}});
    const ColumnValues values = form_values(fields, form, {});
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0].second, Value::text("d"));  // "NAME" sorts first; its last value
    EXPECT_EQ(values[1].second, Value::text("e"));
}

}  // namespace
