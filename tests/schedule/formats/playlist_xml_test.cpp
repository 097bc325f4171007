// The manual playlist file for the playout system: which rows are written and under which
// number, a program as its segments, the keys of notes, automations and intermissions, and the
// rows left out with their listing.
#include "schedule/formats/playlist_xml.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace nuv::schedule::playlist_xml_test {
namespace {

using catalog::RowMap;
using Pairs = std::vector<std::pair<std::string, std::string>>;

// An empty optional as `row` stands for an element with no catalogue row. `title` is the title
// kept on the playlist row itself, separate from any title inside the RowMap, so a test can give
// both and see which one is used.
PlaylistRow element(std::string table, std::int64_t id, std::optional<RowMap> row, std::string title = "") {
    PlaylistRow out;
    out.table_element = std::move(table);
    out.id_element = id;
    out.title = std::move(title);
    out.row = std::move(row);
    return out;
}

// A note row gets neither a catalogue row nor an id. The title matters when the text is empty,
// because the time signal cases expect it to stand in for the text.
PlaylistRow note(std::string text, std::string title = "", std::string category = "") {
    PlaylistRow out;
    out.table_element = "NOTE";
    out.note = std::move(text);
    out.title = std::move(title);
    out.category = std::move(category);
    return out;
}

// Holds text throughout, so the id is turned into a string here. Callers pass the same id to
// element(), which keeps the playlist row and its catalogue row in agreement.
RowMap song_row(std::int64_t id, std::string title) {
    return {{"id", std::to_string(id)}, {"title", std::move(title)}, {"channel", "R1"}, {"filename", "a.mp3"}};
}

// Input of one export. The export rows built from it hold pointers into `rows`, so a Given must
// outlive the call that exports it and its `rows` must not grow meanwhile.
struct Given {
    std::vector<PlaylistRow> rows;
    std::vector<std::vector<RowMap>> segments;  // by row; missing ones are empty
};

// Pairs each playlist row with its segments by index and hands the list to the writer. The total
// is passed on untouched and ends up as the Duration of the General section.
exports::PlaylistXml export_of(const Given& given, std::int64_t total = 0) {
    std::vector<exports::PlaylistXmlRow> rows;
    for (std::size_t i = 0; i < given.rows.size(); ++i) {
        // Only the address of the playlist row is taken, not a copy. The last value is the table
        // name that the segments of a program carry as their table_element.
        exports::PlaylistXmlRow row{&given.rows[i], {}, "zn_programs_segment"};
        // The bound lets a test give fewer segment lists than rows, or none at all; indexing
        // without it would read past the end of the vector.
        if (i < given.segments.size()) row.segments = given.segments[i];
        rows.push_back(row);
    }
    return exports::playlist_xml(rows, total);
}

// Names come in document order, so comparing the whole list checks the order and the numbering of
// the sections and also that no further section was written.
std::vector<std::string> section_names(const config::SettingsDoc& document) {
    std::vector<std::string> names;
    for (const auto& section : document.sections()) names.push_back(section.name());
    return names;
}

// The reference points into `xml`, so it may be used on a temporary only within the same full
// expression, as `section(export_of(given), "row1").pairs()` does inside one EXPECT_EQ. Code that
// needs it for longer has to keep the PlaylistXml in a variable.
const config::SettingsSection& section(const exports::PlaylistXml& xml, std::string_view name) {
    const config::SettingsSection* found = xml.document.find_section(name);
    // Throwing ends the running test with the name of the section, where going on would
    // dereference a null pointer.
    if (found == nullptr) throw std::runtime_error("no section " + std::string(name));
    return *found;
}

// The pairs of the section whose keys are among `keys`, in the section's order.
Pairs pairs_named(const config::SettingsSection& section, std::initializer_list<std::string_view> keys) {
    Pairs out;
    // The section's pairs drive the outer loop, so the result follows the section and not the
    // order of `keys`. A key that was not written is simply absent from the result, which is how
    // tests check that it was left out.
    for (const auto& pair : section.pairs())
        for (std::string_view key : keys)
            if (pair.first == key) out.push_back(pair);
    return out;
}

// The parametric row stands first on purpose: numbering by input position would call the note
// row2, while numbering by written sections calls it row1.
TEST(PlaylistXml, RowsAreNumberedAsWrittenAndParametricRowsLeaveNoTrace) {
    Given given;
    // This row has no catalogue row either, yet it must not appear in `missing`, unlike the song
    // without a row in RowsWithoutTheirElementAreListedAndLeftOut.
    given.rows.push_back(element("PARAMETRIC-AUTOMATION", 0, std::nullopt, "Ora esatta"));
    given.rows.push_back(note("Apertura"));
    given.rows.push_back(element("zn_songs", 7, song_row(7, "Volare")));
    const exports::PlaylistXml xml = export_of(given, 183'000);

    EXPECT_EQ(xml.document.root, "Settings");
    EXPECT_EQ(section_names(xml.document), (std::vector<std::string>{"General", "row1", "row2"}));
    EXPECT_EQ(section(xml, "General").pairs(), (Pairs{{"Duration", "183000"}}));
    EXPECT_EQ(section(xml, "row1").value("note"), "Apertura");
    EXPECT_EQ(section(xml, "row2").value("table_element"), "zn_songs");
    EXPECT_EQ(section(xml, "row2").value("id_element"), "7");
    // element() was given no title here, so "Volare" can only come from the catalogue row.
    EXPECT_EQ(section(xml, "row2").value("title"), "Volare");
    EXPECT_EQ(xml.rows_written, 2u);
    EXPECT_TRUE(xml.missing.empty());
}

TEST(PlaylistXml, ANoteRowCarriesItsKeysMarkoutAndText) {
    PlaylistRow apertura = note("Apertura");
    apertura.marks.markout = 5000;
    apertura.chain = true;
    Given given{{apertura}, {}};
    // Comparing all pairs fixes their order and the form of unset values: the id of a note is an
    // empty string and not "0", and a flag is "1" when set and empty otherwise.
    EXPECT_EQ(section(export_of(given), "row1").pairs(), (Pairs{{"table_element", "NOTE"},
                                                                {"id_element", ""},
                                                                {"id_episode", ""},
                                                                {"adjustable", ""},
                                                                {"chain", "1"},
                                                                {"modifiedbyuser", ""},
                                                                {"markout", "5000"},
                                                                {"note", "Apertura"}}));
}

// The category is written only when the text shown is a time signal in capitals. With an empty
// note the title takes its place, both for this decision and as the value of the note key.
TEST(PlaylistXml, ATimeSignalNoteCarriesItsCategory) {
    const struct {
        const char* why;
        PlaylistRow row;
        Pairs expected;
    } cases[] = {
        {"time signal note", note("TIMESIGNAL 12", "", "Top"), {{"category", "Top"}, {"note", "TIMESIGNAL 12"}}},
        {"empty note, time signal title", note("", "TIMESIGNAL", "Top"), {{"category", "Top"}, {"note", "TIMESIGNAL"}}},
        {"other note", note("Apertura", "", "Top"), {{"note", "Apertura"}}},
        {"lower case is no signal", note("timesignal", "", "Top"), {{"note", "timesignal"}}},
    };
    for (const auto& c : cases) {
        Given given{{c.row}, {}};
        EXPECT_EQ(pairs_named(section(export_of(given), "row1"), {"category", "note"}), c.expected) << c.why;
    }
}

// The program stands between two notes to show that its segments take consecutive numbers and push
// later rows on: one note, three segments and one note give row1 to row5.
TEST(PlaylistXml, AProgramIsWrittenAsOneSectionPerSegment) {
    Given given;
    given.rows.push_back(note("Prima"));
    // `artist` and `validmonths` are given on the program alone and not on its segments, so
    // finding them in each written segment shows that they are taken over from the program, the
    // latter under the key months.
    given.rows.push_back(element("zn_programs", 40, RowMap{{"id", "40"}, {"title", "Notiziario"}, {"channel", "R1"},
                                                            {"validmonths", "4094"}, {"artist", "Redazione"}}));
    given.rows.push_back(note("Dopo"));
    // Indexes match given.rows: the empty list belongs to the first note, the three segments to
    // the program. The last note has no entry and relies on the bound check in export_of.
    given.segments = {{},
                      {RowMap{{"id", "401"}, {"id_element", "40"}, {"segment", "1"}, {"title", "Titoli"}},
                       RowMap{{"id", "402"}, {"id_element", "40"}, {"segment", "2"}, {"title", "Servizi"}},
                       RowMap{{"id", "403"}, {"id_element", "40"}, {"segment", "3"}, {"title", "Meteo"}}}};
    const exports::PlaylistXml xml = export_of(given);

    EXPECT_EQ(section_names(xml.document), (std::vector<std::string>{"General", "row1", "row2", "row3", "row4", "row5"}));
    const struct {
        const char* name;
        Pairs expected;
    } segments[] = {
        {"row2", {{"table_element", "zn_programs_segment"}, {"id_element", "401"}, {"id_episode", "40"},
                  {"segment", "1"}, {"artist", "Redazione"}, {"title", "Titoli"}, {"months", "4094"}}},
        {"row3", {{"table_element", "zn_programs_segment"}, {"id_element", "402"}, {"id_episode", "40"},
                  {"segment", "2"}, {"artist", "Redazione"}, {"title", "Servizi"}, {"months", "4094"}}},
        {"row4", {{"table_element", "zn_programs_segment"}, {"id_element", "403"}, {"id_episode", "40"},
                  {"segment", "3"}, {"artist", "Redazione"}, {"title", "Meteo"}, {"months", "4094"}}},
    };
    // Only the named keys are compared, in the order they are written. The id_element is the
    // segment's own id, such as 401, while id_episode holds the program's id, 40.
    for (const auto& s : segments)
        EXPECT_EQ(pairs_named(section(xml, s.name),
                              {"table_element", "id_element", "id_episode", "segment", "artist", "title", "months"}),
                  s.expected)
            << s.name;
    EXPECT_EQ(section(xml, "row5").value("note"), "Dopo");
    // Counts sections written, not rows given: three rows went in and five came out.
    EXPECT_EQ(xml.rows_written, 5u);
}

// The program has its catalogue row, so nothing is missing; without segments there is just nothing
// to write. It is neither counted nor listed.
TEST(PlaylistXml, AProgramWithoutSegmentsWritesNothing) {
    Given given{{element("zn_programs", 40, RowMap{{"id", "40"}})}, {}};
    const exports::PlaylistXml xml = export_of(given);
    EXPECT_EQ(section_names(xml.document), (std::vector<std::string>{"General"}));
    EXPECT_EQ(xml.rows_written, 0u);
    EXPECT_TRUE(xml.missing.empty());
}

// The catalogue row of an automation has a `name` and no title, and that name is written under the
// key title.
TEST(PlaylistXml, AnAutomationRowCarriesItsChannelAndName) {
    Given given{{element("zn_automation", 3, RowMap{{"id", "3"}, {"name", "Collegamento"}, {"channel", "R1"}})}, {}};
    EXPECT_EQ(section(export_of(given), "row1").pairs(), (Pairs{{"table_element", "zn_automation"},
                                                                {"id_element", "3"},
                                                                {"id_episode", ""},
                                                                {"adjustable", ""},
                                                                {"chain", ""},
                                                                {"modifiedbyuser", ""},
                                                                {"channel", "R1"},
                                                                {"title", "Collegamento"}}));
}

TEST(PlaylistXml, RowsWithoutTheirElementAreListedAndLeftOut) {
    Given given;
    // Without a catalogue row the listing can only use the id and the title kept on the playlist
    // row.
    given.rows.push_back(element("zn_songs", 17, std::nullopt, "Volare"));
    // A catalogue row is present but there is no id, so this row is left out as well. Its listing
    // takes "Collegamento" from the catalogue row in preference to the playlist row's "vecchio".
    given.rows.push_back(element("zn_automation", 0, RowMap{{"name", "Collegamento"}}, "vecchio"));
    given.rows.push_back(element("zn_clips", 0, RowMap{{"title", "Sigla"}}, "vecchia"));
    // The complete song comes last and must still become row1, which shows that rows left out use
    // up no number.
    given.rows.push_back(element("zn_songs", 8, song_row(8, "Azzurro")));
    const exports::PlaylistXml xml = export_of(given);

    EXPECT_EQ(xml.missing, (std::vector<exports::MissingExportRow>{
                               {"zn_songs", 17, "Volare"}, {"zn_automation", 0, "Collegamento"}, {"zn_clips", 0, "Sigla"}}));
    EXPECT_EQ(section_names(xml.document), (std::vector<std::string>{"General", "row1"}));
    EXPECT_EQ(section(xml, "row1").value("id_element"), "8");
    EXPECT_EQ(xml.rows_written, 1u);
}

TEST(PlaylistXml, OnlyAnIntermissionRowCarriesTheIntermissionKeys) {
    // The stored IntermissionType as the model reads it, then whether the user toggled it.
    const struct {
        const char* why;
        std::int64_t stored;
        // Empty means the user did not touch the mark, which differs from false, where the user
        // removed it.
        std::optional<bool> toggled_to;
        Pairs expected;
    } cases[] = {
        {"stored 1", 1, std::nullopt, {{"intermissiontype", "1"}, {"intermissionstart", "90000"}}},
        {"stored 2 of the desktop program", 2, std::nullopt, {}},
        {"stored 3 of the desktop program", 3, std::nullopt, {}},
        {"stored 0", 0, std::nullopt, {}},
        {"stored 2, marked by the user", 2, true, {{"intermissiontype", "1"}, {"intermissionstart", "90000"}}},
        {"stored 1, unmarked by the user", 1, false, {}},
    };
    for (const auto& c : cases) {
        PlaylistRow row = element("zn_clips", 5, RowMap{{"id", "5"}});
        // The stored value has to be read first, as the user's choice overrides it. Stored 2 then
        // marked writes type 1, and stored 1 then unmarked writes neither key.
        playlist::read_intermission_type(row, c.stored);
        if (c.toggled_to) row.intermissiontype = *c.toggled_to;
        // The start is set in every case, so where the keys are absent the reason is the type and
        // not a start of zero.
        row.intermissionstartat = 90'000;
        Given given{{row}, {}};
        // Kept in a variable because `written` refers into it across several statements.
        const exports::PlaylistXml xml = export_of(given);
        const config::SettingsSection& written = section(xml, "row1");
        EXPECT_EQ(pairs_named(written, {"intermissiontype", "intermissionstart"}), c.expected) << c.why;
        // The row keys come first, in this order, whatever the row.
        ASSERT_GE(written.pairs().size(), 6u) << c.why;
        // Index 5 is the sixth and last of the fixed keys that open a row. The ASSERT above keeps
        // the index in range, and its failure ends the whole test, not just this case.
        EXPECT_EQ(written.pairs()[5].first, "modifiedbyuser") << c.why;
    }
}

}  // namespace
}  // namespace nuv::schedule::playlist_xml_test
