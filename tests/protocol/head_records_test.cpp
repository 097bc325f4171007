/*
 * Checks how the head data of clocks and templates is read from JSON. Tables passed to
 * expect_reads cover the object and array forms, the defaults and the error messages; direct calls
 * at the end confirm the typed values. In both records only the name is required, and the rest is
 * filled in when absent.
 */
#include "protocol/requests/head_records.hpp"

#include "protocol/json/json_reader.hpp"
#include "read_record.hpp"

#include <gtest/gtest.h>

namespace head_records_test {

using nuv::protocol::testing::expect_reads;

TEST(HeadRecords, ClockHeadIn) {
    // Each entry of rights is a pair, a number and a boolean, and is accepted only as an array of
    // exactly two: an object, one element or three are refused, and 1 does not stand for true. The
    // duration must be a number, so the text 01:00:00 fails. An empty array is refused for lack of
    // a name, yet its message counts all seven members.
    expect_reads({
        {"ClockHeadIn", R"({"name": "C"})",
         R"(ok {"name":"C","replace_name":"","duration":0,"id_automation":0,"note":"","rules":[],"rights":[]})"},
        {"ClockHeadIn", R"(["C"])",
         R"(ok {"name":"C","replace_name":"","duration":0,"id_automation":0,"note":"","rules":[],"rights":[]})"},
        {"ClockHeadIn", R"(["C", "S", 3600000, 2, "n", [4, 5], [[1, true], [2, false]]])",
         R"(ok {"name":"C","replace_name":"S","duration":3600000,"id_automation":2,"note":"n","rules":[4,5],"rights":[[1,true],[2,false]]})"},
        {"ClockHeadIn", "[]", "error invalid length 0, expected struct ClockHeadIn with 7 elements"},
        {"ClockHeadIn", R"(["C", "", 0, 0, "", [], [], 1])", "error invalid length 8, expected 7 elements in sequence"},
        {"ClockHeadIn", R"({"name": "C", "rights": [{"user": 1, "edit": true}]})",
         "error invalid type: map, expected a tuple of size 2"},
        {"ClockHeadIn", R"({"name": "C", "rights": [[1]]})", "error invalid length 1, expected a tuple of size 2"},
        {"ClockHeadIn", R"({"name": "C", "rights": [[1, true, 3]]})",
         "error invalid length 3, expected 2 elements in sequence"},
        {"ClockHeadIn", R"({"name": "C", "rights": [[1, 1]]})", "error invalid type: integer `1`, expected a boolean"},
        {"ClockHeadIn", R"({"name": "C", "rights": [["1", true]]})", "error invalid type: string \"1\", expected i64"},
        {"ClockHeadIn", R"({"name": "C", "duration": "01:00:00"})",
         "error invalid type: string \"01:00:00\", expected i64"},
        {"ClockHeadIn", R"({"name": "C", "note": null})", "error invalid type: unit value, expected a string"},
        {"ClockHeadIn", R"({"note": "n"})", "error missing field `name`"},
        {"ClockHeadIn", "\"C\"", "error invalid type: string \"C\", expected struct ClockHeadIn"},
    });
}

TEST(HeadRecords, TemplateHeadIn) {
    // Leaving out used_for_creation gives false, but an explicit null is an error.
    expect_reads({
        {"TemplateHeadIn", R"({"name": "T"})", R"(ok {"name":"T","note":"","rules":[],"used_for_creation":false})"},
        {"TemplateHeadIn", R"(["T", "n", [1], true])", R"(ok {"name":"T","note":"n","rules":[1],"used_for_creation":true})"},
        {"TemplateHeadIn", "[]", "error invalid length 0, expected struct TemplateHeadIn with 4 elements"},
        {"TemplateHeadIn", R"({"name": "T", "used_for_creation": null})",
         "error invalid type: unit value, expected a boolean"},
        {"TemplateHeadIn", R"({"name": "T", "rules": [1.5]})", "error invalid type: floating point `1.5`, expected i64"},
    });
    const auto head = nuv::protocol::read_clock_head_in(*nuv::protocol::parse_json(R"({"name": "C", "rights": [[7, true]]})"));
    ASSERT_TRUE(head);
    // The pair keeps its order, so 7 is the number and true the flag.
    EXPECT_EQ(head->rights, (std::vector<std::pair<std::int64_t, bool>>{{7, true}}));
    // A one-element array is enough here, since the other members have defaults.
    EXPECT_EQ(nuv::protocol::read_template_head_in(*nuv::protocol::parse_json("[\"T\"]"))->name, "T");
}

}  // namespace head_records_test
