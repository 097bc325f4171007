// The rule field table and the check of rule detail rows.

#include "catalog/filters/rule_fields.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace nuv::catalog;
using namespace nuv::catalog::filters;
using Types = std::vector<std::int64_t>;

// The full set of types offered; each call narrows it to those that suit the field and keeps their
// order.
const Types kAllTypes = {0, 1, 2, 3, 4, 5};

TEST(RuleFields, TypesOfferedForAField) {
    EXPECT_EQ(rule_types_for_field(kAllTypes, "YEAR", 2), (Types{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(rule_types_for_field(kAllTypes, "TEXTURE", 2), (Types{4}));
    EXPECT_EQ(rule_types_for_field(kAllTypes, "CATEGORY", 0), (Types{0, 1, 2, 5}));
    EXPECT_EQ(rule_types_for_field(kAllTypes, "ID", 0), (Types{0, 1}));
    // TEXTUREIN allows everything but type 4, while TEXTURE allows type 4 alone.
    EXPECT_EQ(rule_types_for_field(kAllTypes, "TEXTUREIN", 2), (Types{0, 1, 2, 3, 5}));
    EXPECT_EQ(rule_types_for_field(kAllTypes, "LENGTH", 3), (Types{3}));
    EXPECT_EQ(rule_types_for_field(kAllTypes, "FILTER-FLD", 3), (Types{3}));
    EXPECT_EQ(rule_types_for_field(kAllTypes, "year", 2), (Types{0, 1, 2, 3, 4, 5}));  // names compare exactly
}

TEST(RuleFields, TheFieldTable) {
    const auto& fields = rule_field_column();
    // The size and the entry at index 21 pin the table's order, so adding or moving a field means
    // updating these checks. ASSERT guards the indexed access below.
    ASSERT_EQ(fields.size(), 42u);
    EXPECT_EQ(fields.front().code, "ID");
    EXPECT_EQ(fields.back().code, "LENGTH");
    EXPECT_EQ(fields[21].code, "STRING1");
    EXPECT_EQ(fields[21].caption, "String1");
    const auto find = [&](std::string_view code) {
        for (const auto& field : fields)
            if (field.code == code) return field;
        // An unknown code yields a default field, so a lost entry shows up as a mismatch in its
        // types.
        return RuleField{};
    };
    EXPECT_EQ(find("BPM").types, (Types{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(find("BPM").max, 999);
    EXPECT_EQ(find("BPM").min, 0);
    EXPECT_EQ(find("TEXTURE").types, (Types{4}));
    EXPECT_EQ(find("ID").types, (Types{0, 1}));
    EXPECT_EQ(find("NATIONAL").types, (Types{0, 1, 2, 5}));
    EXPECT_EQ(find("TITLE").min, std::nullopt);
}

// Everything else keeps the record's defaults, which several expectations below rely on.
RuleDetail detail(std::int64_t type, std::string field) {
    RuleDetail d;
    d.rule_type = type;
    d.fieldname = std::move(field);
    return d;
}

// A row is refused with a message ready to show. The quoted flag value is trimmed in it, but the
// unknown field name keeps its blanks.
TEST(RuleFields, RefusesTypesAndFieldsThatDoNotGo) {
    struct Case {
        RuleDetail detail;
        std::string message;
    };
    RuleDetail yes_no = detail(0, "national");
    yes_no.value = " yes ";
    RuleDetail long_value = detail(0, "TITLE");
    // One character above the limit of 250.
    long_value.value = std::string(251, 'a');
    RuleDetail bad_distance = detail(1, "TITLE");
    // One hour and thirty seconds in milliseconds: a distance must be a whole number of minutes.
    bad_distance.distance = 3'630'000;
    RuleDetail no_filter = detail(3, "FILTER-FLD");
    RuleDetail bad_length = detail(3, "LENGTH");
    // 90.5 seconds: a length must be a whole number of seconds.
    bad_length.value_min = 90'500;
    RuleDetail day_length = detail(3, "LENGTH");
    // Exactly 24 hours. The seconds are whole, but the last time that fits the format is 23:59:59.
    day_length.value_max = 86'400'000;
    const std::vector<Case> cases = {
        {detail(9, "TITLE"), "tipo di regola 9 non valido"},
        {detail(-1, "TITLE"), "tipo di regola -1 non valido"},
        {detail(0, "TEXTURE"), "campo TEXTURE non valido per questo tipo di regola"},
        {detail(0, " nothing "), "campo  nothing  non valido per questo tipo di regola"},
        {yes_no, "valore yes non valido (1 o 0)"},
        {long_value, "Valore: al massimo 250 caratteri"},
        {bad_distance, "Distanza: il formato deve essere HH:MM"},
        {no_filter, "Scegliere il filtro"},
        {bad_length, "Valore: il formato deve essere HH:MM:SS"},
        {day_length, "Valore: il formato deve essere HH:MM:SS"},
    };
    for (const auto& c : cases) {
        const auto parsed = parse_rule_detail(c.detail);
        ASSERT_FALSE(parsed.has_value()) << c.message;
        EXPECT_EQ(parsed.error().message(), c.message);
    }
}

// Accepted rows are rewritten instead of merely passed: names are trimmed and put in upper case,
// numbers are brought into range, and settings the rule type does not use are reset.
TEST(RuleFields, NormalisesWhatItAccepts) {
    // Type 4 accepts a negative bound, so -100 stays. The text value is cleared and apply_to is
    // brought down from 3 to 1.
    RuleDetail step = detail(4, "layer");
    step.value_min = -100;
    step.value_max = 100;
    step.apply_to = 3;
    step.value = "dropped";
    RuleDetail expected_step = detail(4, "LAYER");
    expected_step.value_min = -100;
    expected_step.value_max = 100;
    expected_step.selection_mode = 1;
    expected_step.apply_to = 1;
    EXPECT_EQ(parse_rule_detail(step).value(), expected_step);

    // The same row under type 3 shows that the limits depend on the type and not only on the
    // field.
    RuleDetail range = step;
    range.rule_type = 3;
    const RuleDetail ranged = parse_rule_detail(range).value();
    EXPECT_EQ(ranged.value_min, 0);  // Range clamps at 0
    EXPECT_EQ(ranged.apply_to, 0);

    RuleDetail length = detail(3, "LENGTH");
    // The bounds are given in reverse, and for LENGTH they are swapped into order.
    length.value_min = 120'000;
    length.value_max = 60'000;
    const RuleDetail lengths = parse_rule_detail(length).value();
    EXPECT_EQ(lengths.value_min, 60'000);
    EXPECT_EQ(lengths.value_max, 120'000);

    RuleDetail offset = detail(1, " Title ");
    offset.distance = 3'600'000;
    offset.value = "  Abba ";
    // Brought down to 3650, which is the limit for this type; type 5 below stops at 100.
    offset.max_number = 5000;
    offset.distance_type = 2;
    offset.max_days = 12;
    offset.selection_mode = 7;
    const RuleDetail offsets = parse_rule_detail(offset).value();
    EXPECT_EQ(offsets.fieldname, "TITLE");
    EXPECT_EQ(offsets.value, "Abba");
    EXPECT_EQ(offsets.distance, 3'600'000);
    EXPECT_EQ(offsets.max_number, 3650);
    EXPECT_EQ(offsets.max_days, 12);
    EXPECT_EQ(offsets.distance_type, 2);
    EXPECT_EQ(offsets.selection_mode, 1);

    // ID takes no value: the given "12" is dropped and the row is marked undefined. With distance
    // type 1 the distance is held at 1000, while the row above keeps 3,600,000 with type 2.
    RuleDetail separation = detail(0, "ID");
    separation.value = "12";
    separation.distance_type = 1;
    separation.distance = 5000;
    const RuleDetail separated = parse_rule_detail(separation).value();
    EXPECT_TRUE(separated.undefined);
    EXPECT_EQ(separated.value, "");
    EXPECT_EQ(separated.distance, 1000);

    // A flag left blank is accepted as undefined, unlike " yes ", which is refused.
    RuleDetail blank_flag = detail(5, "NATIONAL");
    blank_flag.max_number = 150;
    const RuleDetail flags = parse_rule_detail(blank_flag).value();
    EXPECT_TRUE(flags.undefined);
    EXPECT_EQ(flags.max_number, 100);
    EXPECT_EQ(flags.distance_type, 2);

    // Each bound is brought into 0 to 2200 on its own and, unlike LENGTH, the two are not swapped,
    // so the minimum stays above the maximum.
    RuleDetail year = detail(2, "YEAR");
    year.value_min = 3000;
    year.value_max = -4;
    const RuleDetail years = parse_rule_detail(year).value();
    EXPECT_EQ(years.value_min, 2200);
    EXPECT_EQ(years.value_max, 0);
}

TEST(RuleFields, NumberedRows) {
    // Rows 3 and 4 are both invalid. Only the first failure is reported, and rows are counted from
    // 1.
    const std::vector<RuleDetail> rows = {detail(0, "TITLE"), detail(1, "ARTIST"), detail(9, "TITLE"),
                                          detail(0, "TEXTURE")};
    const auto failed = collect_numbered_rows(rows);
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().message(), "riga 3: tipo di regola 9 non valido");
    // No rows is a success with an empty list, not an error.
    const auto none = collect_numbered_rows({});
    ASSERT_TRUE(none.has_value());
    EXPECT_TRUE(none->empty());
    const std::vector<RuleDetail> good = {detail(0, "title"), detail(5, "Category")};
    const auto parsed = collect_numbered_rows(good);
    ASSERT_TRUE(parsed.has_value());
    ASSERT_EQ(parsed->size(), 2u);
    // The collected rows are the normalised ones, not copies of the input.
    EXPECT_EQ((*parsed)[1].fieldname, "CATEGORY");
}

}  // namespace
