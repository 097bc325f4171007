// The process runner's children: polled, then reaped; waited for when dropped; a start
// that cannot execute reports the system's error and leaves no child; a child starts with
// none of the server's handlers or blocked signals.
#include "engine/site/process_runner.hpp"
#include "site/site_test_support.hpp"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <cstdint>
#include <sstream>

namespace {

using namespace nuv::engine;
using namespace nuv::testing::site;
using nuv::testing::TempFolder;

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

// The mask of one "Sig…:" line of a /proc status text.
std::uint64_t signal_mask(const std::string& status, const std::string& name) {
    std::istringstream lines(status);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(name + ":", 0) == 0) return std::stoull(line.substr(name.size() + 1), nullptr, 16);
    ADD_FAILURE() << name << " missing";
    return 0;
}

constexpr std::uint64_t bit(int signal) { return std::uint64_t{1} << (signal - 1); }

void on_usr1(int) {}

TEST(Processes, AChildStartsWithNoneOfTheServersHandlersOrBlockedSignals) {
    struct sigaction handler {}, ignored {}, old_usr1 {}, old_usr2 {}, old_pipe {};
    handler.sa_handler = on_usr1;
    ignored.sa_handler = SIG_IGN;
    ::sigaction(SIGUSR1, &handler, &old_usr1);
    ::sigaction(SIGUSR2, &ignored, &old_usr2);
    ::sigaction(SIGPIPE, &ignored, &old_pipe);
    sigset_t hup, old_mask;
    sigemptyset(&hup);
    sigaddset(&hup, SIGHUP);
    ::pthread_sigmask(SIG_BLOCK, &hup, &old_mask);

    // Streams of ours: SIGPIPE at its default, so that the program ends when its reader goes.
    ProgramOptions capture;
    const ProgramRun piped = run_program({"cat", "/proc/self/status"}, capture);
    ASSERT_TRUE(piped.exited) << piped.start_error;
    EXPECT_EQ(signal_mask(piped.out, "SigBlk"), 0u);
    EXPECT_EQ(signal_mask(piped.out, "SigCgt") & bit(SIGUSR1), 0u);
    EXPECT_EQ(signal_mask(piped.out, "SigIgn") & (bit(SIGUSR2) | bit(SIGPIPE)), bit(SIGUSR2));

    // The server's own streams: what the server ignores stays ignored.
    TempFolder folder;
    const fs::path written = folder / "status";
    auto started = ChildProcess::start(ProgramStart{{"/bin/sh", "-c", "cat /proc/$$/status > \"$0\"", written.string()}});
    ASSERT_TRUE(started);
    ChildProcess child = std::move(started).value();
    child.wait();
    std::ifstream file(written);
    const std::string shared((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(signal_mask(shared, "SigIgn") & (bit(SIGUSR2) | bit(SIGPIPE)), bit(SIGUSR2) | bit(SIGPIPE));

    ::pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
    ::sigaction(SIGUSR1, &old_usr1, nullptr);
    ::sigaction(SIGUSR2, &old_usr2, nullptr);
    ::sigaction(SIGPIPE, &old_pipe, nullptr);
    EXPECT_TRUE(no_child_left());
}

TEST(Processes, AProgramWithoutTheRightToRunIsRefusedWithTheSystemsText) {
    TempFolder folder;
    const fs::path script = write_script(folder, "plain.sh", "exit 0\n");
    ::chmod(script.c_str(), 0644);
    const auto refused = ChildProcess::start(script, {});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), "Permission denied");
    EXPECT_TRUE(no_child_left());
}

}  // namespace
