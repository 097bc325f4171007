#pragma once
// MediaTools: where ffmpeg and ffprobe are, each when found. Program start finds them once
// and hands them to the engine with the start record. The station names a program or a
// folder with --ffmpeg; without one the shared program folders of the desktop program's
// installation are tried, then the desktop program's own folder, then the search path
// (Debian's ffmpeg package installs both programs there).

#include <optional>
#include <string>

namespace nuv::engine {

struct MediaTools {
    std::optional<std::string> ffmpeg;
    std::optional<std::string> ffprobe;

    friend bool operator==(const MediaTools&, const MediaTools&) = default;
};

}  // namespace nuv::engine

namespace nuv::engine::media {

// ffmpeg: the --ffmpeg option's program (or its folder joined with "ffmpeg") when that is
// a regular file, and nothing else when the option is given; without the option the first
// regular file of $CommonProgramFiles/CorVessaShared/ffmpeg,
// $CommonProgramFiles(x86)/CorVessaShared/ffmpeg and {desktop}/ffmpeg, else the bare name
// "ffmpeg" when it runs. ffprobe: the file "ffprobe" beside a found ffmpeg, else the bare
// name "ffprobe" when it runs. A path that program_path_refusal refuses (a control character
// in it) is passed over.
MediaTools find_ffmpeg_tools(const std::optional<std::string>& ffmpeg_option,
                             const std::optional<std::string>& desktop_folder);

// Whether the program, started with the single argument "-version", exits with status 0
// (within ten seconds).
bool ffmpeg_runs(const std::string& program);

// The text ffmpeg and ffprobe are given for a file: "file:" and its absolute path, so that
// no file name ("-y.mp3", "concat:a|b") is read as an option or a protocol.
std::string ffmpeg_file_argument(const std::string& path);

// Joins path parts with "/"; a part that begins with "/" replaces what came before.
std::string join_path(const std::string& base, const std::string& part);

}  // namespace nuv::engine::media
