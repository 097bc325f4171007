#include "config/files.hpp"

#include "config/open_folder.hpp"
#include "temp_folder.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace files_test {

using nuv::config::ConfigError;
using nuv::config::is_safe_path_component;
using nuv::config::join_under;
using nuv::config::read_whole_file;
using nuv::config::split_extension;
using nuv::config::temporary_path;
using nuv::config::write_file_atomically;
using nuv::config::write_files_atomically;
using nuv::testing::TempFolder;

constexpr std::uint64_t kNoLimit = 1 << 20;

// The names in a folder, sorted.
std::set<std::string> entries(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// Random numbers 1, 2, 3, ... for the temporary names, so that a test knows the names a
// write tries.
nuv::config::RandomSource counting() {
    return [n = std::uint64_t{0}]() mutable { return ++n; };
}

TEST(WriteFileAtomically, ReplacesTheTargetByRenaming) {
    TempFolder folder;
    const auto target = folder.write("list.xml", "old");
    // A second name for the old file: a program that had it open still sees it whole,
    // because the new content arrives as a new file, never written into the old one.
    const auto old_link = folder / "old-link";
    ASSERT_EQ(::link(target.c_str(), old_link.c_str()), 0);

    ASSERT_TRUE(write_file_atomically(target, "new content"));
    EXPECT_EQ(TempFolder::read(target), "new content");
    EXPECT_EQ(TempFolder::read(old_link), "old");
    EXPECT_FALSE(std::filesystem::exists(folder / "list.xml.tmp"));
    EXPECT_EQ(entries(folder.path()), (std::set<std::string>{"list.xml", "old-link"}));
}

TEST(WriteFileAtomically, TemporaryNamesAreFreshAndFitTheFolder) {
    EXPECT_EQ(temporary_path("/shared/Config/Tag.xml", 0xab), std::filesystem::path("/shared/Config/Tag.xml.00000000000000ab.tmp"));
    EXPECT_EQ(temporary_path("Tag.xml", 0xfedcba9876543210u), std::filesystem::path("Tag.xml.fedcba9876543210.tmp"));
    // The target's name is cut so that the temporary's stays within 255 bytes.
    const std::string long_name(250, 'n');
    EXPECT_EQ(temporary_path("/d/" + long_name, 1), std::filesystem::path("/d/" + long_name.substr(0, 234) + ".0000000000000001.tmp"));
    TempFolder folder;
    ASSERT_TRUE(write_file_atomically(folder / long_name, "bytes"));
    EXPECT_EQ(entries(folder.path()), (std::set<std::string>{long_name}));
}

// A symbolic link planted at any name a write could use (the target, the temporary names it
// tries, the name of the temporary of earlier versions) never leads the write to the file
// the link points to. A link at the target is replaced by the new file; a taken temporary
// name is passed over; when every name tried is taken, the write fails and changes nothing.
TEST(WriteFileAtomically, PlantedLinksAreNeverWrittenThrough) {
    struct Case {
        const char* description;
        bool link_at_target;
        std::vector<std::uint64_t> links_at_temporaries;  // random numbers of the names taken
        bool constant_random;                            // every attempt draws the same number
        bool succeeds;
    };
    const std::vector<Case> cases = {
        {"link at the target", true, {}, false, true},
        {"link at the first temporary", false, {1}, false, true},
        {"links at the first temporaries", false, {1, 2, 3}, false, true},
        {"links at the target and the first temporaries", true, {1, 2, 3}, false, true},
        {"link at the only temporary name", false, {1}, true, false},
        {"links at the target and every temporary name", true, {1}, true, false},
    };
    for (const auto& c : cases) {
        TempFolder folder;
        const auto victim = folder.write("elsewhere/passwords", "precious");
        const auto dangling = folder / "elsewhere/missing";
        const auto shared = folder / "shared";
        std::filesystem::create_directories(shared);
        const auto target = shared / "Tag.xml";
        std::set<std::string> planted;
        const auto plant = [&](const std::filesystem::path& at, const std::filesystem::path& to) {
            std::filesystem::create_symlink(to, at);
            planted.insert(at.filename().string());
        };
        // The name every earlier version used; a dangling link among the temporaries too.
        plant(shared / "Tag.xml.tmp", victim);
        if (c.link_at_target) plant(target, victim);
        for (const std::uint64_t n : c.links_at_temporaries) plant(temporary_path(target, n), n == 2 ? dangling : victim);

        const auto random = c.constant_random ? nuv::config::RandomSource([] { return std::uint64_t{1}; }) : counting();
        const auto written = write_file_atomically(target, "new", random);
        EXPECT_EQ(written.has_value(), c.succeeds) << c.description;
        EXPECT_EQ(TempFolder::read(victim), "precious") << c.description;
        EXPECT_FALSE(std::filesystem::exists(dangling)) << c.description;
        std::set<std::string> expected = planted;
        if (c.succeeds) {
            EXPECT_FALSE(std::filesystem::is_symlink(target)) << c.description;
            EXPECT_EQ(TempFolder::read(target), "new") << c.description;
            expected.insert("Tag.xml");
        } else {
            EXPECT_EQ(written.error().message(), "File exists") << c.description;
            EXPECT_EQ(std::filesystem::is_symlink(target), c.link_at_target) << c.description;
        }
        // Nothing of the write's own is left beside the links.
        EXPECT_EQ(entries(shared), expected) << c.description;
    }
}

// Writers of one file never share a temporary: a reader meanwhile finds one complete
// version or the other, never a mix and never no file.
TEST(WriteFileAtomically, ConcurrentWritersLeaveOneCompleteVersion) {
    TempFolder folder;
    const auto target = folder / "Tag.xml";
    const std::string first(100'000, 'a');
    const std::string second(70'000, 'b');
    ASSERT_TRUE(write_file_atomically(target, first));
    std::atomic<bool> writing{true};
    std::atomic<int> failures{0};
    const auto writer = [&](const std::string& content) {
        for (int i = 0; i < 100; ++i)
            if (!write_file_atomically(target, content)) ++failures;
    };
    std::thread one(writer, std::cref(first));
    std::thread two(writer, std::cref(second));
    auto reading = std::async(std::launch::async, [&] {
        int reads = 0;
        int bad = 0;
        while (writing || reads == 0) {
            const auto content = read_whole_file(target, kNoLimit);
            if (!content || !content->has_value() || (**content != first && **content != second)) ++bad;
            ++reads;
        }
        return bad;
    });
    one.join();
    two.join();
    writing = false;
    EXPECT_EQ(reading.get(), 0);
    EXPECT_EQ(failures, 0);
    const std::string last = TempFolder::read(target);
    EXPECT_TRUE(last == first || last == second);
    EXPECT_EQ(entries(folder.path()), (std::set<std::string>{"Tag.xml"}));
}

// A rewrite keeps the permission bits of the file it replaces, whatever the process's umask:
// a configuration its owner closed to others (it holds the database's password) stays closed.
// A new file, and one that replaces a link, get 0666 less the umask. Every writer alike: one
// file, many at once, one beneath a folder held open (the commercials' lists), and a writer
// with bits of its own (a backup's 0660), which a replaced file never widens.
TEST(WriteFileAtomically, ARewriteKeepsTheReplacedFilesPermissionBits) {
    struct Case {
        const char* what;
        std::optional<unsigned> before;  // the target's bits; none: no file there
        bool link = false;               // the target is a link to a file with those bits
        unsigned after;
        unsigned after_0660;  // by the writer asked for 0660
    };
    const Case cases[] = {
        {"owner only", 0600u, false, 0600u, 0600u},
        {"group may read", 0640u, false, 0640u, 0640u},
        {"open to all", 0666u, false, 0666u, 0660u},
        {"new file", std::nullopt, false, 0644u, 0640u},
        {"a link to an owner-only file", 0600u, true, 0644u, 0640u},
    };
    enum class Writer { One, Many, Beneath, Backup };
    const mode_t umask_before = ::umask(022);
    for (const Writer writer : {Writer::One, Writer::Many, Writer::Beneath, Writer::Backup})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", writer " + std::to_string(static_cast<int>(writer)));
            TempFolder folder;
            const auto target = folder / "Zentaro_Configuration.xml";
            if (c.before) {
                const auto file = folder.write(c.link ? "elsewhere.xml" : "Zentaro_Configuration.xml", "old");
                ASSERT_EQ(::chmod(file.c_str(), *c.before), 0);
                if (c.link) std::filesystem::create_symlink(file, target);
            }
            switch (writer) {
            case Writer::One: ASSERT_TRUE(write_file_atomically(target, "new")); break;
            case Writer::Many: {
                const std::vector<nuv::config::FileToWrite> files = {{target, "new"}};
                const auto results = write_files_atomically(files, std::stop_token());
                ASSERT_TRUE(results.at(0));
                break;
            }
            case Writer::Beneath: {
                const auto held = nuv::config::OpenFolder::open_named(folder.path());
                ASSERT_TRUE(held) << held.error().message();
                ASSERT_TRUE(held->write_atomically("Zentaro_Configuration.xml", "new"));
                break;
            }
            case Writer::Backup: {
                auto backup = nuv::config::AtomicFileWriter::create(target, 0660);
                ASSERT_TRUE(backup) << backup.error().message();
                ASSERT_TRUE(backup->write("new"));
                ASSERT_TRUE(backup->commit());
                break;
            }
            }
            struct stat written {};
            ASSERT_EQ(::lstat(target.c_str(), &written), 0);
            EXPECT_TRUE(S_ISREG(written.st_mode));
            EXPECT_EQ(written.st_mode & 0777, writer == Writer::Backup ? c.after_0660 : c.after);
            EXPECT_EQ(TempFolder::read(target), "new");
        }
    ::umask(umask_before);
}

TEST(WriteFileAtomically, CreatesMissingFolders) {
    TempFolder folder;
    const auto target = folder / "a/b/c/file.txt";
    ASSERT_TRUE(write_file_atomically(target, ""));
    EXPECT_TRUE(std::filesystem::is_regular_file(target));
    EXPECT_EQ(TempFolder::read(target), "");
}

TEST(WriteFileAtomically, AFailedRenameLeavesTheTargetAndNoTemporary) {
    TempFolder folder;
    const auto target = folder / "target.xml";
    std::filesystem::create_directories(target / "inside");
    const auto written = write_file_atomically(target, "bytes");
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().kind, ConfigError::Kind::Io);
    EXPECT_EQ(written.error().message(), "Is a directory");
    EXPECT_TRUE(std::filesystem::is_directory(target / "inside"));
    EXPECT_FALSE(std::filesystem::exists(folder / "target.xml.tmp"));
    EXPECT_EQ(entries(folder.path()), (std::set<std::string>{"target.xml"}));
}

TEST(WriteFileAtomically, AnUnwritableTemporaryLeavesTheTargetAlone) {
    TempFolder folder;
    // Something that is not ours occupies the temporary's name, each time it is drawn.
    const auto taken = temporary_path(folder / "target.xml", 7);
    std::filesystem::create_directories(taken);
    const auto written = write_file_atomically(folder / "target.xml", "bytes", [] { return std::uint64_t{7}; });
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().kind, ConfigError::Kind::Io);
    EXPECT_FALSE(std::filesystem::exists(folder / "target.xml"));
    EXPECT_TRUE(std::filesystem::is_directory(taken));

    // A folder that cannot be created: a file stands where it should be.
    folder.write("plain", "x");
    const auto below_file = write_file_atomically(folder / "plain/target.xml", "bytes");
    ASSERT_FALSE(below_file);
    EXPECT_EQ(below_file.error().kind, ConfigError::Kind::Io);
}

// A batch: every file in its place (an old one replaced, a missing folder created), one that
// cannot take its name fails alone, and no temporary is left anywhere.
// A file written in pieces: a link planted at its name is replaced, never written through;
// its permission bits are those asked for; dropped before its commit, it leaves nothing.
TEST(AtomicFileWriter, PiecesBecomeTheFileOnlyOnCommit) {
    TempFolder folder;
    const auto victim = folder.write("elsewhere/passwords", "precious");
    const auto shared = folder / "shared";
    std::filesystem::create_directories(shared);
    const auto target = shared / "station.sql";
    std::filesystem::create_symlink(victim, target);
    const mode_t umask_bits = ::umask(0);
    ::umask(umask_bits);
    const auto mode_of = [](const std::filesystem::path& path) {
        struct stat info {};
        EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
        return info.st_mode & 0777;
    };
    {
        auto writer = nuv::config::AtomicFileWriter::create(target, 0640);
        ASSERT_TRUE(writer) << writer.error().message();
        ASSERT_TRUE(writer->write("one "));
        ASSERT_TRUE(writer->write("two"));
        EXPECT_EQ(writer->size(), 7u);
        EXPECT_EQ(TempFolder::read(victim), "precious");
        EXPECT_TRUE(std::filesystem::is_symlink(target));
        ASSERT_TRUE(writer->commit());
    }
    EXPECT_EQ(TempFolder::read(victim), "precious");
    EXPECT_FALSE(std::filesystem::is_symlink(target));
    EXPECT_EQ(TempFolder::read(target), "one two");
    EXPECT_EQ(mode_of(target), 0640u & ~umask_bits);
    {
        auto writer = nuv::config::AtomicFileWriter::create(target, 0640);
        ASSERT_TRUE(writer);
        ASSERT_TRUE(writer->write("half a dump"));
    }
    EXPECT_EQ(TempFolder::read(target), "one two");
    EXPECT_EQ(entries(shared), (std::set<std::string>{"station.sql"}));
}

TEST(WriteFilesAtomically, EachFileTakesItsNameOrFailsAlone) {
    TempFolder folder;
    folder.write("a/old.dat", "old");
    std::filesystem::create_directories(folder / "a/taken.dat/inside");
    const std::vector<nuv::config::FileToWrite> files = {
        {folder / "a/old.dat", "new"},
        {folder / "a/taken.dat", "never"},
        {folder / "b/c/first.dat", "one\r\n"},
        {folder / "plain/below.dat", "no folder"},
        {folder / "b/c/second.dat", ""},
    };
    folder.write("plain", "x");
    const auto results = write_files_atomically(files, std::stop_token());
    ASSERT_EQ(results.size(), files.size());
    EXPECT_TRUE(results[0]);
    ASSERT_FALSE(results[1]);
    EXPECT_EQ(results[1].error().message(), "Is a directory");
    EXPECT_TRUE(results[2]);
    ASSERT_FALSE(results[3]);
    EXPECT_EQ(results[3].error().kind, ConfigError::Kind::Io);
    EXPECT_TRUE(results[4]);
    EXPECT_EQ(TempFolder::read(folder / "a/old.dat"), "new");
    EXPECT_EQ(TempFolder::read(folder / "b/c/first.dat"), "one\r\n");
    EXPECT_EQ(TempFolder::read(folder / "b/c/second.dat"), "");
    EXPECT_EQ(entries(folder / "a"), (std::set<std::string>{"old.dat", "taken.dat"}));
    EXPECT_EQ(entries(folder / "b/c"), (std::set<std::string>{"first.dat", "second.dat"}));
}

// Beneath a folder held open: each target is one name of it, a link standing at a name is
// replaced (never written through), and a target that names anything but one entry fails
// alone.
TEST(WriteFilesAtomically, BeneathAFolderHeldOpenEachTargetIsOneNameOfIt) {
    TempFolder folder;
    const std::filesystem::path kept = folder.write("outside/kept.dat", "kept");
    std::filesystem::create_directory(folder / "out");
    std::filesystem::create_symlink(kept, folder / "out/linked.dat");
    auto out = nuv::config::OpenFolder::open_named(folder / "out");
    ASSERT_TRUE(out);
    const std::vector<nuv::config::FileToWrite> files = {
        {"first.dat", "one"},
        {"linked.dat", "two"},
        {"../outside/kept.dat", "never"},
        {folder / "outside/kept.dat", "never"},
    };
    const auto results = write_files_atomically(*out, files, std::stop_token());
    ASSERT_EQ(results.size(), files.size());
    EXPECT_TRUE(results[0]);
    EXPECT_TRUE(results[1]);
    for (std::size_t i = 2; i < files.size(); ++i) {
        ASSERT_FALSE(results[i]) << files[i].target;
        EXPECT_EQ(results[i].error().message(), "Invalid argument");
    }
    EXPECT_EQ(TempFolder::read(folder / "out/first.dat"), "one");
    EXPECT_FALSE(std::filesystem::is_symlink(folder / "out/linked.dat"));
    EXPECT_EQ(TempFolder::read(folder / "out/linked.dat"), "two");
    EXPECT_EQ(TempFolder::read(kept), "kept");
    EXPECT_EQ(entries(folder / "out"), (std::set<std::string>{"first.dat", "linked.dat"}));
}

// A stop before the batch writes nothing: every file fails as cancelled and the old file
// stays.
TEST(WriteFilesAtomically, AStopLeavesEveryTargetAsItWas) {
    TempFolder folder;
    folder.write("old.dat", "old");
    std::stop_source stop;
    stop.request_stop();
    const std::vector<nuv::config::FileToWrite> files = {{folder / "old.dat", "new"}, {folder / "new.dat", "new"}};
    const auto results = write_files_atomically(files, stop.get_token());
    ASSERT_EQ(results.size(), 2U);
    for (const auto& result : results) {
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().message(), "Operation canceled");
    }
    EXPECT_EQ(TempFolder::read(folder / "old.dat"), "old");
    EXPECT_EQ(entries(folder.path()), (std::set<std::string>{"old.dat"}));
}

TEST(ReadWholeFile, GivesContentNothingOrAnError) {
    TempFolder folder;
    const std::string bytes("a\0b\xff", 4);
    const auto content = read_whole_file(folder.write("f", bytes), kNoLimit);
    ASSERT_TRUE(content);
    EXPECT_EQ(content->value(), bytes);

    const auto missing = read_whole_file(folder / "missing", kNoLimit);
    ASSERT_TRUE(missing);
    EXPECT_FALSE(missing->has_value());

    const auto is_folder = read_whole_file(folder.path(), kNoLimit);
    ASSERT_FALSE(is_folder);
    EXPECT_EQ(is_folder.error().kind, ConfigError::Kind::Io);

    const auto device = read_whole_file("/dev/null", kNoLimit);
    ASSERT_FALSE(device);
    EXPECT_EQ(device.error().kind, ConfigError::Kind::Io);
}

TEST(ReadWholeFile, AFifoIsRefusedWithoutWaitingForAWriter) {
    TempFolder folder;
    const auto fifo = folder / "list.xml";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    auto reading = std::async(std::launch::async, [&] { return read_whole_file(fifo, kNoLimit); });
    if (reading.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        ADD_FAILURE() << "the reading waits for a writer";
        // A writer that comes and goes releases the reader.
        ::close(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK));
    }
    const auto read = reading.get();
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().kind, ConfigError::Kind::Io);
}

TEST(ReadWholeFile, FilesOverTheBoundAreRefusedByName) {
    TempFolder folder;
    const auto file = folder.write("Tag.xml", std::string(1000, 'x'));
    struct Case {
        std::filesystem::path path;
        std::uint64_t max_bytes;
        bool read;
    };
    const std::vector<Case> cases = {
        {file, 1000, true},
        {file, 999, false},
        {folder.write("empty", ""), 0, true},
        // A file whose size the system does not tell beforehand is cut off at the bound too.
        {"/proc/self/status", 10, false},
        {"/proc/self/status", kNoLimit, true},
    };
    for (const auto& c : cases) {
        const auto content = read_whole_file(c.path, c.max_bytes);
        ASSERT_EQ(content.has_value(), c.read) << c.path << " " << c.max_bytes;
        if (c.read) continue;
        EXPECT_EQ(content.error().kind, ConfigError::Kind::TooLarge);
        EXPECT_EQ(content.error().message(),
                  "il file " + c.path.string() + " supera il limite di " + std::to_string(c.max_bytes) + " byte");
    }
}

TEST(ReadFileEnd, KeepsTheLastBytesOfAFileOverTheBound) {
    TempFolder folder;
    folder.write("day.txt", "first line\nsecond line\n");
    std::filesystem::create_directory(folder / "sub");
    struct Case {
        std::filesystem::path folder;
        std::string name;
        std::uint64_t max_bytes;
        std::string bytes;
        bool cut;
    };
    const std::vector<Case> cases = {
        {folder.path(), "day.txt", 100, "first line\nsecond line\n", false},
        {folder.path(), "day.txt", 23, "first line\nsecond line\n", false},
        {folder.path(), "day.txt", 12, "second line\n", true},
        {folder.path(), "day.txt", 0, "", true},
        // A file whose size the system does not tell beforehand is read up to the bound.
        {"/proc/self", "status", 5, "Name:", false},
    };
    for (const auto& c : cases) {
        const auto opened = nuv::config::OpenFolder::open_root(c.folder);
        ASSERT_TRUE(opened);
        const auto file = opened->open_file(c.name);
        ASSERT_TRUE(file && file->has_value()) << c.name;
        const auto end = (*file)->read_end(c.max_bytes);
        ASSERT_TRUE(end) << c.name << " " << c.max_bytes;
        EXPECT_EQ(end->bytes, c.bytes) << c.max_bytes;
        EXPECT_EQ(end->cut, c.cut) << c.max_bytes;
    }
    const auto opened = nuv::config::OpenFolder::open_root(folder.path());
    ASSERT_TRUE(opened);
    const auto missing = opened->open_file("missing");
    ASSERT_TRUE(missing);
    EXPECT_FALSE(missing->has_value());
    const auto is_folder = opened->open_file("sub");
    ASSERT_FALSE(is_folder);
    EXPECT_EQ(is_folder.error().kind, ConfigError::Kind::Io);
}

TEST(PathComponents, OnlyPlainNamesAreSafe) {
    struct Case {
        std::string component;
        bool safe;
    };
    const std::vector<Case> cases = {
        {"SONGS_1", true},
        {"my view", true},
        {"...", true},
        {".hidden", true},
        {"\xc3\xa8", true},
        {"", false},
        {".", false},
        {"..", false},
        {"../../Config", false},
        {"a/b", false},
        {"a\\b", false},
        {"C:", false},
        {"/abs", false},
        {std::string("a\0b", 3), false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_safe_path_component(c.component), c.safe) << c.component;
}

TEST(PathComponents, JoinUnderStaysUnderTheRoot) {
    EXPECT_EQ(join_under("/shared/Data", {"Last", "PC1", "view"}), std::filesystem::path("/shared/Data/Last/PC1/view"));
    EXPECT_EQ(join_under("/shared/Data/", {"a"}), std::filesystem::path("/shared/Data/a"));
    EXPECT_EQ(join_under("/shared/Data", {}), std::filesystem::path("/shared/Data"));
    EXPECT_EQ(join_under("/shared/Data", {"Last", ".."}), std::nullopt);
    EXPECT_EQ(join_under("/shared/Data", {"/etc"}), std::nullopt);
}

TEST(PathComponents, ExtensionAfterTheLastDot) {
    using Parts = std::optional<std::pair<std::string_view, std::string_view>>;
    EXPECT_EQ(split_extension("scene_1.xml"), Parts({"scene_1", "xml"}));
    EXPECT_EQ(split_extension("a.b.ml-cgc"), Parts({"a.b", "ml-cgc"}));
    EXPECT_EQ(split_extension("a."), Parts({"a", ""}));
    EXPECT_EQ(split_extension(".profile"), std::nullopt);
    EXPECT_EQ(split_extension("Device"), std::nullopt);
    EXPECT_EQ(split_extension(""), std::nullopt);
}

}  // namespace files_test
