/*
 * Turns a station's media plan into files, running ffmpeg for the entries that repeat no other.
 * make_media works in two passes: up to four threads draw the encodings from a shared index, and
 * once they have joined, the calling thread links the repeated files to the finished ones. The
 * threads share that index and the first failure, which a mutex guards; a failure stops further
 * encodings from starting and skips the second pass.
 */
#include "station_media.hpp"

#include "engine/site/process_runner.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace nuv::tools::station {

namespace {

namespace fs = std::filesystem;

// A short phrase of four notes that rises and starts again: each voice has its own key and
// pace, so that two files sound apart.
std::string tone_source(int voice, double seconds) {
    // Voice 6 gets key 392 and pace 1.5 + 1 * 0.5 = 2 notes a second, played at 1, 1.25, 1.5 and
    // 1.75 times the key. Eight keys and five paces pair differently for voices 0 to 39; voice 40
    // sounds like voice 0 again.
    static constexpr int kKeys[] = {220, 247, 262, 294, 330, 349, 392, 440};
    const int key = kKeys[static_cast<unsigned>(voice) % std::size(kKeys)];
    const double pace = 1.5 + (voice % 5) * 0.5;
    return fmt::format("aevalsrc='0.3*sin(2*PI*t*{}*(1+0.25*mod(floor(t*{})\\,4)))*(0.7+0.3*sin(2*PI*t*{}))':s=22050:d={}",
                       key, pace, pace / 2, seconds);
}

std::vector<std::string> ffmpeg_arguments(const MediaPlan& file, const fs::path& target) {
    // "-y" replaces a target left by an earlier run, and "-v error" keeps the output down to the
    // errors that encode quotes in its failure.
    std::vector<std::string> arguments = {"ffmpeg", "-v", "error", "-nostdin", "-y"};
    if (file.video) {
        arguments.insert(arguments.end(), {"-f", "lavfi", "-i", fmt::format("testsrc2=size=256x144:rate=10:duration={}", file.seconds)});
        arguments.insert(arguments.end(), {"-f", "lavfi", "-i", tone_source(file.voice, file.seconds)});
        arguments.insert(arguments.end(), {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a",
                                           "aac", "-ac", "1", "-b:a", "48k", "-shortest"});
    } else {
        arguments.insert(arguments.end(), {"-f", "lavfi", "-i", tone_source(file.voice, file.seconds), "-ac", "1", "-b:a", "48k"});
    }
    if (!file.title.empty()) arguments.insert(arguments.end(), {"-metadata", "title=" + file.title});
    if (!file.artist.empty()) arguments.insert(arguments.end(), {"-metadata", "artist=" + file.artist});
    arguments.push_back(target.string());
    return arguments;
}

StationResult<void> encode(const fs::path& folder, const MediaPlan& file) {
    const fs::path target = folder / file.path;
    std::error_code error;
    fs::create_directories(target.parent_path(), error);
    if (error) return fail(StationError(fmt::format("cartella {} non creata: {}", target.parent_path().string(), error.message())));
    engine::ProgramOptions options;
    options.limit = std::chrono::minutes(5);
    const engine::ProgramRun run = engine::run_program(ffmpeg_arguments(file, target), options);
    if (run.succeeded()) return {};
    if (!run.started)
        return fail(StationError("ffmpeg non parte (" + run.start_error + "): installa il pacchetto ffmpeg"));
    return fail(StationError(fmt::format("ffmpeg non ha fatto {}: {}", target.string(), run.err.empty() ? "errore" : run.err)));
}

StationResult<void> link(const fs::path& folder, const MediaPlan& file) {
    const fs::path target = folder / file.path;
    std::error_code error;
    fs::create_directories(target.parent_path(), error);
    // A hard link cannot be made over an existing name, so an earlier target goes first; a target
    // that is not there is no error.
    fs::remove(target, error);
    fs::create_hard_link(folder / *file.same_as, target, error);
    if (error) {
        error.clear();
        fs::copy_file(folder / *file.same_as, target, fs::copy_options::overwrite_existing, error);
    }
    if (error) return fail(StationError(fmt::format("{} non fatto: {}", target.string(), error.message())));
    return {};
}

}  // namespace

StationResult<void> make_media(const fs::path& folder, std::span<const MediaPlan> files) {
    // In the order below a second of video weighs as much as four of sound: a 30-second video
    // counts 120 and goes before a 100-second song.
    std::vector<const MediaPlan*> encodings;
    for (const MediaPlan& file : files)
        if (!file.same_as) encodings.push_back(&file);
    // The longest first, so that the workers end together.
    std::stable_sort(encodings.begin(), encodings.end(),
                     [](const MediaPlan* a, const MediaPlan* b) { return a->seconds * (a->video ? 4 : 1) > b->seconds * (b->video ? 4 : 1); });
    std::atomic<std::size_t> next{0};
    std::mutex mutex;
    std::optional<StationError> failure;
    const auto work = [&] {
        for (;;) {
            // The atomic step hands each index to one worker only, so no file is encoded twice.
            const std::size_t i = next.fetch_add(1);
            if (i >= encodings.size()) return;
            {
                // After a failure a worker takes up nothing new, while encodings already running
                // go on to their end.
                std::lock_guard lock(mutex);
                if (failure) return;
            }
            auto made = encode(folder, *encodings[i]);
            if (!made) {
                std::lock_guard lock(mutex);
                if (!failure) failure = std::move(made).error();
            }
        }
    };
    // hardware_concurrency may answer 0 when the count is unknown; the lower bound still gives one
    // worker.
    const unsigned workers = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    std::vector<std::thread> threads;
    for (unsigned k = 0; k < workers; ++k) threads.emplace_back(work);
    for (std::thread& thread : threads) thread.join();
    if (failure) return fail(std::move(*failure));
    // Links need their sources complete, hence after the join. They are made in list order, so an
    // entry that repeats another link must come after it.
    for (const MediaPlan& file : files)
        if (file.same_as) NUV_TRY(link(folder, file));
    return {};
}

}  // namespace nuv::tools::station
