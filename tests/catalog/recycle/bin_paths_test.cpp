// The recycle bin's text rules: the bin folder beside a file, the free name in it, the files
// of an element's record, the two paths of a row of the list, the two settings, and which
// rows the bin may act on at all.

#include "catalog/recycle/bin_paths.hpp"
#include "catalog/recycle/bin_settings.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace bin_paths_test {

using namespace nuv::catalog;
using namespace nuv::catalog::recycle;
using Texts = std::vector<std::string>;

// The folder ends at the last separator of either kind, and that same separator closes the result:
// "D:\a/b\c.mp3" cuts at the backslash, "D:\a\b/c.mp3" at the slash. With no separator to copy,
// the result is relative and ends in a backslash.
TEST(RecycleBinPaths, BinFolderBesideTheFile) {
    const std::pair<const char*, const char*> cases[] = {
        {"/srv/media/song.mp3", "/srv/media/RecycleBin/"},
        {"D:\\Media\\song.mp3", "D:\\Media\\RecycleBin\\"},
        {"song.mp3", "RecycleBin\\"},
        {"", "RecycleBin\\"},
        {"/srv/media/", "/srv/media/RecycleBin/"},
        {"D:\\a/b\\c.mp3", "D:\\a/b\\RecycleBin\\"},
        {"D:\\a\\b/c.mp3", "D:\\a\\b/RecycleBin\\"},
    };
    for (const auto& [path, folder] : cases) EXPECT_EQ(bin_path(path), folder) << path;
}

TEST(RecycleBinPaths, FreeNameCountsBeforeTheExtension) {
    // The lambda captures this set by reference, so refilling it further down changes what the
    // same predicate answers.
    std::set<std::string> taken{"/m/RecycleBin/x.mp3", "/m/RecycleBin/x (1).mp3"};
    std::vector<std::string> asked;
    const auto test = [&](const std::string& candidate) {
        asked.push_back(candidate);
        return taken.contains(candidate);
    };
    EXPECT_EQ(bin_path_for("/m/x.mp3", test), "/m/RecycleBin/x (2).mp3");
    // The order of the questions matters as much as the result: the plain name comes first, then
    // (1), then (2), and the search stops at the first free one.
    EXPECT_EQ(asked, (Texts{"/m/RecycleBin/x.mp3", "/m/RecycleBin/x (1).mp3", "/m/RecycleBin/x (2).mp3"}));
    const auto none = [](const std::string&) { return false; };
    const auto all = [](const std::string&) { return true; };
    EXPECT_EQ(bin_path_for("/m/x.mp3", none), "/m/RecycleBin/x.mp3");
    // No extension, a leading dot only, a trailing dot.
    taken = {"/m/RecycleBin/noext", "/m/RecycleBin/.hidden", "/m/RecycleBin/end."};
    EXPECT_EQ(bin_path_for("/m/noext", test), "/m/RecycleBin/noext (1)");
    // A leading dot starts no extension, so the number goes at the end; a trailing dot does count
    // as one, so the number goes before it.
    EXPECT_EQ(bin_path_for("/m/.hidden", test), "/m/RecycleBin/.hidden (1)");
    EXPECT_EQ(bin_path_for("/m/end.", test), "/m/RecycleBin/end (1).");
    // A folder where every name is taken gives up after a bounded number of tries.
    EXPECT_EQ(bin_path_for("/m/x.mp3", all), std::nullopt);
}

TEST(RecycleBinPaths, FilesOfARecord) {
    const std::optional<std::string> folder = "/srv/media";
    // With the last argument false the second path is left out, even though it names another file.
    // The first is trimmed and joined to the folder with a backslash.
    EXPECT_EQ(file_candidates(" a\\x.mp3 ", "a\\y.wav", folder, false), (Texts{"/srv/media\\a\\x.mp3"}));
    EXPECT_EQ(file_candidates("  ", "y.wav", folder, true), (Texts{"/srv/media\\y.wav"}));
    // Both paths are the same file once case and separators are ignored, so only the first
    // spelling is kept.
    EXPECT_EQ(file_candidates("a\\X.mp3", "a/x.MP3", folder, true), (Texts{"/srv/media\\a\\X.mp3"}));
    // Without a folder the paths come back as written, the first one leading.
    EXPECT_EQ(file_candidates("/abs/x.mp3", "y.wav", std::nullopt, true), (Texts{"/abs/x.mp3", "y.wav"}));
}

TEST(RecycleBinPaths, SameFileIgnoresCaseSeparatorsAndBlanks) {
    EXPECT_TRUE(same_file(" D:\\Media\\Àx.mp3 ", "d:/media/àX.MP3"));
    // Blank paths name no file, so two of them never match, although they are equal as text.
    EXPECT_FALSE(same_file("  ", "  "));
    // The underscore is a plain character here, not the one-character wildcard of SQL LIKE.
    EXPECT_FALSE(same_file("a_b.mp3", "axb.mp3"));
}

TEST(RecycleBinPaths, TheTwoPathsOfARow) {
    const std::string bin = "/shared/RecycleBin/";
    struct Case {
        RecycleEntry entry;
        std::optional<std::string> folder;
        EntryPaths paths;
    };
    // With 0 as the entry's fourth value, a full bin path stands as it is and a bare name is
    // joined to the shared bin. With 3 the shared bin is put in front regardless, hence the double
    // slash, and the original path is joined to the source folder if there is one.
    const Case cases[] = {
        {{1, "/m/x.mp3", "x.mp3", 0, std::nullopt}, std::nullopt, {"/shared/RecycleBin/x.mp3", "/m/x.mp3"}},
        {{2, "/m/x.mp3", "/m/RecycleBin/x (1).mp3", 0, std::nullopt}, std::nullopt,
         {"/m/RecycleBin/x (1).mp3", "/m/x.mp3"}},
        {{3, "sub\\x.mp3", "/m/RecycleBin/x.mp3", 3, std::nullopt}, "/src",
         {"/shared/RecycleBin//m/RecycleBin/x.mp3", "/src\\sub\\x.mp3"}},
        {{4, "sub\\x.mp3", "x.mp3", 3, std::nullopt}, std::nullopt, {"/shared/RecycleBin/x.mp3", "sub\\x.mp3"}},
    };
    for (const Case& c : cases) EXPECT_EQ(entry_paths(c.entry, bin, c.folder), c.paths) << c.entry.id;
}

// The folder directly holding the file must be RecycleBin, in any case. A subfolder of it, a
// missing file name, or a "." or ".." segment anywhere in the path refuses the row.
TEST(RecycleBinPaths, OnlyFilesOfARecycleBinFolderAreActedOn) {
    const std::pair<const char*, bool> cases[] = {
        {"/m/RecycleBin/x.mp3", true},      {"D:\\M\\recyclebin\\x.mp3", true}, {"/etc/x", false},
        {"/m/RecycleBin/../x.mp3", false},  {"/m/RecycleBin/./x.mp3", false},   {"/m/RecycleBin/", false},
        {"/m/RecycleBin/sub/x.mp3", false}, {"RecycleBin", false},              {"/m/../RecycleBin/x", false},
    };
    for (const auto& [path, allowed] : cases) EXPECT_EQ(is_bin_file(path), allowed) << path;
}

TEST(RecycleBinPaths, ARestoreGoesBackOnlyWhereTheFileCameFrom) {
    // For 0 the target must sit in the folder that contains the RecycleBin; the file name may
    // differ, since the bin may have numbered it.
    EXPECT_TRUE(is_restore_target("/m/RecycleBin/x (1).mp3", "/m/x.mp3", 0, std::nullopt));
    EXPECT_TRUE(is_restore_target("D:\\M\\RecycleBin\\x.mp3", "d:\\m\\x.mp3", 0, std::nullopt));
    EXPECT_FALSE(is_restore_target("/m/RecycleBin/x.mp3", "/etc/passwd", 0, std::nullopt));
    EXPECT_FALSE(is_restore_target("/m/RecycleBin/x.mp3", "/m/sub/x.mp3", 0, std::nullopt));
    EXPECT_FALSE(is_restore_target("/m/RecycleBin/x.mp3", "/m/../x.mp3", 0, std::nullopt));
    // For 3 the source folder decides instead of the bin's place, and subfolders of it are
    // accepted. Without a source folder there is nothing to check against, so the answer is no.
    EXPECT_TRUE(is_restore_target("/s/RecycleBin/x.mp3", "/src\\sub\\x.mp3", 3, "/src"));
    EXPECT_FALSE(is_restore_target("/s/RecycleBin/x.mp3", "/other/x.mp3", 3, "/src"));
    EXPECT_FALSE(is_restore_target("/s/RecycleBin/x.mp3", "/src/x.mp3", 3, std::nullopt));
}

TEST(RecycleBinSettings, TextsOfTheTwoSettings) {
    struct Case {
        const char* enable;
        const char* days;
        BinSettings settings;
    };
    // Only a trimmed "1" enables the bin. Days fall back to 31 when the text is empty, not a
    // number, negative or too large for 64 bits, while a written zero stays 0.
    const Case cases[] = {
        {" 1 ", "31", {31, true}},   {"01", "31", {31, false}},   {"true", "31", {31, false}},
        {"1", "31 days", {31, true}}, {"1", " 7 ", {7, true}},     {"1", "0", {0, true}},
        {"1", "000", {0, true}},      {"1", "", {31, true}},       {"1", "abc", {31, true}},
        {"1", "+31", {31, true}},     {"1", "-5", {31, true}},     {"1", "1234567890123456789012345", {31, true}},
        {"1", "9223372036854775807", {9223372036854775807, true}},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_settings(c.enable, c.days), c.settings) << c.enable << "|" << c.days;
}

}  // namespace bin_paths_test
