// The spots of commercial lists made into new commercials, broadcast days and the per-day
// commercial document of the playout system.

#include "catalog/advimport/spot_keys.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace spot_keys_test {

using namespace nuv::catalog::advimport;
using nuv::config::SettingsSection;
using nuv::domain::Date;

// The code fills two text fields and the title is built from it, so spot("0600", "A") carries "A"
// twice, the title "title A", area "1" and no certificate. It is used three times, so it is copied
// and not moved as the time is.
AdvSpot spot(std::string time, std::string code, std::optional<Date> date = std::nullopt) {
    return {std::move(time), code, code, "title " + code, "1", "", date};
}

// The result points into the caller's vector, which must outlive it and must not grow meanwhile.
// Passing a temporary would leave dangling pointers once the calling expression ends.
std::vector<const AdvSpot*> pointers(const std::vector<AdvSpot>& spots) {
    std::vector<const AdvSpot*> out;
    // The loop variable has to be a reference: with a copy, each stored address would be that of a
    // variable gone after its pass.
    for (const AdvSpot& s : spots) out.push_back(&s);
    return out;
}

// The codes of each section of the document: section name, then code{n} for n from 1.
std::vector<std::vector<std::string>> codes_by_section(const nuv::config::SettingsDoc& document) {
    std::vector<std::vector<std::string>> out;
    for (const SettingsSection& section : document.sections()) {
        out.push_back({section.name()});
        // The walk stops at the first number find has no key for, so a gap in the numbering hides
        // the later codes and shows up as a mismatch. Keys code1 = A and code2 = B in h0600 give
        // {"h0600", "A", "B"}.
        for (std::size_t n = 1; const std::string* code = section.find("code" + std::to_string(n)); ++n)
            out.back().push_back(*code);
    }
    return out;
}

// Pointers are compared, not contents, so the result must refer to the caller's own spots, in list
// order. The second "A" is dropped although its time differs, while "a" stays because codes are
// case-sensitive here.
TEST(SpotKeys, KeepsTheFirstSpotOfEachCode) {
    const std::vector<AdvSpot> spots = {spot("0600", "A"), spot("0600", "B"), spot("0630", "A"), spot("0700", "a")};
    EXPECT_EQ(first_spot_per_code(spots), (std::vector<const AdvSpot*>{&spots[0], &spots[1], &spots[3]}));
    EXPECT_TRUE(first_spot_per_code({}).empty());
}

// Only neighbours with the same day are joined. The last spot returns to the first day after other
// runs and so opens a fourth group, and the two undated spots form a run of their own.
TEST(SpotKeys, GroupsRunsOfOneDay) {
    const Date first{2024, 3, 15};
    const Date second{2024, 3, 16};
    const std::vector<AdvSpot> spots = {spot("0600", "A", first), spot("0630", "B", first), spot("0600", "C"),
                                        spot("0600", "D"),        spot("0600", "E", second), spot("0700", "F", first)};
    const std::vector<AdvDay> days = group_spots_by_day(spots);
    // A fatal check, since the loop below indexes the four expected groups by the size of the
    // result.
    ASSERT_EQ(days.size(), 4u);
    const std::vector<std::pair<std::optional<Date>, std::vector<const AdvSpot*>>> expected = {
        {first, {&spots[0], &spots[1]}}, {std::nullopt, {&spots[2], &spots[3]}}, {second, {&spots[4]}}, {first, {&spots[5]}}};
    for (std::size_t i = 0; i < days.size(); ++i) {
        EXPECT_EQ(days[i].date, expected[i].first) << i;
        EXPECT_EQ(days[i].spots, expected[i].second) << i;
    }
}

// Numbering goes on per section across the whole list: in the third case D is the third spot of
// 0600 and becomes code3, though it stands in that break's second run. Sections keep the order in
// which their times first appear.
TEST(SpotKeys, NumbersTheSpotsOfEachBreak) {
    using Sections = std::vector<std::vector<std::string>>;
    struct Case {
        std::vector<AdvSpot> spots;
        Sections sections;
    };
    const std::vector<Case> cases = {
        {{spot("0600", "A"), spot("0600", "B"), spot("0630", "C")}, {{"h0600", "A", "B"}, {"h0630", "C"}}},
        // A break that comes back after another runs on: no sold spot is written over.
        {{spot("0600", "A"), spot("0630", "B"), spot("0600", "C")}, {{"h0600", "A", "C"}, {"h0630", "B"}}},
        {{spot("0600", "A"), spot("0630", "B"), spot("0600", "C"), spot("0600", "D"), spot("0630", "E")},
         {{"h0600", "A", "C", "D"}, {"h0630", "B", "E"}}},
        // Spots outside any break; a time in other letter case finds the same section.
        {{spot("", "A"), spot("", "B"), spot("ab", "C"), spot("AB", "D")}, {{"h", "A", "B"}, {"hab", "C", "D"}}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        const nuv::config::SettingsDoc document = write_spot_keys(pointers(c.spots));
        EXPECT_EQ(document.root, "Settings");
        // Only names and codes are compared here. The spot count is printed to tell which case
        // failed.
        EXPECT_EQ(codes_by_section(document), c.sections) << c.spots.size();
    }
}

// The third spot returns to 0600 after 0630, so it must become number 2 of the first section. The
// date of the spots appears nowhere in the document.
TEST(SpotKeys, WritesTheDayDocument) {
    const std::vector<AdvSpot> spots = {
        {"0600", "ABC123", "ABC123", "Summer sale", "3", "CERT-9", Date{2024, 3, 15}},
        {"0630", "XYZ789", "XYZ789", "Caffè & co", "2.5", "", Date{2024, 3, 15}},
        {"0600", "DEF456", "DEF456", "DEF456", "", "", Date{2024, 3, 15}},
    };
    const nuv::config::SettingsDoc document = write_spot_keys(pointers(spots));
    ASSERT_EQ(document.sections().size(), 2u);
    EXPECT_EQ(document.sections()[0].name(), "h0600");
    // Every key of a spot is set, empty values included: the file writer leaves those out.
    EXPECT_EQ(document.sections()[0].pairs(),
              (std::vector<SettingsSection::Pair>{{"code1", "ABC123"},
                                        {"title1", "Summer sale"},
                                        {"file1", "ABC123"},
                                        {"area1", "3"},
                                        {"certificate1", "CERT-9"},
                                        {"code2", "DEF456"},
                                        {"title2", "DEF456"},
                                        {"file2", "DEF456"},
                                        {"area2", ""},
                                        {"certificate2", ""}}));
    // The text is compared byte for byte: a UTF-8 byte order mark, CRLF line ends, none after the
    // closing tag, and "&" escaped. The empty area2 and certificate2, and certificate1 of h0630,
    // have no element.
    const std::string expected =
        "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
        "<Settings>\r\n"
        "   <h0600>\r\n"
        "      <code1>ABC123</code1>\r\n"
        "      <title1>Summer sale</title1>\r\n"
        "      <file1>ABC123</file1>\r\n"
        "      <area1>3</area1>\r\n"
        "      <certificate1>CERT-9</certificate1>\r\n"
        "      <code2>DEF456</code2>\r\n"
        "      <title2>DEF456</title2>\r\n"
        "      <file2>DEF456</file2>\r\n"
        "   </h0600>\r\n"
        "   <h0630>\r\n"
        "      <code1>XYZ789</code1>\r\n"
        "      <title1>Caffè &amp; co</title1>\r\n"
        "      <file1>XYZ789</file1>\r\n"
        "      <area1>2.5</area1>\r\n"
        "   </h0630>\r\n"
        "</Settings>";
    EXPECT_EQ(document.to_xml(), expected);
}

}  // namespace spot_keys_test
