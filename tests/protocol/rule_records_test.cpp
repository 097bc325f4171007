/*
 * Checks how the records of rules, filters, artist packets and tree picks are read from JSON, and
 * the exact error text when reading fails. The table tests pass expect_reads a record name, a JSON
 * text and the expected outcome: `ok` with the whole record written out, or `error` with the
 * message. The last two tests call the readers directly and look at the returned values and
 * errors. Records arrive as objects, filled by field name, or as arrays, filled by position, and
 * both forms appear throughout.
 */
#include "protocol/requests/rule_records.hpp"

#include "protocol/json/json_reader.hpp"
#include "read_record.hpp"

#include <gtest/gtest.h>

namespace rule_records_test {

using nuv::protocol::testing::expect_reads;

// Only `description` has to be sent; the other four fields have defaults. A default stands in for
// an absent field and not for a null one, so `"important": null` is a type error while leaving the
// flag out is fine.
TEST(RuleRecords, Rule) {
    // The length in a too-short error is the position of the first element that has no default,
    // not the size of the array. `[]` therefore reports 1: position 0, `channel`, falls back to
    // empty, and position 1, `description`, cannot. An array that is too long reports its real
    // size, here 6, with a different wording. An error inside `details` comes out with the inner
    // record's message unchanged.
    expect_reads({
        {"Rule", R"({"description": "R"})", R"(ok {"channel":"","description":"R","from":"","important":false,"details":[]})"},
        {"Rule", R"(["CH", "R"])", R"(ok {"channel":"CH","description":"R","from":"","important":false,"details":[]})"},
        {"Rule", "[]", "error invalid length 1, expected struct Rule with 5 elements"},
        {"Rule", R"(["CH"])", "error invalid length 1, expected struct Rule with 5 elements"},
        {"Rule", R"(["", "R", "songs", true, [], 1])", "error invalid length 6, expected 5 elements in sequence"},
        {"Rule", R"({"channel": "CH"})", "error missing field `description`"},
        {"Rule", R"({"description": "R", "important": null})", "error invalid type: unit value, expected a boolean"},
        {"Rule", R"({"description": "R", "channel": null})", "error invalid type: unit value, expected a string"},
        {"Rule", R"({"description": "R", "details": {}})", "error invalid type: map, expected a sequence"},
        {"Rule", R"({"description": "R", "details": [[0]]})",
         "error invalid length 1, expected struct RuleDetail with 12 elements"},
        {"Rule", R"("R")", "error invalid type: string \"R\", expected struct Rule"},
    });
}

TEST(RuleRecords, RuleDetail) {
    // The tail of the expected line, closing brace included. The array case and the object case
    // share it, so both forms must fill in the same defaults.
    const std::string defaults_after_field =
        R"("value":"","undefined":false,"value_min":0,"value_max":0,"distance":0,"max_number":0,"distance_type":0,"selection_mode":0,"max_days":0,"apply_to":0})";
    // Output follows the record's own field order, so the object that sends `fieldname` first
    // still prints `rule_type` first. Values are not converted: 1.5 is refused rather than cut to
    // 1, and the string "1" is no boolean.
    expect_reads({
        {"RuleDetail", R"([0, "ARTIST"])", R"(ok {"rule_type":0,"fieldname":"ARTIST",)" + defaults_after_field},
        {"RuleDetail", R"({"fieldname": "ARTIST", "rule_type": 3})",
         R"(ok {"rule_type":3,"fieldname":"ARTIST",)" + defaults_after_field},
        {"RuleDetail", R"([1, "X", "v", true, -5, 5, 60000, 3, 2, 1, 10, 1])",
         R"(ok {"rule_type":1,"fieldname":"X","value":"v","undefined":true,"value_min":-5,"value_max":5,"distance":60000,"max_number":3,"distance_type":2,"selection_mode":1,"max_days":10,"apply_to":1})"},
        {"RuleDetail", "[0]", "error invalid length 1, expected struct RuleDetail with 12 elements"},
        {"RuleDetail", R"([0, "X", "", false, 0, 0, 0, 0, 0, 0, 0, 0, 0])",
         "error invalid length 13, expected 12 elements in sequence"},
        {"RuleDetail", R"({"rule_type": 0})", "error missing field `fieldname`"},
        {"RuleDetail", R"({"rule_type": 0, "fieldname": "X", "undefined": "1"})",
         "error invalid type: string \"1\", expected a boolean"},
        {"RuleDetail", R"({"rule_type": 0, "fieldname": "X", "distance": 1.5})",
         "error invalid type: floating point `1.5`, expected i64"},
        {"RuleDetail", R"({"rule_type": 0, "fieldname": "X", "value": null})",
         "error invalid type: unit value, expected a string"},
    });
}

// Reading checks types, not ranges: a position of 20000 and a shuffle_perc of -5 pass through as
// sent, and the repeated rule 3 is kept twice.
TEST(RuleRecords, Filter) {
    // `table_element` sits at position 4 and has no default, so four elements fail with length 4
    // and five are enough. `[""]` stops earlier, at `description`, with length 1.
    expect_reads({
        {"Filter", R"({"description": "F", "table_element": "songs", "rules": [3, 3]})",
         R"(ok {"channel":"","description":"F","position":0,"shuffle_perc":0,"table_element":"songs","rules":[3,3],"details":[]})"},
        {"Filter", R"(["", "F", 20000, -5, "songs"])",
         R"(ok {"channel":"","description":"F","position":20000,"shuffle_perc":-5,"table_element":"songs","rules":[],"details":[]})"},
        {"Filter", R"(["", "F", 0, 0])", "error invalid length 4, expected struct Filter with 7 elements"},
        {"Filter", R"([""])", "error invalid length 1, expected struct Filter with 7 elements"},
        {"Filter", R"({"description": "F"})", "error missing field `table_element`"},
        {"Filter", R"({"description": "F", "table_element": "songs", "details": {"element": "X"}})",
         "error invalid type: map, expected a sequence"},
        {"Filter", R"({"description": "F", "table_element": "songs", "rules": ["1"]})",
         "error invalid type: string \"1\", expected i64"},
        {"FilterDetail", R"({"element": "GENRE", "value_from": "Rock"})",
         R"(ok {"element":"GENRE","value_from":"Rock","value_to":"","exclude":false})"},
        {"FilterDetail", R"(["YEAR", "1990", "1999", true])",
         R"(ok {"element":"YEAR","value_from":"1990","value_to":"1999","exclude":true})"},
        {"FilterDetail", "[]", "error invalid length 0, expected struct FilterDetail with 4 elements"},
        {"FilterDetail", R"({"value_from": "x"})", "error missing field `element`"},
    });
}

TEST(RuleRecords, ArtistPacketAndTreePick) {
    // `id` may be null or left out of an object, yet an array must hold it: `[]` fails at position
    // 0 instead of defaulting. A pick's kind is accepted as a plain string or as an object with
    // one null member, and its spelling is matched with case, so `Group` is unknown. An empty
    // `key` is valid, a missing kind is not.
    expect_reads({
        {"ArtistPacket", R"({"artist": "A"})", R"(ok {"id":null,"channel":"","artist":"A","values":[]})"},
        {"ArtistPacket", R"({"id": null, "artist": "A", "values": ["B", "C"]})",
         R"(ok {"id":null,"channel":"","artist":"A","values":["B","C"]})"},
        {"ArtistPacket", R"([7, "CH", "A"])", R"(ok {"id":7,"channel":"CH","artist":"A","values":[]})"},
        {"ArtistPacket", R"([null, "CH"])", "error invalid length 2, expected struct ArtistPacket with 4 elements"},
        {"ArtistPacket", "[]", "error invalid length 0, expected struct ArtistPacket with 4 elements"},
        {"ArtistPacket", R"({"id": 1})", "error missing field `artist`"},
        {"ArtistPacket", R"({"id": "1", "artist": "A"})", "error invalid type: string \"1\", expected i64"},
        {"ArtistPacket", R"({"artist": "A", "values": [1]})", "error invalid type: integer `1`, expected a string"},
        {"TreePick", R"({"kind": "group", "key": ""})", R"(ok {"kind":"group","key":""})"},
        {"TreePick", R"({"kind": {"group": null}, "key": "Pop"})", R"(ok {"kind":"group","key":"Pop"})"},
        {"TreePick", R"(["hide", "1"])", R"(ok {"kind":"hide","key":"1"})"},
        {"TreePick", R"({"kind": "Group", "key": ""})",
         "error unknown variant `Group`, expected one of `filter`, `group`, `category`, `property`, `hide`"},
        {"TreePick", R"(["group"])", "error invalid length 1, expected struct TreePick with 2 elements"},
        {"TreePick", R"({"key": "x"})", "error missing field `kind`"},
        {"TreePick", R"({"kind": "filter", "key": 5})", "error invalid type: integer `5`, expected a string"},
    });
}

// A rule read from the database without its flag is important; one sent without it is not.
TEST(RuleRecords, AnAbsentImportantFlagIsFalse) {
    using nuv::protocol::parse_json;
    // Pins the record's own default to true; without it, the false found below would not show that
    // the reader overrides that default.
    ASSERT_TRUE(nuv::catalog::Rule{}.important);
    for (const char* text : {R"({"description": "R"})", R"(["", "R"])"}) {
        const auto rule = nuv::protocol::read_rule(*parse_json(text));
        // Has to stop the test before the lines below dereference the result.
        ASSERT_TRUE(rule) << text;
        EXPECT_FALSE(rule->important) << text;
        EXPECT_EQ(rule->description, "R");
    }
    // A flag that is sent is kept, so the reader does not simply force false.
    EXPECT_TRUE(nuv::protocol::read_rule(*parse_json(R"({"description": "R", "important": true})"))->important);
}

TEST(RuleRecords, ListsOfRecords) {
    using nuv::protocol::parse_json;
    // One list may mix both forms, and the order of the picks is kept.
    const auto picks = nuv::protocol::read_tree_picks(*parse_json(R"([["filter", "3"], {"kind": "hide", "key": "0"}])"));
    ASSERT_TRUE(picks);
    EXPECT_EQ(*picks, (std::vector<nuv::protocol::TreePick>{{nuv::protocol::TreePickKind::Filter, "3"},
                                                           {nuv::protocol::TreePickKind::Hide, "0"}}));
    EXPECT_TRUE(nuv::protocol::read_tree_picks(*parse_json("[]"))->empty());
    // Null does not count as an empty list; only `[]` does.
    EXPECT_EQ(nuv::protocol::read_tree_picks(*parse_json("null")).error().description,
              "invalid type: unit value, expected a sequence");
    // One bad element fails the whole list, and the valid pick before it is not returned.
    EXPECT_EQ(nuv::protocol::read_tree_picks(*parse_json(R"([["group", "a"], ["x", "b"]])")).error().description,
              "unknown variant `x`, expected one of `filter`, `group`, `category`, `property`, `hide`");
    // `["GENRE"]` is long enough because every field after `element` has a default.
    const auto details = nuv::protocol::read_filter_details(*parse_json(R"([["GENRE"], {"element": "FILTER", "value_from": "4"}])"));
    ASSERT_TRUE(details);
    EXPECT_EQ(details->size(), 2u);
    EXPECT_EQ((*details)[1].value_from, "4");
    EXPECT_EQ(nuv::protocol::read_filter_details(*parse_json("{}")).error().description,
              "invalid type: map, expected a sequence");
}

}  // namespace rule_records_test
