#pragma once
// The built nuv-server started as a process of its own, as a station or scripts/serve
// starts it: its standard output read line by line as the summary comes, its error output
// and exit code at the end. The process is killed and reaped when the object goes.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace nuv::testing {

// The built nuv-server, whose path the build gives both programs of this folder.
inline const std::string kProgram = NUV_SERVER_PROGRAM;

class ProgramProcess {
public:
    // Starts the program with the arguments; `environment` entries ("NAME=value") are added
    // to the test's own environment, `unset` names are taken out of it. The standard input is
    // /dev/null, or `input` when one is given (the terminal of a console test).
    ProgramProcess(const std::string& program, const std::vector<std::string>& arguments,
                   const std::vector<std::string>& environment = {}, const std::vector<std::string>& unset = {},
                   int input = -1) {
        int out[2], err[2];
        if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return;
        std::vector<std::string> argv_text{program};
        argv_text.insert(argv_text.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& argument : argv_text) argv.push_back(argument.data());
        argv.push_back(nullptr);
        std::vector<std::string> env_text;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string text(*entry);
            bool dropped = false;
            for (const std::string& name : unset) dropped = dropped || text.rfind(name + "=", 0) == 0;
            for (const std::string& added : environment)
                dropped = dropped || text.rfind(added.substr(0, added.find('=') + 1), 0) == 0;
            if (!dropped) env_text.push_back(text);
        }
        env_text.insert(env_text.end(), environment.begin(), environment.end());
        std::vector<char*> envp;
        for (std::string& entry : env_text) envp.push_back(entry.data());
        envp.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (input >= 0) {
            posix_spawn_file_actions_adddup2(&actions, input, 0);
        } else {
            posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        }
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, err[1], 2);
        const int spawned = ::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        ::close(err[1]);
        out_ = out[0];
        err_ = err[0];
        if (spawned != 0) pid_ = -1;
    }
    ProgramProcess(const ProgramProcess&) = delete;
    ProgramProcess& operator=(const ProgramProcess&) = delete;
    ~ProgramProcess() {
        if (pid_ > 0 && !exit_code_) {
            ::kill(pid_, SIGKILL);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
        if (out_ >= 0) ::close(out_);
        if (err_ >= 0) ::close(err_);
    }

    bool started() const { return pid_ > 0; }

    // The next line of the standard output (without its line break); none when the output
    // ended or nothing came within the time.
    std::optional<std::string> next_line(std::chrono::milliseconds timeout = std::chrono::seconds(60)) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            if (const auto end = out_text_.find('\n'); end != std::string::npos) {
                std::string line = out_text_.substr(0, end);
                out_text_.erase(0, end + 1);
                return line;
            }
            if (out_ < 0 || !read_some(deadline)) return std::nullopt;
        }
    }

    // Waits for the end (both outputs closed); the exit code, or -1 when it did not end
    // in time or ended by a signal.
    int wait(std::chrono::milliseconds timeout = std::chrono::seconds(60)) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while ((out_ >= 0 || err_ >= 0) && read_some(deadline)) {
        }
        if (exit_code_) return *exit_code_;
        for (;;) {
            int status = 0;
            const pid_t done = ::waitpid(pid_, &status, WNOHANG);
            if (done == pid_) {
                exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                return *exit_code_;
            }
            if (std::chrono::steady_clock::now() >= deadline) return -1;
            ::usleep(5'000);
        }
    }

    // Everything of the standard output not yet taken as lines, and the error output.
    const std::string& rest_of_output() const { return out_text_; }
    const std::string& error_output() const { return err_text_; }

    // The error output up to now, reading what has come within the time.
    const std::string& error_output_after(std::chrono::milliseconds wait) {
        read_some(std::chrono::steady_clock::now() + wait);
        return err_text_;
    }

private:
    // Reads what either output has; false once the deadline passed or both have ended.
    bool read_some(std::chrono::steady_clock::time_point deadline) {
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || (out_ < 0 && err_ < 0)) return false;
            pollfd watched[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
            const int ready = ::poll(watched, 2, static_cast<int>(left.count()));
            if (ready <= 0) continue;
            bool got = false;
            int* fds[2] = {&out_, &err_};
            std::string* texts[2] = {&out_text_, &err_text_};
            for (int i = 0; i < 2; ++i) {
                if (*fds[i] < 0 || watched[i].revents == 0) continue;
                char buffer[4096];
                const ssize_t count = ::read(*fds[i], buffer, sizeof buffer);
                if (count <= 0) {
                    ::close(*fds[i]);
                    *fds[i] = -1;
                } else {
                    texts[i]->append(buffer, static_cast<std::size_t>(count));
                }
                got = true;
            }
            if (got) return true;
        }
    }

    pid_t pid_ = -1;
    int out_ = -1;
    int err_ = -1;
    std::string out_text_;
    std::string err_text_;
    std::optional<int> exit_code_;
};

}  // namespace nuv::testing
