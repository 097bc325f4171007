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
//
// A copy or conversion into a folder of the station reads a file held open and writes beneath
// the destination folder's descriptor (config/open_folder.hpp): the copy's temporary is
// created there exclusively and renamed over the name with renameat; a conversion's program
// reads the source as its standard input ("/dev/fd/0") and writes into a folder of the
// server's own, made beneath the destination folder with no permission for anyone else and
// given to it as its descriptor 3 ("/dev/fd/3/..."), whose result is then renamed into place.
// No name is looked up again by path, so a file or folder swapped for a link meanwhile leads
// nothing elsewhere.

#include "config/open_folder.hpp"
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

// Copies `source` (a regular file held open) to `name` of `folder`, or converts it there
// with the profile's command when the profile is given and its Cmd is not blank. None when
// the folder now holds the file under that name; else the failure's text ("File not
// converted {} : {}", "{} : File not copied : {}", ...), the source named by the path it was
// opened by. `cancel` is read between blocks of the copy and of ffmpeg's error output (and
// while ffmpeg is silent); a cancel ends with the text "annullato" inside the failure.
std::optional<std::string> convert_media_file(const config::OpenedFile& source, const config::OpenFolder& folder,
                                              std::string_view name,
                                              const catalog::import::MediaConversionRecord* profile,
                                              const MediaTools& tools, const ProgressSink& progress,
                                              const std::atomic<bool>& cancel);

// Why a path that names no regular file is not copied, converted or imported.
inline constexpr std::string_view kNotRegularFile =
    "non è un file normale (una cartella, una FIFO o un dispositivo): non si importa";

// Writes the picture of the stream `stream` of `file` (held open; ffmpeg reads it as its
// standard input) as a JPEG still under `name` of `folder`, rewritten atomically beneath the
// folder's descriptor (ffmpeg writes the picture to its output, never to a path). None when
// the folder now holds it; else "ffmpeg non trovato", the start's or the write's failure, or
// ffmpeg's own error output; "annullato" when `cancel` was set while ffmpeg ran.
std::optional<std::string> extract_cover(const MediaTools& tools, const config::OpenedFile& file, std::uint64_t stream,
                                         const config::OpenFolder& folder, std::string_view name,
                                         const std::atomic<bool>* cancel = nullptr);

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
