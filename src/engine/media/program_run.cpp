/*
 * Runs a program to its end or its limit, collecting its two outputs if asked, and records how it
 * went in a ProgramRun. run_program spawns the child and read_outputs gathers text until both
 * pipes close; after that the child's end is polled for. One deadline, set before the start,
 * covers reading and waiting together. A timeout or an overlong output noted while reading skips
 * the waiting and leads straight to the kill.
 */
#include "engine/media/program_run.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>

extern char** environ;

namespace nuv::engine::media {

namespace {

using Clock = std::chrono::steady_clock;

// Closes a descriptor when it goes out of scope.
struct Descriptor {
    int fd = -1;
    Descriptor() = default;
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { reset(); }
    // Setting -1 makes a second reset harmless: the number may by then belong to another open
    // file.
    void reset() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
};

int remaining_ms(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // One wait is capped at a minute, which also keeps the value within an int. With 90 seconds
    // left, poll gets 60000, returns 0 before the deadline, and read_outputs goes round again with
    // the rest.
    return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 60'000));
}

bool make_pipe(Descriptor& read_end, Descriptor& write_end) {
    int ends[2];
    // Close-on-exec keeps these ends out of other programs the server starts; the copies made by
    // dup2 for the child's outputs do not carry the flag.
    if (::pipe2(ends, O_CLOEXEC) != 0) return false;
    read_end.fd = ends[0];
    write_end.fd = ends[1];
    return true;
}

// Reads both outputs until they close, the deadline passes or one grows past the bound.
void read_outputs(Descriptor& out_fd, Descriptor& err_fd, Clock::time_point deadline, const ProgramOptions& options,
                  ProgramRun& run) {
    std::array<char, 65536> buffer;
    Descriptor* fds[2] = {&out_fd, &err_fd};
    std::string* texts[2] = {&run.out, &run.err};
    while (out_fd.fd >= 0 || err_fd.fd >= 0) {
        // A closed output has descriptor -1, which poll skips, so the same pair serves while only
        // one is still open.
        std::array<pollfd, 2> watched{pollfd{out_fd.fd, POLLIN, 0}, pollfd{err_fd.fd, POLLIN, 0}};
        const int ready = ::poll(watched.data(), watched.size(), remaining_ms(deadline));
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) {
            run.timed_out = true;  // cannot watch the program any more: end it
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
            // Any event leads to a read, a hang-up included: the read drains what is left and then
            // gives 0, which closes this side.
            if (fds[i]->fd < 0 || watched[i].revents == 0) continue;
            const ssize_t count = ::read(fds[i]->fd, buffer.data(), buffer.size());
            if (count < 0 && errno == EINTR) continue;
            if (count <= 0) {
                fds[i]->reset();
                continue;
            }
            texts[i]->append(buffer.data(), static_cast<std::size_t>(count));
            // Tested after the append, so the text can pass the bound by up to one buffer, 65536
            // bytes.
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
    if (arguments.empty() || arguments.front().empty()) return run;
    const Clock::time_point deadline = Clock::now() + options.limit;
    // The pointers lead into the strings of `arguments`, which stay alive through the spawn; the
    // null pointer ends the list.
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    Descriptor out_read, out_write, err_read, err_write;
    if (options.capture && (!make_pipe(out_read, out_write) || !make_pipe(err_read, err_write))) return run;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (options.capture) {
        posix_spawn_file_actions_adddup2(&actions, out_write.fd, 1);
        posix_spawn_file_actions_adddup2(&actions, err_write.fd, 2);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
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
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = 0;
    const int spawned = ::posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // The parent's copies of the write ends must go before reading starts. While one is open the
    // pipes never report their end, and reading would last until the deadline.
    out_write.reset();
    err_write.reset();
    if (spawned != 0) return run;
    run.started = true;

    if (options.capture) read_outputs(out_read, err_read, deadline, options, run);
    out_read.reset();
    err_read.reset();

    // Without captured output (or once it closed) wait for the end until the deadline.
    int status = 0;
    bool reaped = false;
    while (!run.timed_out && !run.too_much) {
        // WNOHANG returns at once while the child runs, so the deadline can be checked between
        // short sleeps.
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            reaped = true;
            break;
        }
        if (done < 0 && errno != EINTR) break;
        if (Clock::now() >= deadline) {
            run.timed_out = true;
            break;
        }
        ::usleep(2'000);
    }
    // Reached after a timeout, too much output or a failed wait. SIGKILL cannot be caught, so the
    // blocking wait that follows collects the child and leaves no zombie; it is repeated when
    // interrupted.
    if (!reaped) {
        ::kill(pid, SIGKILL);
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    // A child ended by a signal is reaped but not marked as exited, so its exit code stays -1 and
    // succeeded() is false.
    if (reaped && WIFEXITED(status)) {
        run.exited = true;
        run.exit_code = WEXITSTATUS(status);
    }
    return run;
}

}  // namespace nuv::engine::media
