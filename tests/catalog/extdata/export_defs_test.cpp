// The external-data export's definition file: the line of an element, its filters, the
// texts of values in a line, and the stored time of a channel's last export.

#include "catalog/extdata/export_defs.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace export_defs_test {

using namespace nuv::catalog::extdata;
using nuv::catalog::ColumnValues;
using nuv::config::IniDoc;
using nuv::domain::DateTime;
using nuv::domain::Value;

// A fixed moment stands in for the clock, so a filter value of "now" has a result that can be
// compared exactly.
const DateTime kNow{2024, 3, 5, 14, 7, 9, 0};

// A definition is a list of columns, each with the text to write in front of its value, and the
// line is these pairs joined in the order of the definition. Column names match in any case: the
// row has "title" where the definition says "Title".
TEST(ExternalExportDefinitions, TheLineOfAnElement) {
    // markin lies after markout, so RunTime would be 1000 - 3000 = -2000 and is written as 0,
    // while RunTimeIntro is 5000 - 3000 = 2000.
    const ColumnValues song{{"title", Value::text("Yesterday")},
                            {"artist", Value::text("Ann")},
                            {"markin", Value::integer(3000)},
                            {"markout", Value::integer(1000)},
                            {"intro", Value::integer(5000)},
                            {"validmonths", Value::integer(6)},
                            {"validhoursweekly1", Value::text("1")},
                            {"validhoursweekly12", Value::text("x")},
                            {"source", Value::integer(4)},
                            {"filename", Value::text("sub\\a.mp3")},
                            {"image", Value::null()},
                            {"fileaudio", Value::text("D:\\b.mp3")},
                            {"hide", Value::boolean(true)},
                            {"bpm", Value::real(2.5)},
                            {"creationdate", Value::date_time({2024, 12, 31, 23, 59, 0, 0})}};
    // The folder is found by the source number written as text, so the integer 4 in the row
    // matches "4".
    const SourceFolders folders{{"4", "E:\\Media"}};
    struct Case {
        ExportDefinition definition;
        std::string line;
    };
    // A column the row lacks still writes its leading text, as "<" shows, whereas RadioFileAudio
    // writes nothing at all. Stored file names get the source folder in front, even the null
    // image, but a path with a drive stays as it is. ValidMonths 6 has bits 1 and 2 set and is
    // written from bit 1, giving 11 and ten zeros; ValidHoursWeekly1 is written from bit 0 over 24
    // places.
    const std::vector<Case> cases = {
        {{{"Title", "#"}, {"Artist", "|"}}, "#Yesterday|Ann"},
        {{{"NoColumn", "<"}, {"RadioFileAudio", ">"}}, "<"},
        {{{"RunTime", "r"}, {"RunTimeIntro", "i"}}, "r0i2000"},
        {{{"ValidMonths", ""}}, "110000000000"},
        {{{"ValidHoursWeekly1", ""}}, "100000000000000000000000"},
        // A key of another length takes the column of its name.
        {{{"ValidHoursWeekly12", "="}}, "=x"},
        {{{"Filename", "f"}, {"Image", "i"}, {"FileAudio", "a"}}, "fE:\\Media\\sub\\a.mp3iE:\\Media\\aD:\\b.mp3"},
        {{{"Hide", ""}, {"Bpm", ";"}, {"CreationDate", ";"}}, "True;2,5;31/12/2024 23:59:00"},
        {{}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(write_export_rows(song, c.definition, folders), c.line) << c.line;

    // A missing mark drops RunTime; a source without a folder leaves the file as stored.
    ColumnValues unmarked = song;
    unmarked["markin"] = Value::null();
    unmarked["source"] = Value::integer(9);
    // The expected line begins with "m": RunTime is dropped together with its leading "r".
    EXPECT_EQ(write_export_rows(unmarked, {{"RunTime", "r"}, {"ValidMonths", "m"}, {"Filename", "f"}}, folders),
              "m110000000000fsub\\a.mp3");
}

TEST(ExternalExportDefinitions, DefinitionSections) {
    // Only the first section of a name counts, in any case, so Year from the second one is not
    // read. Within a section the first Title wins over the later TITLE, and the blanks around "|"
    // are kept because they belong to the exported line.
    const IniDoc document = IniDoc::parse("[song]\nTitle=#\nTITLE=x\nArtist= | \n[Song]\nYear=y\n[Clip]\n");
    EXPECT_EQ(read_export_definition(document, ExportKind::Song),
              (ExportDefinition{{"Title", "#"}, {"Artist", " | "}}));
    EXPECT_TRUE(read_export_definition(document, ExportKind::Clip).empty());
    EXPECT_EQ(export_kind_words(ExportKind::Clip).filter_section, "FilterClip");
    EXPECT_EQ(export_kind_words(ExportKind::Song).label, "Canzoni");
}

TEST(ExternalExportDefinitions, Filters) {
    // The kind of the column decides how a filter's text is read, which is why "ieri" is refused
    // for LastPlay but would be plain text for Category.
    const std::vector<TableColumn> columns{
        {"Category", ColumnKind::Text}, {"Hide", ColumnKind::Boolean}, {"LastPlay", ColumnKind::DateTime}};
    // The keys serve only to tell lines apart, yet a repeated one is lost: a1 equals A1, so Jazz
    // is neither a filter nor a message.
    const IniDoc document = IniDoc::parse(
        "[filtersong]\nA1=Category,Rock\nA2=category,Pop\nB=Hide,false\nC=senza virgola\nD=Nope,1\n"
        "E=LastPlay,ieri\nF=LastPlay,now\na1=Category,Jazz\nG= Category,Blues\n");
    const ExportFilters read = read_export_filters(document, ExportKind::Song, columns, kNow);
    // Lines for the same column gather under one filter in the spelling of the table, so
    // "category,Pop" joins Rock under Category.
    EXPECT_EQ(read.filters,
              (std::vector<ExportFilter>{{"Category", {Value::text("Rock"), Value::text("Pop")}},
                                         {"Hide", {Value::boolean(false)}},
                                         {"LastPlay", {Value::date_time(kNow)}}}));
    // A bad line costs only itself and is reported under its key, in file order. The blank in "G=
    // Category" counts as part of the column name, so that column is not found.
    EXPECT_EQ(read.messages, (std::vector<std::string>{
                                 "[FilterSong] C=senza virgola: manca la virgola tra colonna e valore",
                                 "[FilterSong] D: la tabella non ha la colonna Nope",
                                 "[FilterSong] E: ieri non è una data",
                                 "[FilterSong] G: la tabella non ha la colonna  Category",
                             }));
    EXPECT_TRUE(read_export_filters(document, ExportKind::Clip, columns, kNow).filters.empty());
}

// Decimals take a comma and dates the day first, whatever the locale of the machine running the
// test.
TEST(ExternalExportDefinitions, TextsOfValues) {
    const std::pair<Value, std::string> cases[] = {
        {Value::null(), ""},
        {Value::boolean(false), "False"},
        {Value::integer(-12), "-12"},
        {Value::real(2.5), "2,5"},
        {Value::real(-0.125), "-0,125"},
        {Value::date_time({2024, 12, 31, 23, 59, 0, 0}), "31/12/2024 23:59:00"},
        {Value::text(" a.b "), " a.b "},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(export_text(value), text) << text;
    EXPECT_EQ(bit_string(6, 12, 1), "110000000000");
    // Bits 62 and 63 of -1 are set; the third place lies beyond 64 bits and must give 0, as a
    // shift by 64 would be undefined.
    EXPECT_EQ(bit_string(-1, 3, 62), "110");
    EXPECT_EQ(row_integer({{"a", Value::text("12")}, {"b", Value::text("1.5")}}, "A"), 12);
    // Text that is no whole number gives no value instead of being cut to 1.
    EXPECT_EQ(row_integer({{"b", Value::text("1.5")}}, "b"), std::nullopt);
    EXPECT_EQ(row_integer({{"b", Value::null()}}, "b"), std::nullopt);
    EXPECT_EQ(row_integer({}, "b"), std::nullopt);
}

TEST(ExternalExportDefinitions, TimeOfTheLastExport) {
    EXPECT_EQ(export_time_key("R1"), "R1");
    // An export without a channel keeps its time under a key of its own.
    EXPECT_EQ(export_time_key(""), "CMN");
    EXPECT_EQ(parse_export_time(" 2024-03-05 14:07:09 "), kNow);
    // The whole text must fit the pattern: a date alone, trailing characters or another date order
    // give no time.
    for (const char* wrong : {"2024-03-05", "2024-03-05 14:07:09x", "05/03/2024 14:07:09", ""})
        EXPECT_EQ(parse_export_time(wrong), std::nullopt) << wrong;
}

}  // namespace export_defs_test
