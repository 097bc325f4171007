/*
 * Gives a media file's sound as a short row of loudness peaks. compute_peaks first looks for peaks
 * kept under the file's key; failing that, ffmpeg decodes to mono 16-bit samples and each piece of
 * its output goes straight into PeakReducer::feed, so only one peak per window is held in memory.
 * finish, called after the program has ended, reduces the windows to at most kMaxPeaks values.
 */
#include "server/waveform_peaks.hpp"

#include "engine/site/media_tools.hpp"
#include "engine/site/process_runner.hpp"
#include "server/media_copies.hpp"

#include <algorithm>

namespace nuv::server {

void PeakReducer::add_sample(std::int16_t sample) {
    // Widened before the sign is changed: -32768 becomes 32768, which an int16_t cannot hold but a
    // uint16_t can.
    const auto magnitude = static_cast<std::uint16_t>(sample < 0 ? -static_cast<std::int32_t>(sample) : sample);
    window_peak_ = std::max(window_peak_, magnitude);
    if (++in_window_ == kWindow) {
        windows_.push_back(window_peak_);
        window_peak_ = 0;
        in_window_ = 0;
    }
    ++samples_;
}

// A piece may end in the middle of a sample, so an odd last byte waits as the low half for the
// next piece. The bytes 01 02 03 and then 04 give the samples 0x0201 and 0x0403.
void PeakReducer::feed(std::string_view bytes) {
    std::size_t i = 0;
    if (pending_low_ && !bytes.empty()) {
        const auto high = static_cast<std::uint8_t>(bytes[0]);
        add_sample(static_cast<std::int16_t>(static_cast<std::uint16_t>(*pending_low_ | (high << 8))));
        pending_low_.reset();
        i = 1;
    }
    for (; i + 1 < bytes.size(); i += 2) {
        const auto low = static_cast<std::uint8_t>(bytes[i]);
        const auto high = static_cast<std::uint8_t>(bytes[i + 1]);
        add_sample(static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8))));
    }
    if (i < bytes.size()) pending_low_ = static_cast<std::uint8_t>(bytes[i]);
}

std::optional<Peaks> PeakReducer::finish() {
    // A last window that is not full still counts, while a lone byte left waiting is dropped.
    if (in_window_ > 0) windows_.push_back(window_peak_);
    in_window_ = 0;
    if (windows_.empty()) return std::nullopt;
    const std::uint64_t n = windows_.size();
    const std::uint64_t m = std::min<std::uint64_t>(n, kMaxPeaks);
    Peaks peaks;
    peaks.values.reserve(m);
    for (std::uint64_t i = 0; i < m; ++i) {
        // Shares n windows among m peaks without gaps or overlaps: 5 windows for 3 peaks give the
        // ranges 0, 1-2 and 3-4.
        const std::uint64_t a = i * n / m;
        std::uint64_t b = (i + 1) * n / m;
        if (b < a + 1) b = a + 1;
        const std::uint16_t v = *std::max_element(windows_.begin() + static_cast<std::ptrdiff_t>(a),
                                                  windows_.begin() + static_cast<std::ptrdiff_t>(b));
        // Scales 0..32768 to 0..255: 32768 gives 255 and 16384 gives 127.
        peaks.values.push_back(static_cast<std::uint8_t>((static_cast<std::uint32_t>(v) * 255u) >> 15));
    }
    // The 2000 must match the -ar rate given to ffmpeg: 3000 samples are 1500 ms.
    peaks.duration_ms = static_cast<std::int64_t>(samples_ * 1000 / 2000);
    return peaks;
}

Result<Peaks, std::string> compute_peaks(MediaState& media, const std::string& ffmpeg, const std::string& path,
                                         const config::OpenedFile& file) {
    const std::optional<std::string> key = media_key(path, file);
    if (!key) return fail(std::string("file non trovato"));
    Peaks kept;
    if (media.find_peaks(*key, kept)) return kept;

    // Taken after the lookup, so kept peaks are answered even when no slot is free.
    const FfmpegSlot slot(media);
    if (!slot) return fail(std::string(kFfmpegBusy));
    PeakReducer reducer;
    engine::ProgramOptions options;
    options.limit = media.limits().peaks_time_limit;
    options.capture = false;
    options.out_sink = [&](std::string_view piece) { reducer.feed(piece); };
    options.input_fd = file.fd();
    const engine::ProgramRun ran = engine::run_program(
        {ffmpeg, "-v", "error", "-nostdin", "-i", ffmpeg_input_argument(), "-vn", "-ac", "1", "-ar", "2000", "-f", "s16le", "-"},
        options);
    if (!ran.started) return fail("ffmpeg: " + ran.start_error);
    if (!ran.read_error.empty()) return fail(ran.read_error);
    // A run cut at its time limit gave part of the file only: no peaks, and nothing kept.
    if (ran.timed_out) return fail(std::string("ffmpeg non legge il file"));
    std::optional<Peaks> peaks = reducer.finish();
    if (!peaks) return fail(std::string("ffmpeg non legge il file"));
    // A run that ended in an error may have decoded part of the file only: its peaks are
    // answered but not kept, so that the next request tries again.
    if (ran.succeeded()) media.keep_peaks(*key, *peaks);
    return std::move(*peaks);
}

std::string peaks_json(const Peaks& peaks) {
    std::string out = "{\"duration\":" + std::to_string(peaks.duration_ms) + ",\"peaks\":[";
    for (std::size_t i = 0; i < peaks.values.size(); ++i) {
        if (i > 0) out += ',';
        // The byte is promoted to int, so it is written as a number and not as a character.
        out += std::to_string(peaks.values[i]);
    }
    out += "]}";
    return out;
}

}  // namespace nuv::server
