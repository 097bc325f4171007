#pragma once
// Waveform peaks for the player: ffmpeg decodes a file to mono 16-bit samples at 2,000 Hz;
// every 20 samples (10 ms) give one window peak, and the window peaks are reduced to at most
// 1,600 values from 0 to 255.

#include "config/open_folder.hpp"
#include "domain/result.hpp"
#include "server/media_state.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::server {

// Takes the decoded bytes in pieces of any size (a sample may be split between two).
class PeakReducer {
public:
    void feed(std::string_view bytes);
    // The peaks and the duration; none when no sample came.
    std::optional<Peaks> finish();

    static constexpr std::size_t kWindow = 20;
    static constexpr std::size_t kMaxPeaks = 1600;

private:
    void add_sample(std::int16_t sample);

    std::vector<std::uint16_t> windows_;
    std::uint16_t window_peak_ = 0;
    std::size_t in_window_ = 0;
    std::uint64_t samples_ = 0;
    std::optional<std::uint8_t> pending_low_;
};

// The peaks of a file held open (`path` the name it was opened by, which keys the cache), from
// the cache or from a run of ffmpeg on that descriptor: "file non trovato", "ffmpeg: {}",
// "ffmpeg non legge il file" (no sample, or it ran past its time limit), the read error's
// text. Failures are not kept.
Result<Peaks, std::string> compute_peaks(MediaState& media, const std::string& ffmpeg, const std::string& path,
                                         const config::OpenedFile& file);

// {"duration":3000,"peaks":[0,12,255]}
std::string peaks_json(const Peaks& peaks);

}  // namespace nuv::server
