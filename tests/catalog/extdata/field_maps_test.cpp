// The external-data import's files: fields of a record, the field maps of ImportDAT.txt and
// the archive's own maps, a clip file's prefix and code, the completion of a map, and the
// music scheduler's song lines.

#include "catalog/extdata/field_maps.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace field_maps_test {

using namespace nuv::catalog::extdata;
using nuv::catalog::FieldValue;
using nuv::config::IniDoc;
using nuv::domain::DateTime;
using nuv::domain::Value;

// Used for both the time stamps written into maps and the value "now" in scheduler lines, so that
// both can be compared exactly.
const DateTime kNow{2024, 3, 5, 14, 7, 9, 0};

// A field's text runs from behind its "[NAME]" marker to the next marker or the end of the record.
// Names match in any case.
TEST(ExternalFieldMaps, FieldsOfARecord) {
    struct Case {
        std::string record;
        std::string field;
        std::string text;
    };
    // A marker needs its closing bracket, so "x[CANZONE" has no such field. An absent field, an
    // empty one and an empty name all give an empty text.
    const Case cases[] = {
        {"[CANZONE]Yesterday[AUTORE]Beatles", "canzone", "Yesterday"},
        {"[CANZONE]Yesterday[AUTORE]Beatles", "AUTORE", "Beatles"},
        {"[CANZONE]Yesterday[AUTORE]Beatles", "DISCO", ""},
        // A "]" inside the text lets one "[" pass.
        {"[CANZONE]A]b[c[AUTORE]X", "CANZONE", "A]b[c"},
        {"[CANZONE][AUTORE]X", "CANZONE", ""},
        // Blanks and line breaks belong to the text.
        {"[canzone] Uno \r\n[AUTORE]X", "Canzone", " Uno \r\n"},
        {"[CANZONE]Uno", "", ""},
        {"[[canzone]Uno", "CANZONE", "Uno"},
        {"x[CANZONE", "CANZONE", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(section_text(c.record, c.field), c.text) << c.record << " " << c.field;
    // The position is that of the first character behind the marker: "[B]" occupies 4 to 6, so its
    // text starts at 7.
    EXPECT_EQ(section_start("[A]x[B]y", "b"), 7U);
    // Unlike the text, the position tells an absent field from an empty one.
    EXPECT_EQ(section_start("[A]x", "B"), std::nullopt);
}

// A source starting with "#" is a fixed value, as in "#Ignoto"; other sources name a field of the
// record.
TEST(ExternalFieldMaps, MapsOfTheDefinitionFile) {
    const IniDoc document = IniDoc::parse(
        "[Song INS]\nTitle=NOME\ntitle=CANZONE\nArtist=#Ignoto\n[song upd]\n[Promo INS]\nTitle=NOME\n");
    // The section is found in any case, and of the two Title lines the first one counts.
    ArchiveFieldMap insert = archive_field_map(&document, "SONG INS", false);
    EXPECT_TRUE(insert.from_file);
    EXPECT_EQ(insert.map, (FieldMap{{"Title", "NOME"}, {"Artist", "#Ignoto"}}));
    // With a document, a missing or empty section is empty: the archive's maps are not used.
    for (const char* section : {"Song UPD", "Clip INS"}) {
        const ArchiveFieldMap missing = archive_field_map(&document, section, false);
        EXPECT_FALSE(missing.from_file) << section;
        EXPECT_TRUE(missing.map.empty()) << section;
    }
    EXPECT_EQ(prefix_field_map(&document, "promo", "INS", false), (FieldMap{{"Title", "NOME"}}));
    // No value means there is no map for this prefix, which differs from a map without entries.
    // Without a document there is none either, since the defaults cover only the archive's own
    // maps.
    EXPECT_EQ(prefix_field_map(&document, "Promo", "UPD", false), std::nullopt);
    EXPECT_EQ(prefix_field_map(&document, "", "INS", false), std::nullopt);
    EXPECT_EQ(prefix_field_map(nullptr, "Promo", "INS", false), std::nullopt);
}

// The entries are checked by position, because the order of a map is part of its value and equal
// entries in another order do not compare equal.
TEST(ExternalFieldMaps, TheArchiveDefaultsWithoutADefinitionFile) {
    const FieldMap song = archive_field_map(nullptr, "song ins", false).map;
    // Ends the test on a wrong size, since the fixed indexes below would otherwise read past the
    // end.
    ASSERT_EQ(song.size(), 59U);
    EXPECT_EQ(song.front(), (FieldMapEntry{"Title", "CANZONE"}));
    EXPECT_EQ(song[7], (FieldMapEntry{"Filename", ""}));
    EXPECT_EQ(song[8], (FieldMapEntry{"Fileaudio", "NOMEFILE"}));
    EXPECT_EQ(song[20], (FieldMapEntry{"String1", "CAMPO1"}));
    EXPECT_EQ(song[39], (FieldMapEntry{"String20", "CAMPO20"}));
    EXPECT_EQ(song[50], (FieldMapEntry{"ValidHoursWeekly1", "ORARIO"}));
    EXPECT_EQ(song[56], (FieldMapEntry{"ValidHoursWeekly7", "ORARIO"}));
    EXPECT_EQ(song[57], (FieldMapEntry{"CreationDate", "DATAINS"}));
    EXPECT_EQ(song.back(), (FieldMapEntry{"MediaExist", "#True"}));
    EXPECT_EQ(archive_field_map(nullptr, "Song UPD", false).map, song);
    // A radio channel keeps the file in Filename.
    const FieldMap radio = archive_field_map(nullptr, "Song UPD", true).map;
    // The two file columns swap roles for radio: the one that does not take NOMEFILE stays in the
    // map with an empty source, so the positions do not move.
    EXPECT_EQ(radio[7], (FieldMapEntry{"Filename", "NOMEFILE"}));
    EXPECT_EQ(radio[8], (FieldMapEntry{"Fileaudio", ""}));

    const FieldMap clip_insert = archive_field_map(nullptr, "Clip INS", false).map;
    const FieldMap clip_update = archive_field_map(nullptr, "Clip UPD", false).map;
    ASSERT_EQ(clip_insert.size(), 35U);
    // The update map is one entry shorter: at index 33, where the insert map sets CreationDate, it
    // already has MediaExist.
    ASSERT_EQ(clip_update.size(), 34U);
    EXPECT_EQ(clip_insert[1], (FieldMapEntry{"Code", ""}));
    // This exact text is a placeholder, which expand_now replaces with the prefix of the clip
    // file.
    EXPECT_EQ(clip_insert[2], (FieldMapEntry{"GroupName", "?#?#?"}));
    EXPECT_EQ(clip_insert[5], (FieldMapEntry{"Fileaudio", "PERCORSO"}));
    EXPECT_EQ(clip_insert[32], (FieldMapEntry{"MixOut", "FINESEC"}));
    EXPECT_EQ(clip_insert[33], (FieldMapEntry{"CreationDate", "#NOW"}));
    EXPECT_EQ(clip_update[33], (FieldMapEntry{"MediaExist", "#True"}));
    // Any section other than the song ones gets the clip map.
    EXPECT_EQ(archive_field_map(nullptr, "Promo INS", false).map, clip_insert);
    EXPECT_FALSE(archive_field_map(nullptr, "Song INS", false).from_file);
}

// The insert map is asked first and the update map only for a column it lacks, so Code gives
// CODICE and not ALTRO. A column in neither gives an empty source.
TEST(ExternalFieldMaps, SourceOfAColumn) {
    const FieldMap insert{{"Title", "NOME"}, {"code", "CODICE"}};
    const FieldMap update{{"Code", "ALTRO"}, {"Track", "TRACCIA"}};
    EXPECT_EQ(source_of(insert, update, "Code"), "CODICE");
    EXPECT_EQ(source_of(insert, update, "TRACK"), "TRACCIA");
    EXPECT_EQ(source_of(insert, update, "Year"), "");
}

// The prefix ends at the first "-", so "Promo-A-1" splits into "Promo" and "A-1". The flag removes
// the prefix from the code only when text stands on both sides of the dash; "-A1234" and "Rock-"
// therefore keep their whole stem as the code, which is never left empty here.
TEST(ExternalFieldMaps, PrefixAndCodeOfAClipFile) {
    struct Case {
        std::string stem;
        bool strip;
        ClipCode split;
    };
    const Case cases[] = {
        {"Rock-A1234", true, {"Rock", "A1234"}},  {"Rock-A1234", false, {"Rock", "Rock-A1234"}},
        {"A1234", true, {"", "A1234"}},           {"-A1234", true, {"", "-A1234"}},
        {"Promo-A-1", true, {"Promo", "A-1"}},    {"Rock-", true, {"Rock", "Rock-"}},
        {"Rock-", false, {"Rock", "Rock-"}},
    };
    for (const Case& c : cases) EXPECT_EQ(split_code(c.stem, c.strip), c.split) << c.stem << " " << c.strip;
}

TEST(ExternalFieldMaps, CompletingAMap) {
    const std::string now = "#2024-03-05 14:07:09";
    // In order: channel, code, clip prefix, universal id, track and the current time. A value
    // enters the map with "#" in front, which marks it as fixed.
    ExternalRowContext song{"R1", "A1", "", "U9", 3, kNow};
    // The first flag selects clips and the second an insert. The import's own columns go ahead of
    // the map's entries and the two dates behind them.
    EXPECT_EQ(expand_now({{"Title", "CANZONE"}}, false, true, song),
              (FieldMap{{"ID_UNIVERSAL", "#U9"},
                        {"Track", "#3"},
                        {"Code", "#A1"},
                        {"Channel", "#R1"},
                        {"Title", "CANZONE"},
                        {"CreationDate", now},
                        {"ImportDate", now}}));

    // The song defaults have Code and Track and their own CreationDate.
    const FieldMap defaults = archive_field_map(nullptr, "Song INS", false).map;
    const FieldMap expanded = expand_now(defaults, false, true, song);
    // Three entries are new: ID_UNIVERSAL and Channel in front and ImportDate at the end. The two
    // in front move CreationDate from index 57 to 59.
    ASSERT_EQ(expanded.size(), defaults.size() + 3);
    EXPECT_EQ(expanded[0], (FieldMapEntry{"ID_UNIVERSAL", "#U9"}));
    EXPECT_EQ(expanded[1], (FieldMapEntry{"Channel", "#R1"}));
    EXPECT_EQ(expanded[59], (FieldMapEntry{"CreationDate", "DATAINS"}));
    EXPECT_EQ(expanded.back(), (FieldMapEntry{"ImportDate", now}));

    // An update adds neither Channel nor ID_UNIVERSAL, and keeps a ModifyDate of its own; an
    // insert's own Channel comes after the import's.
    EXPECT_EQ(expand_now({{"ModifyDate", "DATA"}, {"Channel", "#X"}}, false, false, song),
              (FieldMap{{"ModifyDate", "DATA"}, {"Channel", "#X"}, {"ImportDate", now}}));
    // An empty code and a track of 0 add no entries. The source "#now" is replaced by the time in
    // any case, and the existing "id_universal" prevents a second one although its case differs.
    EXPECT_EQ(expand_now({{"Channel", "#X"}, {"CreationDate", "#now"}, {"ImportDate", "#1"}, {"id_universal", ""}},
                         false, true, ExternalRowContext{"R1", "", "", "U9", 0, kNow}),
              (FieldMap{{"Channel", "#R1"}, {"Channel", "#X"}, {"CreationDate", now}, {"ImportDate", "#1"},
                        {"id_universal", ""}}));

    const ExternalRowContext clip{"R1", "C7", "Jingle", "U1", 0, kNow};
    // An empty Code source takes the code from the file name. This is an update without a
    // ModifyDate of its own, so one is added, followed by ImportDate.
    EXPECT_EQ(expand_now({{"GroupName", "?#?#?"}, {"Code", ""}}, true, false, clip),
              (FieldMap{{"GroupName", "#Jingle"}, {"Code", "#C7"}, {"ModifyDate", now}, {"ImportDate", now}}));
    // Only the exact placeholder is replaced, so one more character leaves the source as it was.
    // Index 0 is still GroupName because an update puts nothing in front.
    EXPECT_EQ(expand_now({{"GroupName", "?#?#?x"}, {"Code", "NOME"}}, true, false, clip)[0].source, "?#?#?x");
}

// A line is cut at "~" into pieces of the form column=value, and the kind of the column decides
// how its value is read.
TEST(ExternalFieldMaps, MusicSchedulerLines) {
    const std::vector<TableColumn> columns{
        {"Title", ColumnKind::Text}, {"Year", ColumnKind::Integer}, {"LastPlay", ColumnKind::DateTime}};
    struct Case {
        std::string line;
        // No value when the code is missing or empty, whatever else the line holds.
        std::optional<MusicMasterLine> read;
    };
    // Year=1999 gives way to Year=2001, and Bogus is dropped as no column of the table. Only the
    // first "=" of a piece divides it, so "title=A=B" keeps "A=B". In the second line Year follows
    // Title although "year=1" came first, because the later YEAR=2 sets both value and place.
    const std::vector<Case> cases = {
        {"Code=1234~Title=Hello~Year=1999~Year=2001~Bogus=1",
         MusicMasterLine{"1234", {{"Title", Value::text("Hello")}, {"Year", Value::integer(2001)}}}},
        // The last piece of a column takes its place; a piece without "=" and a date that
        // does not read are dropped.
        {"year=1~title=A=B~Code=9~YEAR=2~nothing~LastPlay=ieri~lastplay=now",
         MusicMasterLine{"9",
                         {{"Title", Value::text("A=B")},
                          {"Year", Value::integer(2)},
                          {"LastPlay", Value::date_time(kNow)}}}},
        {"Title=Hello~Year=1999", std::nullopt},
        {"Code=~Title=Hello", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(read_musicmaster_line(c.line, columns, kNow), c.read) << c.line;
}

}  // namespace field_maps_test
