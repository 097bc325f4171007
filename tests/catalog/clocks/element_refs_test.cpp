// Which elements of a clock name a row, and how asked rows and segment rows are handed out.

#include "catalog/clocks/element_refs.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace element_refs_test {

using namespace nuv::catalog;
using clocks::RowsFor;

// Builds a clock element with just the two fields the tests vary, the table name and the id; the
// others keep their defaults. The first test puts such elements to names_row and referenced_ids,
// while the other two tests work on plain row maps.
ClockElementRecord element(std::string table, std::int64_t id) {
    ClockElementRecord e;
    e.table_element = std::move(table);
    e.id_element = id;
    return e;
}

// Export and editor judge the same element differently, so each case is asked twice. An id of 0
// names a row for neither, -2 does so for the editor alone, and an empty table with id 3 for the
// export alone.
TEST(ElementRefs, WhichElementsNameARow) {
    const struct {
        ClockElementRecord element;
        bool for_export;
        bool for_editor;
    } cases[] = {
        {element("zn_songs", 4), true, true},
        {element("ZN_Filters", 4), true, true},
        {element("zn_blocks", 4), true, false},   // blocks only in exports
        {element("NOTE", 5), false, false},       // notes name nothing
        {element("note-x", 5), false, false},
        {element("PARAMETRIC-1", 5), false, true},  // looked up by the editor as a table
        {element("zn_songs", 0), false, false},
        {element("zn_songs", -2), false, true},
        {element("", 3), true, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(clocks::names_row(c.element, RowsFor::Export), c.for_export) << c.element.table_element;
        EXPECT_EQ(clocks::names_row(c.element, RowsFor::Editor), c.for_editor) << c.element.table_element;
    }
    const std::vector<ClockElementRecord> elements = {element("zn_songs", 4), element("ZN_SONGS", 4),
                                                      element("NOTE", 5), element("zn_clips", 2),
                                                      element("zn_songs", 1)};
    // Both spellings of zn_songs fall under one lower-case key. Ids keep element order and
    // repeats, hence 4, 4, 1, and NOTE gets no key.
    const std::map<std::string, std::vector<std::int64_t>> grouped = {{"zn_clips", {2}}, {"zn_songs", {4, 4, 1}}};
    EXPECT_EQ(clocks::referenced_ids(elements, RowsFor::Export), grouped);
}

TEST(ElementRefs, RowsInTheOrderAsked) {
    const std::vector<RowMap> rows = {{{"id", "4"}, {"title", "old"}}, {{"id", "9"}}, {{"id", "4"}, {"title", "new"}}};
    const std::vector<std::int64_t> asked = {9, 4, 7, 9};
    // Of two rows with id 4 the later one is handed out. The missing id 7 is skipped without a
    // gap, and 9, asked twice, comes twice.
    const std::vector<RowMap> expected = {{{"id", "9"}}, {{"id", "4"}, {"title", "new"}}, {{"id", "9"}}};
    EXPECT_EQ(clocks::rows_in_asked_order(rows, asked), expected);
}

TEST(ElementRefs, SegmentShownInItsProgramRow) {
    const RowMap program = {{"id", "20"}, {"title", "Programma"}, {"category", "TALK"}, {"duration", "3600000"},
                            {"markin", "5"}, {"filename", "p.mp4"}};
    const RowMap segment = {{"id", "32"}, {"id_element", "20"}, {"title", "Parte 2"}, {"duration", "900000"},
                            {"segment", "2"}, {"filename", "s2.mp4"}, {"volume", "90"}};
    const RowMap shown = clocks::segment_in_program(segment, program);
    // The segment's own values win, and category, which it lacks, comes from the program. The
    // program's markin of 5 is not passed on but comes out empty, as do keys neither row has.
    // id_element is dropped.
    const RowMap expected = {{"id", "32"},       {"title", "Parte 2"},   {"category", "TALK"}, {"duration", "900000"},
                             {"markin", ""},     {"filename", "s2.mp4"}, {"fileaudio", ""},    {"radiofileaudio", ""},
                             {"image", ""},      {"intro", ""},          {"markout", ""},      {"outtro", ""},
                             {"segment", "2"},   {"volume", "90"},       {"executionmode", ""}};
    EXPECT_EQ(shown, expected);
}

}  // namespace element_refs_test
