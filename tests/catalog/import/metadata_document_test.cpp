// Reading media metadata documents, converting their fields' texts into values and telling
// a media file's companion document.

#include "catalog/import/metadata_document.hpp"

#include <gtest/gtest.h>

namespace metadata_document_test {

using namespace nuv::catalog::import;
using nuv::domain::DateTime;
using nuv::domain::Value;
using Fields = std::vector<std::pair<std::string, std::string>>;

// Reads a document that is expected to be valid. A failure is recorded and an empty document
// returned, so the caller can go on to its other cases without dereferencing a failed result.
MetadataDocument read(std::string_view bytes) {
    auto document = read_metadata_xml(bytes);
    EXPECT_TRUE(document) << bytes << ": " << document.error();
    return document ? *document : MetadataDocument{};
}

// The counterpart for documents that must be refused. If one is accepted, the empty text returned
// matches none of the expected messages.
std::string error_of(std::string_view bytes) {
    auto document = read_metadata_xml(bytes);
    EXPECT_FALSE(document) << bytes;
    return document ? std::string() : document.error();
}

TEST(MetadataDocument, TableFromTheRootsType) {
    // Element and attribute names match in any case and without their namespace prefix, and a
    // leading byte order mark is skipped. The rows that give songs all spell the value "Songs",
    // one of them with &#83; for the S. A root without a usable type gives clips.
    const std::pair<const char*, const char*> cases[] = {
        {"\xEF\xBB\xBF<?xml version=\"1.0\"?><metadata Type=\"Songs\"><Title>x</Title></metadata>", "songs"},
        {"<Metadata type='songs'/><Metadata type='SONGS'></Metadata>", "clips"},
        {"<v:Metadata v:type=\"&#83;ongs\"></v:Metadata>", "songs"},
        {"<Metadata broken type=\"Songs\"></Metadata>", "songs"},  // a malformed attribute is passed over
        {"<Metadata type=\"&bad;\"></Metadata>", "clips"},        // an undecodable one counts as none
        {"<Metadata></Metadata>", "clips"},
    };
    for (const auto& [xml, table] : cases) EXPECT_EQ(read(xml).table.name(), table) << xml;
}

TEST(MetadataDocument, FieldsAndFileName) {
    // The text on both sides of a comment is joined, which leaves two blanks in "Sole  mio", and
    // CDATA is added unchanged. Text inside a nested element is dropped. Elements without text are
    // not listed, nor are CHANNEL and Id.
    const auto document = read(R"(<Metadata>
  <Filename>a\song.mp3</Filename>
  <Title>Sole <!-- note --> mio<![CDATA[ & <più>]]></Title>
  <Album><b>lost</b>kept</Album>
  <Empty/>
  <Blank></Blank>
  <CHANNEL>RAD</CHANNEL><Id>4</Id>
  <x:Title> again&amp;&#233; </x:Title>
</Metadata>)");
    EXPECT_EQ(document.file_name, "a\\song.mp3");
    // Fields keep the order of the document, and a repeated name stays as a second entry, so a
    // reader of the list must expect duplicates.
    EXPECT_EQ(document.fields, (Fields{{"Title", "Sole  mio & <più>"}, {"Album", "kept"}, {"Title", " again&é "}}));

    // An empty Filename element sets the name to nothing; a self-closed one leaves it.
    EXPECT_EQ(read("<Metadata><Filename>a.mp3</Filename><Filename/></Metadata>").file_name, "a.mp3");
    EXPECT_EQ(read("<Metadata><Filename>a.mp3</Filename><filename></filename></Metadata>").file_name, "");
}

TEST(MetadataDocument, ErrorTexts) {
    EXPECT_EQ(error_of(""), "manca <Metadata>");
    EXPECT_EQ(error_of("<?xml version=\"1.0\"?>"), "manca <Metadata>");
    // A self-closed root counts as missing, unlike an opened and closed one without content, which
    // the table test accepts.
    EXPECT_EQ(error_of("<Metadata/>"), "manca <Metadata>");
    EXPECT_EQ(error_of("<p:Root><Title>x</Title></p:Root>"), "radice Root: serve <Metadata>");
    // A second root is checked as well, so a valid first one does not save the document.
    EXPECT_EQ(error_of("<Metadata></Metadata><Other></Other>"), "radice Other: serve <Metadata>");
    // The XML reader's own descriptions.
    EXPECT_NE(error_of("<Metadata><Title>x</Tilte></Metadata>").find("XML"), std::string::npos);
    EXPECT_NE(error_of("<Metadata><Title>a &nope; b</Title></Metadata>").find("XML"), std::string::npos);
}

TEST(MetadataDocument, FieldTextsAsValues) {
    const DateTime now{2026, 12, 14, 9, 30, 0, 0};
    struct Case {
        const char* name;
        const char* text;
        Value value;
    } cases[] = {
        {"AirDate", " 05/03/2024 14:07 ", Value::date_time({2024, 3, 5, 14, 7, 0, 0})},
        {"AirDate", "05/03/2024 14:07:09", Value::date_time({2024, 3, 5, 14, 7, 9, 0})},
        {"AirDate", "12/31/2024 02:15:00 PM", Value::date_time({2024, 12, 31, 14, 15, 0, 0})},
        {"AirDate", "12/31/2024 12:15:00am", Value::date_time({2024, 12, 31, 0, 15, 0, 0})},
        {"AirDate", "2024-03-05 14:07:00", Value::text("2024-03-05 14:07:00")},
        {"AirDate", "05/03/2024", Value::text("05/03/2024")},
        {"AirDate", "31/02/2024 10:00", Value::text("31/02/2024 10:00")},
        {"ImportDate", "05/03/2024 14:07", Value::date_time(now)},
        {"importdate", "yesterday", Value::text("yesterday")},
        {"Enabled", "TRUE ", Value::boolean(true)},
        {"Enabled", "False", Value::boolean(false)},
        {"Title", " text ", Value::text(" text ")},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_metadata_date(c.name, c.text, now), c.value) << c.text;
}

TEST(MetadataDocument, CompanionDocuments) {
    // A companion is the full media name, extension included, then a further part between dots,
    // then the velmomd ending. Without that middle part it is not one. Case is ignored.
    const std::tuple<const char*, const char*, bool> cases[] = {
        {"song.mp3", "song.mp3.velmomd", false},
        {"song.mp3", "song.mp3.x.velmomd", true},
        {"Song.MP3", "song.mp3.1.VELMOMD", true},
        {"song.mp3", "song.mp4.1.velmomd", false},
        {"song.mp3", "song.mp3.1.xml", false},
    };
    for (const auto& [media, candidate, owned] : cases)
        EXPECT_EQ(is_metadata_companion(media, candidate), owned) << media << " " << candidate;
}

}  // namespace metadata_document_test
