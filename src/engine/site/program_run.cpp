/*
 * Runs a child program in one blocking call and reports the result in a ProgramRun instead of
 * throwing on a failed start. The call sets up the pipes and the child's descriptors, spawns it,
 * closes its own copies of the write ends, drains the outputs, then waits for the child and reaps
 * it. A single deadline, fixed before the spawn, is shared by reading and waiting. The reading
 * step leaves its verdict in the ProgramRun, and the waiting step decides from it whether to kill.
 */
#include "engine/site/program_run.hpp"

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

namespace nuv::engine::media {

namespace {

using Clock = std::chrono::steady_clock;

// Closes a descriptor when it goes out of scope.
struct Descriptor {
    // -1 means nothing is held, so reset() may be called again and the destructor does nothing
    // after it.
    int fd = -1;
    Descriptor() = default;
    explicit Descriptor(int value) : fd(value) {}
    // Two copies would close the same number twice, and by the second time it could belong to
    // another open file.
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { reset(); }
    void reset() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
};

// The poll timeout, clamped to 0..60,000: 90 s left gives 60,000 and 0.4 ms left gives 0. A poll
// that returns 0 therefore does not prove the deadline has passed, and callers look at the clock
// again.
int remaining_ms(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 60'000));
}

bool make_pipe(Descriptor& read_end, Descriptor& write_end, ProgramRun& run) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        run.start_error = os_error_text(errno);
        return false;
    }
    read_end.fd = ends[0];
    write_end.fd = ends[1];
    return true;
}

// Reads the outputs until they close, the deadline passes or one grows past the bound:
// into the run's texts, or the standard output into the sink.
void read_outputs(Descriptor& out_fd, Descriptor& err_fd, Clock::time_point deadline, const ProgramOptions& options,
                  ProgramRun& run) {
    std::array<char, 65536> buffer;
    Descriptor* fds[2] = {&out_fd, &err_fd};
    std::string* texts[2] = {&run.out, &run.err};
    while (out_fd.fd >= 0 || err_fd.fd >= 0) {
        // poll skips a negative descriptor and leaves its revents at 0, so an output that is
        // closed or was never piped can stay in the array.
        std::array<pollfd, 2> watched{pollfd{out_fd.fd, POLLIN, 0}, pollfd{err_fd.fd, POLLIN, 0}};
        const int ready = ::poll(watched.data(), watched.size(), remaining_ms(deadline));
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
        for (std::size_t i = 0; i < 2; ++i) {
            // Any event leads to a read, not just POLLIN: a hang-up with no data left shows up as
            // a read of 0 bytes, which closes that output.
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
            // The piece points into the buffer that the next read overwrites, so a sink must copy
            // what it wants to keep.
            if (i == 0 && options.out_sink) {
                options.out_sink(piece);
                continue;
            }
            texts[i]->append(piece);
            // Checked after appending: a text of exactly max_output bytes passes, and one that
            // fails can hold up to 65,536 bytes more than the bound.
            if (texts[i]->size() > options.max_output) {
                run.too_much = true;
                return;
            }
        }
    }
}

// Waits for the child to end until the deadline (on its process descriptor, or looking
// every 2 ms without one), kills it when it must end now or the deadline passed, and reaps
// it in every case.
void wait_or_kill(pid_t pid, int pidfd, Clock::time_point deadline, bool kill_now, ProgramRun& run) {
    int status = 0;
    bool reaped = false;
    // Skipped when reading already ended in a timeout, so the child is killed at once.
    while (!kill_now && !run.timed_out) {
        if (pidfd >= 0) {
            pollfd watched{pidfd, POLLIN, 0};
            const int ready = ::poll(&watched, 1, remaining_ms(deadline));
            // A readable process descriptor means the child has ended but is not reaped; the
            // waitpid below collects its status.
            if (ready > 0) break;
            if (ready < 0 && errno != EINTR) break;
        } else {
            const pid_t done = ::waitpid(pid, &status, WNOHANG);
            if (done == pid) {
                // The status is already collected here; a second waitpid would find no such child.
                reaped = true;
                break;
            }
            if (done < 0 && errno != EINTR) break;
            ::usleep(2'000);
        }
        if (Clock::now() >= deadline) run.timed_out = true;
    }
    if (!reaped) {
        // The child is not reaped yet, so its pid cannot have passed to another process.
        if (kill_now || run.timed_out) ::kill(pid, SIGKILL);
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    // A child ended by a signal, its own or this kill, leaves exited false and exit_code at -1.
    if (!kill_now && !run.timed_out && WIFEXITED(status)) {
        run.exited = true;
        run.exit_code = WEXITSTATUS(status);
    }
}

}  // namespace

std::string os_error_text(int error) {
    std::array<char, 256> buffer{};
    // This is the GNU strerror_r, which may return a fixed string and leave the buffer untouched,
    // so the returned pointer is the one to use.
    const char* text = ::strerror_r(error, buffer.data(), buffer.size());
    return std::string(text) + " (os error " + std::to_string(error) + ")";
}

ProgramRun run_program(const std::vector<std::string>& arguments, const ProgramOptions& options) {
    ProgramRun run;
    if (arguments.empty() || arguments.front().empty()) {
        run.start_error = os_error_text(EINVAL);
        return run;
    }
    const Clock::time_point deadline = Clock::now() + options.limit;
    std::vector<char*> argv;
    // argv borrows the strings' own storage, so `arguments` must stay unchanged until the spawn
    // returns.
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    const bool read_out = options.out_sink || options.capture;
    const bool read_err = !options.out_sink && options.capture;
    Descriptor out_read, out_write, err_read, err_write;
    if (read_out && !make_pipe(out_read, out_write, run)) return run;
    if (read_err && !make_pipe(err_read, err_write, run)) return run;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (read_out) {
        // The child carries out these actions in the order added. The copy made by dup2 stays open
        // across exec, while the pipe's own ends do not; it must come before descriptors from 3 up
        // are closed, or there would be nothing left to copy.
        posix_spawn_file_actions_adddup2(&actions, out_write.fd, 1);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    }
    if (read_err) {
        posix_spawn_file_actions_adddup2(&actions, err_write.fd, 2);
    } else {
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    // The server's sockets are not closed on exec: a child that held a client's connection,
    // or the listening socket, would keep it open for as long as it runs.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // The child starts with default signal handling (the server ignores SIGPIPE) and no
    // blocked signals.
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // Without these flags the signal mask and the default set above would be ignored.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = 0;
    // The error number is the return value, not errno.
    const int spawned = ::posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // While this process held a write end, the pipe would never report end of file and reading
    // would go on after the child had ended.
    out_write.reset();
    err_write.reset();
    if (spawned != 0) {
        run.start_error = os_error_text(spawned);
        return run;
    }
    run.started = true;
    // Where the call fails it gives -1, which Descriptor treats as empty and wait_or_kill takes as
    // the sign to look at intervals instead.
    const Descriptor pidfd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));

    if (read_out || read_err) read_outputs(out_read, err_read, deadline, options, run);
    out_read.reset();
    err_read.reset();
    // Output past the bound or a failed read kills the child without waiting; a timeout reaches
    // wait_or_kill through run.timed_out.
    wait_or_kill(pid, pidfd.fd, deadline, run.too_much || !run.read_error.empty(), run);
    return run;
}

ProgramRun run_program(const std::vector<std::string>& arguments, std::chrono::milliseconds limit,
                       OutputSink sink) {
    ProgramOptions options;
    options.limit = limit;
    // With capture off, an empty sink leaves both outputs on the null device and no pipe is made.
    options.capture = false;
    options.out_sink = std::move(sink);
    return run_program(arguments, options);
}

}  // namespace nuv::engine::media
