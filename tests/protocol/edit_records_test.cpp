// The edit operations of playlists, schedules, clocks, templates and compositions, the
// note forms and their spots: tags by name and by index, both forms, unit forms, members
// with defaults, nested records, and the exact texts.

#include "protocol/edits/clock_edit.hpp"
#include "protocol/json/json_reader.hpp"
#include "protocol/edits/schedule_edit.hpp"

#include "read_record.hpp"

#include <gtest/gtest.h>

namespace edit_records_test {

using nuv::protocol::testing::expect_reads;

// The tag op selects the operation by name or by its zero-based position in the list of names, so
// 13 is start and 14, the last, is refresh. The order of the operations is therefore part of the
// accepted input: adding one in the middle would shift the numbers after it and break these cases.
TEST(EditRecords, PlaylistEdit) {
    // An object may carry members the operation does not know, and they are dropped from the
    // output; an array may not have spare elements. Lengths in the messages leave out the tag, so
    // ["refresh", 1] has length 1 and ["intermission"] has length 0. Ids may be integers, strings
    // or null, mixed in one list, but an object as id matches no variant of Value. Output follows
    // the declared member order, which is why intermission_start writes key before start although
    // the input has them the other way round.
    expect_reads({
        {"PlaylistEdit", R"({"op": "refresh"})", R"(ok {"op":"refresh"})"},
        {"PlaylistEdit", R"({"op": "refresh", "keys": [1]})", R"(ok {"op":"refresh"})"},
        {"PlaylistEdit", R"(["refresh"])", R"(ok {"op":"refresh"})"},
        {"PlaylistEdit", R"(["refresh", 1])", "error invalid length 1, expected 0 elements in sequence"},
        {"PlaylistEdit", R"({"op": "paste", "at": -1})", "error invalid value: integer `-1`, expected usize"},
        {"PlaylistEdit", R"({"op": "paste", "at": 2.0})", "error invalid type: floating point `2.0`, expected usize"},
        {"PlaylistEdit", R"({"op": "delete", "keys": []})", R"(ok {"op":"delete","keys":[]})"},
        {"PlaylistEdit", R"({"op": "insert", "table": "songs", "ids": ["A1", 7, null], "at": 0})",
         R"(ok {"op":"insert","table":"songs","ids":["A1",7,null],"at":0})"},
        {"PlaylistEdit", R"(["insert", "songs", [12, 15], 3])", R"(ok {"op":"insert","table":"songs","ids":[12,15],"at":3})"},
        {"PlaylistEdit", R"({"op": "move", "at": 4})", "error missing field `keys`"},
        {"PlaylistEdit", R"({"op": "start"})", "error missing field `start`"},
        {"PlaylistEdit", R"({"op": 13, "start": 3600000})", R"(ok {"op":"start","start":3600000})"},
        {"PlaylistEdit", R"({"op": 15})", "error invalid value: integer `15`, expected variant index 0 <= i < 15"},
        {"PlaylistEdit", R"({"op": "intermission_start", "start": 60000, "key": 4})",
         R"(ok {"op":"intermission_start","key":4,"start":60000})"},
        {"PlaylistEdit", R"(["execution_mode", 7])",
         "error invalid length 1, expected struct variant PlaylistEdit::ExecutionMode with 2 elements"},
        {"PlaylistEdit", R"(["intermission"])",
         "error invalid length 0, expected struct variant PlaylistEdit::Intermission with 1 element"},
        {"PlaylistEdit", R"({"op": "replace", "key": 1, "table": "songs", "id": {}})",
         "error data did not match any variant of untagged enum Value"},
        {"PlaylistEdit", R"({"op": "Insert"})",
         "error unknown variant `Insert`, expected one of `insert`, `replace`, `move`, `delete`, `copy`, `cut`, "
         "`paste`, `adjustable`, `chain`, `modified_by_user`, `execution_mode`, `intermission`, "
         "`intermission_start`, `start`, `refresh`"},
        {"PlaylistEdit", "5", "error invalid type: integer `5`, expected internally tagged enum PlaylistEdit"},
    });
}

// Twenty operations are numbered 0 to 19, so chain is 12 and 20 is the first number refused. A
// negative tag fails differently: 20 is an integer outside the range, while -1 is not accepted as
// a variant identifier at all.
TEST(EditRecords, ScheduleEdit) {
    // One expected text serves four inputs: tag first, tag last, array form and numeric tag. They
    // must all read as the same edit.
    const std::string chain = R"(ok {"op":"chain","key":5})";
    // The member invalid falls back to ask when it is left out, in both forms, but an explicit
    // null is an error. In the array form a default only helps at the end: ["insert", "songs",
    // [12], 3] is complete, while the same array without 3 stops at length 2 because at is
    // required. Members foreign to the operation are not type-checked, so delete accepts "table":
    // 7. An error inside a nested note form comes through unchanged, naming NoteForm and not
    // ScheduleEdit.
    expect_reads({
        {"ScheduleEdit", R"({"op": "chain", "key": 5})", chain},
        {"ScheduleEdit", R"({"key": 5, "op": "chain"})", chain},
        {"ScheduleEdit", R"(["chain", 5])", chain},
        {"ScheduleEdit", R"({"op": 12, "key": 5})", chain},
        {"ScheduleEdit", R"({"op": 20})", "error invalid value: integer `20`, expected variant index 0 <= i < 20"},
        {"ScheduleEdit", R"({"op": -1})", "error invalid type: integer `-1`, expected variant identifier"},
        {"ScheduleEdit", R"({"op": "Chain", "key": 5})",
         "error unknown variant `Chain`, expected one of `insert`, `replace`, `note`, `replace_note`, `move`, "
         "`delete`, `copy`, `cut`, `paste`, `substitute`, `adjustable`, `suspended`, `chain`, `modified_by_user`, "
         "`ignore_hour_month`, `execution_mode`, `insert_stopset`, `align_day`, `refresh`, `undo`"},
        {"ScheduleEdit", R"({"op": "chain"})", "error missing field `key`"},
        {"ScheduleEdit", R"(["chain"])", "error invalid length 0, expected struct variant ScheduleEdit::Chain with 1 element"},
        {"ScheduleEdit", R"(["chain", 5, 6])", "error invalid length 2, expected 1 element in sequence"},
        {"ScheduleEdit", R"({"op": "delete", "keys": [3, 4], "at": 2, "table": 7})", R"(ok {"op":"delete","keys":[3,4]})"},
        {"ScheduleEdit", R"({"op": "move", "keys": [], "at": 0})", R"(ok {"op":"move","keys":[],"at":0})"},
        {"ScheduleEdit", R"({"op": "insert", "table": "songs", "ids": [12, "A7"], "at": 3})",
         R"(ok {"op":"insert","table":"songs","ids":[12,"A7"],"at":3,"invalid":"ask"})"},
        {"ScheduleEdit", R"(["insert", "songs", [12], 3])", R"(ok {"op":"insert","table":"songs","ids":[12],"at":3,"invalid":"ask"})"},
        {"ScheduleEdit", R"(["insert", "songs", [12]])",
         "error invalid length 2, expected struct variant ScheduleEdit::Insert with 4 elements"},
        {"ScheduleEdit", R"(["insert", "songs", [12], 3, "skip", 0])", "error invalid length 5, expected 4 elements in sequence"},
        {"ScheduleEdit", R"(["replace", 4, "songs", 12, {"insert": {}}])",
         R"(ok {"op":"replace","key":4,"table":"songs","id":12,"invalid":"insert"})"},
        {"ScheduleEdit", R"({"op": "insert", "table": "songs", "ids": [], "at": 3, "invalid": null})",
         "error invalid type: unit value, expected string or map"},
        {"ScheduleEdit", R"({"op": "move", "keys": [1], "at": -1})", "error invalid value: integer `-1`, expected usize"},
        {"ScheduleEdit", R"({"op": "chain", "key": 1.5})", "error invalid type: floating point `1.5`, expected i64"},
        {"ScheduleEdit", R"({"op": "chain", "key": "5"})", "error invalid type: string \"5\", expected i64"},
        {"ScheduleEdit", R"({"op": "undo", "steps": -1})", R"(ok {"op":"undo","steps":-1})"},
        {"ScheduleEdit", R"({"op": "undo"})", "error missing field `steps`"},
        {"ScheduleEdit", R"({"op": "align_day", "key": 5})", R"(ok {"op":"align_day"})"},
        {"ScheduleEdit", R"(["refresh", 5])", "error invalid length 1, expected 0 elements in sequence"},
        {"ScheduleEdit", "[]", "error missing field `op`"},
        {"ScheduleEdit", "{}", "error missing field `op`"},
        {"ScheduleEdit", R"({"op": "refresh", "op": "refresh"})", "error duplicate field `op`"},
        {"ScheduleEdit", R"("chain")", "error invalid type: string \"chain\", expected internally tagged enum ScheduleEdit"},
        {"ScheduleEdit", "null", "error invalid type: unit value, expected internally tagged enum ScheduleEdit"},
        // The tag is resolved before any member is read, wherever it stands.
        {"ScheduleEdit", R"({"key": "bad", "op": "nope"})",
         "error unknown variant `nope`, expected one of `insert`, `replace`, `note`, `replace_note`, `move`, "
         "`delete`, `copy`, `cut`, `paste`, `substitute`, `adjustable`, `suspended`, `chain`, `modified_by_user`, "
         "`ignore_hour_month`, `execution_mode`, `insert_stopset`, `align_day`, `refresh`, `undo`"},
        {"ScheduleEdit", R"({"op": "note", "at": 0, "form": {"kind": "time_set", "time": 0, "relative": false}})",
         R"(ok {"op":"note","form":{"kind":"time_set","time":0,"relative":false},"at":0})"},
        {"ScheduleEdit", R"(["replace_note", 3, ["voice_over"]])",
         "error invalid length 0, expected struct variant NoteForm::VoiceOver with 1 element"},
    });
}

// This choice has no tag member. It is a bare string, or an object whose single key is the name
// and whose value is null or an empty object, and it is written back as the bare string whichever
// way it came.
TEST(EditRecords, InvalidRowsChoice) {
    // Shared by the string and the object form, which must report a wrongly cased name in the same
    // words.
    const std::string names = "one of `ask`, `insert`, `skip`";
    // An object with no key and one with two keys fail alike, since exactly one key must name the
    // choice. A number is refused here: unlike op in the edits, the choice cannot be given by
    // position, so 2 does not mean skip.
    expect_reads({
        {"InvalidRowsChoice", R"("skip")", R"(ok "skip")"},
        {"InvalidRowsChoice", R"({"skip": null})", R"(ok "skip")"},
        {"InvalidRowsChoice", R"({"skip": {}})", R"(ok "skip")"},
        {"InvalidRowsChoice", R"("Skip")", "error unknown variant `Skip`, expected " + names},
        {"InvalidRowsChoice", R"({"Skip": null})", "error unknown variant `Skip`, expected " + names},
        {"InvalidRowsChoice", R"({"skip": 1})", "error invalid type: integer `1`, expected unit"},
        {"InvalidRowsChoice", "{}", "error invalid value: map, expected map with a single key"},
        {"InvalidRowsChoice", R"({"ask": null, "skip": null})", "error invalid value: map, expected map with a single key"},
        {"InvalidRowsChoice", "2", "error invalid type: integer `2`, expected string or map"},
    });
}

// Eighteen operations are numbered 0 to 17, which makes chain 11 here although it is 12 in a
// ScheduleEdit. A number is only meaningful together with the record it is sent to.
TEST(EditRecords, ClockEdit) {
    // The length in a message counts the position reached, defaults included. For ["block",
    // "Jingle"] the name is element 0, block_type and days are filled with 0 as elements 1 and 2,
    // and the required at is missing as element 3, hence length 3 from a single value. Null is
    // accepted for the optional key of segment but not for at or rule_off, which have defaults yet
    // are not nullable. 9223372036854775808 is one more than the largest i64. Repeated keys inside
    // a list are kept, while a repeated member is an error.
    expect_reads({
        {"ClockEdit", R"({"op": "refresh", "keys": [1]})", R"(ok {"op":"refresh"})"},
        {"ClockEdit", R"(["refresh", 1])", "error invalid length 1, expected 0 elements in sequence"},
        {"ClockEdit", R"({"op": 11, "key": 7})", R"(ok {"op":"chain","key":7})"},
        {"ClockEdit", R"({"op": 17, "number": 2})", R"(ok {"op":"segment","number":2,"at":0,"key":null})"},
        {"ClockEdit", R"({"op": 18})", "error invalid value: integer `18`, expected variant index 0 <= i < 18"},
        {"ClockEdit", R"({"op": "insert", "table": "rules", "ids": [12, "A7"], "at": 0})",
         R"(ok {"op":"insert","table":"rules","ids":[12,"A7"],"at":0,"rule_off":false})"},
        {"ClockEdit", R"(["insert", "songs", [3], 2])", R"(ok {"op":"insert","table":"songs","ids":[3],"at":2,"rule_off":false})"},
        {"ClockEdit", R"({"op": "insert", "ids": [], "position": 1})", "error missing field `table`"},
        {"ClockEdit", R"({"op": "insert", "table": "songs", "ids": [], "at": 2, "rule_off": null})",
         "error invalid type: unit value, expected a boolean"},
        {"ClockEdit", R"({"op": "segment", "number": 3, "key": null})", R"(ok {"op":"segment","number":3,"at":0,"key":null})"},
        {"ClockEdit", R"({"op": "segment", "number": 3, "at": null})", "error invalid type: unit value, expected usize"},
        {"ClockEdit", R"(["segment", 3])", R"(ok {"op":"segment","number":3,"at":0,"key":null})"},
        {"ClockEdit", R"({"op": "block", "name": "Jingle", "at": 4})",
         R"(ok {"op":"block","name":"Jingle","block_type":0,"days":0,"at":4,"key":null})"},
        {"ClockEdit", R"(["block", "Jingle", 1, 7, 4])",
         R"(ok {"op":"block","name":"Jingle","block_type":1,"days":7,"at":4,"key":null})"},
        {"ClockEdit", R"(["block", "Jingle"])", "error invalid length 3, expected struct variant ClockEdit::Block with 5 elements"},
        {"ClockEdit", R"({"op": "move", "keys": [5, 9]})", "error missing field `at`"},
        {"ClockEdit", R"({"op": "move", "at": 1})", "error missing field `keys`"},
        {"ClockEdit", R"({"op": "chain", "key": 9223372036854775808})",
         "error invalid value: integer `9223372036854775808`, expected i64"},
        {"ClockEdit", R"({"op": "delete", "keys": 5})", "error invalid type: integer `5`, expected a sequence"},
        {"ClockEdit", R"({"op": "copy", "keys": [1, 1]})", R"(ok {"op":"copy","keys":[1,1]})"},
        {"ClockEdit", R"({"op": "chain", "key": 3, "key": 4})", "error duplicate field `key`"},
        {"ClockEdit", R"({"op": "chain", "key": 3, "comment": {"a": 1}})", R"(ok {"op":"chain","key":3})"},
        {"ClockEdit", R"({"op": "replace", "key": 2, "table": "songs", "id": null})",
         R"(ok {"op":"replace","key":2,"table":"songs","id":null})"},
        {"ClockEdit", R"(["execution_mode", 4])",
         "error invalid length 1, expected struct variant ClockEdit::ExecutionMode with 2 elements"},
        {"ClockEdit", R"({"op": "replace_note", "key": 1, "form": {"kind": "wait_user", "text": "x"}})",
         R"(ok {"op":"replace_note","key":1,"form":{"kind":"wait_user"}})"},
    });
}

// Ids are plain i64 values here, so the string "5" is refused where the insert operations of the
// other edits would take it as an id.
TEST(EditRecords, TemplateEdit) {
    // The names stand in index order: day is 0 and refresh is 9, so 10 is the first index refused.
    const std::string names =
        "one of `day`, `add`, `replace`, `begin`, `delete`, `copy`, `cut`, `paste`, `substitute`, `refresh`";
    // Problems are reported in the order they are met: with day given as "x" and then as 2, the
    // type error of the first comes before the duplicate is noticed. Unknown members are skipped
    // whole, so x may appear twice, and the op inside its object is not taken for the tag. For
    // paste, keys is such an unknown member in an object, but in an array the same list is one
    // element too many.
    expect_reads({
        {"TemplateEdit", R"({"op": "day", "day": 3})", R"(ok {"op":"day","day":3})"},
        {"TemplateEdit", R"({"day": 3, "op": "day"})", R"(ok {"op":"day","day":3})"},
        {"TemplateEdit", R"({"op": 0, "day": 3})", R"(ok {"op":"day","day":3})"},
        {"TemplateEdit", R"(["day"])", "error invalid length 0, expected struct variant TemplateEdit::Day with 1 element"},
        {"TemplateEdit", R"(["day", 1, 2])", "error invalid length 2, expected 1 element in sequence"},
        {"TemplateEdit", R"({"op": 10})", "error invalid value: integer `10`, expected variant index 0 <= i < 10"},
        {"TemplateEdit", R"({"op": "Day"})", "error unknown variant `Day`, expected " + names},
        {"TemplateEdit", R"({"op": "add", "ids": []})", R"(ok {"op":"add","ids":[]})"},
        {"TemplateEdit", R"({"op": "add", "ids": [4, "5"]})", "error invalid type: string \"5\", expected i64"},
        {"TemplateEdit", R"({"op": "replace", "id": 7})", "error missing field `key`"},
        {"TemplateEdit", R"({"op": "replace", "key": 2})", "error missing field `id`"},
        {"TemplateEdit", R"(["replace", 2])", "error invalid length 1, expected struct variant TemplateEdit::Replace with 2 elements"},
        {"TemplateEdit", R"({"op": "begin", "key": 2, "text": 630})", "error invalid type: integer `630`, expected a string"},
        {"TemplateEdit", R"({"op": "paste", "keys": [1, 2]})", R"(ok {"op":"paste"})"},
        {"TemplateEdit", R"(["paste", [1, 2]])", "error invalid length 1, expected 0 elements in sequence"},
        {"TemplateEdit", R"({"op": "copy", "keys": [1], "keys": [2]})", "error duplicate field `keys`"},
        {"TemplateEdit", R"({"op": "day", "day": "x", "day": 2})", "error invalid type: string \"x\", expected i64"},
        {"TemplateEdit", R"({"op": "day", "day": 1, "x": {"op": 5}, "x": 1})", R"(ok {"op":"day","day":1})"},
        {"TemplateEdit", R"({"op": 9})", R"(ok {"op":"refresh"})"},
        {"TemplateEdit", "null", "error invalid type: unit value, expected internally tagged enum TemplateEdit"},
    });
}

// Nine operations are numbered 0 to 8, with refresh last. An insert here has no member for invalid
// rows and none like rule_off, so its output ends with at.
TEST(EditRecords, CompositionEdit) {
    // The position at is unsigned: -1 is an integer of the wrong range and gives an invalid value,
    // while 1.0 is a float and gives an invalid type, although it is a whole number. The operation
    // mode also has a member called mode; the two do not clash because the operation is named
    // under op. A cell needs key, column and text, so the array with two of them fails on length,
    // and the object lacking column is told the member's name.
    expect_reads({
        {"CompositionEdit", R"({"op": "insert", "table": "songs", "ids": [12, "A7"], "at": 0})",
         R"(ok {"op":"insert","table":"songs","ids":[12,"A7"],"at":0})"},
        {"CompositionEdit", R"({"op": "insert", "table": "songs", "ids": [12]})", "error missing field `at`"},
        {"CompositionEdit", R"({"op": "insert", "ids": [12], "at": 0})", "error missing field `table`"},
        {"CompositionEdit", R"({"op": "command", "command": "WAIT", "at": -1})",
         "error invalid value: integer `-1`, expected usize"},
        {"CompositionEdit", R"({"op": "move", "keys": [3, 4], "at": 1.0})",
         "error invalid type: floating point `1.0`, expected usize"},
        {"CompositionEdit", R"({"op": "insert", "table": "songs", "ids": [[1]], "at": 0})",
         "error data did not match any variant of untagged enum Value"},
        {"CompositionEdit", R"(["cell", 5, "Length"])",
         "error invalid length 2, expected struct variant CompositionEdit::Cell with 3 elements"},
        {"CompositionEdit", R"(["chain", 5, 6])", "error invalid length 2, expected 1 element in sequence"},
        {"CompositionEdit", R"({"op": "mode", "key": 5, "mode": 2})", "error invalid type: integer `2`, expected a string"},
        {"CompositionEdit", R"({"op": "cell", "key": 5, "text": "0:30"})", "error missing field `column`"},
        {"CompositionEdit", R"({"op": "refresh", "key": 5})", R"(ok {"op":"refresh"})"},
        {"CompositionEdit", R"({"op": 8})", R"(ok {"op":"refresh"})"},
        {"CompositionEdit", R"({"op": "gain"})",
         "error unknown variant `gain`, expected one of `insert`, `command`, `move`, `delete`, `chain`, `agc`, `mode`, "
         "`cell`, `refresh`"},
    });
}

// The tag of a note form is called kind, so that a form can sit inside an edit that uses op. An
// object with op alone is therefore reported as missing kind, whatever op says.
TEST(EditRecords, NoteForms) {
    // Index order again: adv_space is 4, wait_user is 6, and 12 is the first index refused.
    const std::string kinds =
        "one of `description`, `stop_set`, `time_set`, `time_signal`, `adv_space`, `break`, `wait_user`, "
        "`voice_over`, `block_begin`, `block_end`, `announce`, `clock_events`";
    // Defaults differ by kind: the correction of stop_set becomes null, the category of
    // time_signal an empty string, and announce fills description, group and category but still
    // requires step, skip and field. So ["announce", 1, true] stops at length 2, where field
    // should be. A length of -5 is read as it stands, because the reader checks the type and not
    // the sense of a number. Where spot is itself a tagged record, its own error is passed on: a
    // label without text reports the missing text.
    expect_reads({
        {"NoteForm", R"({"kind": "wait_user"})", R"(ok {"kind":"wait_user"})"},
        {"NoteForm", R"({"kind": 6})", R"(ok {"kind":"wait_user"})"},
        {"NoteForm", R"(["wait_user"])", R"(ok {"kind":"wait_user"})"},
        {"NoteForm", R"(["wait_user", 1])", "error invalid length 1, expected 0 elements in sequence"},
        {"NoteForm", R"({"kind": "time_signal"})", R"(ok {"kind":"time_signal","category":""})"},
        {"NoteForm", R"(["time_signal"])", R"(ok {"kind":"time_signal","category":""})"},
        {"NoteForm", R"({"kind": "stop_set", "start": 0, "end": 60000, "relative": true})",
         R"(ok {"kind":"stop_set","start":0,"end":60000,"relative":true,"correction":null})"},
        {"NoteForm", R"({"kind": "stop_set", "start": 0, "end": 60000, "relative": true, "correction": 2})",
         R"(ok {"kind":"stop_set","start":0,"end":60000,"relative":true,"correction":2})"},
        {"NoteForm", R"(["stop_set", 0, 60000, true])",
         R"(ok {"kind":"stop_set","start":0,"end":60000,"relative":true,"correction":null})"},
        {"NoteForm", R"(["stop_set", 0, 60000])", "error invalid length 2, expected struct variant NoteForm::StopSet with 4 elements"},
        {"NoteForm", R"({"kind": "announce", "step": 1, "skip": false, "field": "3"})",
         R"(ok {"kind":"announce","step":1,"skip":false,"field":"3","description":"","group":"","category":""})"},
        {"NoteForm", R"({"kind": "announce", "step": 1, "skip": false})", "error missing field `field`"},
        {"NoteForm", R"({"kind": "announce", "step": 1, "skip": false, "field": 3})",
         "error invalid type: integer `3`, expected a string"},
        {"NoteForm", R"({"kind": "description"})", "error missing field `text`"},
        {"NoteForm", R"({"kind": "description", "text": "x", "length": 1000, "text": "y"})", "error duplicate field `text`"},
        {"NoteForm", R"({"kind": "clock_events", "time": 0, "relative": 1, "length": 0})",
         "error invalid type: integer `1`, expected a boolean"},
        {"NoteForm", R"({"kind": "description", "text": "x", "length": 60000.0})",
         "error invalid type: floating point `60000.0`, expected i64"},
        {"NoteForm", R"({"kind": "description", "text": "x", "length": -5})", R"(ok {"kind":"description","text":"x","length":-5})"},
        {"NoteForm", R"({"kind": 12})", "error invalid value: integer `12`, expected variant index 0 <= i < 12"},
        {"NoteForm", R"({"kind": "Description"})", "error unknown variant `Description`, expected " + kinds},
        {"NoteForm", R"({"kind": 4, "spot": {"type": "generic"}, "length": 30000})",
         R"(ok {"kind":"adv_space","spot":{"type":"generic"},"length":30000})"},
        {"NoteForm", R"({"kind": "adv_space", "length": 30000})", "error missing field `spot`"},
        {"NoteForm", R"({"kind": "break", "spot": {"type": "label"}, "length": 0})", "error missing field `text`"},
        {"NoteForm", R"({"length": 1000, "text": "x", "kind": "description"})",
         R"(ok {"kind":"description","text":"x","length":1000})"},
        // A reply's form sent back whole, its "type" member included.
        {"NoteForm", R"({"type": "note_form", "kind": "stop_set", "start": 0, "end": 60000, "relative": true, "correction": null})",
         R"(ok {"kind":"stop_set","start":0,"end":60000,"relative":true,"correction":null})"},
        {"NoteForm", R"({"op": "break"})", "error missing field `kind`"},
        {"NoteForm", "\"break\"", "error invalid type: string \"break\", expected internally tagged enum NoteForm"},
        {"NoteForm", R"(["announce", 1, true])", "error invalid length 2, expected struct variant NoteForm::Announce with 6 elements"},
    });
}

// The tag here is type, with time as 0, generic as 1 and label as 2. Together with op and kind
// this gives three tag names, one for each level when a spot lies in a note form inside an edit.
TEST(EditRecords, Spots) {
    // Missing members are reported one at a time in declared order, so an empty time spot names
    // time first, and relative only once time is there. A label may have an empty text but not a
    // null one. In an array a surplus is reported by the count expected, "2 elements in sequence",
    // while a shortage names the variant as well. A fractional tag such as 1.5 is neither a name
    // nor an index, so it fails on its type before any lookup.
    expect_reads({
        {"Spot", R"({"type": "generic", "time": 5, "x": null})", R"(ok {"type":"generic"})"},
        {"Spot", R"(["generic"])", R"(ok {"type":"generic"})"},
        {"Spot", R"(["generic", 5])", "error invalid length 1, expected 0 elements in sequence"},
        {"Spot", R"({"type": 1})", R"(ok {"type":"generic"})"},
        {"Spot", R"({"type": 2, "text": "A"})", R"(ok {"type":"label","text":"A"})"},
        {"Spot", R"({"type": 3})", "error invalid value: integer `3`, expected variant index 0 <= i < 3"},
        {"Spot", R"({"type": "Generic"})", "error unknown variant `Generic`, expected one of `time`, `generic`, `label`"},
        {"Spot", R"({"type": "time"})", "error missing field `time`"},
        {"Spot", R"({"type": "time", "time": 0})", "error missing field `relative`"},
        {"Spot", R"({"type": "time", "time": -60000, "relative": false})", R"(ok {"type":"time","time":-60000,"relative":false})"},
        {"Spot", R"({"type": "time", "time": 1000.0, "relative": true})",
         "error invalid type: floating point `1000.0`, expected i64"},
        {"Spot", R"({"type": "time", "time": 0, "relative": 1})", "error invalid type: integer `1`, expected a boolean"},
        {"Spot", R"(["time", 3600000, true])", R"(ok {"type":"time","time":3600000,"relative":true})"},
        {"Spot", R"(["time", 3600000])", "error invalid length 1, expected struct variant Spot::Time with 2 elements"},
        {"Spot", R"(["time"])", "error invalid length 0, expected struct variant Spot::Time with 2 elements"},
        {"Spot", R"(["time", 1, true, 2])", "error invalid length 3, expected 2 elements in sequence"},
        {"Spot", R"(["label"])", "error invalid length 0, expected struct variant Spot::Label with 1 element"},
        {"Spot", R"({"type": "label", "text": ""})", R"(ok {"type":"label","text":""})"},
        {"Spot", R"({"type": "label"})", "error missing field `text`"},
        {"Spot", R"({"type": "label", "text": null})", "error invalid type: unit value, expected a string"},
        {"Spot", R"({"relative": true, "time": 0, "type": "time"})", R"(ok {"type":"time","time":0,"relative":true})"},
        {"Spot", R"({"type": "time", "type": "time"})", "error duplicate field `type`"},
        {"Spot", "[]", "error missing field `type`"},
        {"Spot", "true", "error invalid type: boolean `true`, expected internally tagged enum Spot"},
        {"Spot", R"({"type": 1.5})", "error invalid type: floating point `1.5`, expected variant identifier"},
    });
}

// The typed records the engine receives.
TEST(EditRecords, ReadsTypedRecords) {
    using namespace nuv::protocol;
    // Three tagged records are nested here, the outer one as an object and the two inner ones as
    // arrays. The label's array is a single element of the form's array, which leaves 30000 as the
    // length.
    const auto edit = read_clock_edit(*parse_json(R"({"op": "note", "at": 3, "form": ["adv_space", ["label", "A"], 30000]})"));
    ASSERT_TRUE(edit);
    // std::get throws when the variant holds another alternative, so reading the wrong operation
    // fails the test at this point, before any member is compared.
    const auto& note = std::get<ClockEdit::Note>(edit->form);
    EXPECT_EQ(note.at.value, 3u);
    const auto& space = std::get<NoteForm::AdvSpace>(note.form.form);
    EXPECT_EQ(space.length, 30000);
    EXPECT_EQ(std::get<Spot::Label>(space.spot.form).text, "A");

    // Leaves out invalid and gives an empty id list, which is accepted; the reader does not
    // require any rows to insert.
    const auto schedule = read_schedule_edit(*parse_json(R"({"op": "insert", "table": "t", "ids": [], "at": 0})"));
    ASSERT_TRUE(schedule);
    // Confirms that the default is set in the record itself and does not only appear when the
    // record is written back as text.
    EXPECT_EQ(std::get<ScheduleEdit::Insert>(schedule->form).invalid, InvalidRowsChoice::Ask);
}

}  // namespace edit_records_test
