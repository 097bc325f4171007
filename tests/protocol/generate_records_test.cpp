/*
 * Checks the reading of the records used to generate playlists: the request itself, its options,
 * the filter view and the list of days. Two tests compare text outcomes through expect_reads,
 * which shows both the defaults filled in and the exact error messages. The last test calls the
 * typed readers directly and looks at the C++ values, which the written form cannot show.
 */
#include "protocol/requests/generate_records.hpp"

#include "protocol/json/json_reader.hpp"
#include "read_record.hpp"

#include <gtest/gtest.h>

namespace generate_records_test {

using nuv::protocol::testing::expect_reads;

// Expected output when only date and template matter: the other members show their defaults, with
// hour_to at -1 rather than 0. Two rows below share it, so a changed default has to be changed
// here once.
constexpr std::string_view kWholeDay =
    R"(ok {"date":"2024-03-31","template":4,"template_row":null,"clock":0,"hour_from":0,"hour_to":-1,"row":null,"filters":[],"retry":"ask","overwrite":false,"confirm":false,"clocks":null,"other_template":null,"export":false})";

TEST(GenerateRecords, GenerateRequest) {
    const std::string retry_list = "one of `ask`, `automatic`, `disabled`";
    // Only date and template are required. An explicit null is accepted for members whose default
    // is null, such as clocks and template_row, but hour_to, filters, retry and export refuse it
    // although they may be left out. An unknown member is skipped, yet its text must still be
    // valid JSON, so the unclosed list in the second row fails. A retry mode may be a plain string
    // or a map with one key and null, and both are written as the string. Unlike the other records
    // here, the request has no array form.
    expect_reads({
        {"GenerateRequest", R"({"sheet": 1, "date": "2024-03-31", "template": 4})", std::string(kWholeDay)},
        {"GenerateRequest", R"({"date": "2024-03-31", "template": 4, "unknown": {"x": [}]})", "error expected value"},
        {"GenerateRequest", R"({"date": "2024-03-31", "template": 4, "unknown": [1, {}], "clocks": null, "template_row": null})",
         std::string(kWholeDay)},
        {"GenerateRequest",
         R"({"date": "2024-03-31", "template": 4, "template_row": 2, "clock": 9, "hour_from": 3600000,)"
         R"( "hour_to": 7200000, "row": 12, "filters": [-1], "retry": {"automatic": null}, "overwrite": true,)"
         R"( "confirm": true, "clocks": [0, 3600000], "other_template": false, "export": true})",
         R"(ok {"date":"2024-03-31","template":4,"template_row":2,"clock":9,"hour_from":3600000,"hour_to":7200000,"row":12,"filters":[-1],"retry":"automatic","overwrite":true,"confirm":true,"clocks":[0,3600000],"other_template":false,"export":true})"},
        {"GenerateRequest", R"({"date": "2024-03-31", "date": "2024-03-31", "template": 4})", "error duplicate field `date`"},
        {"GenerateRequest", R"({"template": 4})", "error missing field `date`"},
        {"GenerateRequest", R"({"date": "2024-03-31"})", "error missing field `template`"},
        {"GenerateRequest", R"({"date": "2024-03-31", "template": 4, "retry": "Automatic"})",
         "error unknown variant `Automatic`, expected " + retry_list},
        {"GenerateRequest", R"({"date": "2024-03-31", "template": 4, "retry": null})",
         "error invalid type: unit value, expected string or map"},
        {"GenerateRequest", R"({"date": "2024-03-31", "template": 4, "filters": null})",
         "error invalid type: unit value, expected a sequence"},
        {"GenerateRequest", R"({"date": "2024-03-31", "template": 4, "hour_to": null})",
         "error invalid type: unit value, expected i64"},
        {"GenerateRequest", R"({"date": "2024-03-31", "template": 4, "export": null})",
         "error invalid type: unit value, expected a boolean"},
        {"GenerateRequest", R"({"date": "2024-03-31", "template": 4, "row": -1})",
         "error invalid value: integer `-1`, expected u64"},
        {"GenerateRequest", R"({"date": "2024-03-31", "template": 2.0})",
         "error invalid type: floating point `2.0`, expected i64"},
        {"GenerateRequest", R"({"date": "2024-02-30", "template": 4})", "error input is out of range"},
        {"GenerateRequest", R"({"date": 20240331, "template": 4})",
         "error invalid type: integer `20240331`, expected a formatted date string"},
        {"GenerateRequest", "[]", "error invalid type: sequence, expected a map"},
    });
}

TEST(GenerateRecords, OptionsViewsAndDays) {
    // GenerateOptions has no defaults, so a short array or a missing member is an error, and its
    // hours are plain strings that come back unchanged. Dates are parsed and written again in
    // padded form: 2024-2-5 becomes 2024-02-05, while 2024-02-30 has the right shape but names no
    // real day and is out of range.
    expect_reads({
        {"GenerateOptions",
         R"({"overwrite": true, "no_confirm": false, "partial": true, "template_index": 2, "auto_close": false,)"
         R"( "hour_from": "00:00", "hour_to": "48:00"})",
         R"(ok {"overwrite":true,"no_confirm":false,"partial":true,"template_index":2,"auto_close":false,"hour_from":"00:00","hour_to":"48:00"})"},
        {"GenerateOptions", R"([true, false, false, 0, true, "06:00", "12:00"])",
         R"(ok {"overwrite":true,"no_confirm":false,"partial":false,"template_index":0,"auto_close":true,"hour_from":"06:00","hour_to":"12:00"})"},
        {"GenerateOptions", "[true, false]", "error invalid length 2, expected struct GenerateOptions with 7 elements"},
        {"GenerateOptions",
         R"({"overwrite": true, "no_confirm": false, "partial": true, "template_index": 2, "auto_close": false,)"
         R"( "hour_from": 0, "hour_to": "48:00"})",
         "error invalid type: integer `0`, expected a string"},
        {"GenerateOptions", R"({"overwrite": true})", "error missing field `no_confirm`"},
        {"FilterView", R"({"shown": [], "checked": []})", R"(ok {"shown":[],"checked":[]})"},
        {"FilterView", R"([[1, 2], [2]])", R"(ok {"shown":[1,2],"checked":[2]})"},
        {"FilterView", R"({"shown": [1]})", "error missing field `checked`"},
        {"FilterView", "[[1]]", "error invalid length 1, expected struct FilterView with 2 elements"},
        {"PlaylistDayOut", R"({"channel": "RD1", "date": "2024-01-31"})", R"(ok {"channel":"RD1","date":"2024-01-31"})"},
        {"PlaylistDayOut", R"(["RD1", "2024-2-5"])", R"(ok {"channel":"RD1","date":"2024-02-05"})"},
        {"PlaylistDayOut", R"(["RD1", "2024-02-30"])", "error input is out of range"},
        {"PlaylistDayOut", R"(["RD1"])", "error invalid length 1, expected struct PlaylistDayOut with 2 elements"},
        {"PlaylistDayOut", R"({"date": "2024-01-31"})", "error missing field `channel`"},
        {"PlaylistDayOut", R"({"channel": "RD1", "date": null})",
         "error invalid type: unit value, expected a formatted date string"},
    });
}

TEST(GenerateRecords, ReadsTypedRecords) {
    using nuv::protocol::parse_json;
    // The members sheet and cmd do not belong to the record and are passed over, so a request can
    // be read straight from an object that carries other data too.
    const auto members = parse_json(R"({"sheet": 3, "cmd": "generate_day", "date": "2024-03-31", "template": 4, "clocks": [5]})");
    // The reader is given the object taken out of the parsed value, so the text has to be a JSON
    // object for this dereference to hold.
    const auto request = nuv::protocol::read_generate_request(*members->if_object());
    ASSERT_TRUE(request);
    EXPECT_EQ(request->date, (nuv::domain::Date{2024, 3, 31}));
    EXPECT_EQ(request->template_id, 4);
    EXPECT_EQ(request->hour_to, -1);
    EXPECT_EQ(request->retry, nuv::protocol::RetryMode::Ask);
    EXPECT_EQ(request->clocks, std::vector<std::int64_t>{5});
    // Left out, other_template stays without a value, which is distinct from a given false.
    EXPECT_FALSE(request->other_template);

    // One list may mix both forms: the first day is an array, the second an object. The size is
    // asserted before index 1 is used.
    const auto days = nuv::protocol::read_playlist_days(*parse_json(R"([["A", "2024-01-01"], {"channel": "B", "date": "2024-12-31"}])"));
    ASSERT_TRUE(days);
    ASSERT_EQ(days->size(), 2u);
    EXPECT_EQ((*days)[1].channel, "B");
    EXPECT_EQ((*days)[1].date, (nuv::domain::Date{2024, 12, 31}));
    // A null is refused and not taken as an empty list.
    EXPECT_EQ(nuv::protocol::read_playlist_days(*parse_json("null")).error().description,
              "invalid type: unit value, expected a sequence");
    EXPECT_EQ(nuv::protocol::read_filter_view(*parse_json("[[], []]"))->shown.size(), 0u);
    // With several members missing, the message names the first one in the record's order, here
    // overwrite.
    EXPECT_EQ(nuv::protocol::read_generate_options(*parse_json("{}")).error().description, "missing field `overwrite`");
}

}  // namespace generate_records_test
