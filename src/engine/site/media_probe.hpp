#pragma once
// What the system knows of a media file's content, read by running ffprobe on it (or,
// without ffprobe, ffmpeg -i): its duration, whether it has sound, its metadata tags, the
// stream holding a cover picture and the properties of its video. No media library is
// linked; the programs run as children with an argument vector and a time limit.

#include "catalog/import/media_fields.hpp"
#include "config/open_folder.hpp"
#include "domain/json_value.hpp"
#include "engine/site/media_tools.hpp"

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nuv::engine::media {

// The probe's record is the catalog's, which maps it to an element's fields.
using catalog::import::MediaProbe;
using catalog::import::Tags;
using catalog::import::VideoInfo;

// Probes one file: ffprobe's JSON when ffprobe is known (nothing when it fails; ffmpeg is
// then not tried), else ffmpeg's banner; nothing without either program, or when the
// output cannot be used. Nothing, and no program run, for a path that is not a regular file
// (links followed): a FIFO would keep the program waiting for a writer, a device reading on.
// Blocks until the program has ended: at most a minute, and, when `cancel` is given, until
// the flag is set.
std::optional<MediaProbe> probe_media(const MediaTools& tools, const std::string& file,
                                      const std::atomic<bool>* cancel = nullptr);
// The same for a file held open (a regular file): the program reads that descriptor as its
// standard input ("/dev/fd/0"), never a path that could name another file by now.
std::optional<MediaProbe> probe_media(const MediaTools& tools, const config::OpenedFile& file,
                                      const std::atomic<bool>* cancel = nullptr);

// Whether the path names a regular file (links followed), asked without opening it: the
// check made before a program is run on a path.
bool is_regular_file_path(const std::string& path);

// The readers of the two programs' outputs.
MediaProbe parse_ffprobe_json(const domain::JsonValue& document);
MediaProbe parse_ffmpeg_banner(std::string_view text);

// "16:9", "30000/1001": the quotient of two positive decimal numbers split at the first
// ':' or '/'; none otherwise.
std::optional<double> parse_ratio(std::string_view text);
// "00:03:25.47": hours, minutes and seconds (the first three ':' pieces) in milliseconds,
// rounded half away from zero; none for fewer pieces or a piece that is no number.
std::optional<std::int64_t> parse_duration_text(std::string_view text);
// Appends the string members of a JSON object, visited in ascending byte order of their
// keys, under their ASCII-lower-cased keys, skipping keys already in the list.
void merge_tags(Tags& tags, const domain::JsonValue* value);

}  // namespace nuv::engine::media
