/*
 * Feeds JSON text to the readers of tags, tag details, paste entries and schedule rows, and
 * compares the outcome with one exact string: ok and the record written back as JSON, or error and
 * the message. A table row holds the record's name, the input and the expected text, and the
 * shared expect_reads helper works through the tables. Records are accepted as objects or as
 * arrays in member order. A last test calls the typed readers and checks fields of the structs
 * they return.
 */
#include "protocol/requests/devmgr_records.hpp"

#include "protocol/json/json_reader.hpp"
#include "read_record.hpp"

#include <gtest/gtest.h>

namespace devmgr_records_test {

using nuv::protocol::testing::expect_reads;

// Members are written in the order the array form takes them, so reordering them would change both
// this text and the meaning of array input.
constexpr std::string_view kEmptyTag = R"({"id":"","description":"","enabled":false,"execute_tag":"","details":[]})";
constexpr std::string_view kEmptyRow =
    R"({"id":"","enabled":false,"description":"","days":"","date_start":"","date_end":"","hour":0,"tag":"","tag_title":""})";
// Holds the 22 members between key and raw, with no comma or brace at either end, so a case can
// put its own enabled, key and raw around it. It is a std::string because the cases join it with +
// and search it.
const std::string kEmptyDetailTail =
    R"("source_mode":"","source_machine":"","source_channel":0,"vr_mode":"","vr_input":0,"vr_output":0,"vr_playout_assignment":false,"vr_playout_machine":"","vr_playout_channel":0,"gpi_mode":"","gpi_port":0,"gpi_value":0,"gpi_hold_for":0,"serial_mode":"","serial_command":"","tcpip_command":"","udp_command":"","application_arguments":"","processor_param":"","processor_value":"","projector_param":"","projector_value":"")";

TEST(DevMgrRecords, Tag) {
    // Absent members take defaults in both forms, so three elements leave execute_tag and details
    // empty. An explicit null is not absence and is refused, as is a repeated member even when
    // both values agree.
    expect_reads({
        {"Tag", "{}", "ok " + std::string(kEmptyTag)},
        {"Tag", "[]", "ok " + std::string(kEmptyTag)},
        {"Tag", R"(["A1", "Start", true])",
         R"(ok {"id":"A1","description":"Start","enabled":true,"execute_tag":"","details":[]})"},
        {"Tag", R"(["A1", "Start", true, "", [], 1])", "error invalid length 6, expected 5 elements in sequence"},
        {"Tag", R"({"enabled": null})", "error invalid type: unit value, expected a boolean"},
        {"Tag", R"({"enabled": 1})", "error invalid type: integer `1`, expected a boolean"},
        {"Tag", R"({"id": "a", "id": "a"})", "error duplicate field `id`"},
        {"Tag", R"({"details": [{"gpi_value": 1.0}]})", "error invalid type: floating point `1.0`, expected i64"},
        {"Tag", "null", "error invalid type: unit value, expected struct Tag"},
    });
}

TEST(DevMgrRecords, TagDetail) {
    // The second case swaps in its value by replacing the 13 characters of "gpi_value":0.
    // 18446744073709551615 is an integer too large for i64, so it is an invalid value, whereas 1.0
    // is an invalid type. A raw pair that is too short and one that is too long give different
    // messages.
    expect_reads({
        {"TagDetail", R"({"Color": 3})", R"(ok {"enabled":false,"key":"",)" + kEmptyDetailTail + R"(,"raw":[]})"},
        {"TagDetail", R"({"gpi_value": -5, "key": "GPI1"})",
         R"(ok {"enabled":false,"key":"GPI1",)" +
             std::string(kEmptyDetailTail).replace(kEmptyDetailTail.find(R"("gpi_value":0)"), 13, R"("gpi_value":-5)") +
             R"(,"raw":[]})"},
        {"TagDetail", R"({"gpi_value": 1.0})", "error invalid type: floating point `1.0`, expected i64"},
        {"TagDetail", R"({"source_channel": 18446744073709551615})",
         "error invalid value: integer `18446744073709551615`, expected i64"},
        {"TagDetail", R"({"raw": [["Key", "V1"], ["Enabled", "1"]]})",
         R"(ok {"enabled":false,"key":"",)" + kEmptyDetailTail + R"(,"raw":[["Key","V1"],["Enabled","1"]]})"},
        {"TagDetail", R"({"raw": [["Key"]]})", "error invalid length 1, expected a tuple of size 2"},
        {"TagDetail", R"({"raw": [["Key", "a", "b"]]})", "error invalid length 3, expected 2 elements in sequence"},
        {"TagDetail", R"({"raw": [[]]})", "error invalid length 0, expected a tuple of size 2"},
        {"TagDetail", R"({"raw": [{"Key": "a"}]})", "error invalid type: map, expected a tuple of size 2"},
        {"TagDetail", R"({"raw": [["Key", 1]]})", "error invalid type: integer `1`, expected a string"},
        {"TagDetail", R"({"raw": null})", "error invalid type: unit value, expected a sequence"},
    });
    // Twenty-five members in the array form; a twenty-sixth is refused.
    std::string all = R"([true, "K", "PLAYOUT", "PC1", 2, "AFV", 1, 2, true, "PC2", 3, "BIT", 4, 1, 500, "HEX",)"
                      R"( "0A FF", "tcp", "udp", "-x", "VOLUME", "50", "LAMP", "1", [["a", "b"]]])";
    // Neighbouring members of the same type hold different values, so reading two of them in
    // swapped order would show in the output.
    expect_reads({{"TagDetail", all,
                   R"(ok {"enabled":true,"key":"K","source_mode":"PLAYOUT","source_machine":"PC1","source_channel":2,"vr_mode":"AFV","vr_input":1,"vr_output":2,"vr_playout_assignment":true,"vr_playout_machine":"PC2","vr_playout_channel":3,"gpi_mode":"BIT","gpi_port":4,"gpi_value":1,"gpi_hold_for":500,"serial_mode":"HEX","serial_command":"0A FF","tcpip_command":"tcp","udp_command":"udp","application_arguments":"-x","processor_param":"VOLUME","processor_value":"50","projector_param":"LAMP","projector_value":"1","raw":[["a","b"]]})"}});
    // Inserting before the last character puts the extra element inside the outer array, after
    // raw. It changes the text in place, so the accepted case has to run first.
    all.insert(all.size() - 1, ", 1");
    expect_reads({{"TagDetail", all, "error invalid length 26, expected 25 elements in sequence"}});
}

TEST(DevMgrRecords, PasteTagAndScheduleRow) {
    // In a PasteTag only mode has a default; tag is required, and its absence reads as a missing
    // field in an object but as length 0 in an array. The hour is a plain integer kept as given,
    // so 93000 is read while the string "093000" is refused.
    expect_reads({
        {"PasteTag", R"({"tag": {}, "mode": "overwrite"})",
         R"(ok {"tag":)" + std::string(kEmptyTag) + R"(,"mode":"overwrite"})"},
        {"PasteTag", R"([{"description": "D"}])",
         R"(ok {"tag":{"id":"","description":"D","enabled":false,"execute_tag":"","details":[]},"mode":""})"},
        {"PasteTag", R"({"mode": "overwrite"})", "error missing field `tag`"},
        {"PasteTag", "[]", "error invalid length 0, expected struct PasteTag with 2 elements"},
        {"PasteTag", R"([{}, "add", 1])", "error invalid length 3, expected 2 elements in sequence"},
        {"PasteTag", R"({"tag": null})", "error invalid type: unit value, expected struct Tag"},
        {"ScheduleRow", "{}", "ok " + std::string(kEmptyRow)},
        {"ScheduleRow", R"({"hour": 93000})",
         R"(ok {"id":"","enabled":false,"description":"","days":"","date_start":"","date_end":"","hour":93000,"tag":"","tag_title":""})"},
        {"ScheduleRow", R"({"hour": "093000"})", "error invalid type: string \"093000\", expected i64"},
        {"ScheduleRow", R"(["R1", true, "Night", "1111100", "20240101", "20241231", 230000, "A+B", "a+b"])",
         R"(ok {"id":"R1","enabled":true,"description":"Night","days":"1111100","date_start":"20240101","date_end":"20241231","hour":230000,"tag":"A+B","tag_title":"a+b"})"},
        {"ScheduleRow", R"(["R1", true, "Night", "1111100", "20240101", "20241231", 230000, "A+B", "a+b", ""])",
         "error invalid length 10, expected 9 elements in sequence"},
    });
}

TEST(DevMgrRecords, ReadsTypedRecords) {
    using nuv::protocol::parse_json;
    // From the outside in: the list, one entry in array form, its tag in object form, then the
    // tag's details. Reading it shows that the two forms can be mixed at different levels.
    const auto items = nuv::protocol::read_paste_tags(*parse_json(R"([[{"id": "X", "details": [{"enabled": true}]}, "rename"]])"));
    ASSERT_TRUE(items);
    ASSERT_EQ(items->size(), 1u);
    EXPECT_EQ((*items)[0].mode, "rename");
    EXPECT_EQ((*items)[0].tag.id, "X");
    ASSERT_EQ((*items)[0].tag.details.size(), 1u);
    EXPECT_TRUE((*items)[0].tag.details[0].enabled);
    // The description holds the bare message; the "error " prefix in the tables is not part of it.
    EXPECT_EQ(nuv::protocol::read_paste_tags(*parse_json("{}")).error().description, "invalid type: map, expected a sequence");
    EXPECT_EQ(nuv::protocol::read_tag(*parse_json(R"({"description": "D"})"))->description, "D");
    EXPECT_EQ(nuv::protocol::read_schedule_row(*parse_json("[\"R\"]"))->id, "R");
}

}  // namespace devmgr_records_test
