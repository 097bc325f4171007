#pragma once
// What the shared-folder services' suites share: real processes (small shell scripts that
// the tests write into temporary folders, which record their arguments), a site in a
// temporary shared folder, and the checks that no child is left behind.

#include "engine/site/site.hpp"
#include "temp_folder.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace nuv::testing::site {

using engine::Site;
namespace fs = std::filesystem;

inline constexpr std::string_view kSiteId = "0123456789ABCDEF0123456789ABCDEF";

// Writes an executable shell script.
inline fs::path write_script(const TempFolder& folder, const fs::path& relative, std::string_view body,
                      std::string_view shell = "/bin/sh") {
    const fs::path file = folder.write(relative, "#!" + std::string(shell) + "\n" + std::string(body));
    fs::permissions(file, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    return file;
}

// The descriptor that the launch tests hold open, inheritable, while they start a tool.
inline constexpr int kServerDescriptor = 57;

// A tool that records into `record` (complete once it appears: written aside, then renamed)
// how many arguments it got, each of them in brackets, then whether it holds the server's
// descriptor, its blocked signals and its parent.
inline std::string recording_tool(const fs::path& record) {
    const std::string part = record.string() + ".part";
    return "{ echo \"$#\"; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done\n"
           "  if [ -e /proc/$$/fd/" + std::to_string(kServerDescriptor) +
           " ]; then echo inherited; else echo closed; fi\n"
           "  grep SigBlk /proc/$$/status; echo \"parent $PPID\"; } > '" + part + "' && mv '" + part + "' '" +
           record.string() + "'\n";
}

// Holds an inheritable descriptor and blocks a signal in the calling thread while it lives,
// as a server may: neither must reach a tool.
class ServerState {
public:
    ServerState() {
        const int fd = ::open("/dev/null", O_RDONLY);
        ::dup2(fd, kServerDescriptor);
        ::close(fd);
        sigset_t usr1;
        sigemptyset(&usr1);
        sigaddset(&usr1, SIGUSR1);
        ::pthread_sigmask(SIG_BLOCK, &usr1, &previous_);
    }
    ~ServerState() {
        ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
        ::close(kServerDescriptor);
    }

private:
    sigset_t previous_{};
};

// Runs its function when the scope ends, however it ends.
struct AtExit {
    std::function<void()> run;
    ~AtExit() { run(); }
};

inline bool eventually(const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Whether this process has no child at all, ended or running (asked without reaping one).
inline bool no_child_left() {
    siginfo_t info{};
    return ::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == -1 && errno == ECHILD;
}

inline std::vector<std::string> lines_of(const fs::path& file) {
    std::istringstream text(TempFolder::read(file));
    std::vector<std::string> lines;
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return lines;
}

inline Site site_at(const fs::path& shared, std::optional<fs::path> desktop) {
    Site site{shared, "REGIA", "192.168.1.255", std::string(kSiteId)};
    site.fingerprint_server = "fp.example:8080";
    site.desktop_folder = std::move(desktop);
    return site;
}

}  // namespace nuv::testing::site
