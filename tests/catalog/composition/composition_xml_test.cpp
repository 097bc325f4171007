// The composition file the playout reads: which rows get a section and under which number,
// the keys of a media row and of a command row in the playout's order, and the values that
// the file writes differently from the catalog (volume with the row's gain, "every month"
// and "every hour" as nothing, the open ends of a validity, files under their source).

#include "catalog/composition/composition_xml.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace composition_xml_test {

using namespace nuv::catalog;
using Pairs = std::vector<std::pair<std::string, std::string>>;

// Builds a row that points into zn_songs. The command may be empty, and a nullopt element stands
// for a row whose element was not found, which the export leaves out. Fields not set here keep the
// record's defaults, so a test sets gain, chain or validity itself afterwards.
CompositionDetailRecord media_row(std::string command, std::int64_t id_element, std::optional<CompositionElement> element) {
    CompositionDetailRecord row;
    row.table_element = "zn_songs";
    row.id_element = id_element;
    row.command = std::move(command);
    row.mode = "F";
    row.element = std::move(element);
    return row;
}

// Builds a row with no element and no table name set. The duration matters for a plain wait, where
// the export writes it as markout; for other commands it leaves no trace in the file.
CompositionDetailRecord command_row(std::string command, std::string mode, std::int64_t duration) {
    CompositionDetailRecord row;
    row.command = std::move(command);
    row.mode = std::move(mode);
    row.duration = duration;
    return row;
}

// Without a source path the element's file names are expected to come out as stored. The aggregate
// below takes the source path first, the reverse of this helper's parameters.
CompositionElement element(RowMap row, std::optional<std::string> source_path = std::nullopt) {
    return CompositionElement{std::move(source_path), std::move(row)};
}

// Keeps the document's order, so a comparison with the result checks the sequence of the sections
// as well as their names.
std::vector<std::string> section_names(const nuv::config::SettingsDoc& document) {
    std::vector<std::string> names;
    for (const auto& section : document.sections()) names.push_back(section.name());
    return names;
}

// The value of the key in the row's section; none when the section or the key is missing.
std::optional<std::string> row_value(const CompositionDetailRecord& row, std::string_view key) {
    // The row is exported alone, so it can only be Row1. A nullopt result therefore means that the
    // row got no section or that the key was not written, while a key written empty comes back as
    // an empty string. The tests rely on that difference.
    CompositionRecord composition;
    composition.rows = {row};
    const nuv::config::SettingsDoc document = composition::export_xml(composition);
    const auto* section = document.find_section("Row1");
    if (!section) return std::nullopt;
    const std::string* value = section->find(key);
    // The text is copied while the document is still alive; the pointer from find must not outlive
    // this function.
    return value ? std::optional<std::string>(*value) : std::nullopt;
}

// A row's number is its position in the composition, counted from one, and a skipped row still
// uses up its number. With an element, a missing element and a WAIT, the second row drops out and
// the wait stays Row3 instead of moving up to Row2.
TEST(CompositionXml, TheHeadAndWhichRowsGetASection) {
    CompositionRecord composition;
    composition.category = "Jingle";
    composition.groupname = "Mattino";
    composition.modify_date = nuv::domain::DateTime{2024, 5, 10, 9, 8, 7, 0};
    EXPECT_EQ(composition::export_xml(composition).root, "Settings");
    const Pairs general = {{"Type", "COMP"}, {"Category", "Jingle"}, {"Groupname", "Mattino"},
                           {"ModifyDate", "2024-05-10 09:08:07"}};  // no creation date: no key
    // The pairs are compared as a sequence, so a reordered key or an extra empty one would fail
    // here. General is expected first even when there are no rows.
    EXPECT_EQ(composition::export_xml(composition).sections().at(0).pairs(), general);

    const struct {
        const char* what;
        std::vector<CompositionDetailRecord> rows;
        // Expected names in document order. In the last case the row does have an element, but its
        // id is 0, so it is left out just like a row without one.
        std::vector<std::string> sections;
    } cases[] = {
        {"no rows", {}, {"General"}},
        {"element, missing element, WAIT",
         {media_row("", 7, element({{"title", "A"}})), media_row("FILE", 8, std::nullopt), command_row("WAIT", "F", 5000)},
         {"General", "Row1", "Row3"}},
        {"an element under id 0, END",
         {media_row("file", 0, element({{"title", "A"}})), command_row("END", "B", 0)},
         {"General", "Row2"}},
    };
    for (const auto& c : cases) {
        // Only the rows change from case to case; the head fields set above stay in place.
        composition.rows = c.rows;
        EXPECT_EQ(section_names(composition::export_xml(composition)), c.sections) << c.what;
    }
}

// Covers the full key list of a media row. Columns the element lacks, such as mixin, still give a
// key with an empty value, and a column with no place in the list, here modifydate, is not
// written. The source keeps its spaces, while an empty command is written as File.
TEST(CompositionXml, AMediaRowWithItsElementsKeysInOrder) {
    CompositionDetailRecord row = media_row("", 7,
                                            element({{"source", " 3 "},
                                                     {"filename", "pop\\a.mp3"},
                                                     {"fileaudio", ""},
                                                     {"radiofileaudio", "E:\\radio\\a.wav"},
                                                     {"title", "Canzone"},
                                                     {"volume", "80"},
                                                     {"ignoremark", "0"},
                                                     {"markin", "1500"},
                                                     {"markout", "0"},
                                                     {"forcefield", "0"},
                                                     {"validmonths", "8190"},
                                                     {"validhoursweekly1", "16777215"},
                                                     {"validhoursweekly2", "255"},
                                                     {"validityfrom", "20240601"},
                                                     {"validityto", ""},
                                                     {"audioprofile", "2"},
                                                     {"channel", "R1"},
                                                     {"modifydate", "2024-01-02 03:04:05"}},
                                                    "D:\\Media"));
    // Replaces the F that media_row sets, to show that the mode passes through as stored.
    row.mode = "WB";
    row.chain = true;
    row.validity_time = 3;
    row.validity_day_of_week = 5;
    row.validity_group = 2;
    row.gain_db = -3;
    row.agc = true;
    // A media row's duration is not written. The expected markout comes from the element's own
    // column, where 0 becomes empty.
    row.duration = 180000;
    CompositionRecord composition;
    composition.rows = {row};
    // The order is part of the contract. Volume is 80 with a gain of -3, so 77. The months value
    // 8190 has bits 1 to 12 set (8192 - 2) and hours1 has all 24 bits set (16777216 - 1), so both
    // become empty, while 255 for hours2 is a partial set and stays.
    const Pairs expected = {
        {"Command", "File"}, {"Mode", "WB"}, {"table_element", "zn_songs"}, {"id_element", "7"}, {"Chain", "1"},
        {"ValidityTime", "3"}, {"ValidityDayOfWeek", "5"}, {"ValidityGroup", "2"}, {"GainDB", "-3"}, {"Agc", "1"},
        {"source", " 3 "}, {"Filename", "D:\\Media\\pop\\a.mp3"}, {"fileaudio", ""},
        {"radiofileaudio", "E:\\radio\\a.wav"}, {"Description", "Canzone"}, {"volume", "77"}, {"IgnoreMark", ""},
        {"markin", "1500"}, {"markout", ""}, {"mixin", ""}, {"mixout", ""}, {"fadeinoffset", ""},
        {"fadeoutoffset", ""}, {"forcefield", "0"}, {"keepaspect", ""}, {"months", ""}, {"hours1", ""},
        {"hours2", "255"}, {"hours3", ""}, {"hours4", ""}, {"hours5", ""}, {"hours6", ""}, {"hours7", ""},
        {"validityrange", "20240601 20801231"}, {"audiochannel", ""}, {"audioprofile", "2"},
        {"shortmarkfadeinoffset", ""}, {"shortmarkfadeoutoffset", ""}, {"shortmarkmixin", ""},
        {"shortmarkmixout", ""}, {"refrainfadeinoffset", ""}, {"refrainfadeoutoffset", ""}, {"refrainmixin", ""},
        {"refrainmixout", ""}, {"channel", "R1"}};
    const auto document = composition::export_xml(composition);
    // Stops the test here if the row got no section, because the next line indexes the second one.
    ASSERT_EQ(document.sections().size(), 2u);
    EXPECT_EQ(document.sections()[1].pairs(), expected);
}

TEST(CompositionXml, CommandRows) {
    // Mixed case on purpose: the command is still recognised as a wait, yet written in its stored
    // spelling.
    CompositionDetailRecord wait = command_row("Wait", "B", 12000);
    wait.table_element = "zn_songs";  // kept as stored, but no element id outside media rows
    wait.id_element = 7;
    CompositionRecord composition;
    composition.rows = {wait};
    // A command row ends after Agc, with markout added for a wait. The id_element key stays but is
    // empty, although the row holds 7. An unset Chain is written as 0, while a gain of zero and an
    // unset Agc are written as empty text.
    const Pairs expected = {{"Command", "Wait"}, {"Mode", "B"}, {"table_element", "zn_songs"}, {"id_element", ""},
                            {"Chain", "0"}, {"ValidityTime", "0"}, {"ValidityDayOfWeek", "0"},
                            {"ValidityGroup", "0"}, {"GainDB", ""}, {"Agc", ""}, {"markout", "12000"}};
    EXPECT_EQ(composition::export_xml(composition).sections().at(1).pairs(), expected);

    // Only the plain wait has a length of its own.
    const struct {
        const char* command;
        // A nullopt means that the key is absent, not that it is empty. The match ignores case but
        // takes the whole command, without trimming: a leading space or further words make it a
        // different command.
        std::optional<std::string> markout;
    } cases[] = {{"WAIT", "12000"}, {"wait", "12000"}, {"WAIT END BACKGROUND", std::nullopt}, {"END", std::nullopt},
                 {"RESYNC TIME", std::nullopt}, {" WAIT", std::nullopt}};
    for (const auto& c : cases)
        EXPECT_EQ(row_value(command_row(c.command, "F", 12000), "markout"), c.markout) << c.command;
}

// Each case exports one media row with just the columns it needs and looks at a single key, so a
// failure points to one rule.
TEST(CompositionXml, ValuesTheFileWritesItsOwnWay) {
    const std::optional<std::string> no_source;
    const struct {
        const char* what;
        RowMap element_row;
        std::optional<std::string> source_path;
        std::int64_t gain_db;
        const char* key;
        // Volume is read as a leading whole number plus the gain: "alto" counts as 0, so a gain of
        // 4 gives 4, and "-7.9" gives -7. A sum of 0, as in 3 - 3, is written as empty, and
        // without a volume column the gain is not written on its own. The value 4094 lacks bit 12
        // of 8190, so it is not every month and is kept.
        const char* value;
    } cases[] = {
        {"volume with the gain", {{"volume", "80"}}, no_source, -3, "volume", "77"},
        {"volume and gain to zero", {{"volume", "3"}}, no_source, -3, "volume", ""},
        {"volume not a number", {{"volume", "alto"}}, no_source, 4, "volume", "4"},
        {"volume truncated", {{"volume", "-7.9"}}, no_source, 0, "volume", "-7"},
        {"no volume column", {{"title", "A"}}, no_source, -3, "volume", ""},
        {"every month", {{"validmonths", "8190"}}, no_source, 0, "months", ""},
        {"some months", {{"validmonths", "4094"}}, no_source, 0, "months", "4094"},
        {"every hour", {{"validhoursweekly7", "16777215"}}, no_source, 0, "hours7", ""},
        {"validity to open", {{"validityfrom", "20240601"}, {"validityto", ""}}, no_source, 0, "validityrange",
         "20240601 20801231"},
        {"validity from open", {{"validityto", "20241231"}}, no_source, 0, "validityrange", "19900101 20241231"},
        {"validity both", {{"validityfrom", "20240601"}, {"validityto", "20241231"}}, no_source, 0, "validityrange",
         "20240601 20241231"},
        {"no validity", {{"validityfrom", ""}, {"validityto", ""}}, no_source, 0, "validityrange", ""},
        {"mark 0 cleared", {{"markin", "0"}}, no_source, 0, "markin", ""},
        {"mark kept", {{"refrainmixout", "250"}}, no_source, 0, "refrainmixout", "250"},
        {"forcefield 0 kept", {{"forcefield", "0"}}, no_source, 0, "forcefield", "0"},
        {"file under its source", {{"filename", "a.mp3"}}, "D:\\Media", 0, "Filename", "D:\\Media\\a.mp3"},
        {"source ending in a backslash", {{"fileaudio", "\\a.wav"}}, "D:\\Media\\", 0, "fileaudio",
         "D:\\Media\\a.wav"},
        {"drive path kept", {{"filename", "C:\\x\\a.mp3"}}, "D:\\Media", 0, "Filename", "C:\\x\\a.mp3"},
        {"network path kept", {{"filename", "\\\\srv\\a.mp3"}}, "D:\\Media", 0, "Filename", "\\\\srv\\a.mp3"},
        {"no source found", {{"filename", "a.mp3"}}, no_source, 0, "Filename", "a.mp3"},
        {"no file", {{"filename", ""}}, "D:\\Media", 0, "Filename", ""},
        {"the title as the description", {{"title", "Sigla"}}, no_source, 0, "Description", "Sigla"},
    };
    for (const auto& c : cases) {
        CompositionDetailRecord row = media_row("FILE", 7, element(c.element_row, c.source_path));
        row.gain_db = c.gain_db;
        // Comparing with a filled optional makes a missing section or key fail, even in the cases
        // that expect an empty value.
        EXPECT_EQ(row_value(row, c.key), std::optional<std::string>(c.value)) << c.what;
    }

    // The row's own values.
    CompositionDetailRecord plain = media_row("FILE", 7, element({}));
    EXPECT_EQ(row_value(plain, "Command"), "FILE");  // as stored
    EXPECT_EQ(row_value(plain, "GainDB"), "");
    // False is written differently for the two flags: Chain gives 0, Agc gives empty text.
    EXPECT_EQ(row_value(plain, "Chain"), "0");
    EXPECT_EQ(row_value(plain, "Agc"), "");
}

// Column names are matched with their case, so title and Title are separate entries. A name that
// is not found gives an empty string, which a caller cannot tell from a column stored empty.
TEST(CompositionXml, ElementValueIsExact) {
    const RowMap row = {{"title", "A"}, {"Title", "B"}};
    EXPECT_EQ(composition::element_value(row, "title"), "A");
    EXPECT_EQ(composition::element_value(row, "TITLE"), "");
}

}  // namespace composition_xml_test
