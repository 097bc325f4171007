#include "server/child_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

extern char** environ;

namespace nuv::server {

namespace {

using Clock = std::chrono::steady_clock;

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
};

int remaining_ms(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 60'000));
}

// Waits for the child to end until the deadline, then kills it; reaps it in every case.
void wait_or_kill(pid_t pid, int pidfd, Clock::time_point deadline, ChildOutcome& outcome, bool kill_now) {
    if (!kill_now) {
        for (;;) {
            if (pidfd >= 0) {
                pollfd watched{pidfd, POLLIN, 0};
                const int ready = ::poll(&watched, 1, remaining_ms(deadline));
                if (ready > 0) break;
                if (ready == 0 && Clock::now() >= deadline) {
                    outcome.timed_out = true;
                    break;
                }
                if (ready < 0 && errno != EINTR) break;
            } else {
                // No process descriptor (an old kernel): look every 20 ms.
                int status = 0;
                const pid_t done = ::waitpid(pid, &status, WNOHANG);
                if (done == pid) {
                    outcome.exited = WIFEXITED(status);
                    outcome.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                    return;
                }
                if (Clock::now() >= deadline) {
                    outcome.timed_out = true;
                    break;
                }
                ::usleep(20'000);
            }
        }
    }
    if (kill_now || outcome.timed_out) ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!outcome.timed_out && WIFEXITED(status)) {
        outcome.exited = true;
        outcome.exit_code = WEXITSTATUS(status);
    }
}

}  // namespace

std::string os_error_text(int error) {
    std::array<char, 256> buffer{};
    const char* text = ::strerror_r(error, buffer.data(), buffer.size());
    return std::string(text) + " (os error " + std::to_string(error) + ")";
}

ChildOutcome run_child(const std::vector<std::string>& arguments, std::chrono::milliseconds limit,
                       const OutputSink& sink) {
    ChildOutcome outcome;
    const Clock::time_point deadline = Clock::now() + limit;
    if (arguments.empty()) {
        outcome.start_error = os_error_text(EINVAL);
        return outcome;
    }
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    Descriptor read_end;
    Descriptor write_end;
    if (sink) {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) {
            outcome.start_error = os_error_text(errno);
            return outcome;
        }
        read_end.fd = ends[0];
        write_end.fd = ends[1];
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (sink) {
        posix_spawn_file_actions_adddup2(&actions, write_end.fd, 1);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    }
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // The child starts with default signal handling and no blocked signals.
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);

    pid_t pid = 0;
    const int spawned = ::posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    write_end.reset();
    if (spawned != 0) {
        outcome.start_error = os_error_text(spawned);
        return outcome;
    }
    outcome.started = true;
    Descriptor pidfd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));

    bool kill_now = false;
    if (sink) {
        std::array<char, 65536> buffer;
        for (;;) {
            pollfd watched{read_end.fd, POLLIN, 0};
            const int ready = ::poll(&watched, 1, remaining_ms(deadline));
            if (ready < 0 && errno == EINTR) continue;
            if (ready < 0) {
                outcome.read_error = os_error_text(errno);
                kill_now = true;
                break;
            }
            if (ready == 0) {
                if (Clock::now() >= deadline) {
                    outcome.timed_out = true;
                    break;
                }
                continue;
            }
            const ssize_t count = ::read(read_end.fd, buffer.data(), buffer.size());
            if (count < 0 && errno == EINTR) continue;
            if (count < 0) {
                outcome.read_error = os_error_text(errno);
                kill_now = true;
                break;
            }
            if (count == 0) break;
            sink(std::string_view(buffer.data(), static_cast<std::size_t>(count)));
        }
        read_end.reset();
    }
    wait_or_kill(pid, pidfd.fd, deadline, outcome, kill_now || outcome.timed_out);
    return outcome;
}

}  // namespace nuv::server
