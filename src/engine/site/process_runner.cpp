#include "engine/site/process_runner.hpp"

#include <fmt/format.h>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <utility>

namespace nuv::engine {

namespace {

using Clock = std::chrono::steady_clock;

// Where close_range is missing (kernels before 5.11), the descriptors are marked one by
// one up to the process's limit, and at most up to this one.
constexpr int kMostDescriptorsScanned = 1 << 16;

// Closes a descriptor when it goes out of scope.
struct Descriptor {
    int fd = -1;
    Descriptor() = default;
    explicit Descriptor(int value) : fd(value) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { reset(); }
    void reset() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    int release() { return std::exchange(fd, -1); }
};

// A pipe whose both ends close on exec.
Result<void, StartError> make_pipe(Descriptor& read_end, Descriptor& write_end) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return fail(StartError{errno});
    read_end.fd = ends[0];
    write_end.fd = ends[1];
    return {};
}

// The places to execute, in order: the program itself, or, for a bare name looked up on
// PATH, the name in each folder of PATH (an empty entry is the working folder; without
// PATH, /bin and /usr/bin), as execvp would try them.
std::vector<std::string> exec_candidates(const ProgramStart& program) {
    const std::string& name = program.arguments.front();
    if (!program.search_path || name.find('/') != std::string::npos) return {name};
    const char* path = std::getenv("PATH");
    const std::string_view folders = path ? path : "/bin:/usr/bin";
    std::vector<std::string> candidates;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        const std::string_view folder = folders.substr(start, end - start);
        candidates.push_back(folder.empty() ? name : std::string(folder) + "/" + name);
        if (end == folders.size()) break;
        start = end + 1;
    }
    return candidates;
}

// Everything the new program needs, made before the fork: between fork and exec the child
// may only make async-signal-safe calls (another thread may have held the allocator's lock
// at the fork), so nothing there allocates or formats.
class PreparedStart {
public:
    explicit PreparedStart(const ProgramStart& program)
        : strings_(program.arguments), candidates_(exec_candidates(program)), pass_fd_(program.pass_fd),
          parent_(program.die_with_server ? ::getpid() : 0) {
        argv_.reserve(strings_.size() + 1);
        for (std::string& text : strings_) argv_.push_back(text.data());
        argv_.push_back(nullptr);
        rlimit limit{};
        if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < static_cast<rlim_t>(kMostDescriptorsScanned))
            descriptor_limit_ = static_cast<int>(limit.rlim_cur);
        sigemptyset(&no_signals_);
        streams_ = {program.input, program.output, program.error};
        if (program.input_fd >= 0) {
            streams_[0] = Stream::Pipe;
            pipe_ends_[0] = program.input_fd;
        }
        default_sigpipe_ = std::any_of(streams_.begin(), streams_.end(), [](Stream s) { return s != Stream::Inherited; });
    }

    // The same with the streams and the descriptors of the child's ends of their pipes as
    // ChildProcess::start made them.
    PreparedStart(const ProgramStart& program, const std::array<Stream, 3>& streams, const std::array<int, 3>& pipe_ends)
        : PreparedStart(program) {
        streams_ = streams;
        pipe_ends_ = pipe_ends;
        default_sigpipe_ = std::any_of(streams_.begin(), streams_.end(), [](Stream s) { return s != Stream::Inherited; });
    }

    // In the new process: sets up its streams and signals and executes the program; when that
    // fails, writes the error number to `report` and ends the process.
    [[noreturn]] void exec(int report) const noexcept {
        if (parent_ > 0) {
            // Killed when the starting thread ends; a server that ended before this line was
            // reached is not waited for.
            if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) fail_now(report, errno);
            if (::getppid() != parent_) ::_exit(127);
        }
        // The server's handlers must not run here between the unblocking below and the
        // exec; ignored signals stay ignored, as exec itself would leave them, except SIGPIPE
        // for a program whose streams are ours.
        for (int signal = 1; signal < NSIG; ++signal) {
            struct sigaction current {};
            if (::sigaction(signal, nullptr, &current) != 0) continue;
            const bool plain = (current.sa_flags & SA_SIGINFO) == 0;
            const bool keep_ignored = !(default_sigpipe_ && signal == SIGPIPE);
            if (plain && (current.sa_handler == SIG_DFL || (current.sa_handler == SIG_IGN && keep_ignored))) continue;
            struct sigaction defaults {};
            defaults.sa_handler = SIG_DFL;
            sigemptyset(&defaults.sa_mask);
            ::sigaction(signal, &defaults, nullptr);
        }
        for (int stream = 0; stream < 3; ++stream) {
            const Stream way = streams_[static_cast<std::size_t>(stream)];
            if (way == Stream::Inherited) continue;
            int fd = pipe_ends_[static_cast<std::size_t>(stream)];
            if (way == Stream::Null) fd = ::open("/dev/null", stream == 0 ? O_RDONLY : O_WRONLY);
            if (fd < 0) fail_now(report, errno);
            // dup2 onto itself would leave the descriptor closed on exec.
            if (fd == stream ? ::fcntl(fd, F_SETFD, 0) < 0 : ::dup2(fd, stream) < 0) fail_now(report, errno);
            if (way == Stream::Null && fd != stream) ::close(fd);
        }
        int first_closed = 3;
        if (pass_fd_ >= 0) {
            // Descriptor 3 is the report's, when it is, until the report moves away from it.
            if (report == 3 && (report = ::fcntl(report, F_DUPFD_CLOEXEC, 4)) < 0) ::_exit(127);
            if (pass_fd_ == 3 ? ::fcntl(3, F_SETFD, 0) < 0 : ::dup2(pass_fd_, 3) < 0) fail_now(report, errno);
            first_closed = 4;
        }
        // Only the standard streams (and the passed descriptor) pass to the program: the pipes'
        // other ends and the report pipe are closed on exec.
        if (::close_range(static_cast<unsigned>(first_closed), ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
            for (int fd = first_closed; fd < descriptor_limit_; ++fd) {
                const int flags = ::fcntl(fd, F_GETFD);
                if (flags >= 0 && (flags & FD_CLOEXEC) == 0) ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
            }
        }
        ::sigprocmask(SIG_SETMASK, &no_signals_, nullptr);
        // As execvp: past a place that does not hold the program, the next is tried; a place
        // that holds it without the right to run it is remembered.
        bool denied = false;
        int error = ENOENT;
        for (const std::string& candidate : candidates_) {
            ::execv(candidate.c_str(), argv_.data());
            error = errno;
            if (error == EACCES) denied = true;
            else if (error != ENOENT && error != ENOTDIR && error != ESTALE && error != ENODEV && error != ETIMEDOUT) break;
        }
        fail_now(report, denied && (error == ENOENT || error == ENOTDIR) ? EACCES : error);
    }

    [[noreturn]] static void fail_now(int report, int error) noexcept {
        report_error(report, error);
        ::_exit(127);
    }

    static void report_error(int report, int error) noexcept {
        if (::write(report, &error, sizeof error) < 0) {
            // Nothing more can be done: the parent then sees a start without an error.
        }
    }

private:
    std::vector<std::string> strings_;
    std::vector<std::string> candidates_;
    std::vector<char*> argv_;
    std::array<Stream, 3> streams_{};
    std::array<int, 3> pipe_ends_{-1, -1, -1};
    int pass_fd_ = -1;
    pid_t parent_ = 0;  // the server, when the program dies with it
    bool default_sigpipe_ = false;
    int descriptor_limit_ = kMostDescriptorsScanned;
    sigset_t no_signals_{};
};

// Blocks every signal of the calling thread while it lives, so that a child forked meanwhile
// starts with every signal blocked and runs none of the server's handlers.
class SignalsBlocked {
public:
    SignalsBlocked() {
        sigset_t all;
        sigfillset(&all);
        ::pthread_sigmask(SIG_BLOCK, &all, &previous_);
    }
    ~SignalsBlocked() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
    SignalsBlocked(const SignalsBlocked&) = delete;
    SignalsBlocked& operator=(const SignalsBlocked&) = delete;

private:
    sigset_t previous_{};
};

// Forks with every signal of the calling thread blocked, so that the child starts running
// none of the server's handlers; the child runs `in_child`, which executes a program or
// ends the process and never returns.
template <class InChild>
Result<pid_t, StartError> fork_blocked(InChild in_child) {
    pid_t pid = -1;
    int error = 0;
    {
        const SignalsBlocked blocked;
        pid = ::fork();
        error = errno;
        if (pid == 0) in_child();
    }
    if (pid < 0) return fail(StartError{error});
    return pid;
}

// The error number the new process reported before its pipe closed; 0 when the pipe
// closed without one, that is when the program is executing.
int read_report(int report) {
    int error = 0;
    std::size_t got = 0;
    auto* bytes = reinterpret_cast<char*>(&error);
    while (got < sizeof error) {
        const ssize_t n = ::read(report, bytes + got, sizeof error - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    return got == sizeof error ? error : 0;
}

int reap(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

int remaining_ms(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 60'000));
}

std::vector<std::string> with_program(const std::filesystem::path& program, std::span<const std::string> arguments) {
    std::vector<std::string> all;
    all.reserve(arguments.size() + 1);
    all.push_back(program.string());
    all.insert(all.end(), arguments.begin(), arguments.end());
    return all;
}

// The file actions and attributes of one posix_spawn, freed on every path.
class SpawnPlan {
public:
    SpawnPlan() {
        actions_ok_ = ::posix_spawn_file_actions_init(&actions_) == 0;
        attributes_ok_ = ::posix_spawnattr_init(&attributes_) == 0;
    }
    ~SpawnPlan() {
        if (actions_ok_) ::posix_spawn_file_actions_destroy(&actions_);
        if (attributes_ok_) ::posix_spawnattr_destroy(&attributes_);
    }
    SpawnPlan(const SpawnPlan&) = delete;
    SpawnPlan& operator=(const SpawnPlan&) = delete;

    // The streams, the descriptors and the signals the program starts with; the error
    // number of the first step refused, 0 when all are set.
    int prepare(const std::array<Stream, 3>& streams, const std::array<int, 3>& pipe_ends, int pass_fd) {
        if (!actions_ok_ || !attributes_ok_) return ENOMEM;
        for (int stream = 0; stream < 3; ++stream) {
            const Stream way = streams[static_cast<std::size_t>(stream)];
            int error = 0;
            if (way == Stream::Null)
                error = ::posix_spawn_file_actions_addopen(&actions_, stream, "/dev/null",
                                                           stream == 0 ? O_RDONLY : O_WRONLY, 0);
            else if (way == Stream::Pipe)
                // A descriptor already on its stream only loses its close-on-exec flag.
                error = ::posix_spawn_file_actions_adddup2(&actions_, pipe_ends[static_cast<std::size_t>(stream)], stream);
            if (error != 0) return error;
        }
        if (pass_fd >= 0) {
            if (const int error = ::posix_spawn_file_actions_adddup2(&actions_, pass_fd, 3); error != 0) return error;
        }
        // Only the standard streams (and the passed descriptor) pass to the program.
        if (const int error = ::posix_spawn_file_actions_addclosefrom_np(&actions_, pass_fd >= 0 ? 4 : 3); error != 0)
            return error;
        // No blocked signal; handlers of the server's are reset by the C library, ignored
        // signals stay ignored, except SIGPIPE for a program whose streams are ours.
        sigset_t none, defaults;
        sigemptyset(&none);
        sigemptyset(&defaults);
        if (std::any_of(streams.begin(), streams.end(), [](Stream way) { return way != Stream::Inherited; }))
            sigaddset(&defaults, SIGPIPE);
        if (const int error = ::posix_spawnattr_setsigmask(&attributes_, &none); error != 0) return error;
        if (const int error = ::posix_spawnattr_setsigdefault(&attributes_, &defaults); error != 0) return error;
        return ::posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }

    // Starts the program; its pid, or the error number of the start or of the exec (a
    // program that could not be executed leaves no process behind).
    Result<pid_t, StartError> spawn(const ProgramStart& program) const {
        std::vector<std::string> strings = program.arguments;
        std::vector<char*> argv;
        argv.reserve(strings.size() + 1);
        for (std::string& text : strings) argv.push_back(text.data());
        argv.push_back(nullptr);
        pid_t pid = -1;
        const int error = program.search_path
                              ? ::posix_spawnp(&pid, argv.front(), &actions_, &attributes_, argv.data(), environ)
                              : ::posix_spawn(&pid, argv.front(), &actions_, &attributes_, argv.data(), environ);
        if (error != 0) return fail(StartError{error});
        return pid;
    }

private:
    posix_spawn_file_actions_t actions_{};
    posix_spawnattr_t attributes_{};
    bool actions_ok_ = false;
    bool attributes_ok_ = false;
};

}  // namespace

std::string exit_status_text(int wait_status) {
    const auto with_name = [](int signal) {
        const char* name = ::sigabbrev_np(signal);
        return name ? fmt::format("{} (SIG{})", signal, name) : std::to_string(signal);
    };
    if (WIFEXITED(wait_status)) return fmt::format("exit status: {}", WEXITSTATUS(wait_status));
    if (WIFSIGNALED(wait_status))
        return fmt::format("signal: {}{}", with_name(WTERMSIG(wait_status)), WCOREDUMP(wait_status) ? " (core dumped)" : "");
    if (WIFSTOPPED(wait_status)) return "stopped (not terminated) by signal: " + with_name(WSTOPSIG(wait_status));
    return fmt::format("unknown status: {}", wait_status);
}

std::string StartError::message() const { return std::generic_category().message(error_number); }

std::string os_error_text(int error) {
    std::array<char, 256> buffer{};
    const char* text = ::strerror_r(error, buffer.data(), buffer.size());
    return std::string(text) + " (os error " + std::to_string(error) + ")";
}

namespace {

// Whether an argument would reach the program cut at a NUL byte.
bool holds_nul(const std::vector<std::string>& arguments) {
    return std::any_of(arguments.begin(), arguments.end(),
                       [](const std::string& argument) { return argument.find('\0') != std::string::npos; });
}

// A byte of a path that no program installed on purpose has: a C0 control, DEL, or the lead
// byte of a C1 control in UTF-8 (0xC2 followed by 0x80 to 0x9F).
std::size_t control_length(std::string_view path, std::size_t at) {
    const auto byte = static_cast<unsigned char>(path[at]);
    if (byte < 0x20 || byte == 0x7f) return 1;
    if (byte == 0xc2 && at + 1 < path.size()) {
        const auto next = static_cast<unsigned char>(path[at + 1]);
        if (next >= 0x80 && next <= 0x9f) return 2;
    }
    return 0;
}

}  // namespace

std::optional<std::string> program_path_refusal(std::string_view path) {
    std::string shown;
    bool refused = false;
    for (std::size_t at = 0; at < path.size();) {
        const std::size_t control = control_length(path, at);
        if (control == 0) {
            shown += path[at++];
            continue;
        }
        refused = true;
        for (std::size_t i = 0; i < control; ++i, ++at)
            shown += fmt::format("\\x{:02x}", static_cast<unsigned char>(path[at]));
    }
    if (!refused) return std::nullopt;
    return fmt::format("{}: il server non lo avvia, perché il percorso contiene un carattere di controllo", shown);
}

Result<void, StartError> start_detached(const std::filesystem::path& program, std::span<const std::string> arguments) {
    std::vector<std::string> all = with_program(program, arguments);
    if (holds_nul(all)) return fail(StartError{EINVAL});
    const PreparedStart start(ProgramStart{std::move(all)});
    Descriptor read_end, write_end;
    NUV_TRY(make_pipe(read_end, write_end));
    const pid_t middle = NUV_TRY(fork_blocked([&] {
        // The middle process: the program runs in a grandchild, which init adopts and reaps
        // once this process ends, right after the second fork. _Fork, unlike fork, may be
        // called in the child of a threaded process.
        ::close(read_end.fd);
        ::setsid();
        const pid_t tool = ::_Fork();
        if (tool == 0) start.exec(write_end.fd);
        if (tool < 0) PreparedStart::report_error(write_end.fd, errno);
        ::_exit(0);
    }));
    write_end.reset();
    reap(middle);
    if (const int error = read_report(read_end.fd); error != 0) return fail(StartError{error});
    return {};
}

namespace {

// Starts a prepared program as a child with fork; its pid, or the error of the fork or of the
// exec (a program that could not be executed leaves no process behind).
Result<pid_t, StartError> fork_and_exec(const PreparedStart& start) {
    Descriptor read_end, write_end;
    NUV_TRY(make_pipe(read_end, write_end));
    const pid_t pid = NUV_TRY(fork_blocked([&] {
        ::close(read_end.fd);
        start.exec(write_end.fd);
    }));
    write_end.reset();
    if (const int error = read_report(read_end.fd); error != 0) {
        reap(pid);
        return fail(StartError{error});
    }
    return pid;
}

}  // namespace

// With posix_spawn rather than fork: the C library starts the child in the server's address
// space (a clone that shares it until the exec), so a start copies none of the server's page
// tables. With a 100,000-row grid open, a fork copied and tore down half a gigabyte of
// mappings for every ffprobe of an import, a quarter of what the probe itself cost.
Result<ChildProcess, StartError> ChildProcess::start(const ProgramStart& program) {
    // A descriptor below 3 would be one of the child's streams before it could be passed.
    if (program.arguments.empty() || program.arguments.front().empty() || holds_nul(program.arguments) ||
        (program.pass_fd >= 0 && program.pass_fd < 3))
        return fail(StartError{EINVAL});
    // The pipes of the piped streams: the child's end goes onto its stream, ours stays here.
    std::array<Descriptor, 3> ours, theirs;
    std::array<Stream, 3> streams{program.input, program.output, program.error};
    std::array<int, 3> pipe_ends{-1, -1, -1};
    if (program.input_fd >= 0) {
        streams[0] = Stream::Pipe;
        pipe_ends[0] = program.input_fd;
    }
    for (int stream = 0; stream < 3; ++stream) {
        if (streams[static_cast<std::size_t>(stream)] != Stream::Pipe || (stream == 0 && program.input_fd >= 0)) continue;
        auto& mine = ours[static_cast<std::size_t>(stream)];
        auto& child = theirs[static_cast<std::size_t>(stream)];
        if (stream == 0) NUV_TRY(make_pipe(child, mine));
        else NUV_TRY(make_pipe(mine, child));
        pipe_ends[static_cast<std::size_t>(stream)] = child.fd;
    }
    pid_t pid = -1;
    if (program.die_with_server) {
        pid = NUV_TRY(fork_and_exec(PreparedStart(program, streams, pipe_ends)));
    } else {
        SpawnPlan plan;
        if (const int error = plan.prepare(streams, pipe_ends, program.pass_fd); error != 0) return fail(StartError{error});
        pid = NUV_TRY(plan.spawn(program));
    }
    for (Descriptor& end : theirs) end.reset();
    ChildProcess child(pid);
    child.output_ = ours[1].release();
    child.error_ = ours[2].release();
    child.input_ = ours[0].release();
    return child;
}

Result<ChildProcess, StartError> ChildProcess::start(const std::filesystem::path& program,
                                                     std::span<const std::string> arguments) {
    return start(ProgramStart{with_program(program, arguments)});
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), exit_code_(other.exit_code_), wait_status_(other.wait_status_), output_(std::exchange(other.output_, -1)),
      error_(std::exchange(other.error_, -1)), input_(std::exchange(other.input_, -1)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    if (this != &other) {
        wait();
        close_pipes();
        pid_ = std::exchange(other.pid_, -1);
        exit_code_ = other.exit_code_;
        wait_status_ = other.wait_status_;
        output_ = std::exchange(other.output_, -1);
        error_ = std::exchange(other.error_, -1);
        input_ = std::exchange(other.input_, -1);
    }
    return *this;
}

ChildProcess::~ChildProcess() {
    close_pipes();
    wait();
}

void ChildProcess::close_pipes() noexcept {
    for (int* fd : {&output_, &error_, &input_})
        if (*fd >= 0) ::close(std::exchange(*fd, -1));
}

int ChildProcess::take_output() { return std::exchange(output_, -1); }
int ChildProcess::take_error() { return std::exchange(error_, -1); }
int ChildProcess::take_input() { return std::exchange(input_, -1); }

void ChildProcess::reaped(int status) {
    pid_ = -1;
    wait_status_ = status;
    if (WIFEXITED(status)) exit_code_ = WEXITSTATUS(status);
}

bool ChildProcess::has_ended() {
    if (pid_ < 0) return true;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) != pid_) return false;
    reaped(status);
    return true;
}

bool ChildProcess::wait_until(Clock::time_point deadline) {
    if (has_ended()) return true;
    // On the child's process descriptor when the system gives one, else looking every 2 ms.
    const Descriptor pidfd(static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0)));
    while (Clock::now() < deadline) {
        if (pidfd.fd >= 0) {
            pollfd watched{pidfd.fd, POLLIN, 0};
            const int ready = ::poll(&watched, 1, remaining_ms(deadline));
            if (ready < 0 && errno != EINTR) return false;
        } else {
            ::usleep(2'000);
        }
        if (has_ended()) return true;
    }
    return has_ended();
}

void ChildProcess::wait() {
    if (pid_ < 0) return;
    reaped(reap(pid_));
}

void ChildProcess::kill() {
    if (pid_ < 0) return;
    ::kill(pid_, SIGKILL);
    wait();
    exit_code_.reset();
}

namespace {

// How often a run with a cancel flag looks at it.
constexpr int kCancelLookMs = 100;

bool cancel_set(const ProgramOptions& options) { return options.cancel != nullptr && options.cancel->load(); }

// The wait of one poll: up to the deadline, and no longer than the cancel's look when the run
// has a cancel flag.
int poll_wait_ms(Clock::time_point deadline, const ProgramOptions& options) {
    const int left = remaining_ms(deadline);
    return options.cancel != nullptr ? std::min(left, kCancelLookMs) : left;
}

// Writes to the program's input without a SIGPIPE for the server when the program has
// closed it (the server ignores the signal; a test program or a tool may not): the signal is
// blocked on this thread during the write and the one the write raised taken back.
ssize_t write_input(int fd, std::string_view bytes) {
    sigset_t pipe_signal, previous;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    ::pthread_sigmask(SIG_BLOCK, &pipe_signal, &previous);
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    const int error = errno;
    if (written < 0 && error == EPIPE && !sigismember(&previous, SIGPIPE)) {
        const timespec none{};
        while (::sigtimedwait(&pipe_signal, nullptr, &none) < 0 && errno == EINTR) {
        }
    }
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = error;
    return written;
}

// Feeds the input from its source and reads the outputs until all are closed, the deadline
// passes, an output grows past the bound, the run is cancelled or the source stops: the
// outputs into the run's texts, or the standard output into the sink.
void exchange(Descriptor& in_fd, Descriptor& out_fd, Descriptor& err_fd, Clock::time_point deadline,
              const ProgramOptions& options, ProgramRun& run) {
    std::array<char, 65536> buffer;
    Descriptor* fds[2] = {&out_fd, &err_fd};
    std::string* texts[2] = {&run.out, &run.err};
    std::string pending;  // given by the source, not yet taken by the program
    std::size_t taken = 0;
    bool end_after_pending = false;
    if (in_fd.fd >= 0 && ::fcntl(in_fd.fd, F_SETFL, O_NONBLOCK) != 0) {
        run.read_error = os_error_text(errno);
        return;
    }
    while (in_fd.fd >= 0 || out_fd.fd >= 0 || err_fd.fd >= 0) {
        if (cancel_set(options)) {
            run.cancelled = true;
            return;
        }
        if (in_fd.fd >= 0 && taken == pending.size()) {
            if (end_after_pending) {
                in_fd.reset();
                continue;
            }
            InputPiece piece = options.input_source();
            if (piece.stop) {
                run.stopped = true;
                return;
            }
            pending = std::move(piece.bytes);
            taken = 0;
            end_after_pending = piece.end;
            continue;
        }
        std::array<pollfd, 3> watched{pollfd{out_fd.fd, POLLIN, 0}, pollfd{err_fd.fd, POLLIN, 0},
                                      pollfd{in_fd.fd, POLLOUT, 0}};
        const int ready = ::poll(watched.data(), watched.size(), poll_wait_ms(deadline, options));
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) {
            run.read_error = os_error_text(errno);
            return;
        }
        if (ready == 0) {
            if (Clock::now() >= deadline) {
                run.timed_out = true;
                return;
            }
            continue;
        }
        if (in_fd.fd >= 0 && watched[2].revents != 0) {
            const ssize_t written = write_input(in_fd.fd, std::string_view(pending).substr(taken));
            if (written >= 0) {
                taken += static_cast<std::size_t>(written);
            } else if (errno != EAGAIN && errno != EINTR) {
                // The program closed its input (it ended, or reads no more): its end tells.
                in_fd.reset();
                pending.clear();
                taken = 0;
            }
        }
        for (std::size_t i = 0; i < 2; ++i) {
            if (fds[i]->fd < 0 || watched[i].revents == 0) continue;
            const ssize_t count = ::read(fds[i]->fd, buffer.data(), buffer.size());
            if (count < 0 && errno == EINTR) continue;
            if (count < 0) {
                run.read_error = os_error_text(errno);
                return;
            }
            if (count == 0) {
                fds[i]->reset();
                continue;
            }
            const std::string_view piece(buffer.data(), static_cast<std::size_t>(count));
            if (i == 0 && options.out_sink) {
                options.out_sink(piece);
                continue;
            }
            texts[i]->append(piece);
            if (texts[i]->size() > options.max_output) {
                run.too_much = true;
                return;
            }
        }
    }
}

}  // namespace

ProgramRun run_program(const std::vector<std::string>& arguments, const ProgramOptions& options) {
    ProgramRun run;
    const Clock::time_point deadline = Clock::now() + options.limit;
    const bool read_out = options.out_sink || options.capture;
    const bool read_err = options.capture;
    const bool fed = static_cast<bool>(options.input_source);
    ProgramStart program{arguments, true, fed ? Stream::Pipe : Stream::Null, read_out ? Stream::Pipe : Stream::Null,
                         read_err ? Stream::Pipe : Stream::Null, fed ? -1 : options.input_fd, options.pass_fd,
                         options.die_with_server};
    auto started = ChildProcess::start(program);
    if (!started) {
        run.start_error = os_error_text(started.error().error_number);
        return run;
    }
    run.started = true;
    ChildProcess child = std::move(started).value();
    // Closed only when the run returns, after any kill: the end of its input would have the
    // program act on what it was given.
    Descriptor in(child.take_input());
    Descriptor out(child.take_output()), err(child.take_error());
    if (fed || read_out || read_err) exchange(in, out, err, deadline, options, run);
    out.reset();
    err.reset();
    if (run.stopped) {
        child.kill();
        run.wait_status = child.wait_status();
        return run;
    }
    // Waited for in steps when the run has a cancel flag, so that a cancel ends the wait too.
    const auto ended = [&] {
        if (options.cancel == nullptr) return child.wait_until(deadline);
        while (!cancel_set(options)) {
            const Clock::time_point step = std::min(deadline, Clock::now() + std::chrono::milliseconds(kCancelLookMs));
            if (child.wait_until(step)) return true;
            if (step >= deadline) return false;
        }
        run.cancelled = true;
        return false;
    };
    if (run.too_much || !run.read_error.empty() || run.timed_out || run.cancelled || !ended()) {
        if (!run.too_much && run.read_error.empty() && !run.cancelled) run.timed_out = true;
        child.kill();
        run.wait_status = child.wait_status();
        return run;
    }
    run.wait_status = child.wait_status();
    if (const std::optional<int> code = child.exit_code()) {
        run.exited = true;
        run.exit_code = *code;
    }
    return run;
}

ProgramRun run_program(const std::vector<std::string>& arguments, std::chrono::milliseconds limit,
                       OutputSink sink) {
    ProgramOptions options;
    options.limit = limit;
    options.capture = false;
    options.out_sink = std::move(sink);
    return run_program(arguments, options);
}

}  // namespace nuv::engine
