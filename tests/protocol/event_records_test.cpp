/*
 * Checks how event forms and the records inside them are read from JSON. The first test calls
 * read_event_form and inspects the typed result; the second gives expect_reads rows of record
 * name, JSON text and expected outcome, which is either ok with the record written back or error
 * with a message. Both cover objects, where members are found by name, and arrays, where they are
 * found by position.
 */
#include "protocol/requests/event_records.hpp"

#include "protocol/json/json_reader.hpp"
#include "read_record.hpp"

#include <gtest/gtest.h>

namespace event_records_test {

using nuv::protocol::EventParams;
using nuv::protocol::parse_json;
using nuv::protocol::read_event_form;
using nuv::protocol::testing::expect_reads;

TEST(EventRecords, DefaultsOfAnEmptyForm) {
    // Five routes to the same defaults: no members, an empty params in either form, and an array
    // that stops before its fourth member, free.
    for (const char* text : {"{}", "[]", R"({"params": {}})", R"({"params": []})", R"(["", "", []])"}) {
        const auto form = read_event_form(*parse_json(text));
        ASSERT_TRUE(form) << text;
        // This comparison would still pass if a default changed in the struct and the reader
        // together, so the checks below pin the values themselves.
        EXPECT_EQ(*form, nuv::protocol::EventForm{}) << text;
        const EventParams& params = form->params;
        EXPECT_EQ(params.loop_stream, 3);
        EXPECT_EQ(params.rows, 3);
        EXPECT_EQ(params.length, 8500);
        EXPECT_EQ(params.gain, 0);
        EXPECT_EQ(params.rect_source, (std::array<std::int64_t, 4>{0, 0, 0, 0}));
        EXPECT_TRUE(params.tags.empty());
        EXPECT_TRUE(params.vars.empty());
    }
    const auto next = read_event_form(*parse_json(R"({"params": ["NEXT"]})"));
    ASSERT_TRUE(next);
    EXPECT_EQ(next->params.element, "NEXT");
    EXPECT_EQ(next->params.length, 8500);
}

TEST(EventRecords, Members) {
    // What follows tags in the written params, up to its closing brace. The vars entry is read
    // from an array but written as an object.
    const std::string params_tail =
        R"("scene_type":"","rect_source":[0,0,0,0],"rect_target":[0,0,0,0],"scene":0,"loop_stream":3,"gain_stream":0,"gain":-12,"scale":"","width":0,"height":0,"rows":3,"length":8500,"length_argument":0,"comp_item":"","item_argument":"","vars":[{"field":"TITLE","value":"x"}],"automation":0})";
    // Names are case-sensitive and unknown ones are skipped, so Item with the number 5 neither
    // replaces item nor fails on its type. The four-number rectangles have no defaults for single
    // elements: three numbers are refused just as five are, with a different message.
    expect_reads({
        {"EventForm", R"({"banner_type": "bh", "item": "i", "free": "f", "Item": 5, "params": {"gain": -12, "tags": ["T"], "vars": [["TITLE", "x"]]}})",
         R"(ok {"banner_type":"bh","item":"i","params":{"element":"","file":"","folder":"","cmd":"","tags":["T"],)" +
             params_tail + R"(,"free":"f"})"},
        {"EventForm", "null", "error invalid type: unit value, expected struct EventForm"},
        {"EventForm", R"({"params": null})", "error invalid type: unit value, expected struct EventParams"},
        {"EventForm", R"({"params": {}, "params": {}})", "error duplicate field `params`"},
        {"EventForm", R"(["", "", {}, "", 1])", "error invalid length 5, expected 4 elements in sequence"},
        {"EventParams", R"({"rect_source": [1, 2, 3]})", "error invalid length 3, expected an array of length 4"},
        {"EventParams", R"({"rect_source": [1, 2, 3, 4, 5]})", "error invalid length 5, expected 4 elements in sequence"},
        {"EventParams", R"({"rect_target": {}})", "error invalid type: map, expected an array of length 4"},
        {"EventParams", R"({"rect_target": [1, 2, "3", 4]})", "error invalid type: string \"3\", expected i64"},
        {"EventParams", R"({"gain": 1.5})", "error invalid type: floating point `1.5`, expected i64"},
        {"EventParams", R"({"gain": "12"})", "error invalid type: string \"12\", expected i64"},
        {"EventParams", R"({"tags": [1]})", "error invalid type: integer `1`, expected a string"},
        {"EventParams", R"({"vars": [{"field": "a"}]})", "error missing field `value`"},
        {"EventParams", R"({"vars": [["a"]]})", "error invalid length 1, expected struct EventVar with 2 elements"},
        {"EventVar", R"(["a", "b"])", R"(ok {"field":"a","value":"b"})"},
        {"EventVar", R"(["a", "b", "c"])", "error invalid length 3, expected 2 elements in sequence"},
        {"EventVar", R"({"value": "b"})", "error missing field `field`"},
    });
    // Twenty-two members in the array form.
    const std::string all = R"(["E", "f", "d", "c", ["t"], "s", [1, 2, 3, 4], [5, 6, 7, 8], 9, 4, 2, -3, "FITAR", 640,)"
                            R"( 480, 5, 9000, 100, "ci", "ia", [], 7])";
    // The scalar values differ from one another, so two swapped positions would show in the
    // output. The second row swaps the closing bracket for a 23rd element.
    expect_reads({
        {"EventParams", all,
         R"(ok {"element":"E","file":"f","folder":"d","cmd":"c","tags":["t"],"scene_type":"s","rect_source":[1,2,3,4],"rect_target":[5,6,7,8],"scene":9,"loop_stream":4,"gain_stream":2,"gain":-3,"scale":"FITAR","width":640,"height":480,"rows":5,"length":9000,"length_argument":100,"comp_item":"ci","item_argument":"ia","vars":[],"automation":7})"},
        {"EventParams", all.substr(0, all.size() - 1) + ", 8]", "error invalid length 23, expected 22 elements in sequence"},
    });
}

}  // namespace event_records_test
