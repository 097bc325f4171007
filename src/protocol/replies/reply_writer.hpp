#pragma once
// The JSON of a command's result, in either form of JsonWriter: the WebSocket's (the reply's
// value tree, every object's members sorted by name) or the HTTP command endpoint's (members
// in declaration order, "type" first). Writing never fails: texts with invalid UTF-8 come
// out with U+FFFD, numbers that are not finite as null.

#include "domain/result.hpp"
#include "protocol/replies/command_error.hpp"
#include "protocol/replies/command_outcome.hpp"
#include "protocol/json/json_writer.hpp"
#include "protocol/replies/menu_writers.hpp"
#include "protocol/replies/result_handle.hpp"

namespace nuv::protocol {

using CommandResult = Result<CommandOutcome, CommandError>;

// A result behind a ResultHandle (result_handle.hpp).
struct HeldResult {
    CommandResult result;
};

// {"Ok":{"type":...}} or {"Err":{"type":...}}.
void write_reply_result(JsonWriter& writer, const CommandResult& result);

}  // namespace nuv::protocol
