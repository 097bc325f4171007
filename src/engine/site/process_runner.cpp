#include "engine/site/process_runner.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <utility>
#include <vector>

namespace nuv::engine {

namespace {

// Where close_range is missing (kernels before 5.11), the descriptors are marked one by
// one up to the process's limit, and at most up to this one.
constexpr int kMostDescriptorsScanned = 1 << 16;

// Everything the new program needs, made before the fork: between fork and exec the child
// may only make async-signal-safe calls (another thread may have held the allocator's lock
// at the fork), so nothing there allocates or formats.
class PreparedStart {
public:
    PreparedStart(const std::filesystem::path& program, std::span<const std::string> arguments) {
        strings_.reserve(arguments.size() + 1);
        strings_.push_back(program.string());
        strings_.insert(strings_.end(), arguments.begin(), arguments.end());
        argv_.reserve(strings_.size() + 1);
        for (std::string& text : strings_) argv_.push_back(text.data());
        argv_.push_back(nullptr);
        rlimit limit{};
        if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < static_cast<rlim_t>(kMostDescriptorsScanned))
            descriptor_limit_ = static_cast<int>(limit.rlim_cur);
        sigemptyset(&no_signals_);
    }

    // In the new process: executes the program; when that fails, writes the error number to
    // `report` and ends the process.
    [[noreturn]] void exec(int report) const noexcept {
        // The server's handlers must not run here between the unblocking below and the
        // exec; ignored signals stay ignored, as exec itself would leave them.
        for (int signal = 1; signal < NSIG; ++signal) {
            struct sigaction current {};
            if (::sigaction(signal, nullptr, &current) != 0) continue;
            const bool plain = (current.sa_flags & SA_SIGINFO) == 0;
            if (plain && (current.sa_handler == SIG_DFL || current.sa_handler == SIG_IGN)) continue;
            struct sigaction defaults {};
            defaults.sa_handler = SIG_DFL;
            sigemptyset(&defaults.sa_mask);
            ::sigaction(signal, &defaults, nullptr);
        }
        // Only the standard streams pass to the program (and the report pipe, already
        // closed on exec).
        if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
            for (int fd = 3; fd < descriptor_limit_; ++fd) {
                const int flags = ::fcntl(fd, F_GETFD);
                if (flags >= 0 && (flags & FD_CLOEXEC) == 0) ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
            }
        }
        ::sigprocmask(SIG_SETMASK, &no_signals_, nullptr);
        ::execv(argv_[0], argv_.data());
        report_error(report, errno);
        ::_exit(127);
    }

    static void report_error(int report, int error) noexcept {
        if (::write(report, &error, sizeof error) < 0) {
            // Nothing more can be done: the parent then sees a start without an error.
        }
    }

private:
    std::vector<std::string> strings_;
    std::vector<char*> argv_;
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

void reap(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

// A pipe whose both ends close on exec; none when the system refuses one.
Result<std::pair<int, int>, StartError> report_pipe() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return fail(StartError{errno});
    return std::pair(ends[0], ends[1]);
}

}  // namespace

std::string StartError::message() const { return std::generic_category().message(error_number); }

Result<void, StartError> start_detached(const std::filesystem::path& program, std::span<const std::string> arguments) {
    const PreparedStart start(program, arguments);
    const auto [read_end, write_end] = NUV_TRY(report_pipe());
    pid_t middle = -1;
    int fork_error = 0;
    {
        const SignalsBlocked blocked;
        middle = ::fork();
        fork_error = errno;
        if (middle == 0) {
            // The middle process: the program runs in a grandchild, which init adopts and
            // reaps once this process ends, right after the second fork. _Fork, unlike fork,
            // may be called in the child of a threaded process.
            ::close(read_end);
            ::setsid();
            const pid_t tool = ::_Fork();
            if (tool == 0) start.exec(write_end);
            if (tool < 0) PreparedStart::report_error(write_end, errno);
            ::_exit(0);
        }
    }
    ::close(write_end);
    if (middle < 0) {
        ::close(read_end);
        return fail(StartError{fork_error});
    }
    reap(middle);
    const int error = read_report(read_end);
    ::close(read_end);
    if (error != 0) return fail(StartError{error});
    return {};
}

Result<ChildProcess, StartError> ChildProcess::start(const std::filesystem::path& program,
                                                     std::span<const std::string> arguments) {
    const PreparedStart start(program, arguments);
    const auto [read_end, write_end] = NUV_TRY(report_pipe());
    pid_t pid = -1;
    int fork_error = 0;
    {
        const SignalsBlocked blocked;
        pid = ::fork();
        fork_error = errno;
        if (pid == 0) {
            ::close(read_end);
            start.exec(write_end);
        }
    }
    ::close(write_end);
    if (pid < 0) {
        ::close(read_end);
        return fail(StartError{fork_error});
    }
    const int error = read_report(read_end);
    ::close(read_end);
    ChildProcess child(pid);
    if (error != 0) {
        child.wait();
        return fail(StartError{error});
    }
    return child;
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept : pid_(std::exchange(other.pid_, -1)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    if (this != &other) {
        wait();
        pid_ = std::exchange(other.pid_, -1);
    }
    return *this;
}

ChildProcess::~ChildProcess() { wait(); }

bool ChildProcess::has_ended() {
    if (pid_ < 0) return true;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) != pid_) return false;
    pid_ = -1;
    return true;
}

void ChildProcess::wait() {
    if (pid_ < 0) return;
    reap(pid_);
    pid_ = -1;
}

}  // namespace nuv::engine
