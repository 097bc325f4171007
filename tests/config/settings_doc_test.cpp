#include "config/settings_doc.hpp"

#include "config/describe.hpp"
#include "temp_folder.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

namespace settings_doc_test {

using nuv::config::ConfigError;
using nuv::config::SettingsDoc;
using nuv::config::SettingsSection;
using nuv::testing::TempFolder;

// "root|section{key=value;key=value}|section{}": a document in one line for the tables.
std::string describe(const SettingsDoc& doc) {
    return doc.sections().empty() ? doc.root : doc.root + "|" + nuv::testing::describe_sections(doc.sections());
}

const std::string kHeader = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n";

TEST(SettingsDoc, ReadsTheDesktopProgramsFiles) {
    struct Case {
        std::string xml;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"", "Settings"},
        {"plain text, no element", "Settings"},
        {"<Config/>", "Settings"},
        {kHeader + "<Settings>\r\n   <general>\r\n      <Folder>D:\\Data</Folder>\r\n   </general>\r\n</Settings>",
         "Settings|general{Folder=D:\\Data}"},
        // Prefixed names keep what follows the first ':'.
        {"<a:Settings><a:Sec><a:K>v</a:K></a:Sec></a:Settings>", "Settings|Sec{K=v}"},
        {"<x:y:Root><p:q:S/></x:y:Root>", "y:Root|q:S{}"},
        // Keys holding only white space, and empty key elements, add no key; a stored
        // value keeps its white space.
        {"<R><S><K>  </K><E/><N>\xc2\xa0</N></S></R>", "R|S{}"},
        {"<R><S><K> v </K></S></R>", "R|S{K= v }"},
        // Entities, CDATA, comments and nested elements inside a key.
        {"<R><S><K>x&amp;y</K></S></R>", "R|S{K=x&y}"},
        {"<R><S><K>&#65;&#x42;&#xe8;&quot;&apos;&lt;&gt;</K></S></R>", "R|S{K=AB\xc3\xa8\"'<>}"},
        {"<R><S><K>a<![CDATA[<b>]]>c</K></S></R>", "R|S{K=a<b>c}"},
        {"<R><S><K>a<!-- note -->b</K></S></R>", "R|S{K=ab}"},
        {"<R><S><K>a<i>skip &nbsp;</i>b</K></S></R>", "R|S{K=ab}"},
        // Entities outside key texts are never resolved, so unknown ones do no harm there.
        {"<R>&nbsp;<S>&bogus;</S></R>", "R|S{}"},
        // Two levels only: the values under the document element are dropped.
        {"<R><A>1</A><B>2</B></R>", "R|A{}|B{}"},
        // A file cut short keeps what was complete; the unfinished key is not stored.
        {"<R><S><A>1</A></S><T><K>v", "R|S{A=1}|T{}"},
        // Every section element is kept; a repeated key keeps its first letter case and
        // its last value.
        {"<R><S><K>1</K></S><S><K>2</K><L>3</L></S></R>", "R|S{K=1}|S{K=2;L=3}"},
        {"<R><S><Key>1</Key><KEY>2</KEY></S></R>", "R|S{Key=2}"},
        // Attributes (a '>' inside quotes included), white space in end tags, declarations.
        {"<R v=\"1>2\"><S a='x'><K b=\"c\">v</K ></S></R\t>", "R|S{K=v}"},
        {"<?xml version=\"1.0\" encoding=\"iso-8859-1\"?><!DOCTYPE R [<!ENTITY e \"x\">]><?pi x?>"
         "<R><S><K>v</K></S></R>",
         "R|S{K=v}"},
        // A later top-level element names the document.
        {"<A><S/></A><B><T/></B>", "B|S{}|T{}"},
        // Line breaks in values stay as written.
        {"<R><S><K>a\r\nb\rc</K></S></R>", "R|S{K=a\r\nb\rc}"},
        // Not UTF-8 as a whole: every byte is its ISO-8859-1 character, a correct UTF-8
        // pair elsewhere included.
        {"<R><S><K>\xe8\x80</K><L>\xc3\xa8</L></S></R>", "R|S{K=\xc3\xa8\xc2\x80;L=\xc3\x83\xc2\xa8}"},
        {"\xEF\xBB\xBF<R><S><K>\xc3\xa8</K></S></R>", "R|S{K=\xc3\xa8}"},
    };
    for (const auto& c : cases) {
        const auto doc = SettingsDoc::from_xml(c.xml);
        ASSERT_TRUE(doc) << c.xml << ": " << doc.error().message();
        EXPECT_EQ(describe(*doc), c.expected) << c.xml;
    }
}

TEST(SettingsDoc, MalformedXmlIsAnXmlError) {
    struct Case {
        std::string xml;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"<R><S><K", "XML: il testo finisce dentro un tag (riga 1)"},
        {"<R a=\"x>", "XML: il testo finisce dentro un tag (riga 1)"},
        {"<R><!-- x", "XML: il testo finisce dentro un commento (riga 1)"},
        {"<R><S><K><![CDATA[x", "XML: il testo finisce dentro una sezione CDATA (riga 1)"},
        {"<?xml version", "XML: il testo finisce dentro un'istruzione di elaborazione (riga 1)"},
        {"<!DOCTYPE R [<!ENTITY e \"x\">", "XML: il testo finisce dentro la dichiarazione DOCTYPE (riga 1)"},
        {"<R><!-", "XML: il testo finisce dentro una dichiarazione (riga 1)"},
        {"<R><!FOO></R>", "XML: dichiarazione \"<!\" sconosciuta (riga 1)"},
        {"<R><>", "XML: tag senza nome (riga 1)"},
        {"<R>\n<S>\n</T>", "XML: il tag di chiusura </T> non chiude l'elemento <S> (riga 3)"},
        {"<a:R></R>", "XML: il tag di chiusura </R> non chiude l'elemento <a:R> (riga 1)"},
        {"<R/></R>", "XML: tag di chiusura </R> senza un elemento aperto (riga 1)"},
        {"<R><S><K>&nbsp;</K></S></R>", "XML: entità sconosciuta &nbsp; (riga 1)"},
        {"<R><S><K>a & b</K></S></R>", "XML: '&' senza il ';' che chiude il riferimento (riga 1)"},
        {"<R><S><K>&#0;</K></S></R>", "XML: riferimento a carattere non valido &#0; (riga 1)"},
        {"<R><S><K>&#xD800;</K></S></R>", "XML: riferimento a carattere non valido &#xD800; (riga 1)"},
        {"<R><S><K>&#x110000;</K></S></R>", "XML: riferimento a carattere non valido &#x110000; (riga 1)"},
        {"<R><S><K>&#12a;</K></S></R>", "XML: riferimento a carattere non valido &#12a; (riga 1)"},
        {"<R><S><K><![CDATA[x]]>&#;</K></S></R>", "XML: riferimento a carattere non valido &#; (riga 1)"},
    };
    for (const auto& c : cases) {
        const auto doc = SettingsDoc::from_xml(c.xml);
        ASSERT_FALSE(doc) << c.xml;
        EXPECT_EQ(doc.error().kind, ConfigError::Kind::Xml) << c.xml;
        EXPECT_EQ(doc.error().message(), c.message) << c.xml;
    }
}

TEST(SettingsDoc, LookupsFoldAsciiCaseAndTakeTheFirstMatch) {
    const auto doc = SettingsDoc::from_xml(
        "<Settings><general><Folder>D:\\Data</Folder></general><general><Other>x</Other></general>"
        "<\xc3\x88t\xc3\xa0><K>v</K></\xc3\x88t\xc3\xa0></Settings>");
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->get("General", "FOLDER", "none"), "D:\\Data");
    // Only the first "general" section is searched.
    EXPECT_EQ(doc->get("general", "Other", "none"), "none");
    EXPECT_EQ(doc->get("missing", "Folder", "none"), "none");
    // Other letters match byte for byte only.
    EXPECT_EQ(doc->get("\xc3\xa8T\xc3\xa0", "K", "none"), "none");
    EXPECT_EQ(doc->get("\xc3\x88T\xc3\xa0", "k", "none"), "v");
    EXPECT_EQ(doc->sections()[0].value("missing"), "");
}

TEST(SettingsDoc, EditsKeepStoredNamesAndOrder) {
    SettingsDoc doc;
    doc.section_or_add("General").set("Folder", "a");
    doc.section_or_add("GENERAL").set("FOLDER", "b");
    doc.section_or_add("general").set("Second", "c");
    doc.section_or_add("Other");
    EXPECT_EQ(describe(doc), "Settings|General{Folder=b;Second=c}|Other{}");
}

// The lookups stay in step with every change of the lists: repeated keys and sections keep
// answering with their first, and removing sections lets a later one of a name answer.
TEST(SettingsDoc, LookupsFollowEveryEdit) {
    SettingsSection section{"S", {{"k", "1"}, {"K", "2"}}};
    section.set("K", "3");
    section.append("k", "4");
    section.set("new", "5");
    EXPECT_EQ(nuv::testing::describe_sections({section}), "S{k=3;K=2;k=4;new=5}");
    EXPECT_EQ(section.get("K", "none"), "3");

    auto doc = SettingsDoc::from_xml("<R><Tag_1><x>0</x></Tag_1><a/><tag_1><x>1</x></tag_1><A><y>2</y></A></R>");
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->get("TAG_1", "x", "none"), "0");
    doc->remove_sections_if([](const SettingsSection& s) { return s.name() == "Tag_1" || s.name() == "a"; });
    EXPECT_EQ(doc->get("TAG_1", "x", "none"), "1");
    EXPECT_EQ(doc->get("a", "y", "none"), "2");
    doc->section_or_add("Tag_1").set("z", "3");
    doc->add_section(SettingsSection("a", {{"y", "later"}}));
    doc->section_or_add("New").set("w", "4");
    EXPECT_EQ(doc->get("A", "y", "none"), "2");
    EXPECT_EQ(describe(*doc), "R|tag_1{x=1;z=3}|A{y=2}|a{y=later}|New{w=4}");
}

// Short lists are searched and long ones indexed: at every size, before and after the
// switch, a repeated key or section name answers with its first occurrence.
TEST(SettingsDoc, LookupsAnswerTheFirstMatchAtEverySize) {
    for (const std::size_t n : {std::size_t{1}, std::size_t{7}, std::size_t{8}, std::size_t{9}, std::size_t{40}}) {
        SettingsSection section("S");
        for (std::size_t i = 0; i < n; ++i) section.append("K" + std::to_string(i), "first " + std::to_string(i));
        for (std::size_t i = 0; i < n; ++i) section.append("k" + std::to_string(i), "second " + std::to_string(i));
        for (std::size_t i = 0; i < n; ++i)
            EXPECT_EQ(section.get("k" + std::to_string(i), "none"), "first " + std::to_string(i)) << n;
        EXPECT_EQ(section.get("k" + std::to_string(n), "none"), "none") << n;
        section.set("k0", "changed");
        section.set("new", "added");
        ASSERT_EQ(section.pairs().size(), 2 * n + 1) << n;
        EXPECT_EQ(section.pairs()[0], (SettingsSection::Pair{"K0", "changed"})) << n;
        EXPECT_EQ(section.pairs()[n].second, "second 0") << n;
        EXPECT_EQ(section.pairs().back(), (SettingsSection::Pair{"new", "added"})) << n;

        SettingsDoc doc;
        for (std::size_t i = 0; i < n; ++i) doc.add_section(SettingsSection("S" + std::to_string(i), {{"v", "first"}}));
        for (std::size_t i = 0; i < n; ++i) doc.add_section(SettingsSection("s" + std::to_string(i), {{"v", "second"}}));
        for (std::size_t i = 0; i < n; ++i) EXPECT_EQ(doc.get("s" + std::to_string(i), "v", "none"), "first") << n;
        doc.remove_sections_if([](const SettingsSection& s) { return s.name().starts_with('S'); });
        for (std::size_t i = 0; i < n; ++i) EXPECT_EQ(doc.get("S" + std::to_string(i), "v", "none"), "second") << n;
        doc.section_or_add("S0").set("w", "x");
        doc.section_or_add("T");
        ASSERT_EQ(doc.sections().size(), n + 1) << n;
        EXPECT_EQ(doc.sections()[0].value("w"), "x") << n;
        EXPECT_EQ(doc.sections().back().name(), "T") << n;
    }
}

TEST(SettingsDoc, WritesTheDesktopProgramsForm) {
    SettingsDoc doc;
    auto& general = doc.section_or_add("general");
    general.set("Folder", "D:\\Data");
    general.set("Empty", "");
    EXPECT_EQ(doc.to_xml(), kHeader +
                                "<Settings>\r\n"
                                "   <general>\r\n"
                                "      <Folder>D:\\Data</Folder>\r\n"
                                "   </general>\r\n"
                                "</Settings>");

    struct Case {
        std::string value;
        std::string written;
    };
    const std::vector<Case> cases = {
        {"a&b<c>\"d'\te", "a&amp;b&lt;c&gt;\"d'\te"},
        {"a\nb", "a\r\nb"},
        {"a\r\nb", "a\r\nb"},
        {"a\rb", "a\rb"},
        {"a\r\r\nb\n\n", "a\r\r\nb\r\n\r\n"},
        {"a\xff" "b", "a\xef\xbf\xbd" "b"},
    };
    for (const auto& c : cases) {
        SettingsDoc one;
        one.root = "R";
        one.section_or_add("S").set("K", c.value);
        EXPECT_EQ(one.to_xml(), kHeader + "<R>\r\n   <S>\r\n      <K>" + c.written + "</K>\r\n   </S>\r\n</R>")
            << c.value;
    }
}

TEST(SettingsDoc, EmptySectionsAreWrittenAsTwoTags) {
    const auto doc = SettingsDoc::from_xml("<R><A/><B></B></R>");
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->to_xml(), kHeader + "<R>\r\n   <A>\r\n   </A>\r\n   <B>\r\n   </B>\r\n</R>");
    EXPECT_EQ(SettingsDoc().to_xml(), kHeader + "<Settings>\r\n</Settings>");
}

// A writer of numbered pairs writes what to_xml writes for the same pairs, keys numbered;
// a buffer handed to a writer keeps nothing of its old text.
TEST(SettingsDoc, NumberedPairsAreWrittenAsTheDocumentWritesThem) {
    const std::vector<std::pair<std::string, std::string>> pairs = {
        {"code", "A&B <c>"}, {"empty", ""}, {"note", "one\ntwo\r\nthree\rfour"}, {"bad", "a\xff"}, {"k\xc3\xa8y", "0"}};
    nuv::config::NumberedPairs numbered;
    for (const auto& [key, value] : pairs) numbered.add(key, value);

    SettingsDoc doc;
    doc.root = "R";
    nuv::config::SettingsWriter writer("R", std::string(500, 'x'));
    for (const std::size_t number : {1UL, 7UL, 1234567UL}) {
        SettingsSection& section = doc.section_or_add("s" + std::to_string(number));
        writer.open_section(section.name());
        for (const std::size_t place : {number, number + 1}) {
            for (const auto& [key, value] : pairs) section.set(key + std::to_string(place), value);
            writer.add_numbered(numbered, place);
        }
        writer.add("plain", "&");
        section.set("plain", "&");
        writer.close_section();
    }
    EXPECT_EQ(std::move(writer).finish(), doc.to_xml());
}

// Documents of random sections, keys and values (markup characters, line breaks, accented
// letters, repeated section names) read back equal once written; pairs with an empty
// value, which the writer leaves out, are left out of the expected document.
TEST(SettingsDoc, WrittenDocumentsReadBackEqual) {
    std::mt19937 random(20240611);
    const std::vector<std::string> names = {"general", "Sec", "a.b-c_d", "\xc3\xa8l\xc3\xa8ment", "S1", "general"};
    const std::vector<std::string> pieces = {"x", " ", "&", "<", ">", "\"", "'", "\r\n", "\r", "\t", "\xc3\xa8",
                                             "\xe2\x82\xac", "]]>", "&amp;", "D:\\", "0"};
    const auto pick = [&](const std::vector<std::string>& from) {
        return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(random)];
    };
    for (int round = 0; round < 300; ++round) {
        SettingsDoc doc;
        doc.root = round % 2 == 0 ? "Settings" : "Root";
        SettingsDoc expected = doc;
        const int section_count = std::uniform_int_distribution<int>(0, 4)(random);
        for (int s = 0; s < section_count; ++s) {
            SettingsSection section{pick(names), {}};
            SettingsSection kept{section.name(), {}};
            const int pair_count = std::uniform_int_distribution<int>(0, 5)(random);
            for (int p = 0; p < pair_count; ++p) {
                const std::string key = "K" + std::to_string(p);
                std::string value;
                const int length = std::uniform_int_distribution<int>(0, 6)(random);
                for (int i = 0; i < length; ++i) value += pick(pieces);
                // A value of white space alone reads as no key, like an empty one.
                if (value.find_first_not_of(" \t\r\n") != std::string::npos) kept.append(key, value);
                section.append(key, std::move(value));
            }
            doc.add_section(std::move(section));
            expected.add_section(std::move(kept));
        }
        ASSERT_TRUE(doc.check_writable());
        const auto again = SettingsDoc::from_xml(doc.to_xml());
        ASSERT_TRUE(again) << again.error().message();
        EXPECT_EQ(*again, expected) << describe(doc);
    }
}

TEST(SettingsDoc, LoadsMissingFilesAsEmptyDocuments) {
    TempFolder folder;
    const auto missing = SettingsDoc::load(folder / "none.xml");
    ASSERT_TRUE(missing);
    EXPECT_EQ(*missing, SettingsDoc());
    EXPECT_EQ(missing->root, "Settings");

    const auto is_folder = SettingsDoc::load(folder.path());
    ASSERT_FALSE(is_folder);
    EXPECT_EQ(is_folder.error().kind, ConfigError::Kind::Io);
    EXPECT_EQ(is_folder.error().message(), "Is a directory");

    const auto broken = SettingsDoc::load(folder.write("broken.xml", "<R></S>"));
    ASSERT_FALSE(broken);
    EXPECT_EQ(broken.error().kind, ConfigError::Kind::Xml);
}

// A file far larger than any settings document is refused before it is read.
TEST(SettingsDoc, RefusesFilesOverTheBound) {
    TempFolder folder;
    const auto path = folder.write("Tag.xml", "");
    std::filesystem::resize_file(path, SettingsDoc::kMaxFileBytes + 1);  // sparse: costs no disk
    const auto loaded = SettingsDoc::load(path);
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error().kind, ConfigError::Kind::TooLarge);
    EXPECT_EQ(loaded.error().message(), "il file " + path.string() + " supera il limite di 67108864 byte");
}

TEST(SettingsDoc, SavesAtomicallyIntoNewFolders) {
    TempFolder folder;
    SettingsDoc doc;
    doc.section_or_add("general").set("Folder", "D:\\Data");
    const auto target = folder / "Config/Computer/PC1/Zentaro_Configuration.xml";
    ASSERT_TRUE(doc.save(target));
    EXPECT_EQ(TempFolder::read(target), doc.to_xml());
    EXPECT_FALSE(std::filesystem::exists(target.string() + ".tmp"));
    const auto loaded = SettingsDoc::load(target);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(*loaded, doc);
}

// A document that no reader could load again is refused before anything is written.
TEST(SettingsDoc, RefusesToSaveWhatCouldNotBeReadBack) {
    struct Case {
        SettingsDoc doc;
        std::string message;
    };
    const auto with = [](std::string root, std::string section, std::string key, std::string value) {
        SettingsDoc doc;
        doc.root = std::move(root);
        doc.section_or_add(section).set(key, std::move(value));
        return doc;
    };
    const std::vector<Case> cases = {
        {with("Settings", "general", "Folder", "a\x01z"),
         "XML: il valore di general/Folder contiene il carattere di controllo U+0001, che XML non ammette"},
        {with("Settings", "general", "Folder", std::string("a\0z", 3)),
         "XML: il valore di general/Folder contiene il carattere di controllo U+0000, che XML non ammette"},
        {with("Settings", "general", "Folder", "\x1f"),
         "XML: il valore di general/Folder contiene il carattere di controllo U+001F, che XML non ammette"},
        {with("", "general", "Folder", "v"), "XML: nome di elemento non valido: \"\""},
        {with("Settings", "a b", "Folder", "v"), "XML: nome di elemento non valido: \"a b\""},
        {with("Settings", "general", "<K>", "v"), "XML: nome di elemento non valido: \"<K>\""},
        {with("Settings", "general", "a/b", "v"), "XML: nome di elemento non valido: \"a/b\""},
        {with("Settings", "general", "?pi", "v"), "XML: nome di elemento non valido: \"?pi\""},
    };
    TempFolder folder;
    const auto target = folder.write("Zentaro_Configuration.xml", "old content");
    for (const auto& c : cases) {
        const auto saved = c.doc.save(target);
        ASSERT_FALSE(saved) << c.message;
        EXPECT_EQ(saved.error().kind, ConfigError::Kind::Xml);
        EXPECT_EQ(saved.error().message(), c.message);
        EXPECT_EQ(TempFolder::read(target), "old content");
        EXPECT_FALSE(std::filesystem::exists(target.string() + ".tmp"));
        (void)c.doc.to_xml();  // writing in memory stays possible
    }

    // Names of pairs that are not written do not matter; tabs and line breaks are text.
    SettingsDoc fine = with("Settings", "general", "bad name", "");
    fine.section_or_add("general").set("Folder", "a\tb\r\nc\rd\ne");
    ASSERT_TRUE(fine.save(target));
}

}  // namespace settings_doc_test
