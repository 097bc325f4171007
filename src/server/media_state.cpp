/*
 * Keeps the shared state of the media routes consistent while several threads use it. Peaks and
 * copy keys sit in short lists searched from the front under their own mutex, and ffmpeg runs are
 * an atomic count. end_copy and give_ffmpeg_slot are due only after the matching call returned
 * true.
 */
#include "server/media_state.hpp"

#include <algorithm>

namespace nuv::server {

bool MediaState::find_peaks(const std::string& key, Peaks& out) {
    const std::lock_guard lock(peaks_mutex_);
    for (const auto& [kept_key, peaks] : peaks_) {
        if (kept_key == key) {
            out = peaks;
            return true;
        }
    }
    return false;
}

void MediaState::keep_peaks(std::string key, Peaks peaks) {
    const std::lock_guard lock(peaks_mutex_);
    if (peaks_.size() >= kPeaksKept) peaks_.pop_front();
    peaks_.emplace_back(std::move(key), std::move(peaks));
}

bool MediaState::begin_copy(const std::string& key) {
    const std::lock_guard lock(copies_mutex_);
    if (std::find(copies_in_progress_.begin(), copies_in_progress_.end(), key) != copies_in_progress_.end())
        return false;
    copies_in_progress_.push_back(key);
    return true;
}

void MediaState::end_copy(const std::string& key) {
    const std::lock_guard lock(copies_mutex_);
    std::erase(copies_in_progress_, key);
}

bool MediaState::take_ffmpeg_slot() {
    std::size_t running = ffmpeg_running_.load();
    // A failed exchange reloads `running`, so the limit is tested again on the fresh count; adding
    // first and checking later could overshoot it.
    while (running < limits_.ffmpeg_runs)
        if (ffmpeg_running_.compare_exchange_weak(running, running + 1)) return true;
    return false;
}

void MediaState::give_ffmpeg_slot() { ffmpeg_running_.fetch_sub(1); }

}  // namespace nuv::server
