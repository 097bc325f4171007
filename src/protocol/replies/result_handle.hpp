#pragma once
// A command's result held by code that passes it on without looking inside: the engine
// hands it to the web server, whose threads only write it (in the WebSocket's or the HTTP
// endpoint's form). This header declares no outcome record, so the files that include it
// never compile the set of every outcome.

#include "protocol/json/json_writer.hpp"

#include <memory>

namespace nuv::protocol {

struct HeldResult;  // reply_writer.hpp: { CommandResult result; }

struct HeldResultDeleter {
    void operator()(HeldResult* result) const noexcept;
};

// Never null when it comes from the engine.
using ResultHandle = std::unique_ptr<HeldResult, HeldResultDeleter>;

// {"Ok": ...} or {"Err": ...}, as write_reply_result writes the result.
void write_held_result(JsonWriter& writer, const HeldResult& result);

}  // namespace nuv::protocol
