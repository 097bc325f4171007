/*
 * Checks what is listed from a channel's graphics folder: numbered scenes with their display
 * names, and the composition and item names found in composition files. Each test builds a small
 * tree in a temporary shared folder, runs the readers on it and compares the whole result, order
 * included, or looks for names that must not appear. The later tests bound the search itself, with
 * link loops, deep nesting and links that lead out of the shared folder.
 */
#include "config/graphics_files.hpp"

#include "temp_folder.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace graphics_files_test {

using nuv::config::graphics::list_scenes;
using nuv::config::graphics::read_scene_items;
using nuv::config::graphics::SceneEntry;
using nuv::config::graphics::SceneItems;
using nuv::testing::TempFolder;
using Texts = std::vector<std::string>;

// UTF-16 little-endian bytes of ASCII or Latin-1 text given as UTF-8 (enough for the tests).
std::string utf16le(std::string_view utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        auto c = static_cast<unsigned char>(utf8[i]);
        // Joins a two-byte UTF-8 sequence into one code: C3 9C gives (03 << 6) | 1C = DC. The
        // result must fit in one byte, so lead bytes above C3 would lose bits, and a lead byte
        // must have its second byte after it, since the index moves on without a check.
        if (c >= 0xC0) c = static_cast<unsigned char>(((c & 0x1F) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3F));
        out += static_cast<char>(c);
        out += '\0';
    }
    return out;
}

TEST(GraphicsScenes, NumberedScenesSortedByNumber) {
    TempFolder shared;
    const std::filesystem::path scenes = "Graphics/R1/Scene";
    shared.write(scenes / "scene_2.xml", "<Settings><General><Description>Apertura</Description></General></Settings>");
    shared.write(scenes / "Scene_10.XML", "<Settings><other><description>no</description></other></Settings>");
    shared.write(scenes / "scene_1.xml", "<Settings><general><title>x</title></general></Settings>");
    shared.write(scenes / "scene_7.xml", "<Settings><general><description>  </description></general></Settings>");
    shared.write(scenes / "scene_9.xml", "<Settings><general></other></Settings>");  // not well-formed
    shared.write(scenes / "scene_-3.xml", "");
    shared.write(scenes / "scene_+4.xml", "");
    std::filesystem::create_directories(shared / scenes / "SCENE_8.xml");  // a folder of that form
    // None of these names is a scene: the number must directly follow the underscore, fill the
    // space up to the extension and fit the integer type, which twenty nines do not.
    for (const char* skipped : {"scene_x.xml", "scene_ 5.xml", "scene_.xml", "scene_3", "scene_3.xml.bak",
                                "scene3.xml", "scene_99999999999999999999.xml"})
        shared.write(scenes / skipped, "");

    // Order is by value, so 10 comes after 9 where text order would put it before 2. The name is
    // the description inside general; without one, or with a blank one or an unreadable file, it
    // is the number as parsed, so "+4" shows as "4".
    const std::vector<SceneEntry> expected = {{-3, "-3"}, {1, "1"}, {2, "Apertura"}, {4, "4"},
                                              {7, "7"},   {8, "8"}, {9, "9"},        {10, "10"}};
    EXPECT_EQ(list_scenes(shared.path(), "R1"), expected);
    EXPECT_TRUE(list_scenes(shared.path(), "R2").empty());
    EXPECT_TRUE(list_scenes(shared.path(), "..").empty());
}

TEST(GraphicsScenes, CompositionsAndItemsOfEveryCompositionFile) {
    TempFolder shared;
    const std::filesystem::path folder = "Graphics/R1";
    // Reading is looser than XML: several roots, an attribute without a value and a bare ampersand
    // are accepted, a tag prefix is ignored, and the first of two id attributes wins. An item
    // counts only while some composition is open, so AfterInner is kept because MAIN still
    // encloses it, while the items after a closed or self-closing composition are dropped.
    shared.write(folder / "a.ml-cgc",
                 "\xEF\xBB\xBF<cg-composition name=\"Main\"><cg-item id=\"Title\"/><x:cg-item ID='Sub'/>"
                 "<cg-item bogus id=\"T2\" id=\"second\"/></cg-composition>"
                 "<cg-item id=\"outside\"/>"
                 "<cg-composition name=\"MAIN\"><cg-composition name=\"A&B\"><cg-item id=\"Inner\"/></cg-composition>"
                 "<cg-item id=\"AfterInner\"/></cg-composition><cg-item id=\"after\"/>"
                 "<cg-composition name=\"Empty\"/><cg-item id=\"notinside\"/>");
    shared.write(folder / "b.ML-CGC",
                 "\xFF\xFE" + utf16le("<cg-composition name=\"\xc3\x9cnic\xc3\xb2\"><cg-item id=\"W\"/></cg-composition>"));
    // A file that starts with an XML declaration adds nothing to the expected result.
    shared.write(folder / "c.ml-cgc", "<?xml version=\"1.0\"?><cg-composition name=\"declared\"/>");
    // The wrong end tag after "before" stops the reading of this file. What was collected up to
    // there stays, and "Never" is not reached.
    shared.write(folder / "d.ml-cgc",
                 "<cg-composition name=\"A&amp;B\"/><cg-composition name=\"First\"><cg-item id=\"kept\"/></cg-composition>"
                 "<cg-composition name=\"Broken\"><cg-item id=\"before\"></cg-composition></cg-composition>"
                 "<cg-composition name=\"Never\"/>");
    shared.write(folder / "e.txt", "<cg-composition name=\"text file\"/>");
    shared.write(folder / "Scene/s.ml-cgc", "<cg-composition name=\"top scene folder\"/>");
    shared.write(folder / "Sub/Scene/f.ml-cgc", "<cg-composition name=\"Deep\"/>");
    shared.write(folder / "Sub/g.ml-cgc", "<cg-composition name=\"Sub\"/>");

    // Names are lower-cased beyond ASCII too and listed once, so Main and MAIN merge. Entities
    // stay undecoded, which keeps "a&b" and "a&amp;b" apart. Only the Scene folder directly under
    // the channel is left out, and a folder's own files come before those of its subfolders, hence
    // "sub" before "deep".
    const SceneItems expected{{"main", "a&b", "empty", "\xc3\xbcnic\xc3\xb2", "a&amp;b", "first", "broken", "sub", "deep"},
                              {"title", "sub", "t2", "inner", "afterinner", "w", "kept", "before"}};
    EXPECT_EQ(read_scene_items(shared.path(), "R1"), expected);
    EXPECT_EQ(read_scene_items(shared.path(), "missing"), SceneItems{});
    // Resolved as a path, this would lead back to Graphics and find R1's files, so the empty
    // result shows that the channel name is refused.
    EXPECT_EQ(read_scene_items(shared.path(), "../Graphics"), SceneItems{});
}

TEST(GraphicsScenes, LinkLoopsAndDeepFoldersEndTheSearch) {
    TempFolder shared;
    const std::filesystem::path folder = shared / "Graphics/R1";
    shared.write("Graphics/R1/loop/x.ml-cgc", "<cg-composition name=\"Once\"/>");
    // Both this link and "self" lead back to R1, so following them without a limit would never
    // end. The third link carries the composition extension but points to a folder.
    std::filesystem::create_directory_symlink("..", folder / "loop/back");
    std::filesystem::create_directory_symlink(".", folder / "self");
    std::filesystem::create_directory_symlink("loop", folder / "link.ml-cgc");
    EXPECT_EQ(read_scene_items(shared.path(), "R1"), (SceneItems{{"once"}, {}}));

    // A file in each of 40 nested folders: the search goes 32 folders deep.
    std::filesystem::path nested = "Graphics/R2";
    for (int level = 0; level <= 40; ++level) {
        shared.write(nested / "n.ml-cgc", "<cg-composition name=\"" + std::to_string(level) + "\"/>");
        nested /= "d";
    }
    const SceneItems deep = read_scene_items(shared.path(), "R2");
    // R2 itself holds level 0 and the 32 folders below it hold levels 1 to 32, which makes 33;
    // levels 33 to 40 are not reached. The size is asserted first because back() needs a non-empty
    // vector.
    ASSERT_EQ(deep.compositions.size(), 33u);
    EXPECT_EQ(deep.compositions.back(), "32");
}

// A link planted in the shared folder, in place of the channel's graphics folder, of its
// "Scene" folder, of a scene or of a composition file, points at files outside: none of them
// is read as a scene or a composition.
TEST(GraphicsScenes, ALinkPlantedInTheGraphicsFolderShowsNothingOutside) {
    namespace fs = std::filesystem;
    const struct {
        std::string why;
        fs::path link;    // beneath the shared folder
        fs::path target;  // beneath the outside folder
    } cases[] = {
        {"graphics folder", "Graphics/R1", ""},
        {"scene folder", "Graphics/R1/Scene", "Scene"},
        {"scene file", "Graphics/R1/Scene/scene_1.xml", "Scene/scene_1.xml"},
        {"composition file", "Graphics/R1/a.ml-cgc", "a.ml-cgc"},
    };
    for (const auto& c : cases) {
        TempFolder shared;
        TempFolder outside;
        outside.write("Scene/scene_1.xml", "<Settings><general><description>Fuori</description></general></Settings>");
        outside.write("a.ml-cgc", "<cg-composition name=\"Fuori\"><cg-item id=\"Segreto\"/></cg-composition>");
        // Just the parents are made, since creating the link fails if its own name already exists.
        fs::create_directories((shared / c.link).parent_path());
        fs::create_symlink(outside / c.target, shared / c.link);
        // A linked scene may still be listed under its number, so the check is on the description
        // from outside, not on an empty list.
        for (const SceneEntry& scene : list_scenes(shared.path(), "R1")) EXPECT_NE(scene.name, "Fuori") << c.why;
        EXPECT_EQ(read_scene_items(shared.path(), "R1"), SceneItems{}) << c.why;
    }
}

}  // namespace graphics_files_test
