// The checks of filter and rule sheets before they are counted or stored, and the elements
// whose conditions come back in separate runs.

#include "catalog/filters/sheet_checks.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sheet_checks_test {

using namespace nuv::catalog;
using namespace nuv::catalog::filters;

// Repeats a piece as often as asked, and gives an empty text for zero or less. The tests call it
// with accented letters, which take two bytes each in UTF-8, so 200 of them are 400 bytes and a
// limit counted in bytes would refuse what these tests accept.
std::string repeated(std::string_view piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

// The tables a filter may be drawn from in these tests. The name dcp is absent, which its refusal
// case relies on.
const std::vector<std::string> kArchives = {"songs", "clips", "commercials", "programs"};

// Builds a filter that passes the check as it stands, so a refused case can be traced to the one
// thing it changes.
Filter songs_filter(std::vector<FilterDetail> details = {}) {
    Filter filter;
    filter.channel = "RDS";
    filter.description = "Anni ottanta";
    filter.table_element = "songs";
    filter.details = std::move(details);
    return filter;
}

TEST(SheetChecks, FilterRefusals) {
    struct Case {
        std::string name;
        Filter filter;
        std::vector<std::string> archives;
        std::string message;
    };
    Filter blank = songs_filter();
    // Blanks and a tab count as no description, because the text is trimmed before it is judged.
    blank.description = " \t ";
    Filter long_description = songs_filter();
    // One character over the limit of 200. The other side of the boundary, exactly 200, is
    // accepted in FilterNormalised.
    long_description.description = repeated("è", 201);
    Filter dcp = songs_filter();
    dcp.table_element = "dcp";
    Filter padded_table = songs_filter();
    // The table name is not trimmed: the trailing blank makes it unknown and is quoted in the
    // message, hence the two blanks in the expected text.
    padded_table.table_element = "songs ";
    // Each row pairs one refusal with its full message. Names and values are quoted as entered,
    // blanks included. A filter number of 0 and one that cannot be read give the same message, and
    // "4;7" is refused because properties are separated by commas.
    const std::vector<Case> cases = {
        {"no description", blank, kArchives, "Inserire la descrizione"},
        {"201 characters", long_description, kArchives, "Descrizione: al massimo 200 caratteri"},
        {"a table not offered", dcp, kArchives, "archivio dcp non valido"},
        {"a table with a blank", padded_table, kArchives, "archivio songs  non valido"},
        {"no archives", songs_filter(), {}, "archivio songs non valido"},
        {"unknown element", songs_filter({{"category", "Rock", "", false}, {" Groupnam ", "A", "", false}}), kArchives,
         "campo  Groupnam  sconosciuto"},
        {"no filter chosen", songs_filter({{"filter", "0", "", false}}), kArchives, "Scegliere il filtro"},
        {"a filter chosen by no number", songs_filter({{"filter", "abc", "", false}}), kArchives,
         "Scegliere il filtro"},
        {"a property that is no number", songs_filter({{"props", "4;7", "", false}}), kArchives,
         "proprietà 4;7 non valida"},
        {"filters and selections", songs_filter({{"filter", "3", "", false}, {"GROUPNAME", "A", "", false}}), kArchives,
         "Filtri e selezioni non si possono usare insieme"},
    };
    for (const auto& c : cases) {
        const auto checked = validate_filter(c.filter, c.archives);
        // The assertion has to stop the test here, since reading error() below needs a result that
        // holds one. The first case wrongly accepted therefore ends the loop, and the later cases
        // are not run.
        ASSERT_FALSE(checked.has_value()) << c.name;
        EXPECT_EQ(checked.error().message(), c.message) << c.name;
    }
}

TEST(SheetChecks, FilterNormalised) {
    // Nine conditions go in and eight come out in the same order, as the one with a blank name is
    // dropped. Names become upper case. Numbers are held in range: year 3000 becomes 2200, moods
    // -1 and 12 become 0 and 9, and a text such as "abc" becomes 0. NATIONAL turns "yes" into 0
    // and -2 into 1. "4, 4, 7," loses its repeat and its empty part and becomes "4,7".
    Filter filter = songs_filter({
        {"  ", "dropped", "", true},
        {"category", " Rock ", "stale", true},
        {"Year", "3000", "abc", true},
        {"mood", "-1", "12", false},
        {"opener", "0.4", "x", true},
        {"national", "yes", "", false},
        {"NATIONAL", "-2", "", false},
        {"props", "4, 4, 7,", "x", true},
        {"props", " , ", "", false},
    });
    // With the outer blanks this is 203 characters, so it passes because trimming comes before the
    // length check.
    filter.description = "  " + repeated("à", 200) + " ";
    filter.table_element = "Songs";
    filter.position = 10'001;
    filter.shuffle_perc = -4;
    // Zero, negative and repeated rule numbers are dropped. The rest keep their order and are not
    // sorted, which leaves 5 before 2.
    filter.rules = {0, -3, 5, 5, 2};
    const Filter checked = validate_filter(filter, kArchives).value();

    // The second value is emptied where the element does not use it, as with "stale" on CATEGORY,
    // and the flag is reset on OPENER but kept on CATEGORY, YEAR and PROPS. The blanks inside "
    // Rock " stay, because that value is free text.
    Filter expected = songs_filter({
        {"CATEGORY", " Rock ", "", true},
        {"YEAR", "2200", "0", true},
        {"MOOD", "0", "9", false},
        {"OPENER", "0", "", false},
        {"NATIONAL", "0", "", false},
        {"NATIONAL", "1", "", false},
        {"PROPS", "4,7", "", true},
        {"PROPS", "", "", false},
    });
    expected.description = repeated("à", 200);
    expected.position = 10'000;
    expected.shuffle_perc = 0;
    expected.rules = {5, 2};
    EXPECT_EQ(checked, expected);

    // A filter of filters only, and a filter without conditions, pass.
    const Filter of_filters =
        validate_filter(songs_filter({{"Filter", " 12.9", "x", true}, {"filter", "3", "", false}}), kArchives).value();
    // " 12.9" is read past its leading blank and loses its fraction, giving 12. The unused second
    // value and the flag are cleared as well.
    EXPECT_EQ(of_filters.details, (std::vector<FilterDetail>{{"FILTER", "12", "", false}, {"FILTER", "3", "", false}}));
    // The offered archives match whatever their case: "SONGS" admits a filter on "songs".
    EXPECT_TRUE(validate_filter(songs_filter(), std::vector<std::string>{"SONGS"}).has_value());
}

Rule rule_of(std::vector<RuleDetail> details, std::string from = "songs") {
    Rule rule;
    rule.channel = "RDS";
    rule.description = "Separazione";
    rule.from = std::move(from);
    rule.important = false;
    rule.details = std::move(details);
    return rule;
}

// Leaves distance_type and selection_mode at their defaults, so the values expected for them in
// RuleNormalised have to be set by hand. Lengths and distances are in milliseconds.
RuleDetail rule_detail(std::int64_t type, std::string field, std::int64_t min = 0, std::int64_t max = 0,
                       std::int64_t distance = 0) {
    RuleDetail detail;
    detail.rule_type = type;
    detail.fieldname = std::move(field);
    detail.value_min = min;
    detail.value_max = max;
    detail.distance = distance;
    return detail;
}

TEST(SheetChecks, RuleRefusals) {
    struct Case {
        std::string name;
        Rule rule;
        std::string message;
    };
    Rule blank = rule_of({});
    blank.description = "";
    Rule long_description = rule_of({});
    long_description.description = repeated("ü", 201);
    // Rows are numbered from 1 and the first bad one decides: type 9 in row 3 is reported, not the
    // TEXTURE of row 4. A distance of 3'630'000 ms is 60 minutes and 30 seconds, so HH:MM cannot
    // show it, and 90'500 ms is 90.5 seconds, which HH:MM:SS cannot show. TEXTURE is refused with
    // type 0 but accepted with type 4 in the next test.
    const std::vector<Case> cases = {
        {"no description", blank, "Inserire la descrizione"},
        {"201 characters", long_description, "Descrizione: al massimo 200 caratteri"},
        {"another table", rule_of({}, " Dcp "), "archivio  Dcp  non valido"},
        {"the third detail's type",
         rule_of({rule_detail(0, "TITLE"), rule_detail(1, "ARTIST"), rule_detail(9, "TITLE"),
                  rule_detail(0, "TEXTURE")}),
         "riga 3: tipo di regola 9 non valido"},
        {"a distance that is no whole minute", rule_of({rule_detail(1, "ARTIST", 0, 0, 3'630'000)}),
         "riga 1: Distanza: il formato deve essere HH:MM"},
        {"a length that is no whole second",
         rule_of({rule_detail(3, "LENGTH", 60'000, 120'000), rule_detail(3, "LENGTH", 90'500, 0)}),
         "riga 2: Valore: il formato deve essere HH:MM:SS"},
        {"texture apart", rule_of({rule_detail(0, "texture")}),
         "riga 1: campo texture non valido per questo tipo di regola"},
    };
    for (const auto& c : cases) {
        // No list of archives is passed here, unlike validate_filter, so the accepted tables do
        // not come from the caller.
        const auto checked = validate_filter_head(c.rule);
        ASSERT_FALSE(checked.has_value()) << c.name;
        EXPECT_EQ(checked.error().message(), c.message) << c.name;
    }
}

TEST(SheetChecks, RuleNormalised) {
    // Limits given the wrong way round are swapped: 120'000 and 60'000 become 60'000 to 120'000.
    // The allowed range depends on field and type: TEXTURE of type 4 raises -120 to -99, LAYER of
    // type 4 keeps -100, and LAYER of type 3 raises it to 0.
    Rule rule = rule_of({
        rule_detail(1, "artist", 0, 0, 3'600'000),
        rule_detail(3, "LENGTH", 120'000, 60'000),
        rule_detail(4, "TEXTURE", -120, 50),
        rule_detail(4, "LAYER", -100, 100),
        rule_detail(3, "LAYER", -100, 100),
    }, " Clips ");
    rule.description = " " + repeated("ò", 200) + "\t";
    const Rule checked = validate_filter_head(rule).value();

    // The row of type 1 is expected with distance_type 1, and those of types 3 and 4 with
    // selection_mode 1.
    RuleDetail offset = rule_detail(1, "ARTIST", 0, 0, 3'600'000);
    offset.distance_type = 1;
    RuleDetail length = rule_detail(3, "LENGTH", 60'000, 120'000);
    length.selection_mode = 1;
    RuleDetail texture = rule_detail(4, "TEXTURE", -99, 50);
    texture.selection_mode = 1;
    RuleDetail step = rule_detail(4, "LAYER", -100, 100);
    step.selection_mode = 1;
    RuleDetail range = rule_detail(3, "LAYER", 0, 100);
    range.selection_mode = 1;
    Rule expected = rule_of({offset, length, texture, step, range}, "clips");
    expected.description = repeated("ò", 200);
    EXPECT_EQ(checked, expected);

    // A rule may name no table: the empty text passes and stays empty.
    EXPECT_EQ(validate_filter_head(rule_of({}, "")).value().from, "");
    EXPECT_EQ(validate_filter_head(rule_of({}, "SONGS")).value().from, "songs");
}

// An element is split when it returns after a different one has come between. In A A B A B C A, A
// returns at the fourth place and B at the fifth; the last A adds nothing, because each split
// element is listed once. C occurs once and is left out.
TEST(SheetChecks, ElementsInSplitRuns) {
    // Takes the names by value so that they can be moved into the list. The other members are the
    // same for every condition, so the names alone decide the result.
    const auto details = [](std::vector<std::string> elements) {
        std::vector<FilterDetail> list;
        for (auto& element : elements) list.push_back({std::move(element), "x", "", false});
        return list;
    };
    using Elements = std::vector<std::string>;
    const std::vector<std::pair<Elements, Elements>> cases = {
        {{"A", "A", "B", "A", "B", "C", "A"}, {"A", "B"}},
        {{"B", "A", "B", "A"}, {"B", "A"}},
        {{"A", "a", "A"}, {"A"}},  // elements compare byte for byte
        {{"A", "A", "B", "B"}, {}},
        {{}, {}},
    };
    for (const auto& [elements, split] : cases) EXPECT_EQ(split_elements(details(elements)), split);
}

}  // namespace sheet_checks_test
