// The clock file for the playout system: the header, which rows are written and under which
// number, the rows left out with their listing, and the keys of each kind of row.
#include "schedule/formats/clock_xml.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace nuv::schedule::clock_xml_test {
namespace {

using catalog::ClockElementRecord;
using catalog::ClockElementRow;
using catalog::RowMap;

// Builds clock records and catalog rows in memory, exports them as the clock's settings document
// and checks the sections, keys and values that come out. Each element goes with its catalog row,
// or with none, through clock_xml_rows into clock_xml, which writes a Header section and one
// numbered section for each row it keeps. Rows it drops leave a gap in the numbers, and some of
// them are listed in missing. The helpers build the input and read the output back in stored
// order, so the comparisons check order as well as content. The tests share no state.
ClockElementRecord element(std::string table, std::int64_t id_element, std::string title = "") {
    ClockElementRecord record;
    record.table_element = std::move(table);
    record.id_element = id_element;
    record.title = std::move(title);
    return record;
}

// The text is copied into the title first and only then moved into the note, so both hold the same
// words until a test changes one of them. The id is 0 because a note refers to no catalog row.
ClockElementRecord note(std::string text, std::string category = "") {
    ClockElementRecord record = element("NOTE", 0, text);
    record.note = std::move(text);
    record.category = std::move(category);
    return record;
}

// Sets only the two fields that every expected header carries. A test that needs a duration or an
// automation id sets it on its own copy.
catalog::ClockRecord head() {
    catalog::ClockRecord head;
    head.id = 12;
    head.replace_name = "Mattino";
    return head;
}

// The rows are usually a braced list that is gone once the call ends, while the tests go on
// reading the result. The returned document and its missing list must therefore hold their own
// text and not point into the rows.
exports::ClockXml export_of(const std::vector<ClockElementRow>& rows, const catalog::ClockRecord& clock = head(),
                            std::string_view automation_channel = "") {
    return exports::clock_xml(clock, automation_channel, exports::clock_xml_rows(rows));
}

// Names come in document order, so comparing the list also shows which row numbers were skipped.
std::vector<std::string> section_names(const config::SettingsDoc& document) {
    std::vector<std::string> names;
    for (const auto& section : document.sections()) names.push_back(section.name());
    return names;
}

// Repeats and order are kept, so a key written twice or in the wrong place fails the comparison.
std::vector<std::string> keys_of(const config::SettingsSection& section) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : section.pairs()) keys.push_back(key);
    return keys;
}

// Throws when the section is absent, so the test fails with the section's name instead of reading
// through a null pointer. The reference points into xml.document: keep the export in a variable,
// or use the result within the same expression.
const config::SettingsSection& section(const exports::ClockXml& xml, std::string_view name) {
    const config::SettingsSection* found = xml.document.find_section(name);
    if (found == nullptr) throw std::runtime_error("no section " + std::string(name));
    return *found;
}

TEST(ClockXml, AClockWithoutRowsIsTheBareDocument) {
    const exports::ClockXml xml = export_of({});
    EXPECT_EQ(xml.document.root, "Settings");
    // Without rows even the Header section is left out, although the clock has an id and a name.
    EXPECT_TRUE(xml.document.sections().empty());
    EXPECT_TRUE(xml.missing.empty());
    EXPECT_EQ(xml.row_count, 0u);
}

TEST(ClockXml, TheHeaderWritesDurationAndAutomationOnlyWhenSet) {
    const struct {
        const char* why;
        std::int64_t duration, automation;
        std::vector<std::pair<std::string, std::string>> expected;
    } cases[] = {
        {"neither", 0, 0, {{"id", "12"}, {"ReplaceName", "Mattino"}}},
        {"both",
         3600000,
         5,
         {{"id", "12"},
          {"ReplaceName", "Mattino"},
          {"Duration", "3600000"},
          {"AutomationID", "5"},
          {"AutomationChannel", "CH1"}}},
        {"negative values are not set", -1, -5, {{"id", "12"}, {"ReplaceName", "Mattino"}}},
    };
    for (const auto& c : cases) {
        catalog::ClockRecord clock = head();
        clock.duration = c.duration;
        clock.id_automation = c.automation;
        // A note is passed because a clock with no rows gets no Header at all. CH1 is given in
        // every case, so the automation id alone decides whether AutomationChannel is written:
        // with 5 it appears, with 0 or -5 it does not.
        const exports::ClockXml xml = export_of({{note("x"), std::nullopt}}, clock, "CH1");
        EXPECT_EQ(section(xml, "Header").pairs(), c.expected) << c.why;
    }
}

// A row's number is its place in the clock, not its place among the rows written. A catalog
// element needs both an id other than 0 and a catalog row to be written; a note needs neither.
TEST(ClockXml, RowsKeepTheirPlaceNumberAndMissingElementsAreListed) {
    const RowMap song{{"id", "7"}, {"title", "Volare"}, {"channel", "CH1"}};
    const exports::ClockXml xml = export_of({
        {note("Call the office"), std::nullopt},
        {element("zn_songs", 7, "Volare"), song},
        {element("zn_songs", 9, "Gone"), std::nullopt},
        {element("zn_songs", 7, "Volare"), song},
        {element("zn_songs", 0, "No id, with a row"), song},
        {element("zn_songs", 0, "No id, no row"), std::nullopt},
    });
    // The third, fifth and sixth rows are dropped, yet the second Volare stays row4 and does not
    // move up to row3. The same song may appear twice, as row2 and row4.
    EXPECT_EQ(section_names(xml.document), (std::vector<std::string>{"Header", "row1", "row2", "row4"}));
    // Only id 9 is listed, since it names a catalog row that was not found. The two rows with id 0
    // name none, so they are dropped without a listing, even the one that came with a catalog row.
    EXPECT_EQ(xml.missing, (std::vector<exports::MissingExportRow>{{"zn_songs", 9, "Gone"}}));
    // Counts the rows given, not the three written.
    EXPECT_EQ(xml.row_count, 6u);
}

TEST(ClockXml, NotesAndParametricRows) {
    // An empty text leaves the title empty too, so the title is set afterwards to give the export
    // something to fall back on.
    ClockElementRecord signal_in_title = note("", "Top");
    signal_in_title.title = "TIMESIGNAL Top";
    // The category here must not reach the file: only notes that carry the time signal word write
    // one, as row1 and row3 show side by side.
    ClockElementRecord flagged = note("Call the office", "ignored");
    flagged.adjustable = true;
    flagged.chain = true;
    // Has id 0 and no catalog row, which would drop a song, but a parametric row is written all
    // the same.
    ClockElementRecord parametric = element("PARAMETRIC-Jingle", 0, "Jingle");
    parametric.category = "J";
    parametric.suspended = true;
    const exports::ClockXml xml = export_of({
        {note("TIMESIGNAL", "Top"), std::nullopt},
        {signal_in_title, std::nullopt},
        {flagged, std::nullopt},
        {parametric, std::nullopt},
    });
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    // An id of 0 and flags that are off are written as empty values, not as 0, and their keys stay
    // in place. The whole list is compared, so an extra key would fail as well.
    EXPECT_EQ(section(xml, "row1").pairs(), (Pairs{{"table_element", "NOTE"},
                                                   {"id_element", ""},
                                                   {"adjustable", ""},
                                                   {"suspended", ""},
                                                   {"chain", ""},
                                                   {"note", "TIMESIGNAL"},
                                                   {"category", "Top"}}));
    // The title reads TIMESIGNAL Top, so the word is recognised with more text after it, and the
    // category still comes from the record.
    EXPECT_EQ(section(xml, "row2").value("category"), "Top") << "an empty note is read from its title";
    EXPECT_EQ(section(xml, "row3").pairs(), (Pairs{{"table_element", "NOTE"},
                                                   {"id_element", ""},
                                                   {"adjustable", "1"},
                                                   {"suspended", ""},
                                                   {"chain", "1"},
                                                   {"note", "Call the office"}}));
    // A parametric row writes its category whatever its title says, and has no note key.
    EXPECT_EQ(section(xml, "row4").pairs(), (Pairs{{"table_element", "PARAMETRIC-Jingle"},
                                                   {"id_element", ""},
                                                   {"adjustable", ""},
                                                   {"suspended", "1"},
                                                   {"chain", ""},
                                                   {"category", "J"}}));
}

// For these tables the title comes from another column of the catalog row: description for
// filters, compositions and manual playlists, name for automation. Each writes a short list of
// keys instead of the full set of an element.
TEST(ClockXml, TablesWithATitleOfTheirOwn) {
    // Carries a title as well as a description, to prove that the description is the one written.
    const RowMap filter{{"id", "4"}, {"description", "Hits 80"}, {"channel", "CH1"}, {"title", "unused"}};
    const RowMap automation{{"id", "5"}, {"name", "Studio"}, {"channel", ""}};
    const RowMap composition{{"id", "6"}, {"description", "Opening"}, {"channel", "CH1"}};
    const RowMap playlist{{"id", "8"}, {"description", "Night"}, {"channel", "CH1"}};
    // The capital F checks that the table is recognised whatever its case. The name itself is
    // written as the element spells it.
    ClockElementRecord filter_row = element("zn_Filters", 4);
    // A filter's markout comes from the element's own marks, even though the row is not flagged as
    // changed by the user. Unset, as in the next record, it is written empty.
    filter_row.marks.markout = 210000;
    ClockElementRecord unset_filter_row = element("zn_filters", 4);
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    const Pairs flags{{"adjustable", ""}, {"suspended", ""}, {"chain", ""}};
    const struct {
        ClockElementRecord row;
        RowMap catalog_row;
        Pairs expected;  // after the row's table, id and flags
    } cases[] = {
        {filter_row, filter, {{"title", "Hits 80"}, {"markout", "210000"}, {"channel", "CH1"}}},
        {unset_filter_row, filter, {{"title", "Hits 80"}, {"markout", ""}, {"channel", "CH1"}}},
        {element("zn_automation", 5), automation, {{"title", "Studio"}, {"channel", ""}}},
        {element("zn_compositions", 6), composition,
         {{"title", "Opening"}, {"filename", "Opening.xml"}, {"channel", "CH1"}}},
        {element("zn_manual_playlist", 8), playlist, {{"title", "Night"}, {"channel", "CH1"}}},
    };
    for (const auto& c : cases) {
        const exports::ClockXml xml = export_of({{c.row, c.catalog_row}});
        // The first keys are built from the element itself, so each case lists only what its table
        // adds. A composition adds a filename made from its description: Opening gives
        // Opening.xml.
        Pairs expected{{"table_element", c.row.table_element.text()}, {"id_element", std::to_string(c.row.id_element)}};
        expected.insert(expected.end(), flags.begin(), flags.end());
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(section(xml, "row1").pairs(), expected) << c.row.table_element;
    }
}

TEST(ClockXml, ElementRowsWriteEveryKeyInTheReadersOrder) {
    // Mixes values that are kept with values that must come out empty or changed. Columns left out
    // of the row, such as markout, still get their key.
    RowMap song{{"id", "7"}, {"title", "Volare"}, {"channel", "CH1"}, {"markin", "1500"}, {"cropl", "0"},
                {"validmonths", "4094"}, {"validhoursweekly3", "16777215"}, {"validhoursweekly1", "255"},
                {"mediaexist", "-1"}, {"ignoredunimportantrules", "0"}, {"id_automationdefault", "3"}};
    const exports::ClockXml xml = export_of({{element("zn_songs", 7), song}});
    const config::SettingsSection& row = section(xml, "row1");
    // The full list is compared, so adding, renaming or moving a key in the export must be matched
    // here. The channel closes the list.
    EXPECT_EQ(keys_of(row),
              (std::vector<std::string>{
                  "table_element", "id_element", "adjustable", "suspended", "chain", "modifiedbyuser", "filename",
                  "fileaudio", "radiofileaudio", "markin", "markout", "mixin", "mixout", "artist", "title", "intro",
                  "outtro", "refrainin", "refrainout", "fadeinoffset", "fadeoutoffset", "cropl", "cropt", "cropr",
                  "cropb", "volume", "source", "category", "note", "forcefield", "keepaspect", "ignoremark",
                  "mediaexist", "ignored_unimportant_rules", "default_automation", "months", "hours1", "hours2",
                  "hours3", "hours4", "hours5", "hours6", "hours7", "executionmode", "audiochannel", "audioprofile",
                  "shortmarkfadeinoffset", "shortmarkfadeoutoffset", "shortmarkmixin", "shortmarkmixout",
                  "refrainfadeinoffset", "refrainfadeoutoffset", "refrainmixin", "refrainmixout", "channel"}));
    const struct {
        const char* key;
        const char* value;
    } values[] = {
        {"markin", "1500"},     {"title", "Volare"},         {"cropl", ""},
        {"months", "4094"},     {"hours1", "255"},           {"hours3", ""},
        {"mediaexist", "1"},    {"ignored_unimportant_rules", ""}, {"default_automation", "3"},
        {"channel", "CH1"},     {"modifiedbyuser", ""},
    };
    // A 0 is written empty and a mediaexist of -1 becomes 1, as anything but 0 counts as set. For
    // hours, 16777215 has all 24 bits set and is written empty, meaning no restriction, while 255
    // has only 8 and is kept.
    for (const auto& v : values) EXPECT_EQ(row.value(v.key), v.value) << v.key;

    // 4094 has bits 1 to 11 set and was kept above. 8190 adds bit 12, which makes all twelve
    // months, and a full set is written empty.
    song["validmonths"] = "8190";
    EXPECT_EQ(section(export_of({{element("zn_songs", 7), song}}), "row1").value("months"), "")
        << "every month is written as none";
}

TEST(ClockXml, EpisodeScheduleForShowsAndExecutionModeForPlayedTables) {
    const struct {
        const char* table;
        bool episode_schedule;
        bool execution_mode;
    } cases[] = {
        {"zn_shows", true, false},
        {"zn_songs", false, true},
        {"zn_Clips", false, true},
        {"zn_programs_segment", false, true},
        {"zn_shows_episodes_segment", false, true},
        {"zn_programs", false, false},
        {"zn_dcp", false, false},
    };
    for (const auto& c : cases) {
        ClockElementRecord row = element(c.table, 7);
        // Every row gets a schedule id and an execution mode, so whether the keys appear depends
        // on the table alone.
        row.id_episode_schedule = 44;
        const exports::ClockXml xml = export_of({{row, RowMap{{"executionmode", "8"}}}});
        const config::SettingsSection& written = section(xml, "row1");
        // Tests for the key itself, since an empty value would still mean that the key was
        // written. The zn_programs row has neither key while zn_programs_segment has an execution
        // mode, so the whole table name must match.
        EXPECT_EQ(written.find("id_episodeschedule") != nullptr, c.episode_schedule) << c.table;
        EXPECT_EQ(written.find("executionmode") != nullptr, c.execution_mode) << c.table;
        if (c.episode_schedule) {
            EXPECT_EQ(written.value("id_episodeschedule"), "44") << c.table;
        }
        if (c.execution_mode) {
            EXPECT_EQ(written.value("executionmode"), "8") << c.table;
        }
    }
}

// The switch is for the whole row, not for single marks. Unchanged, the catalog's markout of 0 is
// written empty although the element holds 170000. Changed, the refrainmixout the element never
// set is written empty although the catalog has 300.
TEST(ClockXml, MarksAreTheUsersOnceChangedAndZeroIsEmpty) {
    const RowMap song{{"markin", "1500"}, {"markout", "0"}, {"volume", "80"}, {"refrainmixout", "300"}};
    ClockElementRecord row = element("zn_songs", 7);
    row.marks.markin = 2500;
    row.marks.markout = 170000;
    row.marks.volume = 0;
    const struct {
        bool modified;
        const char* markin;
        const char* markout;
        const char* volume;
        const char* refrainmixout;
    } cases[] = {
        {false, "1500", "", "80", "300"},
        {true, "2500", "170000", "", ""},
    };
    for (const auto& c : cases) {
        row.modified_by_user = c.modified;
        const exports::ClockXml xml = export_of({{row, song}});
        const config::SettingsSection& written = section(xml, "row1");
        EXPECT_EQ(written.value("modifiedbyuser"), c.modified ? "1" : "");
        EXPECT_EQ(written.value("markin"), c.markin) << c.modified;
        EXPECT_EQ(written.value("markout"), c.markout) << c.modified;
        EXPECT_EQ(written.value("volume"), c.volume) << c.modified;
        EXPECT_EQ(written.value("refrainmixout"), c.refrainmixout) << c.modified;
    }
}

// Takes the other way into clock_xml_rows: a clock as read from the catalog, whose referenced rows
// sit in one map keyed by table and id.
TEST(ClockXml, AStoredClockPairsEachRowWithItsReferencedRow) {
    catalog::ClockRead clock;
    clock.head = head();
    // ZN_Songs must find the key stored as zn_songs. Id 8 has no entry in the map, so its row
    // pointer is null and it ends up in the missing list.
    clock.elements = {element("ZN_Songs", 7, "Volare"), element("zn_songs", 8, "Gone")};
    clock.rows[{"zn_songs", 7}] = RowMap{{"id", "7"}, {"title", "Volare"}};
    const std::vector<exports::ClockXmlRow> rows = exports::clock_xml_rows(clock);
    ASSERT_EQ(rows.size(), 2u);
    // Compares addresses: the result points into clock.rows and copies nothing, so the clock must
    // outlive the rows made from it.
    EXPECT_EQ(rows[0].row, &clock.rows.begin()->second) << "the table is looked up in ASCII lower case";
    EXPECT_EQ(rows[1].row, nullptr);
    const exports::ClockXml xml = exports::clock_xml(clock.head, "", rows);
    EXPECT_EQ(section_names(xml.document), (std::vector<std::string>{"Header", "row1"}));
    EXPECT_EQ(xml.missing, (std::vector<exports::MissingExportRow>{{"zn_songs", 8, "Gone"}}));
}

}  // namespace
}  // namespace nuv::schedule::clock_xml_test
