// The process helpers, with real processes: small shell scripts that the tests write into
// a temporary folder.

#include "engine/processes.hpp"
#include "temp_folder.hpp"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

namespace {

using namespace nuv::engine;
using nuv::testing::TempFolder;
namespace fs = std::filesystem;

// Writes an executable shell script.
fs::path write_script(const TempFolder& folder, const fs::path& relative, std::string_view body,
                      std::string_view shell = "/bin/sh") {
    const fs::path file = folder.write(relative, "#!" + std::string(shell) + "\n" + std::string(body));
    fs::permissions(file, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    return file;
}

bool eventually(const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Whether this process has no child at all, ended or running (asked without reaping one).
bool no_child_left() {
    siginfo_t info{};
    return ::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == -1 && errno == ECHILD;
}

TEST(Processes, AChildIsPolledThenReaped) {
    TempFolder folder;
    const fs::path release = folder / "release";
    const fs::path script = write_script(folder, "wait.sh",
                                         "while [ ! -e \"$1\" ]; do sleep 0.02; done\nexit 3\n");
    auto started = ChildProcess::start(script, std::vector<std::string>{release.string()});
    ASSERT_TRUE(started);
    ChildProcess child = std::move(started).value();
    const pid_t pid = child.pid();
    EXPECT_FALSE(child.has_ended());
    std::ofstream(release).put('x');
    ASSERT_TRUE(eventually([&] { return child.has_ended(); }));
    EXPECT_EQ(::kill(pid, 0), -1);
    EXPECT_TRUE(no_child_left());

    const auto refused = ChildProcess::start(folder / "missing", {});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), "No such file or directory");
    EXPECT_TRUE(no_child_left());
}

TEST(Processes, ADroppedChildIsWaitedFor) {
    TempFolder folder;
    const fs::path release = folder / "release";
    const fs::path script = write_script(folder, "wait.sh", "while [ ! -e \"$1\" ]; do sleep 0.02; done\n");
    {
        auto started = ChildProcess::start(script, std::vector<std::string>{release.string()});
        ASSERT_TRUE(started);
        std::ofstream(release).put('x');
    }
    EXPECT_TRUE(no_child_left());
}

}  // namespace
