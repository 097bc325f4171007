// The shared-folder services: the process helpers, starting the desktop program's tools and
// the fingerprint worker, with real processes (small shell scripts that the tests write
// into a temporary desktop program folder, which record their arguments); the data
// documents' paths, the automations list and the removal of events files in a temporary
// shared folder.

#include "engine/site/desktop_tools.hpp"
#include "engine/site/events_files.hpp"
#include "engine/site/process_runner.hpp"
#include "temp_folder.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

namespace {

using namespace nuv::engine;
using nuv::catalog::EventsFileRef;
using nuv::catalog::LogEntry;
using nuv::testing::TempFolder;
namespace fs = std::filesystem;
namespace file_ref = nuv::catalog::file_ref;

// Goes into each Site that site_at builds. LaunchersPassExactlyTheirArguments expects the same
// digits after "BNS-CFW-" in the /CK: argument, so a change here has to be made there too.
constexpr std::string_view kSiteId = "0123456789ABCDEF0123456789ABCDEF";

// Writes an executable shell script.
fs::path write_script(const TempFolder& folder, const fs::path& relative, std::string_view body,
                      std::string_view shell = "/bin/sh") {
    // The kernel picks the interpreter from a "#!" at the very first byte, which is what lets a
    // script named like "Hosmer.exe" be started as a program of its own.
    const fs::path file = folder.write(relative, "#!" + std::string(shell) + "\n" + std::string(body));
    // Replaces the whole mode, it does not add to it: the result is 0750, executable by owner and
    // group.
    fs::permissions(file, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    return file;
}

// The descriptor that the launch tests hold open, inheritable, while they start a tool.
constexpr int kServerDescriptor = 57;

// A tool that records into `record` (complete once it appears: written aside, then renamed)
// how many arguments it got, each of them in brackets, then whether it holds the server's
// descriptor, its blocked signals and its parent.
std::string recording_tool(const fs::path& record) {
    const std::string part = record.string() + ".part";
    // The order of the output is a contract with LaunchersPassExactlyTheirArguments, which takes
    // the lines off from the back: parent, SigBlk, closed or inherited, then the arguments under
    // their count. "$$" is the script's own shell, so the descriptors and the mask are those the
    // tool was started with, not those of grep. The paths stand in single quotes and so must
    // contain none.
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
        // dup2 makes a copy without close-on-exec, so descriptor 57 would stay open in a started
        // program unless the launcher closes it. The first descriptor is closed at once, which
        // leaves 57 as the one to release.
        const int fd = ::open("/dev/null", O_RDONLY);
        ::dup2(fd, kServerDescriptor);
        ::close(fd);
        // A blocked signal stays blocked through fork and exec, so a launcher that did nothing
        // about it would hand SIGUSR1 on blocked. The mask from before goes into previous_.
        sigset_t usr1;
        sigemptyset(&usr1);
        sigaddset(&usr1, SIGUSR1);
        ::pthread_sigmask(SIG_BLOCK, &usr1, &previous_);
    }
    // Puts the whole earlier mask back instead of unblocking SIGUSR1, so a signal that was already
    // blocked stays so. The mask belongs to a thread: the object must end in the thread that made
    // it.
    ~ServerState() {
        ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
        ::close(kServerDescriptor);
    }

private:
    sigset_t previous_{};
};

// Runs its function when the scope ends, however it ends.
struct AtExit {
    // Called without a check from a destructor, so it must be set and must not throw: an exception
    // there ends the process.
    std::function<void()> run;
    ~AtExit() { run(); }
};

// Asks again every 10 ms for about 20 s, so `done` must bear being called many times. It is asked
// before the clock is looked at: a condition that already holds returns true without a sleep, and
// one that came true during the last sleep still counts.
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
    // WNOHANG makes the call return 0 at once while a child is still running, and WNOWAIT leaves
    // an ended one to be reaped by its owner. The result -1 with ECHILD therefore means no child
    // of either kind. The question covers the whole process, so a child left by an earlier test
    // would show up in a later one.
    siginfo_t info{};
    return ::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == -1 && errno == ECHILD;
}

// A newline at the end of the file adds no empty line, so the tests can wait for an exact count of
// lines.
std::vector<std::string> lines_of(const fs::path& file) {
    std::istringstream text(TempFolder::read(file));
    std::vector<std::string> lines;
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return lines;
}

// The fixed values come back as literals in the expectations: "REGIA" as a folder in the
// configuration path, the broadcast address after "/BA:", and the fingerprint server as the first
// argument of the fingerprint tool. Without a desktop folder the site has no tools to find.
Site site_at(const fs::path& shared, std::optional<fs::path> desktop) {
    Site site{shared, "REGIA", "192.168.1.255", std::string(kSiteId)};
    site.fingerprint_server = "fp.example:8080";
    site.desktop_folder = std::move(desktop);
    return site;
}

TEST(Processes, AChildIsPolledThenReaped) {
    TempFolder folder;
    const fs::path release = folder / "release";
    // The script loops until the release file exists, so the test decides when the child ends and
    // can see has_ended() give false first without a race.
    const fs::path script = write_script(folder, "wait.sh",
                                         "while [ ! -e \"$1\" ]; do sleep 0.02; done\nexit 3\n");
    auto started = ChildProcess::start(script, std::vector<std::string>{release.string()});
    ASSERT_TRUE(started);
    ChildProcess child = std::move(started).value();
    // Kept for the check after the end: kill with signal 0 still succeeds on a zombie, so its -1
    // shows that has_ended() also reaped the child.
    const pid_t pid = child.pid();
    EXPECT_FALSE(child.has_ended());
    std::ofstream(release).put('x');
    ASSERT_TRUE(eventually([&] { return child.has_ended(); }));
    EXPECT_EQ(::kill(pid, 0), -1);
    EXPECT_TRUE(no_child_left());

    // A failed start is a result with the system's text, not a child that ends at once: nothing is
    // left to reap.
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
        // Must come before the closing brace. The result still owns the child there, and dropping
        // it waits for the script, which without this file would loop on and block the test.
        std::ofstream(release).put('x');
    }
    EXPECT_TRUE(no_child_left());
}

TEST(DesktopTools, SharedFolderArgumentLosesItsTrailingSeparators) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/srv/shared", "/SF:/srv/shared"},     {"/srv/shared//", "/SF:/srv/shared"},
        {"/srv/shared\\/\\", "/SF:/srv/shared"}, {"\\\\nas\\share\\", "/SF:\\\\nas\\share"},
        {"/", "/SF:"},                          {"//\\", "/SF:"},
        {"", "/SF:"},
    };
    for (const auto& [shared, argument] : cases)
        EXPECT_EQ(shared_folder_argument(site_at(shared, std::nullopt)), argument) << shared;
}

TEST(DesktopTools, LaunchersPassExactlyTheirArguments) {
    struct Case {
        std::string tool;
        std::function<std::optional<LogEntry>(const Site&)> launch;
        std::optional<std::string> broadcast;
        std::vector<std::string> recorded;
    };
    // A folder name that a shell would split and expand: it must arrive as one argument.
    const TempFolder elsewhere;
    // Appears if any shell on the way expands the folder name below; the loop checks after each
    // launch that it does not exist.
    const fs::path pwned = elsewhere / "pwned";
    const std::string shared = "/srv/My Shared $(touch " + pwned.string() + ") 'q'//";
    // What the tool should record: the two slashes at the end are gone, while spaces, quotes and
    // the $(...) arrive as they were. The brackets are the recording tool's.
    const std::string sent = "[/SF:/srv/My Shared $(touch " + pwned.string() + ") 'q']";
    // The recorded lines begin with the argument count. A site without a broadcast address still
    // passes "/BA:" with nothing after it, so the count stays 4.
    const std::vector<Case> cases = {
        {"Faltrim.exe", launch_marker_updater, "192.168.1.255",
         {"4", sent, "[/CK:BNS-CFW-0123456789ABCDEF0123456789ABCDEF]",
          "[/BA:192.168.1.255]", "[/MODE:0]"}},
        {"Faltrim.exe", launch_marker_updater, std::nullopt,
         {"4", sent, "[/CK:BNS-CFW-0123456789ABCDEF0123456789ABCDEF]",
          "[/BA:]", "[/MODE:0]"}},
        {"Hosmer.exe", launch_db_export, "192.168.1.255", {"1", sent}},
    };
    for (const Case& c : cases) {
        // A new folder for each case, so that the record of an earlier launch cannot satisfy the
        // wait for this one.
        TempFolder desktop;
        const fs::path record = desktop / "record.txt";
        // bash, which keeps the signal mask it is started with (dash clears it).
        write_script(desktop, c.tool, recording_tool(record), "/bin/bash");
        Site site = site_at(shared, desktop.path());
        site.broadcast_address = c.broadcast;
        {
            // Needed just for the launch itself, since a program takes over descriptors and mask
            // when it starts. The result nullopt means that there is no failure to log.
            const ServerState server;
            ASSERT_EQ(c.launch(site), std::nullopt) << c.tool;
        }
        // Detached: the launcher has reaped what it started, and the tool is no child of ours.
        EXPECT_TRUE(no_child_left()) << c.tool;
        // The tool is no child of this process, so there is nothing to wait on but its record.
        ASSERT_TRUE(eventually([&] { return fs::exists(record); })) << c.tool;
        std::vector<std::string> lines = lines_of(record);
        ASSERT_FALSE(lines.empty());
        EXPECT_NE(lines.back(), "parent " + std::to_string(::getpid())) << c.tool;
        lines.pop_back();
        ASSERT_TRUE(lines.back().starts_with("SigBlk:\t"));
        // "SigBlk:" and its tab are 8 characters, and a hexadecimal mask follows in which signal n
        // is bit n - 1. If SIGUSR1 is 10, the bit tested is 0x200.
        const unsigned long long blocked = std::stoull(lines.back().substr(8), nullptr, 16);
        EXPECT_EQ(blocked & (1ull << (SIGUSR1 - 1)), 0u) << c.tool;  // bash blocks others itself at times
        lines.pop_back();
        EXPECT_EQ(lines.back(), "closed") << c.tool;
        lines.pop_back();
        EXPECT_EQ(lines, c.recorded) << c.tool;
        EXPECT_FALSE(fs::exists(pwned));
    }
}

TEST(DesktopTools, LaunchersWithoutTheirToolStartNothing) {
    TempFolder desktop;
    // The other tools are there: each launcher looks for its own executable only.
    write_script(desktop, "Quimbo.exe", "exit 0\n");
    // Has the right name but lies one folder too deep: launch_marker_updater must not search below
    // the desktop folder.
    write_script(desktop, "Pirelta/Faltrim.exe", "exit 0\n");
    for (const std::optional<fs::path>& folder : {std::optional<fs::path>(), std::optional(desktop.path()),
                                                  std::optional(desktop / "missing")}) {
        // No desktop folder, one without the two tools, and one that does not exist give the same
        // nullopt as a successful launch. A caller cannot tell from the result whether a tool was
        // started.
        const Site site = site_at("/srv/shared", folder);
        EXPECT_EQ(launch_marker_updater(site), std::nullopt);
        EXPECT_EQ(launch_db_export(site), std::nullopt);
    }
}

TEST(DesktopTools, AToolThatCannotRunIsOneFailureLine) {
    struct Case {
        std::string name;
        std::function<void(const fs::path&)> make;
        std::string error;
    };
    // Here something stands at the tool's path but cannot be executed, which gives a log entry,
    // unlike a tool that is absent. The last case shows why the text alone can mislead: the file
    // exists, and "No such file or directory" is about its interpreter.
    const std::vector<Case> cases = {
        {"not executable",
         [](const fs::path& path) {
             // The temporary stream closes at the end of the statement. That matters for the
             // executable cases too: Linux refuses to run a file that is still open for writing,
             // with another error than the one expected.
             std::ofstream(path) << "#!/bin/sh\n";
             fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
         },
         "Permission denied"},
        {"no program",
         [](const fs::path& path) {
             // Three bytes that are neither a script nor a program the system knows. The error
             // must come through as it is; execvp, for one, would hand such a file to a shell
             // instead.
             std::ofstream(path) << "MZ\x90";
             fs::permissions(path, fs::perms::owner_all);
         },
         "Exec format error"},
        {"a folder", [](const fs::path& path) { fs::create_directories(path); }, "Permission denied"},
        {"an interpreter that is missing",
         [](const fs::path& path) {
             std::ofstream(path) << "#!/nonexistent/interpreter\n";
             fs::permissions(path, fs::perms::owner_all);
         },
         "No such file or directory"},
    };
    for (const Case& c : cases) {
        TempFolder desktop;
        c.make(desktop / "Hosmer.exe");
        c.make(desktop / "Faltrim.exe");
        const Site site = site_at("/srv/shared", desktop.path());
        // The text is the tool's full path, a colon and the system's message, as in
        // ".../Hosmer.exe: Permission denied".
        const LogEntry expected{"", (desktop / "Hosmer.exe").string() + ": " + c.error, 8};
        EXPECT_EQ(launch_db_export(site), expected) << c.name;
        EXPECT_EQ(launch_marker_updater(site), (LogEntry{"", (desktop / "Faltrim.exe").string() + ": " + c.error, 8}))
            << c.name;
        EXPECT_TRUE(no_child_left()) << c.name;
    }
}

TEST(DesktopTools, ProgramPathsAndTheMediaEditors) {
    TempFolder desktop;
    write_script(desktop, "x86/Drennal.exe", "exit 0\n");
    fs::create_directory_symlink(desktop / "x86", desktop / "linked");
    // The link itself exists but leads nowhere, so program_path must give nothing for it.
    fs::create_symlink(desktop / "gone.exe", desktop / "dangling.exe");
    const Site site = site_at("/srv/shared", desktop.path());
    // Names are taken one piece at a time: "..", or a separator inside a piece, is refused even
    // where the joined path would lead to the existing Drennal.exe. A linked folder is followed,
    // but the result keeps the link's name. The calls run while this list is built, so Quimbo.exe
    // must not be written before it.
    const std::vector<std::pair<std::optional<fs::path>, std::optional<fs::path>>> cases = {
        {program_path(site, {"x86", "Drennal.exe"}), desktop / "x86" / "Drennal.exe"},
        {program_path(site, {"linked", "Drennal.exe"}), desktop / "linked" / "Drennal.exe"},
        {program_path(site, {"Quimbo.exe"}), std::nullopt},
        {program_path(site, {"dangling.exe"}), std::nullopt},
        {program_path(site, {"x86", "..", "x86", "Drennal.exe"}), std::nullopt},
        {program_path(site, {"x86/Drennal.exe"}), std::nullopt},
    };
    for (const auto& [found, expected] : cases) EXPECT_EQ(found, expected) << expected.value_or("(none)");
    EXPECT_EQ(media_editor_path(site, true), desktop / "x86" / "Drennal.exe");
    // Neither editor stands in for the other: Drennal.exe is there, yet the call with false finds
    // nothing until Quimbo.exe is written.
    EXPECT_EQ(media_editor_path(site, false), std::nullopt);
    write_script(desktop, "Quimbo.exe", "exit 0\n");
    EXPECT_EQ(media_editor_path(site, false), desktop / "Quimbo.exe");
    EXPECT_EQ(media_editor_path(site_at("/srv/shared", std::nullopt), false), std::nullopt);
}

TEST(DesktopTools, ComputerConfigurationPath) {
    // The test creates no such file, so the path is put together from the site's values without a
    // check that it exists.
    EXPECT_EQ(computer_config_path(site_at("/srv/shared", std::nullopt)),
              fs::path("/srv/shared/Config/Computer/REGIA/Zentaro_Configuration.xml"));
}

// A fingerprint tool that logs its start with its arguments, takes a moment, and logs its end.
std::string fingerprint_tool(const fs::path& log, std::string_view work) {
    // Each run appends, so the order of the lines is the order of events across runs. `work` is
    // shell text placed directly before the second printf and must end with a newline, or the two
    // would run together.
    return "printf 'start %s [%s] [%s] [%s]\\n' \"$#\" \"$1\" \"$2\" \"$3\" >> '" + log.string() + "'\n" +
           std::string(work) + "printf 'end [%s]\\n' \"$2\" >> '" + log.string() + "'\n";
}

nuv::catalog::ElementMedia removed_element(std::string universal_id) {
    // Just the last field differs between elements; it is what the tool gets as its second
    // argument.
    return {"Title", "SRC", "file.mp3", "", "", std::move(universal_id)};
}

TEST(Fingerprints, TheLaunchNamesAMissingToolOnlyWhenThereIsWork) {
    TempFolder desktop;
    write_script(desktop, "PireltaCVSA.exe", "exit 0\n");  // not in its folder
    const std::vector<nuv::catalog::ElementMedia> removed = {removed_element("U1")};
    // Names the tool without a path, the same for a site with no desktop folder as for a tool in
    // the wrong place. The launchers above stay silent in that case; this one does so when no
    // element was removed.
    const LogEntry missing{"", "Application not found: PireltaCVSA.exe", 8};
    for (const std::optional<fs::path>& folder : {std::optional<fs::path>(), std::optional(desktop.path())}) {
        const Site site = site_at("/srv/shared", folder);
        EXPECT_EQ(launch_fingerprint_delete(site, removed), missing);
        EXPECT_EQ(launch_fingerprint_delete(site, {}), std::nullopt);
    }
}

TEST(Fingerprints, OneRunPerElementInOrderNeverTwoAtATime) {
    TempFolder desktop;
    const fs::path log = desktop / "runs.txt";
    // The pause between the start and end lines makes an overlap visible: a second run begun too
    // early would log its start before the first one's end, and the comparison below would fail.
    write_script(desktop, "Pirelta/PireltaCVSA.exe", fingerprint_tool(log, "sleep 0.2\n"));
    const Site site = site_at("/srv/shared", desktop.path());
    // An element with an empty id is not skipped: it gets its run with an empty second argument,
    // and the count stays 3. The id with a space must arrive unsplit.
    const std::vector<nuv::catalog::ElementMedia> removed = {removed_element("U-1"), removed_element(""),
                                                             removed_element("U 3")};
    ASSERT_EQ(launch_fingerprint_delete(site, removed), std::nullopt);
    // Three runs of two lines each. The launch may return before they are done, so the log is what
    // tells.
    ASSERT_TRUE(eventually([&] { return lines_of(log).size() == 6; }));
    EXPECT_EQ(lines_of(log), (std::vector<std::string>{
                                 "start 3 [fp.example:8080] [U-1] [del]", "end [U-1]",
                                 "start 3 [fp.example:8080] [] [del]", "end []",
                                 "start 3 [fp.example:8080] [U 3] [del]", "end [U 3]"}));
    // The worker reaps each run it waited for.
    EXPECT_TRUE(eventually(no_child_left));
}

TEST(Fingerprints, ARunPastTheLimitIsLeftRunningThenReaped) {
    TempFolder desktop;
    const fs::path log = desktop / "runs.txt";
    // The slow script also gives up by itself after 400 rounds of 0.05 s, about 20 s, so a test
    // that fails to release it does not hang for good.
    const fs::path release = desktop / "release";
    // "slow" runs until the test releases it; the others end at once.
    const fs::path tool = write_script(
        desktop, "Pirelta/PireltaCVSA.exe",
        fingerprint_tool(log, "if [ \"$2\" = slow ]; then echo \"pid $$\" >> '" + log.string() +
                                  "'; i=0; while [ ! -e '" + release.string() +
                                  "' ] && [ $i -lt 400 ]; do sleep 0.05; i=$((i+1)); done; fi\n"));
    // Written by the worker and read by the test while the worker may still run, hence atomic.
    std::atomic<bool> done{false};
    std::thread worker([&] {
        // Returns only once the slow run has been reaped, so it needs a thread of its own. The
        // short waits let it go on to "fast" while "slow" is still looping.
        run_fingerprint_deletes(tool, "srv", {"slow", "fast"},
                                FingerprintWait{std::chrono::milliseconds(300), std::chrono::milliseconds(10)});
        done = true;
    });
    // Also when a check below fails: the slow run ends and the worker is joined.
    const auto finish = [&] {
        // The file comes first, since the join waits for a worker that waits for the slow run. The
        // joinable() check allows the second call: the test calls this itself, and AtExit calls it
        // again.
        std::ofstream(release).put('x');
        if (worker.joinable()) worker.join();
    };
    // Declared after the thread and so destroyed before it: a std::thread destroyed while still
    // joinable ends the whole process.
    const AtExit finally{finish};
    // Start and pid of the slow run, then start and end of the fast one; the slow run's end line
    // is still to come.
    ASSERT_TRUE(eventually([&] { return lines_of(log).size() == 4; }));
    const std::vector<std::string> before = lines_of(log);
    ASSERT_EQ(before.size(), 4u);
    EXPECT_EQ(before[0], "start 3 [srv] [slow] [del]");
    ASSERT_TRUE(before[1].starts_with("pid "));
    EXPECT_EQ(before[2], "start 3 [srv] [fast] [del]");
    EXPECT_EQ(before[3], "end [fast]");
    // The script wrote its own "$$", which is the pid of the run itself; the first 4 characters
    // are "pid ".
    const pid_t slow = std::stoi(before[1].substr(4));
    EXPECT_EQ(::kill(slow, 0), 0);  // the slow run goes on
    EXPECT_FALSE(done);             // and its worker stays to reap it
    finish();
    EXPECT_EQ(lines_of(log).back(), "end [slow]");
    EXPECT_EQ(::kill(slow, 0), -1);  // reaped: not even a zombie is left
    // Read directly after kill, before another call can change errno. ESRCH means no such process,
    // whereas EPERM would mean that one exists.
    EXPECT_EQ(errno, ESRCH);
    EXPECT_TRUE(no_child_left());
}

TEST(Fingerprints, ARunThatCannotStartIsPassedOver) {
    TempFolder desktop;
    const fs::path tool = desktop.write("PireltaCVSA.exe", "#!/bin/sh\nexit 0\n");  // not executable
    // There is no result to look at: what counts is that the call returns after both elements
    // failed to start and that no child remains.
    run_fingerprint_deletes(tool, "srv", {"a", "b"});
    run_fingerprint_deletes(desktop / "missing.exe", "srv", {"a"});
    EXPECT_TRUE(no_child_left());
}

// The events files and the data documents.

TEST(EventsFiles, PathsFollowTheDataFolderScheme) {
    const Site site = site_at("/srv/shared", std::nullopt);
    using namespace events_target;
    struct Case {
        EventsFileTarget target;
        std::optional<fs::path> path;
    };
    // An empty second field of an Element, or first of a Document, drops that folder level. The
    // document named ".." is accepted because ".xml" is added first, which makes the plain file
    // name "...xml"; as a folder piece ".." is refused. A Path gets no extension. The name with a
    // NUL is built with its length, 3, since a plain literal would end at the NUL.
    const std::vector<Case> cases = {
        {Element{"zn_songs", "RDX", 42}, "/srv/shared/Data/RDX/Events/zn_songs/42.xml"},
        {Element{"zn_songs", "", 42}, "/srv/shared/Data/Events/zn_songs/42.xml"},
        {Element{"zn_clips", "TV1", -7}, "/srv/shared/Data/TV1/Events/zn_clips/-7.xml"},
        {Document{"RDX", "Clocks", "Morning show"}, "/srv/shared/Data/RDX/Clocks/Morning show.xml"},
        {Document{"", "Template", "Week"}, "/srv/shared/Data/Template/Week.xml"},
        {Document{"RDX", "Playlist", ".."}, "/srv/shared/Data/RDX/Playlist/...xml"},
        {Path{"/srv/media/METADATA", "cover.jpg"}, "/srv/media/METADATA/cover.jpg"},
        // Pieces from the database that could leave their folder give no path.
        {Element{"..", "RDX", 1}, std::nullopt},
        {Element{"zn_songs", "../..", 1}, std::nullopt},
        {Element{"", "RDX", 1}, std::nullopt},
        {Document{"RDX", "Playlist", "../../../etc/passwd"}, std::nullopt},
        {Document{"RDX", "Playlist", "a\\b"}, std::nullopt},
        {Document{"RDX", "", "name"}, std::nullopt},
        {Document{"C:", "Playlist", "name"}, std::nullopt},
        {Document{"RDX", "Playlist", std::string("a\0b", 3)}, std::nullopt},
        {Path{"/srv/media/METADATA", "../secret.jpg"}, std::nullopt},
        {Path{"/srv/media/METADATA", ""}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(events_file_path(site, c.target), c.path) << c.path.value_or("(none)");

    EXPECT_EQ(events_list_path(site, "RDX", "Automations"),
              fs::path("/srv/shared/Data/RDX/Events/Automations/List.xml"));
    EXPECT_EQ(events_list_path(site, "", "Automations"), fs::path("/srv/shared/Data/Events/Automations/List.xml"));
    // The pieces of a list's path follow the same rule as those of the targets above.
    EXPECT_EQ(events_list_path(site, "RDX", ".."), std::nullopt);
    EXPECT_EQ(events_list_path(site, "R/X", "Automations"), std::nullopt);
}

TEST(EventsFiles, DeletedRecordsFilesBecomeTargets) {
    // The conversion keeps order and fields as they are, including the backslash at the end of the
    // first folder. A NamedList becomes a Document, so its file lies beside the Events folder and
    // not in it.
    const std::vector<EventsFileRef> files = {
        file_ref::Path{"/srv/media/METADATA\\", "cover.jpg"},
        file_ref::ElementEvents{"zn_songs", "CMN", 5},
        file_ref::NamedList{"RDX", "Compositions", "Intro"},
    };
    const std::vector<EventsFileTarget> expected = {
        events_target::Path{"/srv/media/METADATA\\", "cover.jpg"},
        events_target::Element{"zn_songs", "CMN", 5},
        events_target::Document{"RDX", "Compositions", "Intro"},
    };
    EXPECT_EQ(events_file_targets(files), expected);
    const Site site = site_at("/srv/shared", std::nullopt);
    EXPECT_EQ(events_file_path(site, events_file_target(files[2])),
              fs::path("/srv/shared/Data/RDX/Compositions/Intro.xml"));
}

TEST(EventsFiles, AutomationsListDocument) {
    TempFolder shared;
    const Site site = site_at(shared.path(), std::nullopt);
    const std::optional<fs::path> path = events_list_path(site, "RDX", "Automations");
    ASSERT_TRUE(path);
    // A negative id, and names with the characters that XML must escape. The rows are numbered by
    // position from 1, not by id.
    const std::vector<AutomationListItem> automations = {{7, "Jingle & Co"}, {-2, "Spot <1>"}};
    // Nothing has created Data/RDX/Events/Automations in this new folder, so the save works only
    // if the folders on the way get made.
    ASSERT_TRUE(build_automations_list(automations).save(*path));
    // Compared byte for byte: a byte order mark, CRLF between lines, three spaces for each level,
    // and no line end after the last tag.
    EXPECT_EQ(TempFolder::read(*path),
              "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Settings>"
              "\r\n   <Row1>\r\n      <ID>7</ID>\r\n      <Name>Jingle &amp; Co</Name>\r\n   </Row1>"
              "\r\n   <Row2>\r\n      <ID>-2</ID>\r\n      <Name>Spot &lt;1&gt;</Name>\r\n   </Row2>"
              "\r\n</Settings>");
    const nuv::config::SettingsDoc empty = build_automations_list({});
    EXPECT_EQ(empty.root, "Settings");
    EXPECT_TRUE(empty.sections().empty());
}

TEST(EventsFiles, RemovalLinesInOrderAndNothingOutsideItsFolder) {
    TempFolder shared;
    const Site site = site_at(shared.path(), std::nullopt);
    const std::string root = shared.path().string();
    const fs::path songs = shared.write("Data/RDX/Events/zn_songs/1.xml", "x");
    const fs::path common = shared.write("Data/Events/zn_songs/2.xml", "x");
    const fs::path clock = shared.write("Data/RDX/Clocks/Morning.xml", "x");
    const fs::path image = shared.write("media/METADATA/cover.jpg", "x");
    const fs::path secret = shared.write("media/secret.jpg", "x");
    // The target that climbs three folders up from Data/RDX/Clocks lands exactly here once ".xml"
    // is added. Without the refusal this file would be deleted.
    const fs::path secret_document = shared.write("media/secret.xml", "x");
    const fs::path kept = shared.write("Data/RDX/Events/zn_clips/3.xml/inside", "x");  // a folder where a file belongs
    // Makes every path under Data/TV1 impossible. The expected lines show that this counts as a
    // file already gone, not as a failure.
    shared.write("Data/TV1", "a file where a folder belongs");
    using namespace events_target;
    const std::vector<EventsFileTarget> targets = {
        Element{"zn_clips", "RDX", 3},
        Element{"zn_songs", "RDX", 1},
        Element{"zn_songs", "", 2},
        Element{"zn_songs", "RDX", 99},
        Element{"zn_songs", "TV1", 4},
        Document{"RDX", "Clocks", "Morning"},
        Document{"RDX", "Clocks", "Missing"},
        Path{shared / "media" / "METADATA", "cover.jpg"},
        Path{shared / "media" / "METADATA", "gone.jpg"},
        Path{shared / "media" / "METADATA", "../secret.jpg"},
        Element{"..", "RDX", 5},
        Document{"RDX", "Clocks", "../../../media/secret"},
    };
    const std::string refused = " : not a plain file or folder name";
    // An Element logs its "Remove file Events" line in any case, even for a missing file such as
    // 99.xml, and a failure adds a second line with 8. Documents and Paths log failures alone,
    // with an empty first field, so Morning, Missing, cover.jpg and gone.jpg leave no line. The 12
    // targets thus give 10 lines: 8 from the six Elements and 2 refusals.
    const std::vector<LogEntry> expected = {
        {"RDX", "Remove file Events : " + root + "/Data/RDX/Events/zn_clips/3.xml", 0},
        {"RDX", "Remove not executed : " + root + "/Data/RDX/Events/zn_clips/3.xml : Is a directory", 8},
        {"RDX", "Remove file Events : " + root + "/Data/RDX/Events/zn_songs/1.xml", 0},
        {"", "Remove file Events : " + root + "/Data/Events/zn_songs/2.xml", 0},
        {"RDX", "Remove file Events : " + root + "/Data/RDX/Events/zn_songs/99.xml", 0},
        {"TV1", "Remove file Events : " + root + "/Data/TV1/Events/zn_songs/4.xml", 0},
        {"", "Remove not executed : " + root + "/media/METADATA/../secret.jpg" + refused, 8},
        {"RDX", "Remove file Events : " + root + "/Data/RDX/Events/../5.xml", 0},
        {"RDX", "Remove not executed : " + root + "/Data/RDX/Events/../5.xml" + refused, 8},
        {"", "Remove not executed : " + root + "/Data/RDX/Clocks/../../../media/secret.xml" + refused, 8},
    };
    EXPECT_EQ(remove_events_file(site, targets), expected);
    // One file for each way to name it: an Element with and without its second field, a Document
    // and a Path. The log does not mention the last two, so this is what proves their removal.
    for (const fs::path& removed : {songs, common, clock, image}) EXPECT_FALSE(fs::exists(removed)) << removed;
    EXPECT_TRUE(fs::exists(kept));
    EXPECT_TRUE(fs::exists(secret));
    EXPECT_TRUE(fs::exists(secret_document));
    EXPECT_TRUE(remove_events_file(site, {}).empty());
}

}  // namespace
