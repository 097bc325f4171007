#pragma once
// The station's media files made with ffmpeg (the Debian package, found on PATH): tones for
// songs, jingles, commercials and programs, a test picture with a tone for the TV's videos.
// A file that another one repeats is made once and hard-linked (copied where the file system
// has no links), so that thousands of songs cost a handful of encodings.

#include "station_content.hpp"

#include <filesystem>
#include <span>

namespace nuv::tools::station {

// Makes every file below `folder`, a few at a time; the first failure is the answer (the
// files made until then stay).
StationResult<void> make_media(const std::filesystem::path& folder, std::span<const MediaPlan> files);

}  // namespace nuv::tools::station
