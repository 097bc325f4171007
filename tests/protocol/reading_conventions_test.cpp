// The rules every record reader shares, shown on records of several kinds: positions of
// record errors, choices in their two forms, and the order in which faults are reported.

#include "record_kinds.hpp"

#include "read_record.hpp"

#include <gtest/gtest.h>

namespace reading_conventions_test {

using nuv::protocol::testing::expect_reads;

std::string full_error(std::string_view kind, std::string_view text) {
    auto result = nuv::protocol::read_record_text(*nuv::protocol::find_record_kind(kind), text);
    return result ? "ok" : result.error().message();
}

// A record's error names the position where the parse of its value ended; a syntax error,
// where it was found, even when the record would fail too.
TEST(ReadingConventions, ErrorsCarryTheirPosition) {
    EXPECT_EQ(full_error("SortKey", "{\"column\": 5}"), "invalid type: integer `5`, expected a string at line 1 column 13");
    EXPECT_EQ(full_error("SortKey", "{\n  \"descending\": true\n}\n\n"), "missing field `column` at line 3 column 1");
    EXPECT_EQ(full_error("SortKey", "[\"a\", tru]"), "expected ident at line 1 column 10");
    EXPECT_EQ(full_error("SortKey", "[\"a\"] x"), "trailing characters at line 1 column 7");
    // The record is read before what follows it is looked at.
    EXPECT_EQ(full_error("SortKey", "[] x"), "invalid length 0, expected struct SortKey with 2 elements at line 1 column 2");
}

TEST(ReadingConventions, ChoicesReadFromANameOrASingleKeyObject) {
    expect_reads({
        {"TreePickKind", R"("group")", R"(ok "group")"},
        {"TreePickKind", R"({"group": null})", R"(ok "group")"},
        {"TreePickKind", R"({"group": {}})", R"(ok "group")"},
        {"TreePickKind", R"("Group")",
         "error unknown variant `Group`, expected one of `filter`, `group`, `category`, `property`, `hide`"},
        {"TreePickKind", R"({"Group": null})",
         "error unknown variant `Group`, expected one of `filter`, `group`, `category`, `property`, `hide`"},
        {"TreePickKind", R"({"group": 1})", "error invalid type: integer `1`, expected unit"},
        {"TreePickKind", R"({"group": []})", "error invalid type: sequence, expected unit"},
        {"TreePickKind", R"({"group": {"a": 1}})", "error invalid type: map, expected unit"},
        {"TreePickKind", R"({})", "error invalid value: map, expected map with a single key"},
        {"TreePickKind", R"({"group": null, "hide": null})", "error invalid value: map, expected map with a single key"},
        {"TreePickKind", "null", "error invalid type: unit value, expected string or map"},
        {"TreePickKind", "1", "error invalid type: integer `1`, expected string or map"},
        {"TreePickKind", R"(["group"])", "error invalid type: sequence, expected string or map"},
        // The name is looked up before the value beside it.
        {"TreePickKind", R"({"x": 1})",
         "error unknown variant `x`, expected one of `filter`, `group`, `category`, `property`, `hide`"},
        {"ImportOperation", R"({"MOVE": {}})", R"(ok "MOVE")"},
        {"ImportOperation", R"("move")", "error unknown variant `move`, expected one of `COPY`, `MOVE`, `LINK`"},
        {"ExistingFileMode", R"("COPY")",
         "error unknown variant `COPY`, expected one of `overwrite`, `copy`, `original`, `skip`"},
        {"NameFormat", R"("ARTIST-TITLE")", R"(ok "ARTIST-TITLE")"},
        {"DuplicateMode", R"("copy")", R"(ok "copy")"},
        {"DuplicateFileMode", R"("insert")", R"(ok "insert")"},
        {"LogSource", R"("rasto_details")", R"(ok "rasto_details")"},
        {"LogSource", R"("rasto_detail")",
         "error unknown variant `rasto_detail`, expected one of `velmo`, `rasto`, `rasto_details`, `rasto_memory`, "
         "`rasto_transmitted`"},
        {"LogSource", "true", "error invalid type: boolean `true`, expected string or map"},
        {"RetryMode", R"({"automatic": null})", R"(ok "automatic")"},
    });
}

// The first fault in the order of the text is the one reported; names a record does not
// have are skipped without their value being looked at.
TEST(ReadingConventions, TheFirstFaultInTextOrderWins) {
    expect_reads({
        {"SortKey", R"({"descending": "x", "column": 5})", "error invalid type: string \"x\", expected a boolean"},
        {"SortKey", R"({"column": 5, "column": "a"})", "error invalid type: integer `5`, expected a string"},
        {"SortKey", R"({"column": "a", "column": 5})", "error duplicate field `column`"},
        {"SortKey", R"({"x": 1, "x": 2, "column": "a"})", R"(ok {"column":"a","descending":false})"},
        {"SortKey", R"([5, "x"])", "error invalid type: integer `5`, expected a string"},
        {"SortKey", R"([5, true, 3])", "error invalid type: integer `5`, expected a string"},
        {"Condition", R"(["equals", 1, 2, 3])", "error invalid type: integer `1`, expected a string"},
        {"ViewColumn", R"({"width": -1})", "error invalid value: integer `-1`, expected u32"},
        {"ViewColumn", R"({"name": "a"})", "error missing field `display_index`"},
    });
}

// Numbers are classified by how they are written: integer members refuse a fraction or an
// exponent, and integers beyond the 64-bit ranges are floating point.
TEST(ReadingConventions, IntegerMembers) {
    expect_reads({
        {"FilterView", R"({"shown": [9223372036854775807, -9223372036854775808], "checked": []})",
         R"(ok {"shown":[9223372036854775807,-9223372036854775808],"checked":[]})"},
        {"FilterView", R"({"shown": [9223372036854775808], "checked": []})",
         "error invalid value: integer `9223372036854775808`, expected i64"},
        {"FilterView", R"({"shown": [-9223372036854775809], "checked": []})",
         "error invalid type: floating point `-9223372036854776000.0`, expected i64"},
        {"FilterView", R"({"shown": [18446744073709551616], "checked": []})",
         "error invalid type: floating point `18446744073709552000.0`, expected i64"},
        {"FilterView", R"({"shown": [5.0], "checked": []})", "error invalid type: floating point `5.0`, expected i64"},
        {"FilterView", R"({"shown": [5e0], "checked": []})", "error invalid type: floating point `5.0`, expected i64"},
        {"FilterView", R"({"shown": [-0], "checked": []})", R"(ok {"shown":[0],"checked":[]})"},
        {"FilterView", R"({"shown": ["5"], "checked": []})", "error invalid type: string \"5\", expected i64"},
        {"GenerateRequest", R"({"date": "2024-01-01", "template": 1, "row": 18446744073709551615})",
         R"(ok {"date":"2024-01-01","template":1,"template_row":null,"clock":0,"hour_from":0,"hour_to":-1,"row":18446744073709551615,"filters":[],"retry":"ask","overwrite":false,"confirm":false,"clocks":null,"other_template":null,"export":false})"},
        {"GenerateRequest", R"({"date": "2024-01-01", "template": 1, "row": 18446744073709551616})",
         "error invalid type: floating point `18446744073709552000.0`, expected u64"},
    });
}

TEST(ReadingConventions, EveryRecordKindHasAName) {
    for (const auto& kind : nuv::protocol::record_kinds())
        EXPECT_EQ(nuv::protocol::find_record_kind(kind.name), &kind) << kind.name;
    EXPECT_EQ(nuv::protocol::find_record_kind("Nothing"), nullptr);
}

}  // namespace reading_conventions_test
