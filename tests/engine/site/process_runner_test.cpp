// The process runner's children: polled, then reaped; waited for when dropped; a start
// that cannot execute reports the system's error and leaves no child.
#include "engine/site/process_runner.hpp"
#include "site/site_test_support.hpp"

#include <gtest/gtest.h>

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

}  // namespace
