// Commands read from their messages, group by group: the object and array forms, the
// members' defaults and nulls, missing, repeated and mistyped members, and the records and
// edit operations nested in them, with the exact texts.

#include "protocol/commands/command_reader.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace command_reading_test {

// One row of a table: a message as it arrives and the single line that outcome must make of it.
// Both members are strings, so an expected text shared by several rows can be joined with + from a
// constant, as the import, generation, print and event tests do.
struct Case {
    std::string text;
    std::string expected;  // "ok <canonical JSON>" or "error <message without position>"
};

// Reads one text and folds the result into a single comparable line. A command that was read is
// written back in full, so the members a message left out show the values they received: {"cmd":
// "check_files"} becomes ok {"cmd":"check_files","unlisted":false}. The prefixes ok and error keep
// the two kinds of result apart.
std::string outcome(std::string_view text) {
    auto command = nuv::protocol::read_command_text(text);
    // The description leaves out the position, so the rows can state the fault alone; positions
    // are compared through full_error. This return has to come before the dereference below,
    // because a failed read holds no command.
    if (!command) return "error " + command.error().description;
    nuv::protocol::JsonWriter writer;
    // Writing puts cmd first and the members in the writer's own order, whatever order the message
    // had. That lets one expected text serve the object form, the array form and shuffled members
    // alike.
    nuv::protocol::write_command(writer, *command);
    return "ok " + writer.text();
}

// Runs a table through outcome, row by row. EXPECT_EQ records a mismatch and lets the loop go on,
// so one run reports the failing rows together instead of stopping at the first of them.
void expect_commands(const std::vector<Case>& cases) {
    // In a failure report the rows share this one source line, so the input is appended to show
    // which row it was.
    for (const Case& c : cases) EXPECT_EQ(outcome(c.text), c.expected) << c.text;
}

// Gives the complete error message with its line and column, which outcome drops. A successful
// read gives the bare word ok, so an expected error that does not occur shows up as a plain
// mismatch of texts.
std::string full_error(std::string_view text) {
    auto command = nuv::protocol::read_command_text(text);
    return command ? "ok" : command.error().message();
}

// Uses close_grid, with its single required member, and commands without members to fix the basic
// rules of shape and name. A message is an object with cmd at any place, or an array with the name
// first and the members after it in order. A bare string is refused even when it holds a valid
// name, and so are numbers and null. Names are compared exactly: a capital letter or a trailing
// blank makes them unknown, and nothing is trimmed or folded.
TEST(CommandReading, ShapesNamesAndUnitCommands) {
    // The tail of the message for an unknown name, which lists the known names in the reader's
    // order. Adding, renaming or moving a command changes that message, so this list has to change
    // at the same place. The position test below also relies on login being the first name and
    // event_build the last.
    const std::string all_names =
        "one of `login`, `logout`, `set_channel`, `open_grid`, `close_grid`, `query`, `rows`, `ids`, `save_view`, "
        "`load_view`, `delete_view`, `export`, `delete`, `image`, `open_element`, `open_elements`, `save_element`, "
        "`segment_sources`, `import_segments`, `media_edit`, `media_edit_result`, `import_options`, "
        "`import_subfolders`, `browse`, `import`, `import_status`, `import_cancel`, `external_options`, "
        "`external_import`, `external_export`, `channel_copy_options`, `channel_copy`, `send_options`, `send_check`, "
        "`send`, `recycle_file`, `recycle_segment_file`, `recycle_restore`, `song_packet`, `find_songs`, "
        "`save_song_packet`, `artist_packet`, `save_artist_packet`, `filter_tree`, `set_tree_filter`, `dev_mgr_info`, "
        "`set_dev_mgr`, `dev_tags`, `save_dev_tag`, `paste_dev_tags`, `dev_schedule`, `save_dev_schedule`, "
        "`packet_songs`, `close_element`, `filter_archive`, `field_values`, `filter_count`, `save_filter`, "
        "`save_rule`, `open_playlist`, `playlist_edit`, `save_playlist`, `open_clock`, `open_show_clock`, "
        "`clock_edit`, `save_clock_head`, `clock_note_form`, `clone_clock`, `open_template`, `template_edit`, "
        "`save_template_head`, `export_clock`, `export_template`, `open_schedule`, `history`, `export_playlists`, "
        "`schedule_clocks`, `schedule_print`, `tools_options`, `log_days`, `check_files`, `database_info`, "
        "`export_database`, `database_backup`, `database_restore`, `open_general_settings`, `test_db_connection`, "
        "`play`, `play_row`, `play_sheet`, `play_file`, `rights_send_options`, `send_rights`, `save_setup`, "
        "`log_read`, `schedule_day`, `schedule_edit`, `save_schedule`, `schedule_days`, `delete_schedule_day`, "
        "`schedule_note_form`, `export_schedule`, `schedule_missing_files`, `schedule_export_aux`, "
        "`schedule_import_adv`, `schedule_import`, `generate_form`, `generate_day`, `generate_filters`, "
        "`save_generate_view`, `save_filter_selection`, `schedule_row_log`, `composition_edit`, `save_composition`, "
        "`event_sources`, `event_parse`, `event_build`";
    // Array lengths leave out the name, so ["close_grid", 4, 5] has length 2; too few and too many
    // elements are worded differently. The largest u64, 18446744073709551615, is taken, but one
    // more no longer fits an integer and is read as a floating point number, so the fault is a
    // wrong type and not a wrong value. An unknown member is skipped in an object, with whatever
    // is nested in it, while a surplus array element is an error: import_status ignores "grid":
    // -1, but ["logout", 1] fails.
    expect_commands({
        {R"({"grid": 4, "cmd": "close_grid"})", R"(ok {"cmd":"close_grid","grid":4})"},
        {R"(["close_grid", 4])", R"(ok {"cmd":"close_grid","grid":4})"},
        {R"({"cmd": "close_grid", "grid": 4, "x": [1, {"y": null}]})", R"(ok {"cmd":"close_grid","grid":4})"},
        {R"({"cmd": "close_grid", "cmd": "close_grid", "grid": 4})", "error duplicate field `cmd`"},
        {R"({"grid": 4})", "error missing field `cmd`"},
        {"[]", "error missing field `cmd`"},
        {R"({"cmd": "Close_Grid", "grid": 4})", "error unknown variant `Close_Grid`, expected " + all_names},
        {R"({"cmd": "close_grid "})", "error unknown variant `close_grid `, expected " + all_names},
        {R"({"cmd": 4})", "error invalid type: integer `4`, expected variant identifier"},
        {R"({"cmd": null})", "error invalid type: unit value, expected variant identifier"},
        {"[4]", "error invalid type: integer `4`, expected variant identifier"},
        {"5", "error invalid type: integer `5`, expected internally tagged enum Command"},
        {R"("close_grid")", "error invalid type: string \"close_grid\", expected internally tagged enum Command"},
        {"null", "error invalid type: unit value, expected internally tagged enum Command"},
        {R"({"cmd": "close_grid", "grid": 4, "grid": 5})", "error duplicate field `grid`"},
        {R"({"cmd": "close_grid"})", "error missing field `grid`"},
        {R"(["close_grid"])", "error invalid length 0, expected struct variant Command::CloseGrid with 1 element"},
        {R"(["close_grid", 4, 5])", "error invalid length 2, expected 1 element in sequence"},
        {R"({"cmd": "close_grid", "grid": -1})", "error invalid value: integer `-1`, expected u64"},
        {R"({"cmd": "close_grid", "grid": 4.0})", "error invalid type: floating point `4.0`, expected u64"},
        {R"({"cmd": "close_grid", "grid": "4"})", "error invalid type: string \"4\", expected u64"},
        {R"({"cmd": "close_grid", "grid": null})", "error invalid type: unit value, expected u64"},
        {R"({"cmd": "close_grid", "grid": 18446744073709551615})",
         R"(ok {"cmd":"close_grid","grid":18446744073709551615})"},
        {R"({"cmd": "close_grid", "grid": 18446744073709551616})",
         "error invalid type: floating point `18446744073709552000.0`, expected u64"},
        {R"({"cmd": "logout", "x": 1})", R"(ok {"cmd":"logout"})"},
        {R"(["logout"])", R"(ok {"cmd":"logout"})"},
        {R"(["logout", 1])", "error invalid length 1, expected 0 elements in sequence"},
        {R"({"cmd": "import_status", "grid": -1})", R"(ok {"cmd":"import_status"})"},
        {R"(["channel_copy_options", "x"])", "error invalid length 1, expected 0 elements in sequence"},
    });
}

// Faults of the syntax, of the shape and of the name are placed where the reader found
// them, the name as soon as it was read; faults of the members after the command.
TEST(CommandReading, ErrorsCarryTheirPositions) {
    // The name is refused at its closing quote, column 14, so the broken array behind it is not
    // reached. A reader that parsed the whole text before looking at the name would report the
    // syntax fault here instead.
    const std::string unknown = full_error(R"({"cmd": "nope", "grid": [})");
    // Just the two ends of the long list are compared here, since its full wording is already
    // pinned in the test above. The text itself goes into the failure report because a false
    // starts_with would not show it.
    EXPECT_TRUE(unknown.starts_with("unknown variant `nope`, expected one of `login`, ")) << unknown;
    EXPECT_TRUE(unknown.ends_with("`event_build` at line 1 column 14")) << unknown;
    // With the order turned round, the syntax fault comes first and wins: the brace at column 11
    // stands where the array needs a value or its closing bracket, and the unknown name after it
    // is not reported.
    EXPECT_EQ(full_error(R"({"grid": [}, "cmd": "nope"})"), "expected value at line 1 column 11");
    // The repeat is noticed when the second key ends, at column 27, before its value is looked at.
    // So the number 1, which would be a wrong type for a name, does not change the message.
    EXPECT_EQ(full_error(R"({"cmd": "close_grid", "cmd": 1})"), "duplicate field `cmd` at line 1 column 27");
    // For a cmd of the wrong type the column is that of the value: the digit 4 is the ninth
    // character of the text.
    EXPECT_EQ(full_error(R"({"cmd": 4, "grid": 1})"), "invalid type: integer `4`, expected variant identifier at line 1 column 9");
    EXPECT_EQ(full_error("{\"grid\": 4}\n"), "missing field `cmd` at line 1 column 11");
    // A fault in the members, here the absent grid, is placed at the end of the command: the
    // bracket at column 14. The two blanks behind it are not counted.
    EXPECT_EQ(full_error("[\"close_grid\"]  "), "invalid length 0, expected struct variant Command::CloseGrid with 1 element at line 1 column 14");
    // The command is complete at column 32, yet the text is refused because something other than
    // white space follows it. Column 34 is that of the x, so the blank between them is skipped.
    EXPECT_EQ(full_error(R"({"cmd": "close_grid", "grid": 1} x)"), "trailing characters at line 1 column 34");
}

// The member channel shows that the same name can follow different rules in two commands. For
// login it may be missing or null, and both are written as null. For set_channel it has to be
// there and has to be a string, so a missing one and a null one give two different errors. An
// empty password is a string like another and passes; the reader checks the type, not the content.
// Members that login does not know, such as remember, leave no trace in the command.
TEST(CommandReading, SessionAndChannel) {
    // An optional member at the end of an array can simply be left off: ["login", "anna", "x"]
    // gets a null channel. With ["login", "anna"] reading stops where the password should stand,
    // after one member, hence length 1. The 3 in the expected part counts the optional channel
    // too, so it is the full number of places and not the least number needed. With "RD1" and one
    // element more there are four members for three places, which is the other wording.
    expect_commands({
        {R"({"cmd": "login", "user": "anna", "password": ""})",
         R"(ok {"cmd":"login","user":"anna","password":"","channel":null})"},
        {R"({"password": "x", "cmd": "login", "user": "anna", "remember": true, "channel": null})",
         R"(ok {"cmd":"login","user":"anna","password":"x","channel":null})"},
        {R"(["login", "anna", "x"])", R"(ok {"cmd":"login","user":"anna","password":"x","channel":null})"},
        {R"(["login", "anna", "x", null])", R"(ok {"cmd":"login","user":"anna","password":"x","channel":null})"},
        {R"(["login", "anna", "x", "RD1"])", R"(ok {"cmd":"login","user":"anna","password":"x","channel":"RD1"})"},
        {R"(["login", "anna"])", "error invalid length 1, expected struct variant Command::Login with 3 elements"},
        {R"(["login", "anna", "x", "RD1", 1])", "error invalid length 4, expected 3 elements in sequence"},
        {R"({"cmd": "login", "password": "x"})", "error missing field `user`"},
        {R"({"cmd": "login", "user": "anna"})", "error missing field `password`"},
        {R"({"cmd": "login", "user": 5, "password": "x"})", "error invalid type: integer `5`, expected a string"},
        {R"({"cmd": "set_channel", "channel": "RD2"})", R"(ok {"cmd":"set_channel","channel":"RD2"})"},
        {R"({"cmd": "set_channel"})", "error missing field `channel`"},
        {R"({"cmd": "set_channel", "channel": null})", "error invalid type: unit value, expected a string"},
        {R"(["set_channel"])", "error invalid length 0, expected struct variant Command::SetChannel with 1 element"},
        {R"(["set_channel", "a", "b"])", "error invalid length 2, expected 1 element in sequence"},
        {R"({"cmd": "logout", "session": {"a": [1]}})", R"(ok {"cmd":"logout"})"},
    });
}

// Two kinds of optional member appear side by side. Some, such as parent, to and seek, become null
// when left out and also accept a written null. Others have a value of their own, such as "" for
// suffix, 0 for from and [] for selected or ids; these can be left out, but a null is refused
// because it does not stand for the default. The rule belongs to the command, not to the member's
// name: load_view does without a name, delete_view requires one.
TEST(CommandReading, GridsAndViews) {
    // An empty query or view object is enough, and it is written back with its members filled in.
    // In an array the places must match: ["save_view", 2, {"columns": []}] offers the map as the
    // name and fails, so an unnamed view needs a null in second place. For ["save_view", 2] the
    // length is 2 although one member was given, because the skipped name is filled in and counted
    // before the absent view is met. Row ids may mix numbers, strings and null and keep their
    // kinds, but a nested array is none of these.
    expect_commands({
        {R"({"cmd": "open_grid", "table": "songs"})", R"(ok {"cmd":"open_grid","table":"songs","suffix":"","parent":null})"},
        {R"(["open_grid", "songs", "_x", -3])", R"(ok {"cmd":"open_grid","table":"songs","suffix":"_x","parent":-3})"},
        {R"({"cmd": "open_grid", "table": "songs", "suffix": null})", "error invalid type: unit value, expected a string"},
        {R"({"cmd": "open_grid"})", "error missing field `table`"},
        {R"({"cmd": "rows", "grid": 2, "offset": 0, "limit": 50})", R"(ok {"cmd":"rows","grid":2,"offset":0,"limit":50})"},
        {R"({"cmd": "rows", "grid": 2, "limit": 50})", "error missing field `offset`"},
        {R"({"cmd": "rows", "grid": 2, "offset": -1, "limit": 50})", "error invalid value: integer `-1`, expected usize"},
        {R"({"cmd": "rows", "grid": 2, "offset": 1.5, "limit": 50})",
         "error invalid type: floating point `1.5`, expected usize"},
        {R"(["rows", 2, 0])", "error invalid length 2, expected struct variant Command::Rows with 3 elements"},
        {R"({"cmd": "ids", "grid": 2})", R"(ok {"cmd":"ids","grid":2,"from":0,"to":null})"},
        {R"({"cmd": "ids", "grid": 2, "to": null})", R"(ok {"cmd":"ids","grid":2,"from":0,"to":null})"},
        {R"(["ids", 2, 5, 9])", R"(ok {"cmd":"ids","grid":2,"from":5,"to":9})"},
        {R"({"cmd": "ids", "grid": 2, "from": null})", "error invalid type: unit value, expected usize"},
        {R"({"cmd": "ids"})", "error missing field `grid`"},
        {R"({"cmd": "query", "grid": 2, "query": {}})",
         R"(ok {"cmd":"query","grid":2,"query":{"sort":[],"filter":null,"search":null,"fixed":[],"extra":null,"keep_ids":[]},"seek":null,"selected":[]})"},
        {R"({"cmd": "query", "grid": 2, "query": {}, "selected": [7, null, "A7"], "seek": "x"})",
         R"(ok {"cmd":"query","grid":2,"query":{"sort":[],"filter":null,"search":null,"fixed":[],"extra":null,"keep_ids":[]},"seek":"x","selected":[7,null,"A7"]})"},
        {R"({"cmd": "query", "grid": 2, "query": {"extra": {"op": "equal"}}})",
         "error unknown variant `equal`, expected one of `equals`, `like`, `in`, `and`, `or`, `not`"},
        {R"({"cmd": "query", "grid": 2, "query": 5})", "error invalid type: integer `5`, expected struct GridQuery"},
        {R"({"cmd": "query", "query": {}})", "error missing field `grid`"},
        {R"({"cmd": "query", "grid": 2})", "error missing field `query`"},
        {R"(["save_view", 2, {"columns": []}])", "error invalid type: map, expected a string"},
        {R"(["save_view", 2, null, {"row_height": 20}])",
         R"(ok {"cmd":"save_view","grid":2,"name":null,"view":{"sort":[],"row_height":20,"header_height":null,"columns":[]}})"},
        {R"(["save_view", 2])", "error invalid length 2, expected struct variant Command::SaveView with 3 elements"},
        {R"({"cmd": "save_view", "grid": 2, "name": "mine"})", "error missing field `view`"},
        {R"({"cmd": "load_view", "grid": 2})", R"(ok {"cmd":"load_view","grid":2,"name":null})"},
        {R"({"cmd": "delete_view", "grid": 2})", "error missing field `name`"},
        {R"({"cmd": "export", "grid": 2, "view": {}})",
         R"(ok {"cmd":"export","grid":2,"ids":[],"view":{"sort":[],"row_height":null,"header_height":null,"columns":[]}})"},
        {R"({"cmd": "export", "grid": 2, "ids": null, "view": {}})", "error invalid type: unit value, expected a sequence"},
        {R"({"cmd": "delete", "grid": 2, "ids": [1, "2"]})", R"(ok {"cmd":"delete","grid":2,"ids":[1,"2"]})"},
        {R"({"cmd": "delete", "grid": 2, "ids": [[1]]})", "error data did not match any variant of untagged enum Value"},
        {R"({"cmd": "image", "grid": 2, "id": null, "column": "cover"})",
         R"(ok {"cmd":"image","grid":2,"id":null,"column":"cover"})"},
        {R"({"cmd": "image", "grid": 2, "column": "cover"})", "error missing field `id`"},
        {R"(["image", 0, "2024-05-01T08:30:00", "c"])",
         R"(ok {"cmd":"image","grid":0,"id":"2024-05-01T08:30:00","column":"c"})"},
    });
}

// Absence is kept apart from emptiness. A missing or null id in open_element gives null, while ""
// and 0 stay what they are, so code that tests for an absent id must not test for an empty one.
// The lists of save_element work the same way: one row passes [] for segments and null for
// scheduling, and both come back unchanged. A change that replaced null by an empty list would
// erase that difference, and the expected texts here would no longer match.
TEST(CommandReading, SheetsAndMediaEditor) {
    // The map in values is free-form, and there a repeated key is no error: b is first 1, then
    // {"c":[3.5]}, and the later value stays, written after a. The array order of media_edit is
    // sheet, audio, values, segments, segment. Since audio stands before the required values, an
    // array has to spell it out, though an object may omit it. The id 9223372036854775808 is one
    // past the largest i64 but still an integer, so it is a wrong value and not a floating point
    // number.
    expect_commands({
        {R"({"cmd": "open_element", "grid": 1})", R"(ok {"cmd":"open_element","grid":1,"id":null})"},
        {R"({"cmd": "open_element", "grid": 1, "id": null})", R"(ok {"cmd":"open_element","grid":1,"id":null})"},
        {R"(["open_element", 1])", R"(ok {"cmd":"open_element","grid":1,"id":null})"},
        {R"({"cmd": "open_element", "grid": 1, "id": ""})", R"(ok {"cmd":"open_element","grid":1,"id":""})"},
        {R"({"cmd": "open_element", "grid": 1, "id": 0})", R"(ok {"cmd":"open_element","grid":1,"id":0})"},
        {R"({"cmd": "open_elements", "grid": 1, "ids": [1, null, "A7"]})",
         R"(ok {"cmd":"open_elements","grid":1,"ids":[1,null,"A7"]})"},
        {R"(["open_elements", 1])", "error invalid length 1, expected struct variant Command::OpenElements with 2 elements"},
        {R"({"cmd": "save_element", "sheet": 3, "values": {"b": 1, "a": 2, "b": {"c": [3.5]}}})",
         R"(ok {"cmd":"save_element","sheet":3,"values":{"a":2,"b":{"c":[3.5]}},"artists":null,"events":null,"segments":null,"scheduling":null,"packets":null})"},
        {R"(["save_element", 3, {}, ["A"], [{"x": 1}], [], null, [-3]])",
         R"(ok {"cmd":"save_element","sheet":3,"values":{},"artists":["A"],"events":[{"x":1}],"segments":[],"scheduling":null,"packets":[-3]})"},
        {R"({"cmd": "save_element", "sheet": 3, "values": []})", "error invalid type: sequence, expected a map"},
        {R"({"cmd": "save_element", "sheet": 3, "values": null})", "error invalid type: unit value, expected a map"},
        {R"({"cmd": "save_element", "sheet": 3, "values": {}, "packets": [1.5]})",
         "error invalid type: floating point `1.5`, expected i64"},
        {R"({"cmd": "save_element", "sheet": 3, "values": {}, "events": {}})", "error invalid type: map, expected a sequence"},
        {R"({"cmd": "save_element", "sheet": 3})", "error missing field `values`"},
        {R"({"cmd": "segment_sources", "sheet": 3, "table": "clips"})",
         R"(ok {"cmd":"segment_sources","sheet":3,"table":"clips","text":""})"},
        {R"({"cmd": "segment_sources", "sheet": 3, "table": "clips", "text": null})",
         "error invalid type: unit value, expected a string"},
        {R"({"cmd": "import_segments", "sheet": 3, "table": "clips", "id": 9223372036854775808})",
         "error invalid value: integer `9223372036854775808`, expected i64"},
        {R"({"cmd": "media_edit", "sheet": 5, "values": {}})",
         R"(ok {"cmd":"media_edit","sheet":5,"audio":false,"values":{},"segments":null,"segment":1})"},
        {R"({"cmd": "media_edit", "sheet": 5, "values": {}, "segment": -4})",
         R"(ok {"cmd":"media_edit","sheet":5,"audio":false,"values":{},"segments":null,"segment":-4})"},
        {R"({"cmd": "media_edit", "sheet": 5, "values": {}, "segment": null})",
         "error invalid type: unit value, expected i64"},
        {R"(["media_edit", 5, true, {}])",
         R"(ok {"cmd":"media_edit","sheet":5,"audio":true,"values":{},"segments":null,"segment":1})"},
        {R"(["media_edit", 5, {}])", "error invalid type: map, expected a boolean"},
        {R"(["media_edit", 5, false])", "error invalid length 2, expected struct variant Command::MediaEdit with 5 elements"},
        {R"({"cmd": "media_edit", "sheet": 5, "values": {}, "audio": 1})", "error invalid type: integer `1`, expected a boolean"},
        {R"(["media_edit_result", 5, 6])", "error invalid length 2, expected 1 element in sequence"},
        {R"(["close_element", 5, 6])", "error invalid length 2, expected 1 element in sequence"},
        {R"({"cmd": "close_element", "sheet": -5})", "error invalid value: integer `-5`, expected u64"},
    });
}

// Most of these commands read records by number, and history is the loosest of them: it has no
// required member, so the bare name is a complete command. In its array form null keeps the place
// of members that are skipped: ["history", null, null, "songs", 12] leaves sheet and key empty and
// fills table and id. That works because those two accept null; mode, further on, is a string with
// the default "" and does not. For artist_packet, id 0 stays a number and is not taken for a
// missing id.
TEST(CommandReading, PacketsHistoryAndFiles) {
    // The packet nested in save_artist_packet can itself be an array, in the order id, channel,
    // artist, values. The first such row fails because "7" is text where an i64 is needed: digits
    // in quotes are not converted, and the same holds for "4" in the list similar. An empty packet
    // object fails at artist, which shows that id and channel before it may be left out. Errors
    // inside the record name its own member and do not mention packet. The list similar may be
    // empty, but not null.
    expect_commands({
        {R"({"cmd": "history"})",
         R"(ok {"cmd":"history","sheet":null,"key":null,"table":null,"id":null,"mode":"","show_hours":false,"only":null})"},
        {R"(["history", null, null, "songs", 12])",
         R"(ok {"cmd":"history","sheet":null,"key":null,"table":"songs","id":12,"mode":"","show_hours":false,"only":null})"},
        {R"({"cmd": "history", "sheet": 4, "key": 7, "mode": "Artist", "only": "Transmitted", "show_hours": true})",
         R"(ok {"cmd":"history","sheet":4,"key":7,"table":null,"id":null,"mode":"Artist","show_hours":true,"only":"Transmitted"})"},
        {R"({"cmd": "history", "mode": null})", "error invalid type: unit value, expected a string"},
        {R"({"cmd": "history", "sheet": -1})", "error invalid value: integer `-1`, expected u64"},
        {R"({"cmd": "artist_packet"})", R"(ok {"cmd":"artist_packet","id":null})"},
        {R"(["artist_packet"])", R"(ok {"cmd":"artist_packet","id":null})"},
        {R"({"cmd": "artist_packet", "id": 0})", R"(ok {"cmd":"artist_packet","id":0})"},
        {R"({"cmd": "check_files"})", R"(ok {"cmd":"check_files","unlisted":false})"},
        {R"({"cmd": "check_files", "unlisted": 1})", "error invalid type: integer `1`, expected a boolean"},
        {R"({"cmd": "save_song_packet", "song": 1, "similar": []})", R"(ok {"cmd":"save_song_packet","song":1,"similar":[]})"},
        {R"({"cmd": "save_song_packet", "song": 1, "similar": [3, "4"]})",
         "error invalid type: string \"4\", expected i64"},
        {R"({"cmd": "save_song_packet", "song": 1, "similar": null})", "error invalid type: unit value, expected a sequence"},
        {R"({"cmd": "packet_songs", "sheet": 2})", R"(ok {"cmd":"packet_songs","sheet":2,"text":""})"},
        {R"({"cmd": "packet_songs", "sheet": 2, "text": null})", "error invalid type: unit value, expected a string"},
        {R"({"cmd": "find_songs"})", "error missing field `text`"},
        {R"({"cmd": "song_packet"})", "error missing field `song`"},
        {R"({"cmd": "save_artist_packet", "packet": ["7", "", "Queen", []]})",
         "error invalid type: string \"7\", expected i64"},
        {R"({"cmd": "save_artist_packet", "packet": [null, "", "Queen", ["May"]]})",
         R"(ok {"cmd":"save_artist_packet","packet":{"id":null,"channel":"","artist":"Queen","values":["May"]}})"},
        {R"({"cmd": "save_artist_packet", "packet": {}})", "error missing field `artist`"},
    });
}

// In field_values the last two members look alike but differ: archive accepts null, text does not.
// So ["field_values", 1, "genre", null, null] passes its third member and fails on the fourth, and
// whoever wants the default text has to leave it off. The archive name is carried as written,
// capital letter included, and is not compared with a list here. Lists such as picks and details
// are required: an empty one is fine, a null or a map in their place is a wrong type.
TEST(CommandReading, FiltersRulesAndTrees) {
    // Each entry of a list chooses its own form. In picks an object and the array ["hide", "b"]
    // stand next to each other and become the same kind of record. The detail ["genre", "rock"]
    // fills element and value_from, then value_to becomes "" and exclude false. Without details,
    // filter_count stops at length 2, though preview behind it has the default 0. A rule needs no
    // more than a description in this example, and the rest is filled in; the number 5 in its
    // place is refused as not being a record.
    expect_commands({
        {R"({"cmd": "field_values", "sheet": 1, "field": "genre"})",
         R"(ok {"cmd":"field_values","sheet":1,"field":"genre","archive":null,"text":""})"},
        {R"({"cmd": "field_values", "sheet": 1, "field": "genre", "archive": null})",
         R"(ok {"cmd":"field_values","sheet":1,"field":"genre","archive":null,"text":""})"},
        {R"(["field_values", 1, "genre", "songs"])",
         R"(ok {"cmd":"field_values","sheet":1,"field":"genre","archive":"songs","text":""})"},
        {R"(["field_values", 1, "genre", null, null])", "error invalid type: unit value, expected a string"},
        {R"({"cmd": "field_values", "sheet": 1, "field": "genre", "text": null})",
         "error invalid type: unit value, expected a string"},
        {R"({"cmd": "filter_count", "sheet": 1, "archive": "songs", "details": []})",
         R"(ok {"cmd":"filter_count","sheet":1,"archive":"songs","details":[],"preview":0})"},
        {R"(["filter_count", 1, "songs", [["genre", "rock"]], 20])",
         R"(ok {"cmd":"filter_count","sheet":1,"archive":"songs","details":[{"element":"genre","value_from":"rock","value_to":"","exclude":false}],"preview":20})"},
        {R"(["filter_count", 1, "songs"])", "error invalid length 2, expected struct variant Command::FilterCount with 4 elements"},
        {R"({"cmd": "filter_count", "sheet": 1, "archive": "songs", "details": {}})",
         "error invalid type: map, expected a sequence"},
        {R"({"cmd": "filter_count", "sheet": 1, "archive": "songs", "details": [], "preview": -1})",
         "error invalid value: integer `-1`, expected usize"},
        {R"({"cmd": "set_tree_filter", "grid": 1, "picks": []})", R"(ok {"cmd":"set_tree_filter","grid":1,"picks":[]})"},
        {R"({"cmd": "set_tree_filter", "grid": 1, "picks": [{"kind": "group", "key": "a"}, ["hide", "b"]]})",
         R"(ok {"cmd":"set_tree_filter","grid":1,"picks":[{"kind":"group","key":"a"},{"kind":"hide","key":"b"}]})"},
        {R"({"cmd": "set_tree_filter", "grid": 1, "picks": null})", "error invalid type: unit value, expected a sequence"},
        {R"(["filter_tree", 1, 2])", "error invalid length 2, expected 1 element in sequence"},
        {R"({"cmd": "save_filter", "sheet": 1})", "error missing field `filter`"},
        {R"({"cmd": "save_rule", "sheet": 1})", "error missing field `rule`"},
        {R"({"cmd": "save_rule", "sheet": 1, "rule": 5})", "error invalid type: integer `5`, expected struct Rule"},
        {R"({"cmd": "save_rule", "sheet": 1, "rule": {"description": "r"}})",
         R"(ok {"cmd":"save_rule","sheet":1,"rule":{"channel":"","description":"r","from":"","important":false,"details":[]}})"},
        {R"({"cmd": "filter_archive", "sheet": 1, "archive": "Songs"})",
         R"(ok {"cmd":"filter_archive","sheet":1,"archive":"Songs"})"},
    });
}

// For dev_tags the list ids has three spellings with two meanings: left out and null both give
// null, while [] stays an empty list. Whoever handles the command can therefore tell no list from
// a list of nothing, and the two must not be merged when reading. The array form ["dev_tags", 1]
// falls under the first meaning.
TEST(CommandReading, DeviceManager) {
    // Ids are strings in these commands, unlike the mixed ids of the grid commands: the number 2
    // in the list and the number 7 for dev_schedule are refused, while "7" passes and is written
    // back in quotes. The list items for paste_dev_tags is required and may be empty, but not
    // null. In the last row the nested record gives only id and hour; enabled becomes false and
    // the remaining texts become "", so a sparse row is still a whole record.
    expect_commands({
        {R"({"cmd": "dev_tags", "grid": 1})", R"(ok {"cmd":"dev_tags","grid":1,"ids":null})"},
        {R"({"cmd": "dev_tags", "grid": 1, "ids": null})", R"(ok {"cmd":"dev_tags","grid":1,"ids":null})"},
        {R"(["dev_tags", 1])", R"(ok {"cmd":"dev_tags","grid":1,"ids":null})"},
        {R"({"cmd": "dev_tags", "grid": 1, "ids": []})", R"(ok {"cmd":"dev_tags","grid":1,"ids":[]})"},
        {R"({"cmd": "dev_tags", "grid": 1, "ids": {}})", "error invalid type: map, expected a sequence"},
        {R"({"cmd": "dev_tags", "grid": 1, "ids": ["a", 2]})", "error invalid type: integer `2`, expected a string"},
        {R"({"cmd": "dev_schedule", "grid": 1, "id": 7})", "error invalid type: integer `7`, expected a string"},
        {R"({"cmd": "dev_schedule", "grid": 1, "id": "7"})", R"(ok {"cmd":"dev_schedule","grid":1,"id":"7"})"},
        {R"({"cmd": "set_dev_mgr", "grid": 1})", "error missing field `manager`"},
        {R"({"cmd": "paste_dev_tags", "grid": 1, "items": []})", R"(ok {"cmd":"paste_dev_tags","grid":1,"items":[]})"},
        {R"({"cmd": "paste_dev_tags", "grid": 1, "items": null})", "error invalid type: unit value, expected a sequence"},
        {R"(["dev_mgr_info", 1, 2])", "error invalid length 2, expected 1 element in sequence"},
        {R"({"cmd": "save_dev_tag", "grid": 1, "tag": "x"})", "error invalid type: string \"x\", expected struct Tag"},
        {R"({"cmd": "save_dev_schedule", "grid": 1, "row": {"id": "r1", "hour": 3600000}})",
         R"(ok {"cmd":"save_dev_schedule","grid":1,"row":{"id":"r1","enabled":false,"description":"","days":"","date_start":"","date_end":"","hour":3600000,"tag":"","tag_title":""}})"},
    });
}

// Most import commands take a grid and a sheet, both optional, and the reader does not insist on
// either of them: import_options passes with neither. The command import itself is the exception
// in shape. It is read from an object only, and an array is refused for being an array, before its
// elements are counted, so ["import"] and ["import", [], 3] give the same message. Commands
// without members, such as external_export, keep the usual rules for both forms.
TEST(CommandReading, MediaImport) {
    // The written text from source to duplicate for a message that gives just "source": 3, so it
    // also records the defaults of the members after source. It has no braces of its own: the rows
    // put the members up to files in front and add the closing brace behind it.
    const std::string settings =
        R"("source":3,"subfolder":"","operation":"COPY","profile":"","name_format":"DEFAULT","metadata":false,"existing_file":"copy","duplicate":"skip")";
    // The two import_subfolders rows with one element or none both report length 2. The optional
    // grid and sheet are filled in and counted even when absent, and source is the third place;
    // the object form just says that source is missing. Unknown members are skipped but must still
    // be valid JSON: "whatever": [}] is a syntax error, while {"x": null} passes. Of the required
    // members of import, files is asked for before source. The operation is matched by case, so
    // move is unknown although MOVE is listed.
    expect_commands({
        {R"({"cmd": "import_options"})", R"(ok {"cmd":"import_options","grid":null,"sheet":null,"advertising":false})"},
        {R"(["import_options"])", R"(ok {"cmd":"import_options","grid":null,"sheet":null,"advertising":false})"},
        {R"(["import_options", null, 7])", R"(ok {"cmd":"import_options","grid":null,"sheet":7,"advertising":false})"},
        {R"({"cmd": "import_options", "grid": 1, "advertising": null})", "error invalid type: unit value, expected a boolean"},
        {R"({"cmd": "import_subfolders", "source": -1})",
         R"(ok {"cmd":"import_subfolders","grid":null,"sheet":null,"source":-1})"},
        {R"({"cmd": "import_subfolders", "source": 1.5})", "error invalid type: floating point `1.5`, expected i64"},
        {R"({"cmd": "import_subfolders"})", "error missing field `source`"},
        {R"(["import_subfolders"])", "error invalid length 2, expected struct variant Command::ImportSubfolders with 3 elements"},
        {R"(["import_subfolders", 1])", "error invalid length 2, expected struct variant Command::ImportSubfolders with 3 elements"},
        {R"(["import_subfolders", 1, null])",
         "error invalid length 2, expected struct variant Command::ImportSubfolders with 3 elements"},
        {R"({"cmd": "browse"})", R"(ok {"cmd":"browse","grid":null,"sheet":null,"path":"","events":false})"},
        {R"({"cmd": "browse", "path": null})", "error invalid type: unit value, expected a string"},
        {R"({"cmd": "browse", "sheet": -2})", "error invalid value: integer `-2`, expected u64"},
        {R"({"cmd": "import", "files": [], "source": 3})",
         R"(ok {"cmd":"import","grid":null,"sheet":null,"segment_files":[],"advertising":false,"files":[],)" + settings + "}"},
        {R"({"source": 3, "cmd": "import", "grid": 2, "files": ["/a.mp3"], "whatever": [}]})", "error expected value"},
        {R"({"source": 3, "cmd": "import", "grid": 2, "files": ["/a.mp3"], "whatever": {"x": null}})",
         R"(ok {"cmd":"import","grid":2,"sheet":null,"segment_files":[],"advertising":false,"files":["/a.mp3"],)" + settings + "}"},
        {R"({"cmd": "import"})", "error missing field `files`"},
        {R"({"cmd": "import", "files": []})", "error missing field `source`"},
        {R"({"cmd": "import", "files": [], "source": 3, "source": 3})", "error duplicate field `source`"},
        {R"({"cmd": "import", "files": {}, "source": 3})", "error invalid type: map, expected a sequence"},
        {R"({"cmd": "import", "files": [], "source": 3, "operation": "move"})",
         "error unknown variant `move`, expected one of `COPY`, `MOVE`, `LINK`"},
        {R"(["import", [], 3])", "error invalid type: sequence, expected struct variant Command::Import"},
        {R"(["import"])", "error invalid type: sequence, expected struct variant Command::Import"},
        {R"({"cmd": "external_export", "x": 1})", R"(ok {"cmd":"external_export"})"},
        {R"(["import_status", 1])", "error invalid length 1, expected 0 elements in sequence"},
    });
}

// The member copies is a choice by name, with insert as the default, and it has two spellings: the
// plain string, or a map with that name as its single key and null as its value. So {"overwrite":
// null} is read the same as "overwrite" and written back as the string. An empty map names no
// choice and is refused, and so is the boolean true, which belongs one place earlier, to
// duplicate_file. Names are compared with their case, so Skip is not skip.
TEST(CommandReading, SendsChannelCopiesAndRecycleBin) {
    // For recycle_file, present and non-null are separate questions: "id": null is accepted, a
    // message without id is not. An id may be null, a boolean, a number or a string, and 1.5 and
    // true come back as they were sent; a map or a nested array matches none of these kinds. A
    // segment is different, being an unsigned index, where 0 is valid and -1 is not. The array
    // form of send may stop after channels, and a further true lands in duplicate_file while
    // copies keeps insert.
    expect_commands({
        {R"({"cmd": "send", "grid": 1, "ids": [4], "table": "songs", "channels": ["RD2"]})",
         R"(ok {"cmd":"send","grid":1,"ids":[4],"table":"songs","channels":["RD2"],"duplicate_file":false,"copies":"insert"})"},
        {R"(["send", 1, [4], "songs", ["RD2"]])",
         R"(ok {"cmd":"send","grid":1,"ids":[4],"table":"songs","channels":["RD2"],"duplicate_file":false,"copies":"insert"})"},
        {R"(["send", 1, [4], "songs", ["RD2"], true])",
         R"(ok {"cmd":"send","grid":1,"ids":[4],"table":"songs","channels":["RD2"],"duplicate_file":true,"copies":"insert"})"},
        {R"({"cmd": "send", "grid": 1, "ids": [], "table": "t", "channels": [], "copies": "skip"})",
         R"(ok {"cmd":"send","grid":1,"ids":[],"table":"t","channels":[],"duplicate_file":false,"copies":"skip"})"},
        {R"({"cmd": "send", "grid": 1, "ids": [], "table": "t", "channels": [], "copies": {"overwrite": null}})",
         R"(ok {"cmd":"send","grid":1,"ids":[],"table":"t","channels":[],"duplicate_file":false,"copies":"overwrite"})"},
        {R"({"cmd": "send", "grid": 1, "ids": [], "table": "t", "channels": [], "copies": "Skip"})",
         "error unknown variant `Skip`, expected one of `insert`, `overwrite`, `skip`"},
        {R"({"cmd": "send", "grid": 1, "ids": [], "table": "t", "channels": [], "copies": true})",
         "error invalid type: boolean `true`, expected string or map"},
        {R"({"cmd": "send", "grid": 1, "ids": [], "table": "t", "channels": [], "copies": {}})",
         "error invalid value: map, expected map with a single key"},
        {R"({"cmd": "send", "grid": 1, "ids": [], "table": "t", "channels": [], "duplicate_file": "skip"})",
         "error invalid type: string \"skip\", expected a boolean"},
        {R"({"cmd": "send", "grid": 1, "ids": [], "table": "t"})", "error missing field `channels`"},
        {R"({"cmd": "send", "grid": 1, "table": "t"})", "error missing field `ids`"},
        {R"(["send_check", 1, [], "t"])", "error invalid length 3, expected struct variant Command::SendCheck with 4 elements"},
        {R"(["send_check", 1, [], "t", [], 5])", "error invalid length 5, expected 4 elements in sequence"},
        {R"(["send_options", 5])", R"(ok {"cmd":"send_options","grid":5})"},
        {R"(["send_options"])", "error invalid length 0, expected struct variant Command::SendOptions with 1 element"},
        {R"({"cmd": "recycle_file", "grid": 1, "id": null})", R"(ok {"cmd":"recycle_file","grid":1,"id":null})"},
        {R"({"cmd": "recycle_file", "grid": 1, "id": "12"})", R"(ok {"cmd":"recycle_file","grid":1,"id":"12"})"},
        {R"({"cmd": "recycle_file", "grid": 1})", "error missing field `id`"},
        {R"({"cmd": "recycle_file", "grid": 1, "id": {}})", "error data did not match any variant of untagged enum Value"},
        {R"({"cmd": "recycle_segment_file", "sheet": 1, "segment": 0})",
         R"(ok {"cmd":"recycle_segment_file","sheet":1,"segment":0})"},
        {R"({"cmd": "recycle_segment_file", "sheet": 1, "segment": -1})",
         "error invalid value: integer `-1`, expected usize"},
        {R"(["recycle_restore", 1, [1.5, true]])",
         R"(ok {"cmd":"recycle_restore","grid":1,"ids":[1.5,true],"overwrite":false})"},
        {R"({"cmd": "recycle_restore", "grid": 1, "ids": [], "overwrite": null})",
         "error invalid type: unit value, expected a boolean"},
        {R"({"cmd": "channel_copy", "source": "RD2", "tables": []})",
         R"(ok {"cmd":"channel_copy","source":"RD2","tables":[]})"},
        {R"({"cmd": "channel_copy", "source": null, "tables": []})", "error invalid type: unit value, expected a string"},
    });
}

// Opening a clock or a template works without an id, but open_show_clock requires one, in both
// forms. Numbers differ from command to command as well. The key of clock_note_form is an i64, and
// 3.0 is refused although its value is whole. The id of clone_clock is a free value, so 2.5 and
// even null pass. When changing the type of one of these members, look at the rows of its
// neighbours first, because the same name does not promise the same range.
TEST(CommandReading, ClocksAndTemplates) {
    // Members are read as they come, and what is missing is looked for afterwards. So {"op":
    // "refresh"} without a sheet reports the sheet, while the unknown operation Chain is reported
    // even though the sheet is missing there too. An edit has both forms as well: ["block",
    // "Jingle", 1, 7, 4] fills name, block_type, days and at, and key becomes null. A head given
    // as [] is taken as an array form with no elements, hence length 0 of 4, and not as an empty
    // record with defaults.
    expect_commands({
        {R"({"cmd": "open_clock"})", R"(ok {"cmd":"open_clock","id":null})"},
        {R"({"cmd": "open_clock", "id": null})", R"(ok {"cmd":"open_clock","id":null})"},
        {R"(["open_clock"])", R"(ok {"cmd":"open_clock","id":null})"},
        {R"(["open_clock", 12])", R"(ok {"cmd":"open_clock","id":12})"},
        {R"(["open_clock", 12, 13])", "error invalid length 2, expected 1 element in sequence"},
        {R"(["open_template"])", R"(ok {"cmd":"open_template","id":null})"},
        {R"({"cmd": "open_show_clock"})", "error missing field `id`"},
        {R"(["open_show_clock"])", "error invalid length 0, expected struct variant Command::OpenShowClock with 1 element"},
        {R"({"cmd": "clock_edit", "edit": {"op": "refresh"}})", "error missing field `sheet`"},
        {R"({"cmd": "clock_edit"})", "error missing field `sheet`"},
        {R"({"cmd": "clock_edit", "edit": {"op": "Chain", "key": 7}})",
         "error unknown variant `Chain`, expected one of `insert`, `replace`, `note`, `replace_note`, `block`, `move`, "
         "`delete`, `copy`, `cut`, `paste`, `substitute`, `chain`, `adjustable`, `suspended`, `modified_by_user`, "
         "`execution_mode`, `refresh`, `segment`"},
        {R"(["clock_edit", 1, ["block", "Jingle", 1, 7, 4]])",
         R"(ok {"cmd":"clock_edit","sheet":1,"edit":{"op":"block","name":"Jingle","block_type":1,"days":7,"at":4,"key":null}})"},
        {R"({"cmd": "clock_edit", "sheet": 1, "edit": null})",
         "error invalid type: unit value, expected internally tagged enum ClockEdit"},
        {R"({"cmd": "clock_edit", "sheet": -1, "edit": {"op": "refresh"}})", "error invalid value: integer `-1`, expected u64"},
        {R"({"cmd": "export_clock", "id": 9223372036854775808})",
         "error invalid value: integer `9223372036854775808`, expected i64"},
        {R"({"cmd": "clock_note_form", "sheet": 1, "key": 3.0})", "error invalid type: floating point `3.0`, expected i64"},
        {R"({"cmd": "clock_note_form", "sheet": 1, "key": 3, "key": 4})", "error duplicate field `key`"},
        {R"({"cmd": "clock_note_form", "sheet": null, "key": 3})", "error invalid type: unit value, expected u64"},
        {R"({"cmd": "clone_clock", "grid": 1, "id": null})", R"(ok {"cmd":"clone_clock","grid":1,"id":null})"},
        {R"({"cmd": "clone_clock", "grid": 1, "id": 2.5})", R"(ok {"cmd":"clone_clock","grid":1,"id":2.5})"},
        {R"({"cmd": "clone_clock", "grid": 1})", "error missing field `id`"},
        {R"(["template_edit", 1, {"op": "day", "day": 3}, 4])", "error invalid length 3, expected 2 elements in sequence"},
        {R"(["template_edit", 1, ["day", 3]])", R"(ok {"cmd":"template_edit","sheet":1,"edit":{"op":"day","day":3}})"},
        {R"({"cmd": "save_clock_head", "sheet": 1, "head": {"name": "Morning"}})",
         R"(ok {"cmd":"save_clock_head","sheet":1,"head":{"name":"Morning","replace_name":"","duration":0,"id_automation":0,"note":"","rules":[],"rights":[]}})"},
        {R"({"cmd": "save_template_head", "sheet": 1, "head": []})",
         "error invalid length 0, expected struct TemplateHeadIn with 4 elements"},
    });
}

// An edit operation can be chosen by number as well as by name, unlike cmd, where a number is
// refused. Counting starts at 0, so "op": 13 is the fourteenth playlist operation and is written
// back as start; 14 is the highest index and 15 is out of range. The order in which the operations
// are declared is therefore part of the format: inserting one in the middle would give the later
// numbers another meaning without any error from the reader.
TEST(CommandReading, CompositionsAndManualPlaylists) {
    // To reach filler in the array form of open_playlist, the id before it has to be given, if
    // only as null; filler itself is a boolean with the default false and refuses null. For
    // ["save_playlist", 2] the message says length 1 of 3, with the optional export counted among
    // the three places. The texts groupname and category become "" when left out. An edit with a
    // member its operation does not have, such as key for refresh, is accepted, and the extra
    // member is gone when the command is written.
    expect_commands({
        {R"({"cmd": "open_playlist"})", R"(ok {"cmd":"open_playlist","id":null,"filler":false})"},
        {R"({"cmd": "open_playlist", "filler": true})", R"(ok {"cmd":"open_playlist","id":null,"filler":true})"},
        {R"(["open_playlist", null, true])", R"(ok {"cmd":"open_playlist","id":null,"filler":true})"},
        {R"(["open_playlist", 4])", R"(ok {"cmd":"open_playlist","id":4,"filler":false})"},
        {R"(["open_playlist", 4, false, 1])", "error invalid length 3, expected 2 elements in sequence"},
        {R"({"cmd": "open_playlist", "filler": null})", "error invalid type: unit value, expected a boolean"},
        {R"({"cmd": "save_playlist", "sheet": 2, "description": "Morning"})",
         R"(ok {"cmd":"save_playlist","sheet":2,"description":"Morning","export":false})"},
        {R"(["save_playlist", 2, "Morning", true])",
         R"(ok {"cmd":"save_playlist","sheet":2,"description":"Morning","export":true})"},
        {R"(["save_playlist", 2])", "error invalid length 1, expected struct variant Command::SavePlaylist with 3 elements"},
        {R"({"cmd": "save_playlist", "sheet": 2, "description": "a", "description": "b"})",
         "error duplicate field `description`"},
        {R"({"cmd": "save_composition", "sheet": 2, "description": "c"})",
         R"(ok {"cmd":"save_composition","sheet":2,"description":"c","groupname":"","category":""})"},
        {R"({"cmd": "save_composition", "sheet": 2, "description": "c", "groupname": null})",
         "error invalid type: unit value, expected a string"},
        {R"({"cmd": "save_composition"})", "error missing field `sheet`"},
        {R"(["save_composition", 2])", "error invalid length 1, expected struct variant Command::SaveComposition with 4 elements"},
        {R"({"cmd": "playlist_edit", "sheet": 2, "edit": {"op": 13, "start": 3600000}})",
         R"(ok {"cmd":"playlist_edit","sheet":2,"edit":{"op":"start","start":3600000}})"},
        {R"({"cmd": "playlist_edit", "sheet": 2, "edit": {"op": 15}})",
         "error invalid value: integer `15`, expected variant index 0 <= i < 15"},
        {R"({"cmd": "composition_edit", "sheet": 2, "edit": ["cell", 5, "Length"]})",
         "error invalid length 2, expected struct variant CompositionEdit::Cell with 3 elements"},
        {R"(["composition_edit", 2, {"op": "refresh", "key": 5}])",
         R"(ok {"cmd":"composition_edit","sheet":2,"edit":{"op":"refresh"}})"},
    });
}

// Dates are checked against the calendar while the command is read: 2024-02-30 and month 13 are
// out of range, and a date written as the number 20240331 is a wrong type. The clock works the
// other way round, a number that is refused in quotes. Both may be missing or null in
// open_schedule, whereas schedule_days needs its from and to. A null still counts as given, so
// "clock": null followed by "clock": 5 is a repeated member and not a correction.
TEST(CommandReading, DailySchedule) {
    // The key has two ranges here: schedule_note_form takes -1, schedule_row_log does not. In
    // schedule_import the list replace_locked keeps null and [] apart, and a null inside the list
    // is refused though a null for the list is not. Two rows leave out sheet: with a complete edit
    // the sheet is reported, with an edit lacking its key the nested fault comes first. Schedule
    // edits can be numbered 0 to 19, so 20 fails. A bare "chain" is no edit; even an operation by
    // name needs the object or array around it.
    expect_commands({
        {R"({"cmd": "open_schedule"})", R"(ok {"cmd":"open_schedule","date":null,"clock":null})"},
        {R"({"cmd": "open_schedule", "date": null, "clock": 21600000})",
         R"(ok {"cmd":"open_schedule","date":null,"clock":21600000})"},
        {R"(["open_schedule", "2024-03-31", null])", R"(ok {"cmd":"open_schedule","date":"2024-03-31","clock":null})"},
        {R"(["open_schedule", "2024-03-31", null, 1])", "error invalid length 3, expected 2 elements in sequence"},
        {R"({"cmd": "open_schedule", "clock": "21600000"})", "error invalid type: string \"21600000\", expected i64"},
        {R"({"cmd": "open_schedule", "clock": null, "clock": 5})", "error duplicate field `clock`"},
        {R"({"cmd": "open_schedule", "date": "2024-02-30"})", "error input is out of range"},
        {R"({"cmd": "open_schedule", "date": "2024-13-01"})", "error input is out of range"},
        {R"({"cmd": "open_schedule", "date": 20240331})",
         "error invalid type: integer `20240331`, expected a formatted date string"},
        {R"({"cmd": "export_schedule", "sheet": 4})", R"(ok {"cmd":"export_schedule","sheet":4,"overwrite":false})"},
        {R"(["export_schedule", 4])", R"(ok {"cmd":"export_schedule","sheet":4,"overwrite":false})"},
        {R"({"cmd": "export_schedule", "sheet": 4, "overwrite": 1})", "error invalid type: integer `1`, expected a boolean"},
        {R"(["export_schedule"])", "error invalid length 0, expected struct variant Command::ExportSchedule with 2 elements"},
        {R"({"cmd": "schedule_import", "sheet": 4})",
         R"(ok {"cmd":"schedule_import","sheet":4,"mode":null,"replace_locked":null})"},
        {R"({"cmd": "schedule_import", "sheet": 4, "mode": "Replace", "replace_locked": []})",
         R"(ok {"cmd":"schedule_import","sheet":4,"mode":"Replace","replace_locked":[]})"},
        {R"({"cmd": "schedule_import", "sheet": 4, "replace_locked": [null]})",
         "error invalid type: unit value, expected i64"},
        {R"({"cmd": "schedule_import", "sheet": 4, "replace_locked": [1.5]})",
         "error invalid type: floating point `1.5`, expected i64"},
        {R"({"cmd": "schedule_note_form", "sheet": 4, "key": -1})", R"(ok {"cmd":"schedule_note_form","sheet":4,"key":-1})"},
        {R"({"cmd": "schedule_row_log", "sheet": 4, "key": -1})", "error invalid value: integer `-1`, expected u64"},
        {R"({"cmd": "schedule_days", "sheet": 4, "from": "2024-01-01"})", "error missing field `to`"},
        {R"({"cmd": "schedule_days", "sheet": 4})", "error missing field `from`"},
        {R"(["schedule_days", 4, "2024-01-01"])",
         "error invalid length 2, expected struct variant Command::ScheduleDays with 3 elements"},
        {R"(["save_schedule", 4, 5])", "error invalid length 2, expected 1 element in sequence"},
        {R"({"cmd": "schedule_import_adv", "sheet": 4, "other": null})", R"(ok {"cmd":"schedule_import_adv","sheet":4})"},
        {R"({"cmd": "schedule_edit", "edit": {"op": "chain", "key": 5}})", "error missing field `sheet`"},
        {R"({"edit": {"op": "chain"}, "cmd": "schedule_edit"})", "error missing field `key`"},
        {R"({"cmd": "schedule_edit", "sheet": 4, "edit": {"key": 5, "op": "chain"}})",
         R"(ok {"cmd":"schedule_edit","sheet":4,"edit":{"op":"chain","key":5}})"},
        {R"(["schedule_edit", 4, {"op": 20}])", "error invalid value: integer `20`, expected variant index 0 <= i < 20"},
        {R"(["schedule_edit", 4, "chain"])",
         "error invalid type: string \"chain\", expected internally tagged enum ScheduleEdit"},
    });
}

// Like import, generate_day accepts just the object form, whereas its neighbour generate_filters
// can be an array. It also deals with sheet ahead of the rest: when sheet is missing, that is the
// error, even if the date is the text "not a date". This differs from clock_edit, where a bad edit
// is reported before a missing sheet. A repeated sheet is likewise reported although date and
// template are missing too. Code that changes the order of these steps changes which fault the
// sender sees.
TEST(CommandReading, Generation) {
    // The written members after sheet for a day given by date and template alone, so it records
    // the defaults: hour_to is -1, retry is ask, clocks is null. It carries no outer braces,
    // because the rows add the head and the closing brace themselves.
    const std::string whole_day =
        R"("date":"2024-03-31","template":4,"template_row":null,"clock":0,"hour_from":0,"hour_to":-1,"row":null,"filters":[],"retry":"ask","overwrite":false,"confirm":false,"clocks":null,"other_template":null,"export":false)";
    // The second row shuffles the members, adds an unknown x and a null for clocks, and must give
    // the same text as the first. An empty clocks list, however, is written as [] and not as null.
    // The member row is unsigned and refuses -1, although hour_to has just that number as its
    // default. For retry, the string and the map with one key both work, but an index such as 1
    // does not. The nested filters of save_generate_view may be null as a whole, yet once given
    // they need both shown and checked.
    expect_commands({
        {R"({"cmd": "generate_day", "sheet": 2, "date": "2024-03-31", "template": 4})",
         R"(ok {"cmd":"generate_day","sheet":2,)" + whole_day + "}"},
        {R"({"date": "2024-03-31", "template": 4, "x": [1], "sheet": 2, "cmd": "generate_day", "clocks": null})",
         R"(ok {"cmd":"generate_day","sheet":2,)" + whole_day + "}"},
        {R"({"cmd": "generate_day", "date": "not a date", "template": 4})", "error missing field `sheet`"},
        {R"({"cmd": "generate_day", "sheet": 2, "template": 4})", "error missing field `date`"},
        {R"({"cmd": "generate_day", "sheet": 2})", "error missing field `date`"},
        {R"({"cmd": "generate_day", "sheet": 2, "sheet": 2})", "error duplicate field `sheet`"},
        {R"({"cmd": "generate_day", "sheet": 2, "date": "2024-03-31", "date": "2024-03-31", "template": 4})",
         "error duplicate field `date`"},
        {R"({"cmd": "generate_day", "sheet": -2})", "error invalid value: integer `-2`, expected u64"},
        {R"({"cmd": "generate_day", "sheet": 2, "date": "2024-03-31", "template": 4, "row": -1})",
         "error invalid value: integer `-1`, expected u64"},
        {R"({"cmd": "generate_day", "sheet": 2, "date": "2024-03-31", "template": 4, "filters": null})",
         "error invalid type: unit value, expected a sequence"},
        {R"({"cmd": "generate_day", "sheet": 2, "date": "2024-03-31", "template": 4, "retry": {"disabled": null}, "clocks": []})",
         R"(ok {"cmd":"generate_day","sheet":2,"date":"2024-03-31","template":4,"template_row":null,"clock":0,"hour_from":0,"hour_to":-1,"row":null,"filters":[],"retry":"disabled","overwrite":false,"confirm":false,"clocks":[],"other_template":null,"export":false})"},
        {R"({"cmd": "generate_day", "sheet": 2, "date": "2024-03-31", "template": 4, "retry": 1})",
         "error invalid type: integer `1`, expected string or map"},
        {R"(["generate_day", 2, "2024-03-31", 4])", "error invalid type: sequence, expected struct variant Command::GenerateDay"},
        {R"(["generate_filters", 2, 4, "2024-03-01", "2024-03-31"])",
         R"(ok {"cmd":"generate_filters","sheet":2,"template":4,"from":"2024-03-01","to":"2024-03-31","hour_from":0,"hour_to":-1})"},
        {R"(["generate_filters", 2, 4, "2024-03-01"])",
         "error invalid length 3, expected struct variant Command::GenerateFilters with 6 elements"},
        {R"(["generate_filters", 2, 4, "2024-03-01", "2024-03-31", null])",
         "error invalid type: unit value, expected i64"},
        {R"({"cmd": "generate_filters", "sheet": 2})", "error missing field `template`"},
        {R"({"cmd": "save_generate_view", "sheet": 2})",
         R"(ok {"cmd":"save_generate_view","sheet":2,"options":null,"filters":null})"},
        {R"(["save_generate_view", 2, null, {"shown": [1], "checked": []}])",
         R"(ok {"cmd":"save_generate_view","sheet":2,"options":null,"filters":{"shown":[1],"checked":[]}})"},
        {R"({"cmd": "save_generate_view", "sheet": 2, "filters": {"shown": []}})", "error missing field `checked`"},
        {R"({"cmd": "save_filter_selection", "sheet": 2, "name": "a", "filters": null})",
         R"(ok {"cmd":"save_filter_selection","sheet":2,"name":"a","filters":null})"},
        {R"({"cmd": "save_filter_selection", "sheet": 2, "filters": ["x"]})", "error missing field `name`"},
        {R"(["save_filter_selection", 2])",
         "error invalid length 1, expected struct variant Command::SaveFilterSelection with 3 elements"},
        {R"(["generate_form"])", "error invalid length 0, expected struct variant Command::GenerateForm with 1 element"},
    });
}

// The members of schedule_print show how a required member behind optional ones behaves. The order
// is sheet, from, to, hour_from, hour_to, artists, view, and view has no default. An object can
// omit the three in the middle, but an array that wants to pass a view must fill their places: 0,
// null, true and then {}. A null works there for hour_to only; hour_from and artists have defaults
// of their own, 0 and false, and refuse it.
TEST(CommandReading, PrintAndPlaylistExports) {
    // What an empty view object looks like when it is written back. It includes its own braces, so
    // the rows that append it add just the brace that closes the command.
    const std::string view = R"({"sort":[],"row_height":null,"header_height":null,"columns":[]})";
    // With sheet, from and to given, the array stops at length 6 and not 3: the three optional
    // members are filled in and counted, and view is the seventh place. With to missing as well it
    // stops at length 2, before any default comes into play. If {} follows directly after the
    // dates, it lands in hour_from and is refused as not being an i64. In export_playlists the
    // list days is required but may be empty, and each day in the example carries its channel with
    // its date, without which it is refused.
    expect_commands({
        {R"({"cmd": "schedule_print", "sheet": 1, "from": "2024-03-01", "to": "2024-03-02", "view": {}})",
         R"(ok {"cmd":"schedule_print","sheet":1,"from":"2024-03-01","to":"2024-03-02","hour_from":0,"hour_to":null,"artists":false,"view":)" +
             view + "}"},
        {R"({"cmd": "schedule_print", "sheet": 1, "from": "2024-03-01", "to": "2024-03-02", "view": {}, "hour_to": null})",
         R"(ok {"cmd":"schedule_print","sheet":1,"from":"2024-03-01","to":"2024-03-02","hour_from":0,"hour_to":null,"artists":false,"view":)" +
             view + "}"},
        {R"({"cmd": "schedule_print", "sheet": 1, "from": "2024-03-01", "to": "2024-03-02", "view": {}, "hour_from": null})",
         "error invalid type: unit value, expected i64"},
        {R"({"cmd": "schedule_print", "sheet": 1, "from": "2024-03-01", "to": "2024-03-02", "view": {}, "artists": null})",
         "error invalid type: unit value, expected a boolean"},
        {R"({"cmd": "schedule_print", "sheet": 1, "to": "2024-03-02"})", "error missing field `from`"},
        {R"({"cmd": "schedule_print", "sheet": 1, "from": "2024-03-01", "to": "2024-03-02"})", "error missing field `view`"},
        {R"(["schedule_print", 1, "2024-03-01", "2024-03-02"])",
         "error invalid length 6, expected struct variant Command::SchedulePrint with 7 elements"},
        {R"(["schedule_print", 1, "2024-03-01"])",
         "error invalid length 2, expected struct variant Command::SchedulePrint with 7 elements"},
        {R"(["schedule_print", 1, "2024-03-01", "2024-03-02", {}])", "error invalid type: map, expected i64"},
        {R"(["schedule_print", 1, "2024-03-01", "2024-03-02", 0, null, true, {}])",
         R"(ok {"cmd":"schedule_print","sheet":1,"from":"2024-03-01","to":"2024-03-02","hour_from":0,"hour_to":null,"artists":true,"view":)" +
             view + "}"},
        {R"({"cmd": "export_playlists", "days": []})", R"(ok {"cmd":"export_playlists","days":[]})"},
        {R"({"cmd": "export_playlists", "days": [{"channel": "RD1", "date": "2024-03-31"}]})",
         R"(ok {"cmd":"export_playlists","days":[{"channel":"RD1","date":"2024-03-31"}]})"},
        {R"({"cmd": "export_playlists", "days": [{"date": "2024-03-31"}]})", "error missing field `channel`"},
        {R"({"cmd": "export_playlists", "days": null})", "error invalid type: unit value, expected a sequence"},
        {R"({"cmd": "export_playlists"})", "error missing field `days`"},
        {R"(["export_playlists"])", "error invalid length 0, expected struct variant Command::ExportPlaylists with 1 element"},
    });
}

// The form of event_build may be missing or {}, and both give the same complete form, but null is
// refused because the form has a default value and is not nullable. The item and param of
// event_parse follow the same pattern with "" as the default. Only the sheet and the event type
// have to be sent for either command. The type is a plain string here: the rows use GFX, and no
// list of permitted names appears in an error.
TEST(CommandReading, EventEditor) {
    // The form as it is written when the message gives none of it. Several defaults inside params
    // are not zero: loop_stream and rows are 3, length is 8500. Changing one of them changes what
    // a message that omits the member means, and this text has to follow.
    const std::string empty_form =
        R"({"banner_type":"","item":"","params":{"element":"","file":"","folder":"","cmd":"","tags":[],"scene_type":"","rect_source":[0,0,0,0],"rect_target":[0,0,0,0],"scene":0,"loop_stream":3,"gain_stream":0,"gain":0,"scale":"","width":0,"height":0,"rows":3,"length":8500,"length_argument":0,"comp_item":"","item_argument":"","vars":[],"automation":0},"free":""})";
    // The first two build rows expect one and the same text, which ties the default of the whole
    // form to the defaults of its members; if the two were kept in separate places and drifted
    // apart, one row would fail. Two levels down the types are still strict: "rows": "3" is text
    // and not an i64, and the error does not say which member it was. The array ["event_build", 1]
    // stops at length 1 of 3 because the event type is absent, while the form behind it could have
    // been left off.
    expect_commands({
        {R"({"cmd": "event_parse", "sheet": 1, "event_type": "GFX"})",
         R"(ok {"cmd":"event_parse","sheet":1,"event_type":"GFX","item":"","param":""})"},
        {R"(["event_parse", 1, "GFX"])", R"(ok {"cmd":"event_parse","sheet":1,"event_type":"GFX","item":"","param":""})"},
        {R"({"cmd": "event_parse", "sheet": 1, "event_type": "GFX", "item": null})",
         "error invalid type: unit value, expected a string"},
        {R"({"cmd": "event_parse", "sheet": 1})", "error missing field `event_type`"},
        {R"({"cmd": "event_build", "sheet": 1, "event_type": "GFX"})",
         R"(ok {"cmd":"event_build","sheet":1,"event_type":"GFX","form":)" + empty_form + "}"},
        {R"({"cmd": "event_build", "sheet": 1, "event_type": "GFX", "form": {}})",
         R"(ok {"cmd":"event_build","sheet":1,"event_type":"GFX","form":)" + empty_form + "}"},
        {R"({"cmd": "event_build", "sheet": 1, "event_type": "GFX", "form": null})",
         "error invalid type: unit value, expected struct EventForm"},
        {R"({"cmd": "event_build", "sheet": 1, "event_type": "GFX", "form": {"params": {"rows": "3"}}})",
         "error invalid type: string \"3\", expected i64"},
        {R"(["event_build", 1])", "error invalid length 1, expected struct variant Command::EventBuild with 3 elements"},
        {R"(["event_build", 1, "GFX", {}, 4])", "error invalid length 4, expected 3 elements in sequence"},
        {R"(["event_sources"])", "error invalid length 0, expected struct variant Command::EventSources with 1 element"},
    });
}

// The log commands share source and date but not machine: log_days accepts it missing or null,
// log_read needs a string and refuses both. A source is one of five fixed names, and system is not
// among them. Leap years are respected when the date is read, so 2024-02-29 passes and 2023-02-29
// is out of range. That fault has the same short text as an impossible month and does not quote
// the date.
TEST(CommandReading, LogsAndPlaying) {
    // The reader checks types and ranges and leaves the meaning to later code: an id or key of -1
    // is a valid i64, and an empty token is a valid string. A sheet is unsigned, so -1 fails
    // there, in the row next to the one where it passes as a key. An id of 5.0 is refused because
    // of its decimal point, whatever its value. In the free map of play_sheet the key x occurs
    // twice and the second value, 2, stays, as in save_element. The array ["log_days", "rasto"]
    // lacks the date, hence length 1 of 3.
    expect_commands({
        {R"({"cmd": "log_days", "source": "velmo", "date": "2024-02-29"})",
         R"(ok {"cmd":"log_days","source":"velmo","date":"2024-02-29","machine":null})"},
        {R"(["log_days", "rasto", "2024-02-29", null])",
         R"(ok {"cmd":"log_days","source":"rasto","date":"2024-02-29","machine":null})"},
        {R"(["log_days", "rasto"])", "error invalid length 1, expected struct variant Command::LogDays with 3 elements"},
        {R"({"cmd": "log_days", "source": "velmo", "date": "2023-02-29"})", "error input is out of range"},
        {R"({"cmd": "log_days", "source": "system", "date": "2024-02-29"})",
         "error unknown variant `system`, expected one of `velmo`, `rasto`, `rasto_details`, `rasto_memory`, "
         "`rasto_transmitted`"},
        {R"({"cmd": "log_read", "source": "velmo", "date": "2024-02-29"})", "error missing field `machine`"},
        {R"({"cmd": "log_read", "source": "velmo", "date": "2024-02-29", "machine": null})",
         "error invalid type: unit value, expected a string"},
        {R"(["log_read", "velmo", "2024-02-29"])",
         "error invalid length 2, expected struct variant Command::LogRead with 3 elements"},
        {R"({"cmd": "play", "table": "songs", "id": -1})", R"(ok {"cmd":"play","table":"songs","id":-1})"},
        {R"({"cmd": "play", "table": "songs", "id": 5.0})", "error invalid type: floating point `5.0`, expected i64"},
        {R"({"cmd": "play_row", "sheet": 1, "key": -1})", R"(ok {"cmd":"play_row","sheet":1,"key":-1})"},
        {R"({"cmd": "play_row", "sheet": -1, "key": 1})", "error invalid value: integer `-1`, expected u64"},
        {R"({"cmd": "play_sheet", "sheet": 1, "values": {"x": 1, "x": 2}})",
         R"(ok {"cmd":"play_sheet","sheet":1,"values":{"x":2}})"},
        {R"({"cmd": "play_sheet", "sheet": 1, "values": "x"})", "error invalid type: string \"x\", expected a map"},
        {R"({"cmd": "play_file", "token": ""})", R"(ok {"cmd":"play_file","token":""})"},
        {R"(["tools_options", 1])", "error invalid length 1, expected 0 elements in sequence"},
    });
}

// The port is the narrowest number in these tests, a u16: 65535 is its top, so 65536 is a wrong
// value, and so is -1. The port has no default, unlike timeout, which becomes 0 when left out and
// refuses null. The password is optional and becomes null, which stays distinct from an empty
// string. For database_restore the member confirm must be present as a string, but "" is accepted
// here, so a check of what it says has to happen after reading.
TEST(CommandReading, SetupRightsAndDatabase) {
    // The array order of test_db_connection is server, port, user, password, schema, timeout.
    // After three members the password is filled in as null and the absent schema is reported at
    // length 4; after two, the required user is absent and the length stays 2. In send_rights the
    // ids may mix kinds, user may be null, and channels becomes [] when left out but refuses null.
    // The repeated key a in save_setup keeps its last value. A null still counts as an element, so
    // ["database_info", null] is too long for a command without members.
    expect_commands({
        {R"({"cmd": "database_backup"})", R"(ok {"cmd":"database_backup","dump_tool":null})"},
        {R"({"cmd": "database_backup", "dump_tool": null})", R"(ok {"cmd":"database_backup","dump_tool":null})"},
        {R"(["database_backup"])", R"(ok {"cmd":"database_backup","dump_tool":null})"},
        {R"(["database_backup", "a", "b"])", "error invalid length 2, expected 1 element in sequence"},
        {R"({"cmd": "database_restore"})", "error missing field `confirm`"},
        {R"({"cmd": "database_restore", "confirm": ""})", R"(ok {"cmd":"database_restore","confirm":""})"},
        {R"({"cmd": "database_restore", "confirm": null})", "error invalid type: unit value, expected a string"},
        {R"({"cmd": "test_db_connection", "server": "h", "port": 3306, "user": "u", "schema": "s"})",
         R"(ok {"cmd":"test_db_connection","server":"h","port":3306,"user":"u","password":null,"schema":"s","timeout":0})"},
        {R"({"cmd": "test_db_connection", "server": "h", "user": "u", "schema": "s"})", "error missing field `port`"},
        {R"({"cmd": "test_db_connection", "server": "h", "port": 65536, "user": "u", "schema": "s"})",
         "error invalid value: integer `65536`, expected u16"},
        {R"({"cmd": "test_db_connection", "server": "h", "port": -1, "user": "u", "schema": "s"})",
         "error invalid value: integer `-1`, expected u16"},
        {R"({"cmd": "test_db_connection", "server": "h", "port": 1, "user": "u", "schema": "s", "timeout": null})",
         "error invalid type: unit value, expected u64"},
        {R"(["test_db_connection", "h", 3306, "u", null, "s"])",
         R"(ok {"cmd":"test_db_connection","server":"h","port":3306,"user":"u","password":null,"schema":"s","timeout":0})"},
        {R"(["test_db_connection", "h", 3306, "u"])",
         "error invalid length 4, expected struct variant Command::TestDbConnection with 6 elements"},
        {R"(["test_db_connection", "h", 3306])",
         "error invalid length 2, expected struct variant Command::TestDbConnection with 6 elements"},
        {R"({"cmd": "send_rights", "grid": 1, "ids": []})",
         R"(ok {"cmd":"send_rights","grid":1,"ids":[],"user":null,"channels":[]})"},
        {R"({"cmd": "send_rights", "grid": 1, "ids": [1, "a", null, 2.5]})",
         R"(ok {"cmd":"send_rights","grid":1,"ids":[1,"a",null,2.5],"user":null,"channels":[]})"},
        {R"({"cmd": "send_rights", "grid": 1, "ids": [], "channels": null})",
         "error invalid type: unit value, expected a sequence"},
        {R"(["send_rights", 1, [], "anna"])", R"(ok {"cmd":"send_rights","grid":1,"ids":[],"user":"anna","channels":[]})"},
        {R"({"cmd": "save_setup", "sheet": 1, "values": {"a": 1, "a": [2]}})",
         R"(ok {"cmd":"save_setup","sheet":1,"values":{"a":[2]}})"},
        {R"({"cmd": "save_setup", "sheet": 1, "values": []})", "error invalid type: sequence, expected a map"},
        {R"({"cmd": "open_general_settings", "sheet": 1})", R"(ok {"cmd":"open_general_settings"})"},
        {R"(["database_info", null])", "error invalid length 1, expected 0 elements in sequence"},
    });
}

}  // namespace command_reading_test
