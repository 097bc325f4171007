// Client messages read from their text: both forms, their members' faults in document
// order, and where each error places the reading.

#include "protocol/commands/client_message.hpp"
#include "protocol/commands/command_handle.hpp"
#include "protocol/commands/command_reader.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace client_message_test {

struct Case {
    std::string text;
    std::string expected;  // "ok <canonical JSON>" or the full error text
};

// Gives a single text for either result, so one table can hold both accepted and refused messages.
// An accepted message is written out again, which shows what was really read and not merely that
// reading succeeded.
std::string outcome(std::string_view text) {
    auto message = nuv::protocol::read_client_message(text);
    if (!message) return message.error().message();
    nuv::protocol::JsonWriter writer;
    nuv::protocol::write_client_message(writer, *message);
    return "ok " + writer.text();
}

// A failing case does not stop the others, and the input text is printed with it because the cases
// have no names.
void expect_messages(const std::vector<Case>& cases) {
    for (const Case& c : cases) EXPECT_EQ(outcome(c.text), c.expected) << c.text;
}

TEST(ClientMessage, ReadsBothForms) {
    // Five of the cases below must all end in this text: members in another order, an absent
    // session, an unknown member, the array form and outer blanks leave no trace once the message
    // is read. The last case uses 18446744073709551615, the largest unsigned 64-bit number, which
    // a passage through a signed or floating type would spoil.
    const std::string logout = R"(ok {"request_id":7,"session":null,"command":{"cmd":"logout"}})";
    expect_messages({
        {R"({"request_id": 7, "command": {"cmd": "logout"}})", logout},
        {R"({"command": ["logout"], "session": null, "request_id": 7})", logout},
        {R"({"request_id": 7, "command": {"cmd": "logout"}, "extra": [1, {"a": null}]})", logout},
        {R"([7, null, {"cmd": "logout"}])", logout},
        {" \t\r\n[7, null, [\"logout\"]]\n ", logout},
        {R"({"request_id": 18446744073709551615, "session": "4f2a", "command": ["close_grid", 3]})",
         R"(ok {"request_id":18446744073709551615,"session":"4f2a","command":{"cmd":"close_grid","grid":3}})"},
    });
}

TEST(ClientMessage, RefusesWithThePlaceWhereReadingStopped) {
    // For a value of the wrong type the column counts the characters consumed on the line. In
    // {"request_id": -1 the number ends at character 17, so 17 is reported; an array there opens
    // at character 16 but is not consumed, so the column is 15. A misplaced character is instead
    // given its own column, such as 18 for the quote where a comma was expected. The array "[7]"
    // has invalid length 2, not 1, because a missing session is taken as null and the command is
    // the first element truly lacking.
    expect_messages({
        {"", "EOF while parsing a value at line 1 column 0"},
        {"  \n ", "EOF while parsing a value at line 2 column 1"},
        {"{}", "missing field `request_id` at line 1 column 2"},
        {R"({"request_id": 7, "session": "x"})", "missing field `command` at line 1 column 33"},
        {R"({"command": {"cmd": "logout"}})", "missing field `request_id` at line 1 column 30"},
        {R"({"request_id": -1, "command": {"cmd": "logout"}})", "invalid value: integer `-1`, expected u64 at line 1 column 17"},
        {R"({"request_id": 1.5})", "invalid type: floating point `1.5`, expected u64 at line 1 column 18"},
        {R"({"request_id": "7"})", "invalid type: string \"7\", expected u64 at line 1 column 18"},
        // An array or an object is refused at its opening bracket, unread.
        {R"({"request_id": [1, 2]})", "invalid type: sequence, expected u64 at line 1 column 15"},
        {R"({"request_id": 7, "session": {"a": [})", "invalid type: map, expected a string at line 1 column 29"},
        {R"({"request_id": 7, "session": 5})", "invalid type: integer `5`, expected a string at line 1 column 30"},
        // A repeated member fails where its name ends, before its value is read.
        {R"({"request_id": 1, "request_id": [})", "duplicate field `request_id` at line 1 column 30"},
        {R"({"request_id": 1, "command": ["logout"], "command" : 1})", "duplicate field `command` at line 1 column 51"},
        {"5", "invalid type: integer `5`, expected struct ClientMessage at line 1 column 1"},
        {R"("text")", "invalid type: string \"text\", expected struct ClientMessage at line 1 column 6"},
        {"null", "invalid type: unit value, expected struct ClientMessage at line 1 column 4"},
        {"[]", "invalid length 0, expected struct ClientMessage with 3 elements at line 1 column 2"},
        {"[7]", "invalid length 2, expected struct ClientMessage with 3 elements at line 1 column 3"},
        {"[7, null]", "invalid length 2, expected struct ClientMessage with 3 elements at line 1 column 9"},
        {R"([7, null, ["logout"], 4])", "trailing characters at line 1 column 23"},
        {R"([7, null, ["logout"],])", "trailing comma at line 1 column 22"},
        {R"([7, null, ["logout"] 4])", "trailing characters at line 1 column 22"},
        {R"([7, null, ["logout"])", "EOF while parsing a list at line 1 column 20"},
        {R"({"request_id": 7, "command": ["logout"]} x)", "trailing characters at line 1 column 42"},
        {R"({"request_id": 7 "command": ["logout"]})", "expected `,` or `}` at line 1 column 18"},
        {R"({"request_id": 7, "command": ["logout"]})", "ok {\"request_id\":7,\"session\":null,\"command\":{\"cmd\":\"logout\"}}"},
    });
}

// The command's name is looked up as soon as it has been read; faults of its members are
// placed after the command, or after the message's closing brace when nothing follows it.
TEST(ClientMessage, PlacesTheCommandsErrors) {
    // In the first case the command closes at character 50 and the message at 51, so 51 is
    // reported; two blanks between the braces make it 53. In the array form the comma and blank
    // after the command are counted too, which gives 26, and the command's fault is reported ahead
    // of the surplus element 5. Faults in the tag itself do not wait: a repeated "cmd" is placed
    // at the end of its name, and a missing one at the command's own closing brace.
    expect_messages({
        {R"({"request_id": 1, "command": {"cmd": "close_grid"}})", "missing field `grid` at line 1 column 51"},
        {R"({"request_id": 1, "command": {"cmd": "close_grid"}  })", "missing field `grid` at line 1 column 53"},
        {R"({"command": {"cmd": "close_grid"} , "request_id": 1})", "missing field `grid` at line 1 column 34"},
        {R"([1, null, ["close_grid"]])", "invalid length 0, expected struct variant Command::CloseGrid with 1 element at "
                                         "line 1 column 25"},
        {R"([1, null, ["close_grid"], 5])", "invalid length 0, expected struct variant Command::CloseGrid with 1 element "
                                            "at line 1 column 26"},
        {R"({"request_id": 1, "command": {"cmd": "close_grid", "cmd": 2}})", "duplicate field `cmd` at line 1 column 56"},
        {R"({"request_id": 1, "command": {"grid": 1}})", "missing field `cmd` at line 1 column 40"},
        {R"({"request_id": 1, "command": 4})", "invalid type: integer `4`, expected internally tagged enum Command at line "
                                               "1 column 30"},
        {R"({"request_id": 1, "command": {"cmd": "close_grid", "grid": -1}, "session": null})",
         "invalid value: integer `-1`, expected u64 at line 1 column 62"},
        {R"({"request_id": 1, "command": {"cmd": "schedule_edit", "sheet": 1, "edit": {"op": "chain"}}})",
         "missing field `key` at line 1 column 91"},
    });
}

// Gives depth arrays, one inside the other, with nothing in the innermost. The depth must not be
// negative, since it becomes a string length.
std::string nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// The message's own object counts as one level of the 127 that the text may nest.
TEST(ClientMessage, NestingCountsTheWholeText) {
    // The member "x" is unknown and its value is dropped, but its nesting still counts, so skipped
    // values are held to the limit like the others.
    const std::string prefix = R"({"request_id": 1, "command": ["logout"], "x": )";
    // One level for the message's object and 126 for the arrays make exactly 127.
    EXPECT_EQ(outcome(prefix + nested(126) + "}"), "ok {\"request_id\":1,\"session\":null,\"command\":{\"cmd\":\"logout\"}}");
    // The prefix is 46 characters long and the 127th bracket opens level 128, so reading stops at
    // column 46 + 127 = 173.
    EXPECT_EQ(outcome(prefix + nested(127) + "}"), "recursion limit exceeded at line 1 column 173");
    // None of these brackets is closed, yet the error and column are the same as before: reading
    // stops at the limit and never gets as far as the end of the text. Without that stop, input
    // like this could nest as deep as its length.
    EXPECT_EQ(outcome(prefix + std::string(100'000, '[')), "recursion limit exceeded at line 1 column 173");
    // Three levels are open before the arrays start: the message, the command and its values. That
    // leaves room for 124 brackets, so the 125th fails, at column 60 + 125 = 185. The depth is
    // therefore counted on from the message and does not start afresh inside the command.
    const std::string in_command = R"([1, null, {"cmd": "save_setup", "sheet": 1, "values": {"v": )" + nested(126) + "}}]";
    EXPECT_EQ(outcome(in_command), "recursion limit exceeded at line 1 column 185");
}

// Messages and commands are written by the replies' writer: in the tree form every object's
// members are sorted by name, the command's tag and the import's settings among the rest.
TEST(ClientMessage, WrittenInTheTreeForm) {
    // Only grid, files and source are given beside the command's name. The other members in the
    // expected text are the defaults filled in while reading, so a changed default shows up here.
    const auto message = nuv::protocol::read_client_message(
        R"([7, "s", {"cmd": "import", "grid": 2, "files": ["/a.mp3"], "source": 3}])");
    ASSERT_TRUE(message);
    // The writer's form decides the order of members. The default form used by outcome puts
    // request_id first and cmd at the head of the command, while this one sorts them.
    nuv::protocol::JsonWriter writer(nuv::protocol::OutputForm::Tree);
    nuv::protocol::write_client_message(writer, *message);
    EXPECT_EQ(writer.text(),
              R"({"command":{"advertising":false,"cmd":"import","duplicate":"skip","existing_file":"copy",)"
              R"("files":["/a.mp3"],"grid":2,"metadata":false,"name_format":"DEFAULT","operation":"COPY",)"
              R"("profile":"","segment_files":[],"sheet":null,"source":3,"subfolder":""},"request_id":7,"session":"s"})");
    // The members of values are given out of order at two levels, b before a and y before x, to
    // show that sorting also reaches into free JSON carried by a command.
    const auto setup = nuv::protocol::read_client_message(
        R"([8, null, {"cmd": "save_setup", "sheet": 1, "values": {"b": [1], "a": {"y": 1, "x": 2}}}])");
    ASSERT_TRUE(setup);
    // A separate writer, so that the text compared below is that of the second message alone.
    nuv::protocol::JsonWriter tree(nuv::protocol::OutputForm::Tree);
    nuv::protocol::write_client_message(tree, *setup);
    EXPECT_EQ(tree.text(),
              R"({"command":{"cmd":"save_setup","sheet":1,"values":{"a":{"x":2,"y":1},"b":[1]}},"request_id":8,"session":null})");
}

// What the web server holds: the same message and command, with the same errors.
TEST(ClientMessage, HeldFormsReadAsTheOthers) {
    const std::string text = R"([7, "s", {"cmd": "set_channel", "channel": "RDX"}])";
    auto held = nuv::protocol::read_held_message(text);
    ASSERT_TRUE(held);
    EXPECT_EQ(held->request_id, 7u);
    EXPECT_EQ(held->session, "s");
    // The command is held through a pointer, which has to be checked before it is dereferenced for
    // writing.
    ASSERT_NE(held->command, nullptr);
    nuv::protocol::JsonWriter writer;
    nuv::protocol::write_command(writer, *held->command);
    EXPECT_EQ(writer.text(), R"({"cmd":"set_channel","channel":"RDX"})");
    // The error is compared with that of the ordinary reader, not with a fixed text, so the two
    // readers cannot drift apart unnoticed.
    EXPECT_EQ(nuv::protocol::read_held_message("[7]").error().message(), outcome("[7]"));

    // A command can also be read alone, without a message around it. In the array form its name
    // comes first and its members follow by position.
    auto command = nuv::protocol::read_held_command(R"(["set_channel", "CMN"])");
    ASSERT_TRUE(command);
    ASSERT_NE(*command, nullptr);
    // get_if gives a pointer to the form asked for, so this line relies on the command having been
    // read as SetChannel.
    EXPECT_EQ((*command)->form.get_if<nuv::protocol::command::SetChannel>()->channel, "CMN");
    EXPECT_EQ(nuv::protocol::read_held_command(R"({"cmd": "Login"})").error().message(),
              nuv::protocol::read_command_text(R"({"cmd": "Login"})").error().message());
}

}  // namespace client_message_test
