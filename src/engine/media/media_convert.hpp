#pragma once
// Bringing one media file into a media folder, on the import's worker thread: a plain copy,
// or a conversion by the chosen profile's ffmpeg command; and the extraction of a file's
// cover picture as a JPEG still. Both block their caller until the copy or the child program
// has ended, and both report a failure as the one line of text the import shows for the file.
//
// The destination is never written in place: the copy or the conversion goes to a temporary
// name beside it, which replaces the destination only once it is complete, so a failure, a
// full disk or a cancel leaves an existing destination (an element's media) as it was.
// Every path handed to ffmpeg goes as "file:" and its absolute path, so that no file name is
// read as an option or a protocol.

#include "engine/site/media_tools.hpp"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace nuv::catalog::import {
struct MediaConversionRecord;
}  // namespace nuv::catalog::import

namespace nuv::engine::media {

// Told the percent of the current file done, as the copy or the conversion goes on.
using ProgressSink = std::function<void(float percent)>;

// Copies `source` to `destination`, or converts it there with the profile's command when the
// profile is given and its Cmd is not blank. None when the destination now holds the file;
// else the failure's text ("File not converted {} : {}", "{} : File not copied : {}", ...).
// `cancel` is read between blocks of the copy and of ffmpeg's error output (and while ffmpeg
// is silent); a cancel ends with the text "annullato" inside the failure.
//
// Only a regular file is copied or converted (kNotRegularFile inside the failure otherwise):
// the copy opens the source without waiting and looks at what it opened, and ffmpeg is not
// started on a path that is no regular file, so that a FIFO never holds the caller. When
// `source_fd` is not negative the copy reads that descriptor (a regular file opened for
// reading by the caller, who keeps it) instead of opening `source` again.
std::optional<std::string> convert_media_file(const std::string& source, const std::string& destination,
                                              const catalog::import::MediaConversionRecord* profile,
                                              const MediaTools& tools, const ProgressSink& progress,
                                              const std::atomic<bool>& cancel, int source_fd = -1);

// Why a path that names no regular file is not copied, converted or imported.
inline constexpr std::string_view kNotRegularFile =
    "non è un file normale (una cartella, una FIFO o un dispositivo): non si importa";

// Writes the picture of the stream `stream` of `file` to `target` as a JPEG still. None when
// the target now holds it; else "ffmpeg non trovato", a folder's or the start's failure, or
// ffmpeg's own error output; "annullato" when `cancel` was set while ffmpeg ran.
std::optional<std::string> extract_cover(const MediaTools& tools, const std::string& file, std::uint64_t stream,
                                         const std::string& target, const std::atomic<bool>* cancel = nullptr);

// The temporary name a file is written under before it replaces `destination`: the
// destination less its extension, "_", 32 random hexadecimal digits, then the extension.
std::string temporary_destination(const std::string& destination);

// Reads ffmpeg's error output line by line for the percent of a conversion: a "Duration: "
// line gives the total, a progress line ("size= ... time=...") the time done.
class ConversionProgress {
public:
    // Takes one ended line; gives the percent when the line is a progress line read against
    // a known total.
    std::optional<float> line(std::string_view text);
    // The last line that was not blank, as ffmpeg wrote it.
    const std::string& last_line() const { return last_; }

private:
    std::int64_t total_ms_ = 0;
    std::string last_;
};

}  // namespace nuv::engine::media
