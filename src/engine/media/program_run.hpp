#pragma once
// Runs an outside program (ffmpeg, ffprobe) with an argument vector, never through a shell,
// and gives back what it wrote: its standard input on the null device, its standard output
// and error output read whole (each up to a bound) or discarded. The program is killed
// once its time limit is past or its output passes the bound, and reaped on every path.

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace nuv::engine::media {

struct ProgramRun {
    bool started = false;
    bool exited = false;      // ended by itself, with exit_code
    int exit_code = -1;
    bool timed_out = false;   // killed at its time limit
    bool too_much = false;    // killed for output past the bound
    std::string out;          // standard output, when captured
    std::string err;          // error output, when captured

    bool succeeded() const { return started && exited && exit_code == 0 && !timed_out && !too_much; }
};

struct ProgramOptions {
    std::chrono::milliseconds limit{60'000};
    bool capture = true;                        // false: both outputs to the null device
    std::size_t max_output = std::size_t{16} << 20;  // per output
};

// Runs `arguments` (the program first: a path, or a bare name looked up on PATH).
ProgramRun run_program(const std::vector<std::string>& arguments, const ProgramOptions& options = {});

}  // namespace nuv::engine::media
