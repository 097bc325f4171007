// Stored media paths under a source's root, and the media file names of records.

#include "catalog/elements/media_paths.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using namespace nuv::catalog;
using nuv::domain::Value;

// A relative path is joined to the root with a single backslash, dropping one leading backslash of
// its own. A path already under the root, compared without case, gets the root's given spelling:
// d:\media\sub\a.mp3 becomes D:\Media\sub\a.mp3. Other drive, network and slash paths stay as
// stored.
TEST(MediaFiles, ResolvingAgainstTheRoot) {
    struct Case {
        std::string stored;
        // No root and an empty root behave the same: the stored path comes back unchanged.
        std::optional<std::string> root;
        std::string expected;
    };
    const std::string media = "D:\\Media";
    const std::vector<Case> cases = {
        {"sub\\a.mp3", media, "D:\\Media\\sub\\a.mp3"},
        {"\\sub\\a.mp3", media, "D:\\Media\\sub\\a.mp3"},
        {"\\\\\\sub\\a.mp3", media, "\\\\\\sub\\a.mp3"},  // a network path stays
        {"d:\\media\\sub\\a.mp3", media, "D:\\Media\\sub\\a.mp3"},  // the root as given
        {"C:\\Other\\a.mp3", media, "C:\\Other\\a.mp3"},
        {"\\\\server\\share\\a.mp3", media, "\\\\server\\share\\a.mp3"},
        {"/srv/a.mp3", media, "/srv/a.mp3"},
        {"D:\\Media", media, "D:\\Media\\"},
        {"a.mp3", media, "D:\\Media\\a.mp3"},  // shorter than the root
        {"D:\\Med", media, "D:\\Med"},
        {"sub\\a.mp3", "D:\\Media\\", "D:\\Media\\sub\\a.mp3"},
        {"D:\\Media\\sub\\a.mp3", "D:\\Media\\", "D:\\Media\\sub\\a.mp3"},
        {"sub\\a.mp3", std::nullopt, "sub\\a.mp3"},
        {"sub\\a.mp3", "", "sub\\a.mp3"},
        // The root is a folder, not a text prefix: D:\MediaOld is another folder.
        {"D:\\MediaOld\\a.mp3", media, "D:\\MediaOld\\a.mp3"},
        {"d:\\mediaold\\a.mp3", media, "d:\\mediaold\\a.mp3"},
        {"MediaOld\\a.mp3", "Media", "Media\\MediaOld\\a.mp3"},
        {"D:\\Media/sub/a.mp3", media, "D:\\Media/sub/a.mp3"},  // the rest begins with "/"
        // A first character of several bytes is no drive letter.
        {"é:\\a.mp3", media, "D:\\Media\\é:\\a.mp3"},
        {"x:\\a.mp3", media, "x:\\a.mp3"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(resolve_root_path(c.stored, c.root), c.expected)
            << c.stored << " under " << c.root.value_or("-");
}

// The root itself is allowed, with or without its closing slash, but a folder whose name merely
// starts like it is not. Climbing with .. is refused even when there is no root, where a plain
// relative path passes.
TEST(MediaFiles, StayUnderTheirFolder) {
    struct Case {
        std::string path;
        std::optional<std::string> root;
        bool allowed;
    };
    // The two texts with a NUL need their length spelled out, or the string would end at the NUL
    // and the case would test an ordinary path. The first has 16 characters before it and 17
    // after, 34 in all.
    const std::vector<Case> cases = {
        {"/srv/media/a.jpg", "/srv/media", true},         {"/srv/media", "/srv/media/", true},
        {"/srv/mediaold/a.jpg", "/srv/media", false},     {"/srv/media/../etc/passwd", "/srv/media", false},
        {"D:\\Media\\sub\\a.jpg", "D:\\Media", true},     {"D:\\Media\\..\\x", "D:\\Media", false},
        {"/etc/passwd", "/srv/media", false},             {"relative/a.jpg", std::nullopt, true},
        {"..\\a.jpg", std::nullopt, false},
        // The system would open the text before the NUL, another file than the one checked.
        {std::string("/srv/media/a.mp3\0/../../etc/passwd", 34), "/srv/media", false},
        {std::string("a.mp3\0", 6), std::nullopt, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(path_within_root(c.path, c.root), c.allowed) << c.path;
}

// Stored backslashes become forward slashes, in the root as well, and a path that ends up outside
// the root gives nullopt instead of a name. So sub\..\..\etc\passwd is refused although it starts
// inside the root.
TEST(MediaFiles, FilesOfThisComputer) {
    struct Case {
        std::string stored;
        std::optional<std::string> root;
        std::optional<std::string> file;
    };
    const std::vector<Case> cases = {
        {"cover.png", "/srv/media", "/srv/media/cover.png"},
        {"sub\\cover.png", "/srv/media", "/srv/media/sub/cover.png"},
        {"\\sub\\cover.png", "/srv/media/", "/srv/media/sub/cover.png"},
        {"/srv/media/sub/cover.png", "/srv/media", "/srv/media/sub/cover.png"},
        {"/etc/passwd", "/srv/media", std::nullopt},
        {"sub\\..\\..\\etc\\passwd", "/srv/media", std::nullopt},
        {"D:\\Media\\a.jpg", "D:\\Media", "D:/Media/a.jpg"},
    };
    for (const Case& c : cases) EXPECT_EQ(local_file_path(c.stored, c.root), c.file) << c.stored;
}

TEST(MediaFiles, MediaFileNamesOfRecords) {
    const std::vector<FieldMap> records = {
        {{"filename", Value::text("  a.mp3 ")}, {"radiofileaudio", Value::text("r.wav")}, {"title", Value::text("x")}},
        {{"fileaudio", Value::text("")}, {"filename", Value::integer(12)}},
        {{"FileName", Value::text("not lower case")}},
    };
    // Within a record filename comes before fileaudio, even though the second record lists them
    // the other way round. Names are trimmed, a number is turned into text and an empty name is
    // kept, so callers must expect empty entries. Keys match in lower case only, so FileName adds
    // nothing.
    EXPECT_EQ(media_file_names(records), (std::vector<std::string>{"a.mp3", "r.wav", "12", ""}));
    EXPECT_TRUE(media_file_names({}).empty());
}

}  // namespace
