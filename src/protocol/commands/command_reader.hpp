#pragma once
// Reading a command from a client's text: the object form tagged by "cmd" or the array
// form [name, members...], the command's name looked up as soon as it has been read, then
// the members read by the command's own descriptor (or reader). Written back as canonical
// JSON for the probe and the tests.

#include "domain/result.hpp"
#include "protocol/commands/command.hpp"
#include "protocol/json/json_reader.hpp"
#include "protocol/json/json_writer.hpp"
#include "protocol/json/read_error.hpp"

#include <string_view>

namespace nuv::protocol {

// Reads the one value at the reader's position as a command. Errors of its syntax, of its
// shape and of its name carry the position where they were found; errors of its members
// carry none: the caller attaches where its own reading stands.
ReadResult<Command> read_command(JsonReader& reader);
// A command that is the whole text (white space around it), every error positioned.
ReadResult<Command> read_command_text(std::string_view text);

// {"cmd": name, then every member in declaration order}.
void write_command(JsonWriter& writer, const Command& command);

}  // namespace nuv::protocol
