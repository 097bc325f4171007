/*
 * Finds ffmpeg and ffprobe and builds the text that names a file to them. find_ffmpeg_tools
 * collects candidate paths in order of preference, takes the first that is a regular file, and
 * only then tries bare names by running them. ffprobe is looked for last, because its first place
 * depends on where ffmpeg was found.
 */
#include "engine/site/media_tools.hpp"

#include "engine/site/process_runner.hpp"

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

namespace nuv::engine::media {

namespace {

bool is_regular_file(const std::string& path) {
    // With an error code the check reports an unreadable path as false and does not throw.
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);  // links followed
}

bool is_folder(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

std::optional<std::string> environment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    // Copied, because a later change of the environment may invalidate getenv's pointer.
    return std::string(value);
}

}  // namespace

std::string ffmpeg_file_argument(const std::string& path) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return "file:" + (error ? path : absolute.string());
}

std::string join_path(const std::string& base, const std::string& part) {
    if (part.starts_with('/') || base.empty()) return part;
    if (base.ends_with('/')) return base + part;
    return base + "/" + part;
}

bool ffmpeg_runs(const std::string& program) {
    ProgramOptions options;
    options.limit = std::chrono::seconds(10);
    // The output is not wanted, only the exit status.
    options.capture = false;
    return run_program({program, "-version"}, options).succeeded();
}

MediaTools find_ffmpeg_tools(const std::optional<std::string>& ffmpeg_option,
                             const std::optional<std::string>& desktop_folder) {
    std::vector<std::string> candidates;
    if (ffmpeg_option) {
        candidates.push_back(is_folder(*ffmpeg_option) ? join_path(*ffmpeg_option, "ffmpeg") : *ffmpeg_option);
    } else {
        for (const char* variable : {"CommonProgramFiles", "CommonProgramFiles(x86)"})
            if (auto folder = environment(variable))
                candidates.push_back(join_path(join_path(*folder, "CorVessaShared"), "ffmpeg"));
        if (desktop_folder) candidates.push_back(join_path(*desktop_folder, "ffmpeg"));
    }

    MediaTools tools;
    for (const std::string& candidate : candidates) {
        // A path with a control character is no program installed on purpose (and one with a
        // NUL would run what its part before the NUL names).
        if (program_path_refusal(candidate)) continue;
        if (is_regular_file(candidate)) {
            tools.ffmpeg = candidate;
            break;
        }
    }
    // Not tried when the option was given: a wrong option must not silently select another ffmpeg.
    if (!tools.ffmpeg && !ffmpeg_option && ffmpeg_runs("ffmpeg")) tools.ffmpeg = "ffmpeg";

    if (tools.ffmpeg) {
        // Empty for the bare name "ffmpeg", which leaves ffprobe to the search path below. That
        // last attempt is made even with the option given or no ffmpeg found.
        const std::string folder = std::filesystem::path(*tools.ffmpeg).parent_path().string();
        if (!folder.empty() && is_regular_file(join_path(folder, "ffprobe"))) tools.ffprobe = join_path(folder, "ffprobe");
    }
    if (!tools.ffprobe && ffmpeg_runs("ffprobe")) tools.ffprobe = "ffprobe";
    return tools;
}

}  // namespace nuv::engine::media
