#pragma once
// MediaTools: where ffmpeg and ffprobe are, each when found; program start finds them once
// and hands them to the engine with the start record.

#include <optional>
#include <string>

namespace nuv::engine {

struct MediaTools {
    std::optional<std::string> ffmpeg;
    std::optional<std::string> ffprobe;

    friend bool operator==(const MediaTools&, const MediaTools&) = default;
};

}  // namespace nuv::engine
