// The catalog fields of an element in the playout files: marks the user changed over the
// catalog's, zero written empty, flags, validity, the modification date of the tables that
// carry one, a segment's fields merged with its program's, and the copyright, validity range
// and frame rate rules.
#include "schedule/formats/element_fields.hpp"

#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nuv::schedule::element_fields_test {
namespace {

using catalog::RowMap;
using exports::ElementFieldMode;
using Pairs = std::vector<std::pair<std::string, std::string>>;

// Writes catalog rows into a settings section through write_element_fields and checks single keys,
// mostly by name. Two helpers cover the two modes: an element, which is read from one row, and a
// segment, which is merged from its own row and its program's. Both return the filled section in
// this wrapper, whose lookup tells a key that is absent from one that is written empty. Many of
// the rules under test turn on that difference.
struct Written {
    config::SettingsSection section{"row1"};

    // Gives nullopt for a key that was never written and an empty string for one written without a
    // value. The value is copied, so it can outlive the section.
    std::optional<std::string> operator[](std::string_view key) const {
        const std::string* value = section.find(key);
        return value ? std::optional<std::string>(*value) : std::nullopt;
    }
};

// An element has no parent, so the same row is passed for both row arguments.
Written element_fields(const RowMap& row, std::string_view table = "zn_songs", const catalog::MarkFields& marks = {},
                       bool by_user = false, const exports::ElementFieldExtras& extras = {}) {
    Written out;
    exports::write_element_fields(out.section, table, row, row, ElementFieldMode::Element, marks, by_user, extras);
    return out;
}

// Passes no marks and no user change, so the marks written can only come from the two rows. The
// program goes first and the segment second; swapping them would reverse every merge rule.
Written segment_fields(const RowMap& program, const RowMap& segment, const exports::ElementFieldExtras& extras = {}) {
    Written out;
    exports::write_element_fields(out.section, "zn_programs_segment", program, segment, ElementFieldMode::Segment, {},
                                  false, extras);
    return out;
}

// The user flag picks the source and the zero rule comes after it. A catalog 0 with an own value
// of 700 is written empty, so the element's value does not step in when the catalog has none.
TEST(ElementFields, MarksAreTheUsersOnceChangedAndZeroIsWrittenEmpty) {
    const struct {
        const char* why;
        std::string catalog;
        bool by_user;
        std::int64_t own;
        std::string expected;
    } cases[] = {
        {"catalog 0", "0", false, 700, ""},
        {"catalog value, own ignored", "1200", false, 1500, "1200"},
        {"changed by the user", "1200", true, 1500, "1500"},
        {"changed by the user to 0", "1200", true, 0, ""},
        {"catalog without the column", "", false, 0, ""},
    };
    for (const auto& c : cases) {
        RowMap row{{"duration", "0"}};
        // An empty catalog text stands for a row without these columns at all. The keys are still
        // expected, with an empty value.
        if (!c.catalog.empty()) {
            row["markin"] = c.catalog;
            row["outtro"] = c.catalog;
            row["executionmode"] = c.catalog;
        }
        catalog::MarkFields marks;
        marks.markin = c.own;
        marks.outtro = c.own;
        marks.executionmode = c.own;
        const Written written = element_fields(row, "zn_songs", marks, c.by_user);
        EXPECT_EQ(written["markin"], c.expected) << c.why;
        EXPECT_EQ(written["outtro"], c.expected) << c.why;
        EXPECT_EQ(written["executionmode"], c.expected) << c.why;
        // The duration is 0 in each case and is written empty whether or not the user changed the
        // marks.
        EXPECT_EQ(written["duration"], "") << c.why;
    }
}

TEST(ElementFields, ZeroEmptyColumnsAndFlags) {
    const RowMap row{{"cropl", "0"}, {"cropt", "12"}, {"track", "0"}, {"bpm", "120"}, {"videowidth", "0"},
                     {"mediaexist", "2"}, {"ignoredunimportantrules", "0"}, {"id_automationdefault", "0"},
                     {"audioprofile", "3"}, {"artist", "0"}};
    const Written written = element_fields(row);
    // A 0 is emptied in number columns only: the artist named 0 keeps its text. A mediaexist of 2
    // is written as 1, and two columns are written under other keys, such as id_automationdefault
    // as default_automation.
    const Pairs expected = {{"cropl", ""},     {"cropt", "12"}, {"track", ""},
                            {"bpm", "120"},    {"videowidth", ""}, {"mediaexist", "1"},
                            {"ignored_unimportant_rules", ""}, {"default_automation", ""},
                            {"audioprofile", "3"}, {"artist", "0"}};
    for (const auto& [key, value] : expected) EXPECT_EQ(written[key], value) << key;
    // The flag also accepts the word true, not just a number.
    EXPECT_EQ(element_fields(RowMap{{"mediaexist", "true"}})["mediaexist"], "1");
    EXPECT_EQ(element_fields(RowMap{})["mediaexist"], "");
}

// Full sets are kept here: 8190 and 16777215 come out unchanged, while the clock file writes both
// as empty. Code that both formats use must not fold them.
TEST(ElementFields, MonthsAndHoursAreWrittenAsStored) {
    const RowMap row{{"validmonths", "8190"}, {"validhoursweekly3", "16777215"}, {"validhoursweekly7", "4095"}};
    const Written written = element_fields(row);
    EXPECT_EQ(written["months"], "8190");
    EXPECT_EQ(written["hours3"], "16777215");
    EXPECT_EQ(written["hours7"], "4095");
    EXPECT_EQ(written["hours1"], "");
    // There are seven hour keys. A column that is missing gives an empty value, as for hours1, but
    // an eighth key does not exist.
    EXPECT_EQ(written["hours8"], std::nullopt);
}

// The table is known by what follows the first underscore, without regard to case: R1_Commercials
// counts as commercials, and zn_programs_segment as programs_segment, which is not the same as
// programs. An empty date leaves the key out instead of writing it empty.
TEST(ElementFields, TheModificationDateOnlyForTheTablesThatCarryIt) {
    const struct {
        const char* table;
        std::string date;
        std::optional<std::string> expected;
    } cases[] = {
        {"zn_songs", "2024-05-01 10:00:00", "2024-05-01 10:00:00"},
        {"R1_Commercials", "2024-05-01", "2024-05-01"},
        {"zn_programs_segment", "2024-05-01", "2024-05-01"},
        {"zn_shows_episodes_segment", "2024-05-01", "2024-05-01"},
        {"zn_jingles", "2024-05-01", std::nullopt},
        {"zn_programs", "2024-05-01", std::nullopt},
        {"songs", "2024-05-01", "2024-05-01"},  // no channel: the whole text is the table
        {"zn_songs", "", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(element_fields(RowMap{{"modifydate", c.date}}, c.table)["datemodified"], c.expected) << c.table;
}

// Both rows fill most of the same columns with different values, so each expected value shows
// which row it came from.
TEST(ElementFields, ASegmentTakesItsFileFromTheSegmentAndItsDescriptionFromTheProgram) {
    const RowMap program{{"channel", "R1"},        {"artist", "Redazione"},  {"title", "Notiziario"},
                         {"validmonths", "4094"},  {"validhoursweekly1", "7"}, {"mixin", "300"},
                         {"markin", "999"},        {"filename", "programma.mp4"}, {"modifydate", "2024-05-01"}};
    const RowMap segment{{"segment", "2"},       {"filename", "servizi.mp4"}, {"title", "Servizi"},
                         {"validmonths", "8190"}, {"validhoursweekly1", "1"}, {"mixin", "100"},
                         {"markin", "40"},        {"channel", "R2"}};
    const Written written = segment_fields(program, segment);
    // The segment gives its number, file, title and markin of 40. The program gives the channel,
    // months, hours and the mixin of 300, although the segment has its own value for each, so
    // markin and mixin do not follow the same row.
    const Pairs expected = {{"channel", "R1"},    {"segment", "2"},       {"filename", "servizi.mp4"},
                            {"title", "Servizi"}, {"artist", "Redazione"}, {"months", "4094"},
                            {"hours1", "7"},      {"mixin", "300"},       {"markin", "40"},
                            {"datemodified", "2024-05-01"}};
    for (const auto& [key, value] : expected) EXPECT_EQ(written[key], value) << key;
    // The segment number has a fixed place as the second key, so the position is checked too.
    EXPECT_EQ(written.section.pairs()[1].first, "segment");

    // An element has no segment key; its validity is its own.
    const Written element = element_fields(segment);
    EXPECT_EQ(element["segment"], std::nullopt);
    EXPECT_EQ(element["months"], "8190");
}

TEST(ElementFields, TheFileNameOverrideWhenGivenAndNotEmpty) {
    const RowMap row{{"filename", "catalogo.mp3"}};
    // No name and an empty name both mean that the catalog's file name stays.
    const struct {
        std::optional<std::string_view> file_name;
        std::string expected;
    } cases[] = {
        {std::nullopt, "catalogo.mp3"},
        {"", "catalogo.mp3"},
        {"blocco.mp3", "blocco.mp3"},
    };
    for (const auto& c : cases) {
        exports::ElementFieldExtras extras;
        extras.file_name = c.file_name;
        EXPECT_EQ(element_fields(row, "zn_songs", {}, false, extras)["filename"], c.expected) << c.expected;
    }
}

// Each text is taken from the first row that has it set: segment, program, then show. Empty counts
// as unset, and so does 0 for numbers 2 to 4.
TEST(ElementFields, CopyrightTextsFallBackToTheProgramThenTheShow) {
    const RowMap program{{"copyr1", "Programma"}, {"copyr2", "22"}, {"copyr3", "0"}, {"copyr5", "P5"}};
    const RowMap segment{{"copyr1", ""}, {"copyr2", "0"}, {"copyr3", "0"}, {"copyr4", "0"}, {"copyr6", "0"}};
    const RowMap show{{"copyr3", "Show3"}, {"copyr5", "S5"}, {"copyr7", "S7"}};

    // Run without a show first, so copyr3, which is 0 in both rows, has nothing left to fall back
    // on.
    const Written no_show = segment_fields(program, segment);
    EXPECT_EQ(no_show["copyr1"], "Programma");
    EXPECT_EQ(no_show["copyr2"], "22");  // the segment's "0" is unset among 2 to 4
    EXPECT_EQ(no_show["copyr3"], "");    // "0" everywhere: written empty
    EXPECT_EQ(no_show["copyr4"], "");
    EXPECT_EQ(no_show["copyr5"], "P5");
    EXPECT_EQ(no_show["copyr6"], "0");  // a "0" outside 2 to 4 is a value
    EXPECT_EQ(no_show["copyr10"], "");

    exports::ElementFieldExtras extras;
    // Only the address is kept, so the show row must live until the fields are written.
    extras.show = &show;
    const Written with_show = segment_fields(program, segment, extras);
    // Segment and program both hold 0 for copyr3, so the show's text is reached. For copyr7
    // neither row has the column, which leads to the show in the same way.
    EXPECT_EQ(with_show["copyr3"], "Show3");
    EXPECT_EQ(with_show["copyr5"], "P5");  // the program's comes first
    EXPECT_EQ(with_show["copyr7"], "S7");

    // An element reads no other row.
    const Written element = element_fields(RowMap{{"copyr1", ""}, {"copyr2", "0"}});
    EXPECT_EQ(element["copyr1"], "");
    EXPECT_EQ(element["copyr2"], "");
}

// One given end is enough for a range: a missing start becomes 19900101 and a missing end
// 20801231. With neither, the value is empty and not the widest range.
TEST(ElementFields, TheValidityRangeFillsAMissingEnd) {
    const struct {
        std::string from, to, expected;
    } cases[] = {
        {"20240101", "", "20240101 20801231"},
        {"", "20241231", "19900101 20241231"},
        {"20240101", "20241231", "20240101 20241231"},
        {"", "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(element_fields(RowMap{{"validityfrom", c.from}, {"validityto", c.to}})["validityrange"], c.expected)
            << c.from << "|" << c.to;
}

// The stored text is written back untouched, spaces and sign included; the number is read only to
// decide. 1e999 is too large for a double but is not zero, so it stays, while 0.0 and -0 are zero
// in another spelling. A plain strtod would not do as the check: it reads 0x19 as 25 and stops
// quietly at the f of 25fps.
TEST(ElementFields, TheFrameRateOnlyWhenItIsANumberOtherThanZero) {
    const struct {
        std::string stored, expected;
    } cases[] = {
        {"25", "25"},      {"29.97", "29.97"}, {" 25 ", " 25 "}, {"+25", "+25"}, {"-1e1", "-1e1"},
        {".5", ".5"},      {"INF", "INF"},     {"NaN", "NaN"},   {"1e999", "1e999"},
        {"0", ""},         {"0.0", ""},        {"-0", ""},       {"abc", ""},    {"", ""},
        {"25fps", ""},     {"0x19", ""},       {"+-1", ""},      {"25,0", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(element_fields(RowMap{{"videofps", c.stored}})["videofps"], c.expected) << "'" << c.stored << "'";
}

// Without the switch the key is absent; with it the key is there even for a 0, which is written
// empty.
TEST(ElementFields, TheTimeExtensionOnlyWhenAskedFor) {
    const RowMap row{{"timeextension", "0"}};
    EXPECT_EQ(element_fields(row)["timeextension"], std::nullopt);
    exports::ElementFieldExtras extras;
    extras.time_extension = true;
    EXPECT_EQ(element_fields(row, "zn_songs", {}, false, extras)["timeextension"], "");
    EXPECT_EQ(element_fields(RowMap{{"timeextension", "30"}}, "zn_songs", {}, false, extras)["timeextension"], "30");
}

// Setting a key that exists replaces its value where it stands: title stays second and changes
// from vecchio to Volare. New keys are added behind the ones already there, from channel to
// refrainmixout.
TEST(ElementFields, KeysAlreadyInTheSectionKeepTheirPlace) {
    Written written;
    written.section.set("table_element", "zn_songs");
    written.section.set("title", "vecchio");
    exports::write_element_fields(written.section, "zn_songs", RowMap{{"title", "Volare"}},
                                  RowMap{{"title", "Volare"}}, ElementFieldMode::Element, {}, false, {});
    EXPECT_EQ(written.section.pairs()[0], (std::pair<std::string, std::string>{"table_element", "zn_songs"}));
    EXPECT_EQ(written.section.pairs()[1], (std::pair<std::string, std::string>{"title", "Volare"}));
    EXPECT_EQ(written.section.pairs()[2].first, "channel");
    EXPECT_EQ(written.section.pairs().back().first, "refrainmixout");
}

}  // namespace
}  // namespace nuv::schedule::element_fields_test
