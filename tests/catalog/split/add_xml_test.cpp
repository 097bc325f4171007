// ADD.xml of split clips: the order of the clips, the labels that can name a section and the
// document the playout system reads.

#include "catalog/split/add_xml.hpp"

#include "config/files.hpp"
#include "fixtures.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace add_xml_test {

using nuv::catalog::SplitClip;
namespace split = nuv::catalog::split;

SplitClip clip(std::string code, std::string artist) {
    SplitClip made;
    made.code = std::move(code);
    made.artist = std::move(artist);
    made.title = "Titolo " + made.code;
    return made;
}

std::string file_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The codes of a section's clips in their numbers' order.
std::vector<std::string> codes_of(const nuv::config::SettingsDoc& document, std::string_view section) {
    std::vector<std::string> codes;
    if (const auto* found = document.find_section(section))
        for (const auto& [key, value] : found->pairs())
            if (key.starts_with("code")) codes.push_back(value);
    return codes;
}

TEST(AddXml, TheDocumentOfAChannelsSplitClips) {
    std::vector<SplitClip> clips;
    SplitClip two = clip("L2", "#SPLIT:2:Logo");
    two.file = "\\\\server\\clip\\logo2.mxf";
    two.mark_in = 100;
    two.mark_out = 5000;
    two.volume = -3;
    two.crop_left = 8;
    clips.push_back(two);
    SplitClip ten = clip("L10", "#SPLIT:10:Logo");
    ten.ignore_mark = 1;
    ten.force_field = 1;
    ten.audio_channel = "3-4";
    ten.crop_top = -2;
    clips.push_back(ten);
    SplitClip capitals = clip("LC", "#Split:1:LOGO");
    capitals.file = "D:\\clip\\LOGO.mov";
    clips.push_back(capitals);
    clips.push_back(clip("AB1", "#SPLIT:3:a:b"));
    clips.push_back(clip("N", "Nino Rota"));  // no split clip: left out without a word
    clips.push_back(clip("AB2", "#SPLIT:4:a:b"));
    clips.push_back(clip("X", "#split:1:xmlBanner"));
    SplitClip weather = clip("M", "#SPLIT:5:Meteo");
    weather.title = "Meteo & traffico";
    weather.crop_right = 4;
    weather.crop_bottom = 6;
    clips.push_back(weather);

    const split::AddXmlExport add = split::export_add_xml(clips);
    // One section for Logo and LOGO, named LOGO, which sorts first; area 10 before area 2.
    const std::filesystem::path golden = nuv::testing::fixture_path("catalog/split/ADD.xml");
    const std::string written = add.document.to_xml();
    if (written != file_text(golden)) {
        // Kept beside the build for a look at the difference.
        const std::filesystem::path actual = std::filesystem::current_path() / "ADD.actual.xml";
        (void)nuv::config::write_file_atomically(actual, written);
        ADD_FAILURE() << "the written document differs from " << golden << "; it is in " << actual;
    }
    // a:b is listed once however many clips carry it.
    EXPECT_EQ(add.invalid_labels, (std::vector<std::string>{"a:b", "xmlBanner"}));
}

TEST(AddXml, ClipsAreNumberedInTheirSectionsOrder) {
    struct Case {
        std::string what;
        std::vector<SplitClip> clips;
        std::string section;
        std::vector<std::string> codes;
    };
    const std::vector<Case> cases = {
        {"areas as text", {clip("A2", "#SPLIT:2:Logo"), clip("A10", "#SPLIT:10:Logo")}, "Logo", {"A10", "A2"}},
        {"equal Artists keep the catalog's order",
         {clip("B", "#SPLIT:1:Top"), clip("A", "#SPLIT:1:Top"), clip("C", "#SPLIT:1:Top")},
         "Top",
         {"B", "A", "C"}},
        {"labels apart in ASCII case share a section",
         {clip("small", "#SPLIT:1:top"), clip("big", "#SPLIT:2:TOP"), clip("other", "#SPLIT:1:Tip")},
         "Top",
         {"big", "small"}},
    };
    for (const Case& c : cases) {
        const split::AddXmlExport add = split::export_add_xml(c.clips);
        EXPECT_EQ(codes_of(add.document, c.section), c.codes) << c.what;
        EXPECT_TRUE(add.invalid_labels.empty()) << c.what;
    }
}

TEST(AddXml, NoSplitClipGivesTheRootAlone) {
    for (const std::vector<SplitClip>& clips :
         {std::vector<SplitClip>{}, std::vector<SplitClip>{clip("A", "Artista"), clip("B", "#SPLIT:0:Top")}}) {
        const split::AddXmlExport add = split::export_add_xml(clips);
        EXPECT_EQ(add.document.to_xml(), "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Settings>\r\n</Settings>");
        EXPECT_TRUE(add.invalid_labels.empty());
    }
}

TEST(AddXml, SplitClipBefore) {
    struct Case {
        std::string a;
        std::string b;
        bool before;
    };
    const std::vector<Case> cases = {
        {"#SPLIT:10:Logo", "#SPLIT:2:Logo", true},  // areas compare as text
        {"#SPLIT:2:Logo", "#SPLIT:10:Logo", false},
        {"#SPLIT:1:LOGO", "#SPLIT:1:Logo", true},  // byte by byte: capitals first
        {"#SPLIT:9:Alfa", "#SPLIT:1:Beta", true},  // the label first, then the area
        {"#SPLIT:1:Top", "#SPLIT:1:Top", false},
        {"#SPLIT:1:Top", "#split:1:Top", false},  // the prefix is no key
        {"#SPLIT:1:Lo", "#SPLIT:1:Logo", true},    // a prefix comes first
        {"#SPLIT:1:z", "#SPLIT:1:\xC3\xA9", true},  // bytes compare as unsigned: é after z
        {"#SPLIT:3:a:b", "#SPLIT:1:b", false},     // after the last ":" both are b; then 3:a:b against 1:b
        {"#SPLIT:1:b", "#SPLIT:3:a:b", true},
        {"", "#SPLIT:1:a", true},  // texts shorter than the prefix
        {"#SPLIT:1:a", "x", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(split::split_clip_before(clip("a", c.a), clip("b", c.b)), c.before) << c.a << " / " << c.b;
}

TEST(AddXml, LabelsThatNameASection) {
    struct Case {
        std::string label;
        bool valid;
    };
    const std::vector<Case> cases = {
        {"Top", true},
        {"_a-1.b", true},
        {"_logo", true},
        {"logo-2.b", true},
        {"Città", true},
        {"ñandú2", true},
        {"Ä", true},
        {"xm", true},
        {"logo\u216B", true},   // ROMAN NUMERAL TWELVE
        {"logo\u0663", true},   // ARABIC-INDIC DIGIT THREE
        {"1abc", false},
        {"2logo", false},
        {"xml", false},
        {"XML", false},
        {"Xml", false},
        {"xml1", false},
        {"XMLtop", false},
        {"xMl", false},
        {"-a", false},
        {".a", false},
        {"a b", false},
        {"a:b", false},
        {"a/b", false},
        {"a&b", false},
        {"", false},
        {"a\xff", false},        // not UTF-8
        {"a\u0301", false},      // a combining mark is neither letter nor number
        // Letters and numbers that no XML name may hold: the playout could not read the file.
        {"logo\u00B2", false},   // SUPERSCRIPT TWO
        {"logo\u00BD", false},   // VULGAR FRACTION ONE HALF
        {"logo\u2460", false},   // CIRCLED DIGIT ONE
        {"\u00B5logo", false},   // MICRO SIGN
        {"\u24B6", false},       // CIRCLED LATIN CAPITAL LETTER A
    };
    for (const Case& c : cases) EXPECT_EQ(split::is_valid_add_label(c.label), c.valid) << c.label;
}

}  // namespace add_xml_test
