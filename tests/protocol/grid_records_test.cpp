/*
 * Checks the reading of grid queries, views, filter conditions and cell values. Most tests feed
 * expect_reads rows of record name, JSON text and outcome, starting with the small records and
 * moving on to those that contain them. The remaining tests call the typed readers, because the
 * written text hides some differences, such as a date held as a date or as text. Conditions get
 * the most rows, since they are recursive and pick their shape from a tag.
 */
#include "protocol/requests/grid_records.hpp"

#include "protocol/json/json_reader.hpp"
#include "protocol/wire/cell_value_codec.hpp"
#include "read_record.hpp"

#include <gtest/gtest.h>

namespace grid_records_test {

using nuv::protocol::testing::expect_reads;
using nuv::protocol::testing::read_record;

// Written form of a query with nothing set. Lists default to empty and the optional members to
// null, and each of them is still written out.
constexpr std::string_view kEmptyQuery =
    R"({"sort":[],"filter":null,"search":null,"fixed":[],"extra":null,"keep_ids":[]})";
constexpr std::string_view kEmptyView = R"({"sort":[],"row_height":null,"header_height":null,"columns":[]})";

TEST(GridRecords, SortKeyAndViewColumn) {
    // Only descending has a default, so an array with just the column is enough for a SortKey, but
    // the error for an empty array still counts both members. Column with a capital is an unknown
    // name, which leaves column missing. ViewColumn requires all four members, and its numbers are
    // unsigned 32-bit: 4294967295 is the largest accepted width and 4294967296 is refused, as are
    // -1, 100.5 and a number in quotes.
    expect_reads({
        {"SortKey", R"({"column": "Title"})", R"(ok {"column":"Title","descending":false})"},
        {"SortKey", R"({"column": "Title", "descending": true, "foo": [1, {"x": null}]})",
         R"(ok {"column":"Title","descending":true})"},
        {"SortKey", R"(["Title"])", R"(ok {"column":"Title","descending":false})"},
        {"SortKey", R"(["Title", true])", R"(ok {"column":"Title","descending":true})"},
        {"SortKey", R"([])", "error invalid length 0, expected struct SortKey with 2 elements"},
        {"SortKey", R"(["a", true, 1])", "error invalid length 3, expected 2 elements in sequence"},
        {"SortKey", R"({"Column": "Title"})", "error missing field `column`"},
        {"SortKey", R"({"column": "a", "column": "a"})", "error duplicate field `column`"},
        {"SortKey", R"({"column": "a", "descending": null})",
         "error invalid type: unit value, expected a boolean"},
        {"SortKey", R"({"column": null})", "error invalid type: unit value, expected a string"},
        {"SortKey", R"("Title")", "error invalid type: string \"Title\", expected struct SortKey"},
        {"ViewColumn", R"({"name": "Title", "display_index": 2, "width": 4294967295, "visible": true})",
         R"(ok {"name":"Title","display_index":2,"width":4294967295,"visible":true})"},
        {"ViewColumn", R"(["Title", 0, 100, false])",
         R"(ok {"name":"Title","display_index":0,"width":100,"visible":false})"},
        {"ViewColumn", R"(["Title", 0])", "error invalid length 2, expected struct ViewColumn with 4 elements"},
        {"ViewColumn", R"({"name": "a", "display_index": 0, "width": -1, "visible": true})",
         "error invalid value: integer `-1`, expected u32"},
        {"ViewColumn", R"({"name": "a", "display_index": 0, "width": 4294967296, "visible": true})",
         "error invalid value: integer `4294967296`, expected u32"},
        {"ViewColumn", R"({"name": "a", "display_index": 0, "width": 100.5, "visible": true})",
         "error invalid type: floating point `100.5`, expected u32"},
        {"ViewColumn", R"({"name": "a", "display_index": "7", "width": 1, "visible": true})",
         "error invalid type: string \"7\", expected u32"},
        {"ViewColumn", R"({"name": "a", "display_index": 0, "width": 1})", "error missing field `visible`"},
        {"ViewColumn", R"({"name": "a", "display_index": 0, "width": 1, "visible": 1})",
         "error invalid type: integer `1`, expected a boolean"},
    });
}

TEST(GridRecords, View) {
    // The array form nests by position: in the fifth row the outer array is the view, its first
    // element is the sort list, and that list holds one key that is itself an array; 24 is then
    // the row height. Heights may be null, but the two lists may not, and a null in place of the
    // whole view is an error although an empty object is fine.
    expect_reads({
        {"View", "{}", "ok " + std::string(kEmptyView)},
        {"View", "[]", "ok " + std::string(kEmptyView)},
        {"View", R"({"row_height": null, "header_height": 30})",
         R"(ok {"sort":[],"row_height":null,"header_height":30,"columns":[]})"},
        {"View", R"([[["Title", true]], 24])",
         R"(ok {"sort":[{"column":"Title","descending":true}],"row_height":24,"header_height":null,"columns":[]})"},
        {"View", R"([[], null, null, [["a", 1, 2, true]]])",
         R"(ok {"sort":[],"row_height":null,"header_height":null,"columns":[{"name":"a","display_index":1,"width":2,"visible":true}]})"},
        {"View", R"([[], null, null, [], 5])", "error invalid length 5, expected 4 elements in sequence"},
        {"View", R"({"sort": null})", "error invalid type: unit value, expected a sequence"},
        {"View", R"({"columns": null})", "error invalid type: unit value, expected a sequence"},
        {"View", R"({"columns": {}})", "error invalid type: map, expected a sequence"},
        {"View", R"({"row_height": -24})", "error invalid value: integer `-24`, expected u32"},
        {"View", R"({"columns": [{"name": "a"}]})", "error missing field `display_index`"},
        {"View", "null", "error invalid type: unit value, expected struct View"},
    });
}

TEST(GridRecords, GridQuery) {
    // An empty filter stays an empty string and is not turned into null, so the two remain
    // distinct. The values in keep_ids keep their own kinds, null included, but a list among them
    // is refused. Conditions in fixed and extra may each use either form and are written as
    // objects with op first. Seven elements are one too many, even when the six before them are
    // valid.
    expect_reads({
        {"GridQuery", "{}", "ok " + std::string(kEmptyQuery)},
        {"GridQuery", "[]", "ok " + std::string(kEmptyQuery)},
        {"GridQuery", R"({"sort": [{"column": "Title"}], "filter": "", "search": null})",
         R"(ok {"sort":[{"column":"Title","descending":false}],"filter":"","search":null,"fixed":[],"extra":null,"keep_ids":[]})"},
        {"GridQuery", R"([[], "abc", "*x"])",
         R"(ok {"sort":[],"filter":"abc","search":"*x","fixed":[],"extra":null,"keep_ids":[]})"},
        {"GridQuery", R"({"keep_ids": [7, null, "t", 1.5, true]})",
         R"(ok {"sort":[],"filter":null,"search":null,"fixed":[],"extra":null,"keep_ids":[7,null,"t",1.5,true]})"},
        {"GridQuery", R"({"fixed": [{"op": "like", "column": "a", "pattern": "*x"}], "extra": ["equals", "ID", 5]})",
         R"(ok {"sort":[],"filter":null,"search":null,"fixed":[{"op":"like","column":"a","pattern":"*x"}],"extra":{"op":"equals","column":"ID","value":5},"keep_ids":[]})"},
        {"GridQuery", R"({"extra": null})", "ok " + std::string(kEmptyQuery)},
        {"GridQuery", R"({"fixed": null})", "error invalid type: unit value, expected a sequence"},
        {"GridQuery", R"({"keep_ids": null})", "error invalid type: unit value, expected a sequence"},
        {"GridQuery", R"({"keep_ids": [[1]]})", "error data did not match any variant of untagged enum Value"},
        {"GridQuery", R"({"filter": 5})", "error invalid type: integer `5`, expected a string"},
        {"GridQuery", R"({"sort": [], "sort": []})", "error duplicate field `sort`"},
        {"GridQuery", R"([[], null, null, [], null, [], 1])", "error invalid length 7, expected 6 elements in sequence"},
        {"GridQuery", R"({"extra": {"op": "and"}})", "error missing field `all`"},
        {"GridQuery", "5", "error invalid type: integer `5`, expected struct GridQuery"},
    });
}

TEST(GridRecords, Condition) {
    // The tag op selects the variant by name or by index, counted in the order the error message
    // lists them: 0 is equals and 5 is not, so 6 is out of range, while -1 is not accepted as an
    // identifier at all. In an object the tag may stand anywhere. In an array it must come first
    // and is not counted in the lengths: equals with one more element reports length 1, and with
    // three more reports length 3. Extra members of an object are skipped, but extra array
    // elements are an error.
    expect_reads({
        {"Condition", R"({"op": "and", "all": []})", R"(ok {"op":"and","all":[]})"},
        {"Condition", R"({"op": "or", "any": []})", R"(ok {"op":"or","any":[]})"},
        {"Condition", R"(["not", ["equals", "Title", "x"]])",
         R"(ok {"op":"not","not":{"op":"equals","column":"Title","value":"x"}})"},
        {"Condition", R"({"op": "not", "not": {"op": "equals", "column": "Title", "value": "x"}})",
         R"(ok {"op":"not","not":{"op":"equals","column":"Title","value":"x"}})"},
        {"Condition", R"({"op": 5, "not": {"op": 0, "column": "ID", "value": 1}})",
         R"(ok {"op":"not","not":{"op":"equals","column":"ID","value":1}})"},
        {"Condition", R"({"column": "d", "value": "2024-05-01T08:30:00", "op": "equals", "comment": 1})",
         R"(ok {"op":"equals","column":"d","value":"2024-05-01T08:30:00"})"},
        {"Condition", R"(["in", "ID", [1, "01/05/2024", null]])",
         R"(ok {"op":"in","column":"ID","values":[1,"01/05/2024",null]})"},
        {"Condition", R"(["or", [["and", []], {"op": "like", "column": "a", "pattern": "b"}]])",
         R"(ok {"op":"or","any":[{"op":"and","all":[]},{"op":"like","column":"a","pattern":"b"}]})"},
        {"Condition", R"({"op": "in", "column": "ID", "values": 5})",
         "error invalid type: integer `5`, expected a sequence"},
        {"Condition", R"({"op": "not", "not": null})",
         "error invalid type: unit value, expected internally tagged enum Condition"},
        {"Condition", R"({"op": "equals", "column": "Title"})", "error missing field `value`"},
        {"Condition", R"({"op": "like", "column": "a", "column": "b", "pattern": "x"})",
         "error duplicate field `column`"},
        {"Condition", R"({"op": "equal"})",
         "error unknown variant `equal`, expected one of `equals`, `like`, `in`, `and`, `or`, `not`"},
        {"Condition", R"({"op": "Equals", "column": "a", "value": 1})",
         "error unknown variant `Equals`, expected one of `equals`, `like`, `in`, `and`, `or`, `not`"},
        {"Condition", R"({"op": 6})", "error invalid value: integer `6`, expected variant index 0 <= i < 6"},
        {"Condition", R"({"op": -1})", "error invalid type: integer `-1`, expected variant identifier"},
        {"Condition", R"({"op": 1.0})", "error invalid type: floating point `1.0`, expected variant identifier"},
        {"Condition", R"({"op": null})", "error invalid type: unit value, expected variant identifier"},
        {"Condition", R"({"op": "and", "op": "and", "all": []})", "error duplicate field `op`"},
        {"Condition", "{}", "error missing field `op`"},
        {"Condition", "[]", "error missing field `op`"},
        {"Condition", R"("and")", "error invalid type: string \"and\", expected internally tagged enum Condition"},
        {"Condition", R"(["equals", "a"])",
         "error invalid length 1, expected struct variant Condition::Equals with 2 elements"},
        {"Condition", R"(["like"])", "error invalid length 0, expected struct variant Condition::Like with 2 elements"},
        {"Condition", R"(["in", "a"])", "error invalid length 1, expected struct variant Condition::In with 2 elements"},
        {"Condition", R"(["and"])", "error invalid length 0, expected struct variant Condition::And with 1 element"},
        {"Condition", R"(["or"])", "error invalid length 0, expected struct variant Condition::Or with 1 element"},
        {"Condition", R"(["not"])", "error invalid length 0, expected struct variant Condition::Not with 1 element"},
        {"Condition", R"(["equals", "a", 1, 2])", "error invalid length 3, expected 2 elements in sequence"},
        {"Condition", R"(["not", ["and", []], 1])", "error invalid length 2, expected 1 element in sequence"},
        {"Condition", R"({"op": "like", "column": 1, "pattern": "x"})",
         "error invalid type: integer `1`, expected a string"},
        {"Condition", R"({"op": "equals", "column": "a", "value": {}})",
         "error data did not match any variant of untagged enum Value"},
        {"Condition", R"({"op": "in", "column": "a", "values": [1, [2]]})",
         "error data did not match any variant of untagged enum Value"},
        // The tag is resolved before any member is looked at, wherever it stands.
        {"Condition", R"({"column": 1, "op": "bad"})",
         "error unknown variant `bad`, expected one of `equals`, `like`, `in`, `and`, `or`, `not`"},
        // A nested failure is the whole reading's failure, unchanged.
        {"Condition", R"(["and", [["or", [["not", ["like", "a"]]]]]])",
         "error invalid length 1, expected struct variant Condition::Like with 2 elements"},
    });
}

// Nested conditions are bounded by the reader's nesting limit, whatever form they take.
TEST(GridRecords, ConditionsNestAsDeepAsTheReaderAllows) {
    // Wraps an empty and-condition in count arrays. With count 1 the text is
    // ["not",{"op":"and","all":[]}], which is three levels deep, so the depth is count plus 2.
    const auto nested_nots = [](int count) {
        std::string text;
        for (int i = 0; i < count; ++i) text += R"(["not",)";
        text += R"({"op":"and","all":[]})";
        for (int i = 0; i < count; ++i) text += "]";
        return text;
    };
    // 125 arrays, the innermost object and its list: 127 levels.
    const std::string deepest = read_record("Condition", nested_nots(125));
    // Only the prefix is compared, since the written form of so many nested conditions would be
    // unwieldy to spell out.
    ASSERT_EQ(deepest.substr(0, 3), "ok ");
    // One more array makes 128 levels, which is refused. Together the two checks fix the limit
    // from both sides.
    EXPECT_EQ(read_record("Condition", nested_nots(126)), "error recursion limit exceeded");
}

TEST(GridRecords, CellValues) {
    // A number keeps the kind its text has: 5 stays an integer, while 5.0 and 5e2 become reals and
    // are written with a decimal point. Integers beyond the signed 64-bit range turn into reals
    // and lose digits, so 9223372036854775808 comes back as 9.223372036854776e18. A number too
    // large even for a real, such as 1e400, is an error. Lists and objects match no kind of value.
    expect_reads({
        {"Value", "5", "ok 5"},
        {"Value", "\"5\"", "ok \"5\""},
        {"Value", "5.0", "ok 5.0"},
        {"Value", "5e2", "ok 500.0"},
        {"Value", "9223372036854775807", "ok 9223372036854775807"},
        {"Value", "9223372036854775808", "ok 9.223372036854776e18"},
        {"Value", "-9223372036854775808", "ok -9223372036854775808"},
        {"Value", "18446744073709551615", "ok 1.8446744073709552e19"},
        {"Value", "1e400", "error number out of range"},
        {"Value", "null", "ok null"},
        {"Value", "true", "ok true"},
        {"Value", "\"\"", "ok \"\""},
        {"Value", "\"2024-05-01T08:30:00\"", "ok \"2024-05-01T08:30:00\""},
        {"Value", "\"2024-05-01T08:30:00.250\"", "ok \"2024-05-01T08:30:00.250\""},
        {"Value", "\"2024-02-30T10:00:00\"", "ok \"2024-02-30T10:00:00\""},
        {"Value", "[1]", "error data did not match any variant of untagged enum Value"},
        {"Value", "{}", "error data did not match any variant of untagged enum Value"},
    });
}

// The table above cannot tell a date from text, since both are written back as the same string.
// Here the kind is compared directly.
TEST(GridRecords, CellValueKinds) {
    using nuv::domain::DateTime;
    using nuv::domain::Value;
    // Both dereferences assume success, so only texts that parse and give a valid cell value may
    // be passed in.
    const auto read = [](std::string_view text) { return *nuv::protocol::read_cell_value(*nuv::protocol::parse_json(text)); };
    EXPECT_EQ(read("5"), Value::integer(5));
    EXPECT_EQ(read("5.0"), Value::real(5.0));
    EXPECT_EQ(read("\"5\""), Value::text("5"));
    // One above the largest signed 64-bit integer. It equals 2 to the power 63, which a double
    // holds exactly, so the comparison is reliable.
    EXPECT_EQ(read("9223372036854775808"), Value::real(9223372036854775808.0));
    EXPECT_EQ(read("true"), Value::boolean(true));
    EXPECT_EQ(read("null"), Value::null());
    // The last field counts billionths of a second, so the fraction .250 becomes 250,000,000.
    EXPECT_EQ(read("\"2024-05-01T08:30:00.250\""), Value::date_time(DateTime{2024, 5, 1, 8, 30, 0, 250'000'000}));
    // 2024 is a leap year, so 29 February is a date here; the same day in 2023 stays text in the
    // list below.
    EXPECT_EQ(read("\"2024-02-29T23:59:59\""), Value::date_time(DateTime{2024, 2, 29, 23, 59, 59, 0}));
    // A string that is not exactly a local date and time is kept as text and is no error. The
    // texts fail in turn on an impossible day, a zone or offset, a missing time, another date
    // order, a space instead of T, hour 24, and a point without digits. The expected text is the
    // literal with its two quote characters cut off.
    for (const char* text : {"\"2024-02-30T10:00:00\"", "\"2023-02-29T10:00:00\"", "\"2024-05-01T08:30:00Z\"",
                             "\"2024-05-01T08:30:00+02:00\"", "\"2024-05-01\"", "\"01/05/2024 08:30:00\"",
                             "\"2024-05-01 08:30:00\"", "\"2024-05-01T24:00:00\"", "\"2024-05-01T08:30:00.\""})
        EXPECT_EQ(read(text), Value::text(std::string(text).substr(1, std::string(text).size() - 2))) << text;
}

TEST(GridRecords, ReadsTypedRecords) {
    using nuv::grid::Condition;
    // Array forms are used inside an object on purpose of coverage: the sort key, the not and the
    // in are all read by position.
    const auto query = nuv::protocol::read_grid_query(*nuv::protocol::parse_json(
        R"({"sort": [["Title", true]], "fixed": [["not", ["in", "ID", [1, 2]]]], "keep_ids": [3]})"));
    ASSERT_TRUE(query);
    ASSERT_EQ(query->sort.size(), 1u);
    EXPECT_EQ(query->sort[0], (nuv::grid::SortKey{"Title", true}));
    ASSERT_EQ(query->fixed.size(), 1u);
    // Built by hand in the nesting the text has: a not around an in, whose two numbers must arrive
    // as integers and in the same order.
    const Condition expected{Condition::Not{
        Condition{Condition::In{"ID", {nuv::domain::Value::integer(1), nuv::domain::Value::integer(2)}}}}};
    EXPECT_EQ(query->fixed[0], expected);
    // A query without extra holds no condition at all, which is different from an empty one.
    EXPECT_FALSE(query->extra);
    EXPECT_EQ(query->keep_ids, std::vector<nuv::domain::Value>{nuv::domain::Value::integer(3)});

    // Copies of a condition are deep.
    Condition copy = query->fixed[0];
    EXPECT_EQ(copy, expected);
    // Replaces the condition inside the copied not. If the copy shared that inner condition with
    // the query, the change would reach query->fixed[0] and the next check would fail. The
    // std::get would throw if the copy held another variant.
    std::get<Condition::Not>(copy.form).condition->form = Condition::And{};
    EXPECT_EQ(query->fixed[0], expected);
    EXPECT_NE(copy, expected);

    const auto view = nuv::protocol::read_view(*nuv::protocol::parse_json(R"({"row_height": 24})"));
    ASSERT_TRUE(view);
    // The given height and the omitted one are checked together, so an unset height is seen to
    // stay empty and not become 0.
    EXPECT_EQ(view->row_height, 24u);
    EXPECT_FALSE(view->header_height);
}

}  // namespace grid_records_test
