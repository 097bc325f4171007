#pragma once
// Runs an outside program (ffmpeg, ffprobe) with an argument vector, never through a shell:
// its standard input on the null device, its standard output and error output read whole
// (each up to a bound), streamed to a sink, or discarded, and no other descriptor of this
// process (a child must never hold a client's connection or the listening socket). The
// program is killed once its time limit is past or its output passes the bound, and reaped
// on every path. The one way this system runs a program and waits for it.

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::engine::media {

struct ProgramRun {
    bool started = false;
    std::string start_error;  // why it could not be started, "{} (os error {})"
    bool exited = false;      // ended by itself, with exit_code
    int exit_code = -1;
    bool timed_out = false;   // killed at its time limit
    bool too_much = false;    // killed for output past the bound
    std::string read_error;   // reading its output failed ("{} (os error {})"); it was killed
    std::string out;          // standard output, when captured
    std::string err;          // error output, when captured

    bool succeeded() const {
        return started && exited && exit_code == 0 && !timed_out && !too_much && read_error.empty();
    }
};

// Called with each piece of the standard output, as it comes.
using OutputSink = std::function<void(std::string_view piece)>;

struct ProgramOptions {
    std::chrono::milliseconds limit{60'000};
    bool capture = true;                             // false: both outputs to the null device
    std::size_t max_output = std::size_t{16} << 20;  // per captured output
    // When set, the standard output goes to the sink in pieces of up to 65,536 bytes,
    // unbounded, and the error output to the null device (`capture` is not looked at).
    OutputSink out_sink;
};

// Runs `arguments` (the program first: a path, or a bare name looked up on PATH).
ProgramRun run_program(const std::vector<std::string>& arguments, const ProgramOptions& options = {});
// The same within `limit`, the standard output to `sink` (discarded without one), the error
// output discarded.
ProgramRun run_program(const std::vector<std::string>& arguments, std::chrono::milliseconds limit,
                       OutputSink sink = {});

// The system's text of an error number: "No such file or directory (os error 2)".
std::string os_error_text(int error);

}  // namespace nuv::engine::media
