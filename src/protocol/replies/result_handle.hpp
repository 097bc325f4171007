#pragma once
// A command's result held by code that passes it on without looking inside: the engine
// hands it to the web server, whose threads only write it (in the WebSocket's or the HTTP
// endpoint's form). This header declares no outcome record, so the files that include it
// never compile the set of every outcome.

#include "protocol/json/json_writer.hpp"

#include <memory>
#include <optional>
#include <string>

namespace nuv::config {
class OpenedFile;
}

namespace nuv::protocol {

struct HeldResult;  // reply_writer.hpp: { CommandResult result; }

struct HeldResultDeleter {
    void operator()(HeldResult* result) const noexcept;
};

// Never null when it comes from the engine.
using ResultHandle = std::unique_ptr<HeldResult, HeldResultDeleter>;

// {"Ok": ...} or {"Err": ...}, as write_reply_result writes the result.
void write_held_result(JsonWriter& writer, const HeldResult& result);

// What the web server's file routes read of a result, without the set of outcomes.
// The error of an Err result in its debug form, the plain-text body of a refused file:
// LoginRequired, UnknownGrid { grid: 3 }, Invalid { reason: "..." }, Internal { message: "..." }
// (texts quoted, with backslash escapes for quotes, backslashes and control characters).
std::optional<std::string> held_error_debug_text(const HeldResult& result);
// The outcome "play_file": the path of a pre-listening token's file, ffmpeg's location, and
// the file as the engine opened it (none when it was not there): the routes serve and convert
// that descriptor, never the path.
struct HeldPlayFile {
    std::string path;
    std::optional<std::string> ffmpeg;
    std::shared_ptr<const config::OpenedFile> opened;
};
std::optional<HeldPlayFile> held_play_file(const HeldResult& result);
// The outcome "file": its path, and the file as the engine opened it (none when it was not
// there), which the route serves rather than the path.
struct HeldFile {
    std::string path;
    std::shared_ptr<const config::OpenedFile> opened;
};
std::optional<HeldFile> held_file(const HeldResult& result);

}  // namespace nuv::protocol
