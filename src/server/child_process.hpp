#pragma once
// Runs an outside program (ffmpeg) with an argument vector, never a shell: standard input
// and error on the null device, standard output on the null device or read through a
// pipe, no other descriptor of this process; killed once its time limit is past, and reaped
// on every path.

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::server {

struct ChildOutcome {
    bool started = false;
    std::string start_error;  // why it could not be started, "{} (os error {})"
    bool timed_out = false;   // killed at its time limit
    bool exited = false;      // ended by itself with exit_code
    int exit_code = -1;
    std::string read_error;   // reading its output failed ("{} (os error {})"); it was killed

    bool succeeded() const { return started && exited && exit_code == 0 && !timed_out && read_error.empty(); }
};

// The system's text of an error number: "No such file or directory (os error 2)".
std::string os_error_text(int error);

// Called with each piece of the standard output, as it comes.
using OutputSink = std::function<void(std::string_view piece)>;

// Runs `arguments` (the program first) until it ends or `limit` is past. With a sink, the
// standard output is read through a pipe in pieces of up to 65,536 bytes.
ChildOutcome run_child(const std::vector<std::string>& arguments, std::chrono::milliseconds limit,
                       const OutputSink& sink = {});

}  // namespace nuv::server
