/*
 * Checks the INI parser and its lookup. Parsing is compared through a one-line text form of the
 * sections, which makes order, duplicates and kept white space visible. The lookup test then shows
 * which of several equal names answers.
 */
#include "config/ini_doc.hpp"

#include "config/describe.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace ini_doc_test {

using nuv::config::IniDoc;

std::string describe(const IniDoc& doc) { return nuv::testing::describe_sections(doc.sections); }

TEST(IniDoc, ParsesSectionsAndPairs) {
    struct Case {
        std::string text;
        std::string expected;
    };
    // A line splits at its first equals sign; the key is trimmed, the value is not. Pairs before a
    // header or after an empty one are dropped, so "[]" ends section A without opening another.
    // One carriage return is removed per line end. A leading byte order mark keeps the first
    // header from being recognised.
    const std::vector<Case> cases = {
        {"", ""},
        {"[Schema]\nkey = value \n", "Schema{key= value }"},
        {"[A]\na=b=c", "A{a=b=c}"},
        {"[A]\n=x\n", "A{=x}"},
        {"before=1\nno header\n[A]\nk=v", "A{k=v}"},
        {"[A]\nk=1\n[A]\nk=2\n", "A{k=1}|A{k=2}"},
        {"[A]\nk=1\nK=2\nk=3\n", "A{k=1;K=2;k=3}"},
        {"[A]\n[]\nk=v\n[B]\nk=w\n", "A{}|B{k=w}"},
        {"[A]\r\nk=v\r\n\r\nl=w", "A{k=v;l=w}"},
        {"[A]\nk=v\r\r\n", "A{k=v\r}"},
        {" [ A ] \n  k  =  v", " A {k=  v}"},
        {"[A]\n;comment=yes\n# note\n#x=1\n", "A{;comment=yes;#x=1}"},
        {"[A]\n\tk\t=\tv\t\n", "A{k=\tv\t}"},
        {"[A]\nno equals sign\n", "A{}"},
        {"[\n]\n[A\n", ""},
        {"\xEF\xBB\xBF[A]\nk=v\n", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(describe(IniDoc::parse(c.text)), c.expected) << c.text;
}

TEST(IniDoc, GetSearchesTheFirstMatchingSectionOnly) {
    const IniDoc doc = IniDoc::parse("[Fields]\nTitle=1\ntitle=2\nEmpty=\n[fields]\nArtist=3\n[ Spaced ]\nk=v\n");
    EXPECT_EQ(doc.get("FIELDS", "TITLE"), std::optional<std::string_view>("1"));
    EXPECT_EQ(doc.get("fields", "Empty"), std::optional<std::string_view>(""));
    // Artist exists, but in the second section of that name, which is not consulted.
    EXPECT_EQ(doc.get("fields", "Artist"), std::nullopt);
    EXPECT_EQ(doc.get("Missing", "Title"), std::nullopt);
    EXPECT_EQ(doc.get("Spaced", "k"), std::nullopt);
    EXPECT_EQ(doc.get(" Spaced ", "k"), std::optional<std::string_view>("v"));
}

}  // namespace ini_doc_test
