// The process runner's children: polled, then reaped; waited for when dropped; a start
// that cannot execute reports the system's error and leaves no child; a child starts with
// none of the server's handlers or blocked signals.
#include "engine/site/process_runner.hpp"
#include "site/site_test_support.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <sstream>
#include <thread>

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

// A path the system would read only up to its NUL, or one with another control character:
// no program runs by it. The refusal shows each such byte, so that the station sees what is
// in its file; other bytes (UTF-8 letters, a no-break space) pass.
TEST(Processes, AProgramPathWithAControlCharacterIsRefused) {
    using namespace std::string_literals;
    const std::string why = ": il server non lo avvia, perché il percorso contiene un carattere di controllo";
    struct Case {
        std::string path;
        std::optional<std::string> refusal;
    };
    const Case cases[] = {
        {"/usr/bin/mysqldump", std::nullopt},
        {"/opt/programmi/\xc3\xa0 caso\xc2\xa0x/ffmpeg", std::nullopt},
        {"/safe/notdump\0/mysqldump"s, "/safe/notdump\\x00/mysqldump" + why},
        {"/usr/bin/ffmpeg\n", "/usr/bin/ffmpeg\\x0a" + why},
        {"/usr/\tbin/\x7f" "ffprobe", "/usr/\\x09bin/\\x7fffprobe" + why},
        {"/usr/bin/\xc2\x85mysql", "/usr/bin/\\xc2\\x85mysql" + why},
    };
    for (const Case& c : cases) EXPECT_EQ(program_path_refusal(c.path), c.refusal) << c.path;

    // The runner itself never cuts an argument at a NUL: the program named by the part before
    // it would run with what follows lost.
    TempFolder folder;
    const fs::path marker = folder / "ran";
    const fs::path script = write_script(folder, "notdump", "touch '" + marker.string() + "'\n");
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{script.string() + "\0/mysqldump"s}, std::vector<std::string>{script.string(), "a\0b"s}}) {
        const ProgramRun run = run_program(arguments);
        EXPECT_FALSE(run.started);
        EXPECT_EQ(run.start_error, os_error_text(EINVAL));
        EXPECT_FALSE(fs::exists(marker));
    }
    EXPECT_EQ(start_detached(script, std::vector<std::string>{"a\0b"s}).error(), StartError{EINVAL});
    EXPECT_FALSE(fs::exists(marker));
    EXPECT_TRUE(no_child_left());
}

// Whether a process is gone (a zombie no one reaped yet is gone too).
bool gone(pid_t pid) {
    if (::kill(pid, 0) != 0) return true;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t state = text.rfind(')');
    return state == std::string::npos || text.substr(state + 2, 1) == "Z";
}

// A program started to die with the server is killed when the server is: here a process of
// the test's own that runs it and is then killed. Started without, the program outlives it.
TEST(Processes, AProgramStartedToDieWithTheServerDies) {
    for (const bool dies : {true, false}) {
        TempFolder folder;
        const fs::path pid_file = folder / "pid";
        const pid_t server = ::fork();
        ASSERT_GE(server, 0);
        if (server == 0) {
            ProgramOptions options;
            options.die_with_server = dies;
            options.limit = std::chrono::minutes(1);
            run_program({"/bin/sh", "-c", "echo $$ > \"$0.part\"; mv \"$0.part\" \"$0\"; exec sleep 60", pid_file.string()},
                        options);
            ::_exit(0);
        }
        ASSERT_TRUE(eventually([&] { return fs::exists(pid_file); }));
        const pid_t program = std::stoi(TempFolder::read(pid_file));
        ::kill(server, SIGKILL);
        ::waitpid(server, nullptr, 0);
        if (dies) {
            EXPECT_TRUE(eventually([&] { return gone(program); }));
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            EXPECT_FALSE(gone(program));
            ::kill(program, SIGKILL);
        }
    }
    EXPECT_TRUE(no_child_left());
}

// A passed descriptor is the program's descriptor 3, started with fork or with posix_spawn;
// no other descriptor of the server's reaches it.
TEST(Processes, APassedDescriptorIsTheProgramsThird) {
    for (const bool dies : {true, false}) {
        int ends[2];
        ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
        ASSERT_EQ(::write(ends[1], "[client]\n", 9), 9);
        ::close(ends[1]);
        ProgramOptions options;
        options.pass_fd = ends[0];
        options.die_with_server = dies;
        const ServerState server;
        // The shell lists its descriptors with one program and no pipeline: the pipes of a
        // pipeline are the shell's own while it starts the pipeline's programs. The "true"
        // keeps the shell from becoming the ls, which would list its directory too.
        const ProgramRun run = run_program({"/bin/sh", "-c", "cat <&3; ls /proc/$$/fd; true"}, options);
        ::close(ends[0]);
        ASSERT_TRUE(run.succeeded()) << run.start_error << run.err;
        EXPECT_EQ(run.out, "[client]\n0\n1\n2\n3\n") << dies;
    }
    EXPECT_TRUE(no_child_left());
}

// A program fed from a source gets its pieces and their end; a source that stops has the
// program killed before its input closes, so that it never acts on the end of a part.
TEST(Processes, AFedProgramNeverSeesTheEndOfAStoppedInput) {
    TempFolder folder;
    const fs::path ended = folder / "ended";
    for (const bool stops : {false, true}) {
        fs::remove(ended);
        int calls = 0;
        ProgramOptions options;
        options.die_with_server = true;
        options.input_source = [&]() -> InputPiece {
            ++calls;
            if (calls == 1) return {std::string(200'000, 'a'), false, false};
            if (calls == 2) return {"", false, false};
            return stops ? InputPiece{"", false, true} : InputPiece{"b", true, false};
        };
        const ProgramRun run =
            run_program({"/bin/sh", "-c", "wc -c; echo read >&2; touch \"$0\"", ended.string()}, options);
        EXPECT_EQ(run.stopped, stops);
        EXPECT_EQ(run.succeeded(), !stops) << run.err;
        EXPECT_EQ(fs::exists(ended), !stops);
        if (!stops) {
            EXPECT_EQ(run.out, "200001\n");
            EXPECT_EQ(run.err, "read\n");
        }
    }
    // A program that stops reading ends the feeding, not the server.
    ProgramOptions options;
    options.input_source = [] { return InputPiece{std::string(1 << 20, 'x'), false, false}; };
    const ProgramRun run = run_program({"/bin/sh", "-c", "head -c 10 > /dev/null; exit 4"}, options);
    EXPECT_TRUE(run.exited);
    EXPECT_EQ(run.exit_code, 4);
    EXPECT_TRUE(no_child_left());
}

TEST(Processes, AnOutputToASinkKeepsTheErrorOutput) {
    std::string sunk;
    ProgramOptions options;
    options.out_sink = [&](std::string_view piece) { sunk += piece; };
    const ProgramRun run = run_program({"/bin/sh", "-c", "echo out; echo err >&2"}, options);
    ASSERT_TRUE(run.succeeded());
    EXPECT_EQ(sunk, "out\n");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "err\n");
}

}  // namespace
