// The commercial lists of traffic systems: which format a text is, the spots read from each
// format, the dates of list names and the line operations of fixed-column lists.

#include "catalog/advimport/spot_lists.hpp"

#include "domain/text.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace spot_lists_test {

using namespace nuv::catalog::advimport;
using nuv::domain::Date;

// The text padded with blanks to a number of characters.
std::string padded(std::string text, std::size_t characters) {
    const std::size_t count = nuv::domain::character_count(text);
    if (count < characters) text.append(characters - count, ' ');
    return text;
}

// A fixed-column spot line of 57 characters: number, type, day YYMMDD, time, six unread
// characters, title in 30 columns, code in 6.
std::string etere_line(std::string_view day, std::string_view time, std::string_view title, std::string_view code) {
    return "0001 " + std::string(day) + std::string(time) + "000030" + padded(std::string(title), 30) + std::string(code);
}

const std::string kTrailer = "9999T000001";

TEST(SpotLists, DetectsTheFormatOfAList) {
    const std::string lista = "20,\"06:00:00\"\r\n1,\"ABC123\",3,x,\"Summer sale|CERT-9\"\r\n21\r\n";
    const std::string etere = etere_line("240315", "0600", "Summer sale", "ABC123") + "\r\n" + kTrailer + "\r\n";
    struct Case {
        std::string name;
        std::string text;
        std::optional<AdvListFormat> format;
    };
    const std::vector<Case> cases = {
        {"15-03-24 adv", lista, AdvListFormat::Lista},
        // A name without a day, or a day before 2011: no list, and the fixed-column test is
        // not tried.
        {"spots", lista, std::nullopt},
        {"15-03-10", lista, std::nullopt},
        {"15-03-24", "20,\"06-00\"\n", std::nullopt},  // no ":" at character 6
        {"15-03-24", "\n\n20,\"06:00\"\n", AdvListFormat::Lista},
        {"2024-03-15", etere, AdvListFormat::Etere},
        {"anything", etere, AdvListFormat::Etere},  // the name does not matter
        {"2024-03-15", etere_line("240315", "0600", "Summer sale", "ABC123") + "\n", std::nullopt},  // no trailer
        {"2024-03-15", "0001 240315\n" + kTrailer, AdvListFormat::Etere},
        {"2024-03-15", "0001 24031\n" + kTrailer, std::nullopt},  // ten characters
        {"2024-03-15", " inf 240315\n" + kTrailer, AdvListFormat::Etere},
        {"2024-03-15", "+1.5 2.4e31\n" + kTrailer, AdvListFormat::Etere},
        {"2024-03-15", "1,00 240315\n" + kTrailer, std::nullopt},  // a comma is no point here
        {"2024-03-15", "     240315\n" + kTrailer, std::nullopt},  // blank number
        {"2024-03-15", "0001 2403x5\n" + kTrailer, std::nullopt},
        {"2024-03-15", "0001 240315\n9999T", std::nullopt},  // a trailer of five characters
        {"2024-03-15", "", std::nullopt},
        {"2024-03-15", "\r\n\n\r\n", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(detect_list_format(c.name, c.text), c.format) << c.name << " / " << c.text;
}

TEST(SpotLists, ReadsTheCommaSeparatedFormat) {
    const std::string text =
        "1,\"EARLY\",1,x\r\n"
        "20,\"06:00:00\"\r\n"
        "1,\"ABC123\",3,x,\"Summer sale|CERT-9\"\r\n"
        "1,\"DEF456\",2.5,x\r\n"
        "20,\"07:3\r\n"  // eight characters: the break stays 0600
        "1,\"AB,C1\",3,x,\"T|C|D\"\"\r\n"
        "x\r\n"
        "\r\n"
        "21\r\n"
        "1,\"LATE\",x,x,\"\"Ad\"\"|\r\n"
        "1,\"M\",1,x,\"T|C|D\"\"\"\r\n";
    const std::optional<Date> day = Date{2024, 3, 15};
    const std::vector<AdvSpot> expected = {
        {"", "EARLY", "EARLY", "EARLY", "1", "", day},
        {"0600", "ABC123", "ABC123", "Summer sale", "3", "CERT-9", day},
        {"0600", "DEF456", "DEF456", "DEF456", "2.5", "", day},
        // A comma inside quotes separates like any other: code "AB, area from C1".
        {"0600", "AB", "AB", "x", "0", "", day},
        {"", "LATE", "LATE", "Ad", "0", "", day},
        {"", "M", "M", "T", "1", "C|D", day},
    };
    EXPECT_EQ(read_adv_list(AdvListFormat::Lista, "15-03-24 adv", text), expected);
}

TEST(SpotLists, ReadsTheAreaAsTheDesktopProgramDoes) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"3", "3"}, {"2.5", "2.5"}, {"3.0", "3"}, {"x", "0"}, {"", "0"}, {" 1 2", "12"}, {"-7.25", "-7.25"},
        {"1e400", "9223372036854775807"}, {"-1e400", "-9223372036854775808"}, {"1e-5", "0.00001"},
    };
    for (const auto& [field, area] : cases) {
        const std::vector<AdvSpot> spots = read_adv_list(AdvListFormat::Lista, "x", "1,C," + field + ",x,T");
        ASSERT_EQ(spots.size(), 1u) << field;
        EXPECT_EQ(spots[0].area, area) << field;
        EXPECT_EQ(spots[0].date, std::nullopt);
    }
}

TEST(SpotLists, ReadsTheFixedColumnFormat) {
    const std::string short_line = etere_line("240315", "0700", "Short", "ABC12");  // 56 characters
    ASSERT_EQ(short_line.size(), 56u);
    const std::string text = etere_line("240315", "0600", "Summer sale", "AB12  ") + "\r\n" +
                             etere_line("240315", "0630", "Caffè così buono", "XYZ789") + "tail\n" + short_line +
                             "\n\n" + kTrailer + "\r\n";
    for (const std::string name : {"2024-03-15", "Zut_FileJoin_2024-03-15", "2024-3-15"}) {
        const std::optional<Date> day = name == "2024-3-15" ? std::nullopt : std::optional<Date>(Date{2024, 3, 15});
        const std::vector<AdvSpot> expected = {
            {"0600", "AB12  ", "AB12  ", "Summer sale", "", "", day},
            // The title's columns end at character 50 whatever bytes its letters take.
            {"0630", "XYZ789", "XYZ789", "Caffè così buono", "", "", day},
        };
        EXPECT_EQ(read_adv_list(AdvListFormat::Etere, name, text), expected) << name;
    }
}

TEST(SpotLists, ReadsTheDatesOfNames) {
    using Reader = std::optional<Date> (*)(std::string_view);
    struct Case {
        Reader reader;
        std::string text;
        std::optional<Date> date;
    };
    const std::optional<Date> none;
    const std::vector<Case> cases = {
        {etere_list_date, "2024-03-15", Date{2024, 3, 15}},
        {etere_list_date, "Zut_FileJoin_2024-03-15", Date{2024, 3, 15}},
        {etere_list_date, "zut_FileJoin_2024-03-15", none},  // the prefix is case-sensitive
        {etere_list_date, "Zut_FileJoin_", none},
        {etere_list_date, "2024-3-15", none},
        {etere_list_date, "2024-02-30", none},
        {etere_list_date, "2024-02-29", Date{2024, 2, 29}},
        {etere_list_date, "2024/03/15", none},
        {etere_list_date, "2024-03-15x", none},
        {etere_list_date, "2024-0é-15", none},
        {etere_list_date, "2024--1-15", none},
        // Val of the year saturates instead of wrapping.
        {etere_list_date, "9e99-01-01", Date{2147483647, 1, 1}},
        {lista_name_date, "15-03-24 adv", Date{2024, 3, 15}},
        {lista_name_date, "15.03.24", Date{2024, 3, 15}},
        {lista_name_date, "15é03é24", Date{2024, 3, 15}},  // positions count characters
        {lista_name_date, "15-03-2", none},
        {lista_name_date, "29-02-23", none},
        {lista_name_date, "29-02-24", Date{2024, 2, 29}},
        {lista_name_date, "-1-03-24", none},
        {lista_name_date, "spots", none},
        {ddmmyy_date, "150324", Date{2024, 3, 15}},
        {ddmmyy_date, "1503244", Date{2024, 3, 15}},
        {ddmmyy_date, "150324é", Date{2024, 3, 15}},
        {ddmmyy_date, "15032", none},
        {ddmmyy_date, "310424", none},
        {ddmmyy_date, "1é0324", none},  // byte 2 inside a character
        {ddmmyy_date, "15032é", none},  // byte 6 inside a character
    };
    for (const Case& c : cases) EXPECT_EQ(c.reader(c.text), c.date) << c.text;
}

TEST(SpotLists, CutsFixedColumnListsByDay) {
    const std::string a = etere_line("150324", "0600", "A", "AAAAAA");
    const std::string b = etere_line("160324", "0600", "B", "BBBBBB");
    const std::string c = etere_line("150324", "0630", "C", "CCCCCC");
    const std::string text = a + "\r\n" + b + "\n\n" + "0001 15032\n" + "abc\n" + c + "\r\n" + kTrailer + "\r\n";
    const std::vector<EtereDateGroup> expected = {{"150324", {a, c}}, {"160324", {b}}};
    EXPECT_EQ(group_etere_lines_by_date(text), expected);
    EXPECT_EQ(etere_spot_lines(text), (std::vector<std::string>{a, b, "0001 15032", c}));
    EXPECT_EQ(group_etere_lines_by_date(""), std::vector<EtereDateGroup>{});
}

}  // namespace spot_lists_test
