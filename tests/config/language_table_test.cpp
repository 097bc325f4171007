/*
 * Checks how translations are looked up from a language file combined with a station's overrides.
 * Each test writes small XML documents into a temporary folder, loads both into one table and asks
 * for texts by key. The language file decides which messages exist, the overrides can replace
 * their translations, and a key without a translation comes back as it was given.
 */
#include "config/language_table.hpp"

#include "temp_folder.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace language_table_test {

using nuv::config::LanguageTable;
using nuv::testing::TempFolder;

// A language document with one section per (message, translation), an empty translation
// left out, followed by the sections in `more`.
std::string entries(const std::vector<std::pair<std::string, std::string>>& messages, const std::string& more = {}) {
    // Sections are named M1, M2 and so on, so equal messages still get separate sections. Texts
    // are inserted unescaped and must hold no markup characters.
    std::string xml = "<Settings>";
    int n = 0;
    for (const auto& [msg, translate] : messages) {
        const std::string section = "M" + std::to_string(++n);
        xml += "<" + section + "><msg>" + msg + "</msg>" +
               (translate.empty() ? "" : "<translate>" + translate + "</translate>") + "</" + section + ">";
    }
    return xml + more + "</Settings>";
}

TEST(LanguageTable, WithoutALanguageFileEveryKeyComesBack) {
    TempFolder folder;
    const auto overrides = folder.write("Velmo Zentaro.xml", entries({{"Title", "Titolo"}}));
    const LanguageTable table = LanguageTable::load(folder / "English.xml", overrides);
    // The overrides file is valid and translates Title, yet the table stays empty because the
    // language file is missing.
    EXPECT_TRUE(table.empty());
    EXPECT_EQ(table.text("Title"), "Title");
    EXPECT_EQ(table.text(""), "");
}

TEST(LanguageTable, TranslatesWithTheStationsOverrides) {
    TempFolder folder;
    const auto language = folder.write(
        "English.xml",
        entries({{"Title", ""},
                 {"Artist", "Artista"},
                 {"Album", "Album (lingua)"},
                 {"Year", "Anno"},
                 {"YEAR", "Anno bis"},
                 {"\xc3\x88poca", "Periodo"},
                 {"Untranslated", ""},
                 {"Spaces", "Spazi"},
                 {"", "no message"}},
                "<Case><MSG>Genre</MSG><Translate>Genere</Translate></Case>"));
    // An override also serves a message whose own translation is empty: Title has none in the
    // language file and still becomes "Titolo".
    const auto overrides = folder.write(
        "Velmo Zentaro.xml",
        entries({{"title", "Titolo"},
                 {"album", ""},          // an empty override: the language file's text stands
                 {"album", "Album bis"},  // never consulted: the first section of a message decides
                 {"spaces", "   "},      // white space alone reads as no translation
                 {"Only here", "Solo qui"}}));
    const LanguageTable table = LanguageTable::load(language, overrides);

    struct Case {
        std::string key;
        std::string expected;
    };
    // Keys match without regard to case, accented letters included. Year and YEAR are one message,
    // and the first gives "Anno". UNTRANSLATED returns in the caller's spelling, not the file's,
    // and "Only here" stays itself because the language file lacks it.
    const std::vector<Case> cases = {
        {"Title", "Titolo"},          {"TITLE", "Titolo"},
        {"Artist", "Artista"},        {"Album", "Album (lingua)"},
        {"year", "Anno"},             {"\xc3\xa8POCA", "Periodo"},
        {"Untranslated", "Untranslated"}, {"UNTRANSLATED", "UNTRANSLATED"},
        {"Spaces", "Spazi"},          {"Genre", "Genere"},
        {"Only here", "Only here"},   {"Missing", "Missing"},
    };
    for (const auto& c : cases) EXPECT_EQ(table.text(c.key), c.expected) << c.key;
}

TEST(LanguageTable, UnreadableFilesCountAsEmpty) {
    TempFolder folder;
    const auto language = folder.write("English.xml", entries({{"Title", "Titolo"}}));
    // The M element is never closed, so the document is not well-formed. As overrides it is
    // ignored and the language text stands; as the language file, in the swapped call below, it
    // leaves the table empty.
    const auto overrides = folder.write("Velmo Zentaro.xml", "<Settings><M><msg>Title</msg></Settings>");
    EXPECT_EQ(LanguageTable::load(language, overrides).text("title"), "Titolo");
    EXPECT_TRUE(LanguageTable::load(overrides, language).empty());
}

}  // namespace language_table_test
