#pragma once
// What the media routes keep between requests: the waveform peaks computed last (at most
// 64, oldest first), the versions of files whose MP3 copy is being made, and the slots of
// ffmpeg runs. Each behind its own lock, held briefly and never with another.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace nuv::server {

struct Peaks {
    std::vector<std::uint8_t> values;  // at most 1,600
    std::int64_t duration_ms = 0;
};

struct MediaLimits {
    std::chrono::milliseconds copy_time_limit{10 * 60 * 1000};
    std::chrono::milliseconds peaks_time_limit{2 * 60 * 1000};
    std::size_t ffmpeg_runs = 4;  // at the same time, copies and peaks together
};

class MediaState {
public:
    explicit MediaState(MediaLimits limits = {}) : limits_(limits) {}

    const MediaLimits& limits() const { return limits_; }

    // The peaks kept under the key, if any.
    bool find_peaks(const std::string& key, Peaks& out);
    // Keeps the peaks, dropping the oldest entry when 64 are kept.
    void keep_peaks(std::string key, Peaks peaks);

    // Marks the key's copy as being made; false when it is already.
    bool begin_copy(const std::string& key);
    void end_copy(const std::string& key);

    // A slot for one ffmpeg run, or false when every slot is taken.
    bool take_ffmpeg_slot();
    void give_ffmpeg_slot();

    static constexpr std::size_t kPeaksKept = 64;

private:
    MediaLimits limits_;
    std::mutex peaks_mutex_;
    std::deque<std::pair<std::string, Peaks>> peaks_;
    std::mutex copies_mutex_;
    std::vector<std::string> copies_in_progress_;
    std::atomic<std::size_t> ffmpeg_running_{0};
};

// Holds an ffmpeg slot and gives it back when it goes.
class FfmpegSlot {
public:
    explicit FfmpegSlot(MediaState& media) : media_(media), held_(media.take_ffmpeg_slot()) {}
    FfmpegSlot(const FfmpegSlot&) = delete;
    FfmpegSlot& operator=(const FfmpegSlot&) = delete;
    ~FfmpegSlot() {
        if (held_) media_.give_ffmpeg_slot();
    }
    explicit operator bool() const { return held_; }

private:
    MediaState& media_;
    bool held_;
};

// The answer when every slot is taken.
inline constexpr std::string_view kFfmpegBusy = "troppe conversioni in corso, riprova tra poco";

}  // namespace nuv::server
