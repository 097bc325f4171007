#pragma once
// The one way the server runs other programs (ffmpeg and ffprobe, the desktop program's
// tools, the fingerprinting tool): by path or by a name looked up on PATH, with an argument
// vector, never through a shell; with no descriptor of the server's but the standard three
// (a child must never hold a client's connection, the listening socket or the server's
// files); with no handler of the server's and no blocked signal; never leaving a zombie.
// The start reports the system's error when the program could not be executed (missing,
// not executable, not a program), not only when the process could not be created.
//
// Three shapes:
// - run_program runs a program and waits for it within a time limit: its standard input on
//   the null device, its outputs read whole (each up to a bound), streamed to a sink, or
//   discarded, its input on the null device, a file, or fed from a source of the caller's;
//   killed once its limit is past or its output passes the bound; reaped on every path.
// - ChildProcess is a started program polled by whoever holds it (has_ended, wait_until),
//   killed or waited for by it, and reaped by it at the latest when it is dropped.
// - start_detached starts a tool that runs alongside the server and may outlive what
//   started it: the tool is a grandchild that the system's init process adopts and reaps,
//   so the caller waits only for a middle process that ends at once.
//
// A program that shares the server's standard streams keeps the signals the server ignores
// ignored; one whose streams are the null device or pipes of ours starts with SIGPIPE at
// its default, so that it ends when its reader stops reading.

#include "domain/result.hpp"

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::engine {

// Why a program could not be started: the system's error number.
struct StartError {
    int error_number = 0;

    // The system's text for the error ("Permission denied").
    std::string message() const;

    friend bool operator==(const StartError&, const StartError&) = default;
};

// The system's text of an error number with the number: "No such file or directory (os
// error 2)".
std::string os_error_text(int error);

// Why a program's path, as a file of the station, a setting or the command line names it, is
// not run: it holds a NUL byte or another control character (C0, DEL or C1). The system reads a
// path only up to its first NUL, so "/safe/notdump\0/mysqldump" would pass every check made on
// the text as a dump program and run notdump; and no program installed on purpose has a
// control character in its path. The one check for every program path the server reads: the
// refusal shows the path with each such byte as \xNN, "{path}: il server non lo avvia, perché
// il percorso contiene un carattere di controllo". None for a path without one.
std::optional<std::string> program_path_refusal(std::string_view path);

// Where one of the program's standard streams goes.
enum class Stream : std::uint8_t {
    Inherited,  // the server's own
    Null,       // the null device
    Pipe,       // a pipe whose other end the ChildProcess holds
};

struct ProgramStart {
    // The program first: a path, or, with search_path, a bare name looked up on PATH.
    std::vector<std::string> arguments;
    bool search_path = false;
    Stream input = Stream::Inherited;
    Stream output = Stream::Inherited;
    Stream error = Stream::Inherited;
    // When not negative, the child's standard input in place of `input`: a descriptor of the
    // caller's (a file opened for reading), which the caller keeps and closes.
    int input_fd = -1;
    // When not negative, a descriptor of the caller's that the program gets as its
    // descriptor 3 (the caller keeps and closes its own): the read end of a pipe that carries
    // what would otherwise be a file the program reads, such as an option file with a password.
    int pass_fd = -1;
    // The program is killed (SIGKILL) when the thread that started it ends, and so when the
    // server ends however it ends: a database client must not go on loading into the database,
    // or holding the pipe that carries its password, for a server that is gone. Such a program
    // starts with fork, since posix_spawn cannot ask for it; the thread must wait for it.
    bool die_with_server = false;
};

// A started child process, reaped by its holder.
class ChildProcess {
public:
    using Clock = std::chrono::steady_clock;

    // Starts the program as a child of the server. Returns once the program is executing or
    // has failed to (a child that could not execute is reaped before the error is returned).
    // An argument holding a NUL byte is refused (EINVAL): the program, or another one named by
    // the path's part before the NUL, would get it cut short.
    static Result<ChildProcess, StartError> start(const ProgramStart& program);
    // The same for `program` by path with `arguments` after it, sharing the server's
    // standard streams.
    static Result<ChildProcess, StartError> start(const std::filesystem::path& program,
                                                  std::span<const std::string> arguments);

    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    // A child not yet reaped is waited for here, however long it runs: whoever drops a
    // running child takes on that wait rather than leave a zombie.
    ~ChildProcess();

    // Whether the child has ended, asked without blocking; an ended child is reaped by the
    // question. An error of the question counts as not ended.
    bool has_ended();
    // Waits until the child has ended or the deadline has passed; whether it ended (and was
    // reaped).
    bool wait_until(Clock::time_point deadline);
    // Waits until the child has ended and reaps it.
    void wait();
    // Kills the child (SIGKILL) unless it was reaped, and reaps it.
    void kill();

    // The exit code of a child that ended by itself; none while it runs or when a signal
    // ended it.
    std::optional<int> exit_code() const { return exit_code_; }
    // The status the system gave when the child was reaped (waitpid's), for exit_status_text;
    // none while it runs.
    std::optional<int> wait_status() const { return wait_status_; }

    // The read ends of the piped output and error output, and the write end of the piped
    // input (-1 for a stream not piped), handed over: the caller closes them.
    int take_output();
    int take_error();
    int take_input();

    pid_t pid() const { return pid_; }

private:
    explicit ChildProcess(pid_t pid) : pid_(pid) {}
    void reaped(int status);
    void close_pipes() noexcept;

    pid_t pid_ = -1;  // -1 once reaped
    std::optional<int> exit_code_;
    std::optional<int> wait_status_;
    int output_ = -1;
    int error_ = -1;
    int input_ = -1;
};

// Starts `program` with `arguments` (given to it after its own path) detached from the
// server: in a session of its own, not a child of the server, sharing the server's standard
// streams. Returns once the program is executing or has failed to; an argument holding a NUL
// byte is refused (EINVAL), as ChildProcess::start refuses it.
Result<void, StartError> start_detached(const std::filesystem::path& program, std::span<const std::string> arguments);

struct ProgramRun {
    bool started = false;
    std::string start_error;  // why it could not be started, "{} (os error {})"
    bool exited = false;      // ended by itself, with exit_code
    int exit_code = -1;
    bool timed_out = false;   // killed at its time limit
    bool too_much = false;    // killed for output past the bound
    bool cancelled = false;   // killed because its caller's cancel flag was set
    bool stopped = false;     // killed because its input's source stopped
    std::string read_error;   // reading its output failed ("{} (os error {})"); it was killed
    std::string out;          // standard output, when captured
    std::string err;          // error output, when captured
    std::optional<int> wait_status;  // as the system gave it when the program was reaped

    bool succeeded() const {
        return started && exited && exit_code == 0 && !timed_out && !too_much && !cancelled && !stopped &&
               read_error.empty();
    }
};

// How a reaped program ended, for a failure's text: "exit status: {}" with its exit code;
// "signal: {}" with the signal's number followed by " (SIGKILL)" with the signal's name when
// it has one, and " (core dumped)" when it dumped core; "stopped (not terminated) by
// signal: {}" likewise for a stopped program.
std::string exit_status_text(int wait_status);

// Called with each piece of the standard output, as it comes.
using OutputSink = std::function<void(std::string_view piece)>;

// The next bytes of a program's input from its source.
struct InputPiece {
    std::string bytes;
    bool end = false;   // the input ends after these bytes
    bool stop = false;  // the program must not get these bytes or any more: it is killed
};
using InputSource = std::function<InputPiece()>;

struct ProgramOptions {
    std::chrono::milliseconds limit{60'000};
    bool capture = true;                             // false: both outputs to the null device
    std::size_t max_output = std::size_t{16} << 20;  // per captured output
    // When set, the standard output goes to the sink in pieces of up to 65,536 bytes,
    // unbounded, and the error output is captured when `capture`, else to the null device.
    OutputSink out_sink;
    // When not negative, the program's standard input (ProgramStart::input_fd); otherwise
    // the null device.
    int input_fd = -1;
    // When set, the program's standard input is a pipe fed from the source, asked for more
    // whenever the program has taken what it was given (input_fd is not looked at). A stop
    // kills the program before its input is closed: it never sees an end of its input and
    // acts on a part of it.
    InputSource input_source;
    int pass_fd = -1;              // ProgramStart::pass_fd
    bool die_with_server = false;  // ProgramStart::die_with_server
    // When given, looked at at least every 100 ms while the program runs: once set, the
    // program is killed and the run ends at once (a probe of a file that never ends, or whose
    // reading waits, is ended by the import's cancel rather than by its time limit).
    const std::atomic<bool>* cancel = nullptr;
};

// Runs `arguments` (the program first: a path, or a bare name looked up on PATH) and waits
// for it within the options' limit.
ProgramRun run_program(const std::vector<std::string>& arguments, const ProgramOptions& options = {});
// The same within `limit`, the standard output to `sink` (discarded without one), the error
// output discarded.
ProgramRun run_program(const std::vector<std::string>& arguments, std::chrono::milliseconds limit,
                       OutputSink sink = {});

}  // namespace nuv::engine
