/*
 * Checks how an import command and a few related choice values are read from JSON, and fixes the
 * wording of the errors. The table test goes through expect_reads, which finds a reader by its
 * record kind and compares one string: "ok" with canonical JSON, or "error" with the description.
 * The later tests parse a text themselves, hand the value to a reader and look at the typed
 * result. Expected outputs that rest on defaults are mostly built by minimal() from one shared
 * tail of settings.
 */
#include "protocol/requests/import_records.hpp"

#include "protocol/json/json_reader.hpp"
#include "read_record.hpp"

#include <gtest/gtest.h>

namespace import_records_test {

using nuv::protocol::testing::expect_reads;

// Starts without an opening brace but ends with the closing one, because minimal() appends it to
// the command's own members. The settings thus lie flat in the same JSON object, though the C++
// struct keeps them under settings.
constexpr std::string_view kDefaultSettings =
    R"("subfolder":"","operation":"COPY","profile":"","name_format":"DEFAULT","metadata":false,"existing_file":"copy","duplicate":"skip"})";

// The source is pasted in as raw JSON, so minimal("-2") yields "source":-2. The leading "ok " is
// part of what read_record returns and has to be there for the strings to match.
std::string minimal(std::string_view source) {
    return R"(ok {"grid":null,"sheet":null,"segment_files":[],"advertising":false,"files":[],"source":)" +
           std::string(source) + "," + std::string(kDefaultSettings);
}

TEST(ImportRecords, ImportRequest) {
    const std::string operation_list = "one of `COPY`, `MOVE`, `LINK`";
    // Names are case sensitive: "Source" is skipped like any unknown name, so with nothing else
    // the row ends in a missing source. Leaving out a setting gives its default, but an explicit
    // null does not: subfolder, advertising and existing_file refuse it, while grid accepts null.
    expect_reads({
        {"ImportRequest", R"({"files": [], "source": 2})", minimal("2")},
        {"ImportRequest", R"({"cmd": "import", "source": -2, "Source": "x", "files": [], "grid": null})", minimal("-2")},
        {"ImportRequest",
         R"({"grid": 3, "sheet": 4, "segment_files": ["a.mp3", ""], "advertising": true, "files": ["/m/x.mp3"],)"
         R"( "source": 1, "subfolder": "sub", "operation": "LINK", "profile": "p", "name_format": "TITLE-ARTIST",)"
         R"( "metadata": true, "existing_file": "original", "duplicate": "overwrite"})",
         R"(ok {"grid":3,"sheet":4,"segment_files":["a.mp3",""],"advertising":true,"files":["/m/x.mp3"],"source":1,"subfolder":"sub","operation":"LINK","profile":"p","name_format":"TITLE-ARTIST","metadata":true,"existing_file":"original","duplicate":"overwrite"})"},
        {"ImportRequest", R"({"source": 2})", "error missing field `files`"},
        {"ImportRequest", "{}", "error missing field `files`"},
        // The command's own members are read before any setting.
        {"ImportRequest", R"({"operation": "bad", "source": 1})", "error missing field `files`"},
        {"ImportRequest", R"({"operation": "bad", "files": [], "source": 1})",
         "error unknown variant `bad`, expected " + operation_list},
        {"ImportRequest", R"({"source": 1, "files": [], "grid": -1})", "error invalid value: integer `-1`, expected u64"},
        {"ImportRequest", R"({"files": [], "Source": 1})", "error missing field `source`"},
        {"ImportRequest", R"({"files": [], "source": 1, "source": 1})", "error duplicate field `source`"},
        {"ImportRequest", R"({"files": [], "files": [], "source": 1})", "error duplicate field `files`"},
        {"ImportRequest", R"({"files": [], "source": "1"})", "error invalid type: string \"1\", expected i64"},
        {"ImportRequest", R"({"files": null, "source": 1})", "error invalid type: unit value, expected a sequence"},
        {"ImportRequest", R"({"files": [], "source": 1, "subfolder": null})",
         "error invalid type: unit value, expected a string"},
        {"ImportRequest", R"({"files": [], "source": 1, "advertising": null})",
         "error invalid type: unit value, expected a boolean"},
        {"ImportRequest", R"({"files": [], "source": 1, "existing_file": null})",
         "error invalid type: unit value, expected string or map"},
        {"ImportRequest", R"({"files": [], "source": 1, "operation": {"MOVE": null}})",
         R"(ok {"grid":null,"sheet":null,"segment_files":[],"advertising":false,"files":[],"source":1,"subfolder":"","operation":"MOVE","profile":"","name_format":"DEFAULT","metadata":false,"existing_file":"copy","duplicate":"skip"})"},
        {"ImportRequest", R"({"files": [], "source": 1, "operation": {"MOVE": 1}})",
         "error invalid type: integer `1`, expected unit"},
        {"ImportRequest", R"({"files": [], "source": 1, "operation": {"MOVE": null, "LINK": null}})",
         "error invalid value: map, expected map with a single key"},
        {"ImportRequest", R"({"files": [], "source": 1, "existing_file": "COPY"})",
         "error unknown variant `COPY`, expected one of `overwrite`, `copy`, `original`, `skip`"},
        {"ImportRequest", "[]", "error invalid type: sequence, expected a map"},
    });
}

TEST(ImportRecords, ReadsTheCommandsMembers) {
    const auto value = nuv::protocol::parse_json(R"({"cmd": "import", "files": ["a"], "source": 3, "duplicate": "copy"})");
    const auto request = nuv::protocol::read_import_request(*value->if_object());
    // Ends the test on a failed read, since the lines below dereference the request.
    ASSERT_TRUE(request);
    EXPECT_EQ(request->files, std::vector<std::string>{"a"});
    EXPECT_FALSE(request->grid);
    EXPECT_EQ(request->settings.source, 3);
    // The text says copy while the default is skip, so this shows that the given value wins. The
    // next check is the reverse: existing_file is absent from the text and takes its default.
    EXPECT_EQ(request->settings.duplicate, nuv::protocol::DuplicateMode::Copy);
    EXPECT_EQ(request->settings.existing_file, nuv::protocol::ExistingFileMode::Copy);
}

TEST(ImportRecords, SendCopiesAndLogSources) {
    using nuv::protocol::parse_json;
    EXPECT_EQ(*nuv::protocol::read_duplicate_file_mode(*parse_json("\"overwrite\"")),
              nuv::protocol::DuplicateFileMode::Overwrite);
    // The object form of a choice takes an empty map as well as null beside the name.
    EXPECT_EQ(*nuv::protocol::read_duplicate_file_mode(*parse_json(R"({"skip": {}})")),
              nuv::protocol::DuplicateFileMode::Skip);
    // The lookup is case sensitive, and description holds the error text without a position.
    EXPECT_EQ(nuv::protocol::read_duplicate_file_mode(*parse_json("\"Insert\"")).error().description,
              "unknown variant `Insert`, expected one of `insert`, `overwrite`, `skip`");
    EXPECT_EQ(*nuv::protocol::read_log_source(*parse_json("\"rasto_details\"")), nuv::protocol::LogSource::RastoDetails);
    EXPECT_EQ(nuv::protocol::read_log_source(*parse_json("3")).error().description,
              "invalid type: integer `3`, expected string or map");
}

}  // namespace import_records_test
