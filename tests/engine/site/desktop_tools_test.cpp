// Starting the desktop program's tools and the fingerprint worker, with real processes:
// exactly their arguments, none of the server's descriptors or blocked signals, detached
// from the server, one failure line when a tool cannot run, and no child left behind.
#include "engine/site/desktop_tools.hpp"
#include "site/site_test_support.hpp"

#include <gtest/gtest.h>

#include <atomic>

namespace {

using namespace nuv::engine;
using namespace nuv::testing::site;
using nuv::catalog::LogEntry;
using nuv::testing::TempFolder;

// Shell scripts written into a temporary folder play the desktop programs; a Site points at that
// folder, a launcher is called, and the script's own record shows what it received. A launcher
// answers with an optional LogEntry: an entry of kind 8 tells a failure, while nullopt covers both
// a tool that was started and, for some launchers, one that is absent. Because tools run on their
// own, the tests poll with eventually before they read a record. The Fingerprints tests cover a
// worker that runs one tool several times in order, with a time limit for each wait.
TEST(DesktopTools, SharedFolderArgumentLosesItsTrailingSeparators) {
    // Slashes and backslashes are cut from the end in any mix, while the two leading backslashes
    // of a network path stay. A folder that is empty or made up of separators leaves the bare
    // "/SF:" prefix.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/srv/shared", "/SF:/srv/shared"},     {"/srv/shared//", "/SF:/srv/shared"},
        {"/srv/shared\\/\\", "/SF:/srv/shared"}, {"\\\\nas\\share\\", "/SF:\\\\nas\\share"},
        {"/", "/SF:"},                          {"//\\", "/SF:"},
        {"", "/SF:"},
    };
    for (const auto& [shared, argument] : cases)
        EXPECT_EQ(shared_folder_argument(site_at(shared, std::nullopt)), argument) << shared;
}

// Each case launches a script that records what it was given, then compares the record line by
// line. Its first line is the argument count: four for the marker updater, one for the export.
TEST(DesktopTools, LaunchersPassExactlyTheirArguments) {
    struct Case {
        std::string tool;
        std::function<std::optional<LogEntry>(const Site&)> launch;
        std::optional<std::string> broadcast;
        std::vector<std::string> recorded;
    };
    // A folder name that a shell would split and expand: it must arrive as one argument.
    const TempFolder elsewhere;
    const fs::path pwned = elsewhere / "pwned";
    const std::string shared = "/srv/My Shared $(touch " + pwned.string() + ") 'q'//";
    // The two slashes that end the shared folder are gone here; the spaces, quotes and "$(...)"
    // stay as they were. The brackets are part of the record, not of the argument.
    const std::string sent = "[/SF:/srv/My Shared $(touch " + pwned.string() + ") 'q']";
    // Without a broadcast address the marker updater still gets four arguments, with "/BA:" left
    // empty, so the later ones keep their places. The export gets the shared folder alone even
    // when an address is set.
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
        // A new folder for each case keeps the record of an earlier tool from satisfying the wait
        // below.
        TempFolder desktop;
        const fs::path record = desktop / "record.txt";
        // bash, which keeps the signal mask it is started with (dash clears it).
        write_script(desktop, c.tool, recording_tool(record), "/bin/bash");
        Site site = site_at(shared, desktop.path());
        site.broadcast_address = c.broadcast;
        {
            // The inner block keeps this object alive across the launch and no longer, so the
            // launch itself happens under the state it sets up.
            const ServerState server;
            ASSERT_EQ(c.launch(site), std::nullopt) << c.tool;
        }
        // Detached: the launcher has reaped what it started, and the tool is no child of ours.
        EXPECT_TRUE(no_child_left()) << c.tool;
        // The launcher does not wait for the tool to finish, so the record may come later.
        // Existence is the sole condition polled for, which means the record has to appear
        // complete.
        ASSERT_TRUE(eventually([&] { return fs::exists(record); })) << c.tool;
        // The record is taken apart from its end: parent process, signal mask, descriptor result,
        // and then the count and arguments that remain. The pop_back calls depend on that order,
        // so a change to the recorded lines has to be matched here.
        std::vector<std::string> lines = lines_of(record);
        ASSERT_FALSE(lines.empty());
        EXPECT_NE(lines.back(), "parent " + std::to_string(::getpid())) << c.tool;
        lines.pop_back();
        // The prefix "SigBlk:" plus a tab is 8 characters long, so substr(8) begins at the
        // hexadecimal mask.
        ASSERT_TRUE(lines.back().starts_with("SigBlk:\t"));
        // Signal n is bit n-1 of the mask. Where SIGUSR1 is 10, as on x86 Linux, the bit tested is
        // 1 << 9, or 0x200.
        const unsigned long long blocked = std::stoull(lines.back().substr(8), nullptr, 16);
        EXPECT_EQ(blocked & (1ull << (SIGUSR1 - 1)), 0u) << c.tool;  // bash blocks others itself at times
        lines.pop_back();
        EXPECT_EQ(lines.back(), "closed") << c.tool;
        lines.pop_back();
        EXPECT_EQ(lines, c.recorded) << c.tool;
        // This file would exist if a shell had evaluated the "$(touch ...)" in the folder name.
        EXPECT_FALSE(fs::exists(pwned));
    }
}

// For these two launchers an absent tool is no failure: the answer is nullopt, with no log line.
TEST(DesktopTools, LaunchersWithoutTheirToolStartNothing) {
    TempFolder desktop;
    // The other tools are there: each launcher looks for its own executable only.
    write_script(desktop, "Quimbo.exe", "exit 0\n");
    // The right name in a subfolder does not count, since the marker updater expects its tool
    // directly in the desktop folder.
    write_script(desktop, "Pirelta/Faltrim.exe", "exit 0\n");
    // The three settings are no desktop folder at all, a folder without the wanted tools, and a
    // path that does not exist.
    for (const std::optional<fs::path>& folder : {std::optional<fs::path>(), std::optional(desktop.path()),
                                                  std::optional(desktop / "missing")}) {
        const Site site = site_at("/srv/shared", folder);
        EXPECT_EQ(launch_marker_updater(site), std::nullopt);
        EXPECT_EQ(launch_db_export(site), std::nullopt);
    }
}

// A tool that is present but cannot be executed gives an entry with an empty channel, kind 8 and
// the text "path: system error". The error has to be that of the failed start, so it must travel
// back to the caller before the launcher returns.
TEST(DesktopTools, AToolThatCannotRunIsOneFailureLine) {
    struct Case {
        std::string name;
        std::function<void(const fs::path&)> make;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"not executable",
         [](const fs::path& path) {
             std::ofstream(path) << "#!/bin/sh\n";
             // Without any execute bit the system refuses the start, even for root.
             fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
         },
         "Permission denied"},
        {"no program",
         [](const fs::path& path) {
             // These bytes are neither a native program nor a "#!" script. A start through execvp
             // would hand such a file to a shell, so the expected error also shows that no shell
             // is tried.
             std::ofstream(path) << "MZ\x90";
             fs::permissions(path, fs::perms::owner_all);
         },
         "Exec format error"},
        {"a folder", [](const fs::path& path) { fs::create_directories(path); }, "Permission denied"},
        {"an interpreter that is missing",
         [](const fs::path& path) {
             // The tool itself exists, yet the system answers "No such file or directory" because
             // the interpreter named in its first line does not. That error text alone therefore
             // does not mean the tool is absent.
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
        const LogEntry expected{"", (desktop / "Hosmer.exe").string() + ": " + c.error, 8};
        EXPECT_EQ(launch_db_export(site), expected) << c.name;
        EXPECT_EQ(launch_marker_updater(site), (LogEntry{"", (desktop / "Faltrim.exe").string() + ": " + c.error, 8}))
            << c.name;
        // A failed start must also leave no unreaped process behind.
        EXPECT_TRUE(no_child_left()) << c.name;
    }
}

// The parts given to program_path must each be one plain name, and the joined path must lead to
// something that exists. A linked folder is accepted and stays in the result as spelled, while a
// dangling link gives nothing.
TEST(DesktopTools, ProgramPathsAndTheMediaEditors) {
    TempFolder desktop;
    write_script(desktop, "x86/Drennal.exe", "exit 0\n");
    fs::create_directory_symlink(desktop / "x86", desktop / "linked");
    fs::create_symlink(desktop / "gone.exe", desktop / "dangling.exe");
    const Site site = site_at("/srv/shared", desktop.path());
    // The calls run while this list is built, before Quimbo.exe is written further down, which is
    // why that case expects nullopt. The last two cases name a file that does exist and are
    // refused for their form: a ".." part, and a slash inside one part.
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
    // There is no falling back from one editor to the other: Drennal.exe is present, yet asking
    // for the other one finds nothing until Quimbo.exe is written.
    EXPECT_EQ(media_editor_path(site, false), std::nullopt);
    write_script(desktop, "Quimbo.exe", "exit 0\n");
    EXPECT_EQ(media_editor_path(site, false), desktop / "Quimbo.exe");
    EXPECT_EQ(media_editor_path(site_at("/srv/shared", std::nullopt), false), std::nullopt);
}

// The path is composed without a desktop folder, and nothing here creates the file it names.
TEST(DesktopTools, ComputerConfigurationPath) {
    EXPECT_EQ(computer_config_path(site_at("/srv/shared", std::nullopt)),
              fs::path("/srv/shared/Config/Computer/REGIA/Zentaro_Configuration.xml"));
}

// A fingerprint tool that logs its start with its arguments, takes a moment, and logs its end.
std::string fingerprint_tool(const fs::path& log, std::string_view work) {
    // The brackets make an empty argument visible as "[]", and "$#" proves it was still passed.
    // The work text is pasted between the two printf lines, so it must end with its own newline.
    // The log path sits in single quotes and must not contain one.
    return "printf 'start %s [%s] [%s] [%s]\\n' \"$#\" \"$1\" \"$2\" \"$3\" >> '" + log.string() + "'\n" +
           std::string(work) + "printf 'end [%s]\\n' \"$2\" >> '" + log.string() + "'\n";
}

// Only the last value varies, because the runs pass it on as their second argument.
nuv::catalog::ElementMedia removed_element(std::string universal_id) {
    return {"Title", "SRC", "file.mp3", "", "", std::move(universal_id)};
}

// Unlike the launchers above, this one reports an absent tool, but an empty list of elements gives
// nullopt even then.
TEST(Fingerprints, TheLaunchNamesAMissingToolOnlyWhenThereIsWork) {
    TempFolder desktop;
    write_script(desktop, "PireltaCVSA.exe", "exit 0\n");  // not in its folder
    const std::vector<nuv::catalog::ElementMedia> removed = {removed_element("U1")};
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
    // The pause separates each start from its end, so overlapping runs would put a second start
    // line between them.
    write_script(desktop, "Pirelta/PireltaCVSA.exe", fingerprint_tool(log, "sleep 0.2\n"));
    const Site site = site_at("/srv/shared", desktop.path());
    // An empty id and one with a space check that each still arrives as exactly one argument.
    const std::vector<nuv::catalog::ElementMedia> removed = {removed_element("U-1"), removed_element(""),
                                                             removed_element("U 3")};
    ASSERT_EQ(launch_fingerprint_delete(site, removed), std::nullopt);
    // Three runs write two lines each.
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
    // The slow script looks for this file every 0.05 s and gives up after 400 rounds, about 20 s,
    // so it ends even if the file never appears.
    const fs::path release = desktop / "release";
    // "slow" runs until the test releases it; the others end at once.
    const fs::path tool = write_script(
        desktop, "Pirelta/PireltaCVSA.exe",
        fingerprint_tool(log, "if [ \"$2\" = slow ]; then echo \"pid $$\" >> '" + log.string() +
                                  "'; i=0; while [ ! -e '" + release.string() +
                                  "' ] && [ $i -lt 400 ]; do sleep 0.05; i=$((i+1)); done; fi\n"));
    std::atomic<bool> done{false};
    // The call returns only after the slow run has been reaped, so it needs a thread of its own
    // while the test looks on.
    std::thread worker([&] {
        run_fingerprint_deletes(tool, "srv", {"slow", "fast"},
                                FingerprintWait{std::chrono::milliseconds(300), std::chrono::milliseconds(10)});
        done = true;
    });
    // Also when a check below fails: the slow run ends and the worker is joined.
    const auto finish = [&] {
        std::ofstream(release).put('x');
        if (worker.joinable()) worker.join();
    };
    // Declared after the thread, so it is destroyed first. A thread that is still joinable when
    // destroyed would terminate the program.
    const AtExit finally{finish};
    // The four lines are the slow run's start and pid, then the fast run's start and end. They can
    // appear in this order only if the worker moved on after its 300 ms limit.
    ASSERT_TRUE(eventually([&] { return lines_of(log).size() == 4; }));
    const std::vector<std::string> before = lines_of(log);
    ASSERT_EQ(before.size(), 4u);
    EXPECT_EQ(before[0], "start 3 [srv] [slow] [del]");
    ASSERT_TRUE(before[1].starts_with("pid "));
    EXPECT_EQ(before[2], "start 3 [srv] [fast] [del]");
    EXPECT_EQ(before[3], "end [fast]");
    const pid_t slow = std::stoi(before[1].substr(4));
    // Signal 0 sends nothing and just asks whether the process exists; a zombie would still answer
    // 0.
    EXPECT_EQ(::kill(slow, 0), 0);  // the slow run goes on
    EXPECT_FALSE(done);             // and its worker stays to reap it
    finish();
    EXPECT_EQ(lines_of(log).back(), "end [slow]");
    EXPECT_EQ(::kill(slow, 0), -1);  // reaped: not even a zombie is left
    EXPECT_EQ(errno, ESRCH);
    EXPECT_TRUE(no_child_left());
}

// Neither a file without execute permission nor a missing one may stop the call or leave a child.
// Two ids in the first call take it past one failed start to the next.
TEST(Fingerprints, ARunThatCannotStartIsPassedOver) {
    TempFolder desktop;
    const fs::path tool = desktop.write("PireltaCVSA.exe", "#!/bin/sh\nexit 0\n");  // not executable
    run_fingerprint_deletes(tool, "srv", {"a", "b"});
    run_fingerprint_deletes(desktop / "missing.exe", "srv", {"a"});
    EXPECT_TRUE(no_child_left());
}

}  // namespace
