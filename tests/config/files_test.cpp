#include "config/files.hpp"

#include "temp_folder.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

namespace {

using nuv::config::ConfigError;
using nuv::config::is_safe_path_component;
using nuv::config::join_under;
using nuv::config::read_whole_file;
using nuv::config::split_extension;
using nuv::config::write_file_atomically;
using nuv::testing::TempFolder;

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
}

TEST(WriteFileAtomically, AnUnwritableTemporaryLeavesTheTargetAlone) {
    TempFolder folder;
    // Something that is not ours occupies the temporary's name.
    std::filesystem::create_directories(folder / "target.xml.tmp");
    const auto written = write_file_atomically(folder / "target.xml", "bytes");
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().kind, ConfigError::Kind::Io);
    EXPECT_FALSE(std::filesystem::exists(folder / "target.xml"));
    EXPECT_TRUE(std::filesystem::is_directory(folder / "target.xml.tmp"));

    // A folder that cannot be created: a file stands where it should be.
    folder.write("plain", "x");
    const auto below_file = write_file_atomically(folder / "plain/target.xml", "bytes");
    ASSERT_FALSE(below_file);
    EXPECT_EQ(below_file.error().kind, ConfigError::Kind::Io);
}

TEST(ReadWholeFile, GivesContentNothingOrAnError) {
    TempFolder folder;
    const std::string bytes("a\0b\xff", 4);
    const auto content = read_whole_file(folder.write("f", bytes));
    ASSERT_TRUE(content);
    EXPECT_EQ(content->value(), bytes);

    const auto missing = read_whole_file(folder / "missing");
    ASSERT_TRUE(missing);
    EXPECT_FALSE(missing->has_value());

    const auto is_folder = read_whole_file(folder.path());
    ASSERT_FALSE(is_folder);
    EXPECT_EQ(is_folder.error().kind, ConfigError::Kind::Io);

    const auto device = read_whole_file("/dev/null");
    ASSERT_FALSE(device);
    EXPECT_EQ(device.error().kind, ConfigError::Kind::Io);
}

TEST(ReadWholeFile, AFifoIsRefusedWithoutWaitingForAWriter) {
    TempFolder folder;
    const auto fifo = folder / "list.xml";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    auto reading = std::async(std::launch::async, [&] { return read_whole_file(fifo); });
    if (reading.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        ADD_FAILURE() << "the reading waits for a writer";
        // A writer that comes and goes releases the reader.
        ::close(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK));
    }
    const auto read = reading.get();
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().kind, ConfigError::Kind::Io);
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

}  // namespace
