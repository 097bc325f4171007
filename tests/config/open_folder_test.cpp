#include "config/open_folder.hpp"

#include "temp_folder.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace open_folder_test {

using nuv::config::ConfigError;
using nuv::config::OpenFolder;
using nuv::testing::TempFolder;
namespace fs = std::filesystem;

// The station's folder "media" beside a folder "outside" that nothing beneath "media" may
// reach: a file, a link to an outside file, a link to a file of the folder itself, a link to
// the outside folder, a folder and a FIFO.
struct Layout {
    TempFolder folder;
    fs::path media = folder / "media";
    fs::path secret;

    Layout() {
        folder.write("media/a/b.txt", "inside");
        secret = folder.write("outside/secret.txt", "SECRET");
        fs::create_symlink(secret, media / "a" / "link.txt");
        fs::create_symlink("b.txt", media / "a" / "inner-link.txt");
        fs::create_symlink(folder / "outside", media / "linked");
        fs::create_symlink("a", media / "inner-folder-link");
        EXPECT_EQ(::mkfifo((media / "a" / "pipe").c_str(), 0600), 0);
    }
};

// What a lookup gave: the file's bytes, or none for a missing file, or the error's kind.
struct Outcome {
    std::optional<std::string> content;
    std::optional<ConfigError::Kind> error;
    int error_number = 0;

    friend bool operator==(const Outcome&, const Outcome&) = default;
    friend void PrintTo(const Outcome& outcome, std::ostream* out) {
        if (outcome.content) *out << "content \"" << *outcome.content << '"';
        else if (outcome.error) *out << "error kind " << static_cast<int>(*outcome.error) << " errno " << outcome.error_number;
        else *out << "missing";
    }
};

Outcome read_beneath(const OpenFolder& folder, std::string_view relative) {
    auto bytes = folder.read_whole_file(relative, 1 << 20);
    if (!bytes) return {std::nullopt, bytes.error().kind, bytes.error().error_number};
    if (!*bytes) return {};
    return {**bytes, std::nullopt, 0};
}

Outcome content(std::string text) { return {std::move(text), std::nullopt, 0}; }
Outcome refused() { return {std::nullopt, ConfigError::Kind::Outside, 0}; }
Outcome io(int error) { return {std::nullopt, ConfigError::Kind::Io, error}; }
const Outcome kMissing{};

struct LookupCase {
    std::string relative;
    Outcome expected;
};

std::vector<LookupCase> lookup_cases(const Layout& layout) {
    return {
        {"a/b.txt", content("inside")},
        {"./a//b.txt", content("inside")},
        {"a/link.txt", refused()},            // a link at the last component, out
        {"a/inner-link.txt", refused()},      // a link at the last component, staying in
        {"linked/secret.txt", refused()},     // a link in the middle
        {"inner-folder-link/b.txt", refused()},
        {"../outside/secret.txt", refused()},  // ".." out
        {"a/../a/b.txt", refused()},           // ".." that stays in is no exception
        {layout.secret.string(), refused()},   // absolute
        {(layout.media / "a" / "b.txt").string(), refused()},
        {"a/none.txt", kMissing},
        {"none/b.txt", kMissing},
        {"a/b.txt/c", kMissing},  // a file where a folder is on the way
        {"a", io(EISDIR)},
        {"a/pipe", io(EINVAL)},  // refused at once, never waiting for a writer
    };
}

// The same rule with openat2 and with the walk a kernel without it takes.
class Lookups : public ::testing::TestWithParam<bool> {};

TEST_P(Lookups, NothingOutsideTheFolderIsReached) {
    std::optional<nuv::config::testing::WithoutOpenat2> walk;
    if (GetParam()) walk.emplace();
    const Layout layout;
    auto media = OpenFolder::open_named(layout.media);
    ASSERT_TRUE(media) << media.error().message();
    for (const LookupCase& c : lookup_cases(layout)) EXPECT_EQ(read_beneath(*media, c.relative), c.expected) << c.relative;

    // The same names as folders and as entries looked at.
    EXPECT_TRUE(media->folder("a"));
    EXPECT_EQ(media->folder("linked").error().kind, ConfigError::Kind::Outside);
    EXPECT_EQ(media->folder("inner-folder-link").error().kind, ConfigError::Kind::Outside);
    EXPECT_EQ(media->folder("a/..").error().kind, ConfigError::Kind::Outside);
    auto link = media->status("a/link.txt");
    ASSERT_TRUE(link && *link);
    EXPECT_TRUE(S_ISLNK((*link)->st_mode));
    EXPECT_EQ(media->status("linked/secret.txt").error().kind, ConfigError::Kind::Outside);

    // The message names the path as the folder joins it.
    EXPECT_EQ(media->open_file("a/link.txt").error().message(),
              (layout.media / "a" / "link.txt").string() + ": è un collegamento o porta fuori dalla sua cartella");
}

INSTANTIATE_TEST_SUITE_P(OpenFolder, Lookups, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "WithoutOpenat2" : "WithOpenat2"; });

// A folder a record names may not be a link itself; the administrator's root may.
TEST(OpenFolder, ANamedFolderIsNoLinkWhereARootMayBe) {
    const Layout layout;
    const fs::path alias = layout.folder / "alias";
    fs::create_symlink(layout.media, alias);
    EXPECT_EQ(OpenFolder::open_named(alias).error().kind, ConfigError::Kind::Outside);
    EXPECT_EQ(OpenFolder::open_named(alias.string() + "/").error().kind, ConfigError::Kind::Outside);
    EXPECT_TRUE(OpenFolder::open_named(alias / "a"));  // the folders above are the disk's layout
    EXPECT_TRUE(OpenFolder::open_root(alias));
    EXPECT_TRUE(nuv::config::missing(OpenFolder::open_named(layout.folder / "none").error()));
    EXPECT_TRUE(nuv::config::missing(OpenFolder::open_named("media").error()));  // relative: no folder here
}

// The check and the use are one descriptor: a folder swapped for a link after it was opened,
// and a file swapped after it was opened, still give what was checked.
TEST(OpenFolder, WhatWasOpenedStaysWhatIsRead) {
    const Layout layout;
    auto media = OpenFolder::open_named(layout.media);
    ASSERT_TRUE(media);
    auto file = media->open_file("a/b.txt");
    ASSERT_TRUE(file && *file);

    fs::rename(layout.media, layout.folder / "moved");
    fs::create_symlink(layout.folder / "outside", layout.media);
    fs::remove(layout.folder / "moved" / "a" / "b.txt");
    fs::create_symlink(layout.secret, layout.folder / "moved" / "a" / "b.txt");

    auto bytes = (*file)->read_range(1, 3);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(*bytes, "nsi");
    EXPECT_EQ(read_beneath(*media, "a/b.txt"), refused());  // the held folder, the planted link
    EXPECT_EQ(read_beneath(*media, "secret.txt"), kMissing);
    EXPECT_EQ(OpenFolder::open_named(layout.media).error().kind, ConfigError::Kind::Outside);
}

// Writes beneath a folder: nothing through a link at the name, in the middle, or in place of
// the folder itself once it was opened.
TEST(OpenFolder, WritesStayInTheFolder) {
    const Layout layout;
    auto media = OpenFolder::open_named(layout.media);
    ASSERT_TRUE(media);
    auto a = media->folder("a");
    ASSERT_TRUE(a);

    // Created exclusively: a link at the name is refused, its target untouched.
    EXPECT_EQ(a->create_file("link.txt").error().error_number, EEXIST);
    auto created = a->create_file("new.txt", 0600);
    ASSERT_TRUE(created);
    ASSERT_EQ(::write(created->get(), "n", 1), 1);
    EXPECT_EQ(TempFolder::read(layout.media / "a" / "new.txt"), "n");
    EXPECT_EQ(a->create_file("../x").error().kind, ConfigError::Kind::Outside);

    // Rewritten atomically: the link at the name replaced, never written through.
    ASSERT_TRUE(a->write_atomically("link.txt", "replaced"));
    EXPECT_FALSE(fs::is_symlink(layout.media / "a" / "link.txt"));
    EXPECT_EQ(TempFolder::read(layout.media / "a" / "link.txt"), "replaced");

    // Folders made beneath: never through a link on the way.
    EXPECT_EQ(media->make_folders("linked/sub").error().kind, ConfigError::Kind::Outside);
    EXPECT_FALSE(fs::exists(layout.folder / "outside" / "sub"));
    auto made = media->make_folders("x/y", 0750);
    ASSERT_TRUE(made) << made.error().message();
    EXPECT_EQ(made->path(), layout.media / "x/y");
    EXPECT_TRUE(fs::is_directory(layout.media / "x" / "y"));

    // Moved without replacing, replacing, removed: a link removed is the link alone.
    EXPECT_EQ(a->rename("new.txt", *a, "b.txt", false).error().error_number, EEXIST);
    ASSERT_TRUE(a->rename("new.txt", *made, "moved.txt", false));
    EXPECT_EQ(TempFolder::read(layout.media / "x/y/moved.txt"), "n");
    ASSERT_TRUE(a->remove("inner-link.txt"));
    ASSERT_TRUE(media->remove("linked"));
    ASSERT_TRUE(a->remove("none"));
    EXPECT_EQ(TempFolder::read(layout.secret), "SECRET");
    EXPECT_TRUE(fs::exists(layout.folder / "outside"));

    // The folder swapped for a link after it was opened: the atomic writer still writes into
    // the folder it holds.
    auto writer = nuv::config::AtomicFileWriter::create(*made, "dump.sql", 0640);
    ASSERT_TRUE(writer);
    fs::rename(layout.media / "x" / "y", layout.media / "x" / "held");
    fs::create_symlink(layout.folder / "outside", layout.media / "x" / "y");
    ASSERT_TRUE(writer->write("dump"));
    ASSERT_TRUE(writer->commit());
    EXPECT_EQ(TempFolder::read(layout.media / "x/held/dump.sql"), "dump");
    EXPECT_FALSE(fs::exists(layout.folder / "outside" / "dump.sql"));
    const std::set<std::string> outside{"secret.txt"};
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(layout.folder / "outside")) names.insert(entry.path().filename());
    EXPECT_EQ(names, outside);
}

// The folder that holds an entry, reached by the same rule as any lookup, and made only when
// asked: the entry is then acted on under its one name there.
TEST(OpenFolder, TheParentOfAPathIsReachedBeneathTheFolder) {
    const Layout layout;
    auto media = OpenFolder::open_named(layout.media);
    ASSERT_TRUE(media);
    struct Case {
        std::string relative;
        bool make;
        std::optional<std::pair<fs::path, std::string>> placed;  // the folder's path and the name
        Outcome refusal;                                          // when not placed
    };
    const std::vector<Case> cases = {
        {"a/b.txt", false, std::pair(layout.media / "a", "b.txt"), {}},
        {"b.txt", false, std::pair(layout.media, "b.txt"), {}},
        {"a/link.txt", false, std::pair(layout.media / "a", "link.txt"), {}},  // the name itself is not looked at
        {"linked/secret.txt", false, std::nullopt, refused()},
        {"linked/new/x.txt", true, std::nullopt, refused()},
        {"../outside/secret.txt", false, std::nullopt, refused()},
        {"a/", false, std::nullopt, refused()},
        {"", false, std::nullopt, refused()},
        {"new/deep/x.txt", false, std::nullopt, io(ENOENT)},
        {"new/deep/x.txt", true, std::pair(layout.media / "new/deep", "x.txt"), {}},
    };
    for (const Case& c : cases) {
        auto placed = media->parent_of(c.relative, c.make);
        if (c.placed) {
            ASSERT_TRUE(placed) << c.relative << ": " << placed.error().message();
            EXPECT_EQ(placed->folder.path(), c.placed->first) << c.relative;
            EXPECT_EQ(placed->name, c.placed->second) << c.relative;
        } else {
            ASSERT_FALSE(placed) << c.relative;
            EXPECT_EQ(Outcome({std::nullopt, placed.error().kind, placed.error().error_number}), c.refusal) << c.relative;
        }
    }
    EXPECT_FALSE(fs::exists(layout.folder / "outside" / "new"));
    // What is written under the name lands in the folder that was reached.
    auto placed = media->parent_of("new/deep/x.txt");
    ASSERT_TRUE(placed);
    ASSERT_TRUE(placed->folder.write_atomically(placed->name, "x"));
    EXPECT_EQ(TempFolder::read(layout.media / "new/deep/x.txt"), "x");
}

TEST(OpenFolder, EntriesAreTheFoldersOwnNotFollowed) {
    const Layout layout;
    auto media = OpenFolder::open_named(layout.media);
    ASSERT_TRUE(media);
    auto listed = media->entries();
    ASSERT_TRUE(listed);
    std::set<std::pair<std::string, nuv::config::FolderEntry::Kind>> found;
    for (const auto& entry : *listed) found.emplace(entry.name, entry.kind);
    using Kind = nuv::config::FolderEntry::Kind;
    EXPECT_EQ(found, (std::set<std::pair<std::string, Kind>>{
                         {"a", Kind::Folder}, {"linked", Kind::Link}, {"inner-folder-link", Kind::Link}}));
}

TEST(OpenFolder, CopiesAnOpenedFileWhole) {
    TempFolder folder;
    std::string big(300'000, 'x');
    for (std::size_t i = 0; i < big.size(); i += 7) big[i] = static_cast<char>('a' + i % 26);
    folder.write("from/song.mp3", big);
    std::filesystem::create_directories(folder / "to");
    auto from = OpenFolder::open_root(folder / "from");
    auto to = OpenFolder::open_root(folder / "to");
    ASSERT_TRUE(from && to);
    auto source = from->open_file("song.mp3");
    ASSERT_TRUE(source && *source);
    auto target = to->create_file("song.mp3");
    ASSERT_TRUE(target);
    ASSERT_TRUE(nuv::config::copy_file_contents(**source, *target));
    EXPECT_EQ(TempFolder::read(folder / "to" / "song.mp3"), big);
}

TEST(OpenFolder, SplitFolderAndName) {
    using Split = std::optional<std::pair<std::string, std::string>>;
    const std::vector<std::pair<std::string, Split>> cases = {
        {"/a/b/c.mp3", Split({"/a/b", "c.mp3"})},
        {"/c.mp3", Split({"/", "c.mp3"})},
        {"c.mp3", Split({"", "c.mp3"})},
        {"/a/b/", std::nullopt},
        {"/a/..", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [path, expected] : cases) EXPECT_EQ(nuv::config::split_folder_and_name(path), expected) << path;
}

// A path built under an administrator's folder is looked up beneath it; one that is not
// under it is refused, never followed.
TEST(OpenFolder, APathUnderAFolderIsItsRelativePath) {
    using Relative = std::optional<std::string>;
    const std::vector<std::pair<fs::path, Relative>> cases = {
        {"/srv/shared/Data/R1/Clocks/a.xml", Relative("Data/R1/Clocks/a.xml")},
        {"/srv/shared/a.xml", Relative("a.xml")},
        {"/srv/shared", Relative("")},
        {"/srv/shared/Data/../../etc/passwd", std::nullopt},
        {"/srv/other/a.xml", std::nullopt},
        {"/srv/sharedx/a.xml", std::nullopt},
        {"Data/a.xml", std::nullopt},
    };
    for (const auto& [path, expected] : cases) {
        const auto relative = nuv::config::relative_beneath("/srv/shared", path);
        EXPECT_EQ(relative ? Relative(*relative) : std::nullopt, expected) << path;
        if (!relative) {
            EXPECT_EQ(relative.error().kind, ConfigError::Kind::Outside) << path;
        }
    }
}

// The folder of a whole path is reached beneath the administrator's folder: the folder itself
// may be reached through a link (it is the administrator's), nothing below it may.
TEST(OpenFolder, TheParentOfAWholePathIsReachedBeneathItsRoot) {
    TempFolder base;
    base.write("real/Data/a.xml", "a");
    base.write("outside/a.xml", "secret");
    fs::create_directory_symlink(base / "real", base / "root");
    fs::create_directory_symlink(base / "outside", base / "real/Linked");
    const auto reached = nuv::config::parent_beneath(base / "root", base / "root/Data/a.xml");
    ASSERT_TRUE(reached) << reached.error().message();
    EXPECT_EQ(reached->name, "a.xml");
    EXPECT_EQ(reached->folder.read_whole_file("a.xml", 16).value_or(std::nullopt), "a");
    const auto refused = nuv::config::parent_beneath(base / "root", base / "root/Linked/a.xml");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, ConfigError::Kind::Outside);
    const auto made = nuv::config::parent_beneath(base / "root", base / "root/New/b.xml", true);
    ASSERT_TRUE(made) << made.error().message();
    EXPECT_TRUE(fs::is_directory(base / "real/New"));
}

}  // namespace open_folder_test
