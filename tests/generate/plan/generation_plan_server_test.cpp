// The plan of a day read from a catalog on the harness's MariaDB: its log, placements and
// replacement chains, the filters and rules of its clocks, the candidate sets (one statement
// per table and condition), a row recalculated and the layout a day already has.

#include "catalog/mysql/core/mysql_catalog.hpp"
#include "catalog/server_catalog.hpp"
#include "db/db_test_support.hpp"
#include "db/row_values.hpp"
#include "db/test_database.hpp"
#include "generate/plan/clock_filters.hpp"
#include "generate/plan/generation_plan.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace generation_plan_server_test {

using nuv::catalog::DailyRow;
using namespace nuv::generate;

// R1's week template "Settimana" plans on Mondays (8 January 2024 is one) Mattina at 06:00,
// Notte at 12:00, a clock of another channel at 14:00 and Sera at 29:00; Mattina and Sera
// name each other as replacement. Filters 3 and 4 select the same songs; 6 is a filter of
// filters whose third part is itself a filter of filters; rule 11 names filter 10, which
// selects nothing. "Giorno" plans Notte at 00:00 and 23:00; "Clip" a clock whose filter reads
// the clips, whose table here lacks the Channel column the candidates' statement names.
constexpr const char* kRows = R"(
INSERT INTO zn_channel (ID, Acronym, Type, UseCommonChannel) VALUES (1, 'R1', 0, 0), (2, 'X1', 0, 0);
ALTER TABLE zn_clips DROP COLUMN Channel;
INSERT INTO zn_songs (ID, Channel, Title, Category, Hide)
VALUES (1, 'R1', 'Uno', 'Pop', 0), (2, 'R1', 'Due', 'Rock', 0), (3, 'R1', 'Tre', 'Pop', 0),
       (4, 'R1', 'Quattro', 'Pop', 1), (5, 'X1', 'Cinque', 'Pop', 0);
INSERT INTO zn_filters (ID, Channel, Description, Table_Element, RulesList)
VALUES (3, 'R1', 'Pop', 'Songs', '8'), (4, 'R1', 'Pop bis', 'songs', ''), (5, 'R1', 'Rock', 'songs', ''),
       (6, 'R1', 'Misto', 'songs', ''), (9, 'R1', 'Annidato', 'songs', ''), (10, 'R1', 'Solo JAZZ', 'songs', ''),
       (20, 'R1', 'Veloci', 'clips', '');
INSERT INTO zn_filters_detail (IDFilter, Element, ValueFrom, ValueTo, Exclude)
VALUES (3, 'category', 'Pop', '', 0), (4, 'category', 'Pop', '', 0), (5, 'category', 'Rock', '', 0),
       (6, 'filter', '3', '', 0), (6, 'FILTER', '5', '', 0), (6, 'filter', '9', '', 0),
       (9, 'filter', '3', '', 0), (10, 'category', 'Jazz', '', 0), (20, 'bpm', '100', '120', 0);
INSERT INTO zn_rules (ID, Channel, Description, `From`, Important)
VALUES (5, 'R1', 'Artista', '', 1), (7, 'R1', 'Tempo', 'SONGS', 1), (8, 'R1', 'Colore', 'clips', 0),
       (11, 'R1', 'Filtro', '', 1), (12, 'R1', 'Mai letta', '', 1);
INSERT INTO zn_rules_detail (IDRules, RuleType, FieldName, Value, ValueUndefined, ValueMin, ValueMax, Distance,
  MaxNumber, DistanceType, SelectionMode, MaxDays, ApplyTo)
VALUES (5, 0, 'Artist', 'Nessuno', 0, 0, 0, 60, 0, 1, 0, 0, 0),
       (7, 4, 'Texture', 'LENTO', 1, -1, 1, 2, 3, 4, 5, 6, 7),
       (7, 4, 'texture ', 'x', 0, 0, 0, 0, 0, 0, 0, 0, 0),
       (8, 3, 'Colore', '', 0, 0, 0, 0, 0, 0, 0, 0, 0),
       (11, 5, 'filter-fld', 'Qualcosa', 0, 10, 30, 0, 0, 0, 0, 0, 0),
       (11, 5, 'FILTER-FLD', 'ALTRO', 0, 0, 30, 0, 0, 0, 0, 0, 0);
INSERT INTO zn_clock_list (ID, Channel, Name, Duration, RulesList, ReplaceName)
VALUES (1, 'R1', 'Mattina', 3600000, '', 'Sera'), (2, 'R1', 'Sera', 3600000, '', 'MATTINA'),
       (3, 'R1', 'Notte', 3600000, '11', ''), (4, 'X1', 'Altrove', 3600000, '', ''),
       (5, 'R1', 'Guasto', 3600000, '', '');
INSERT INTO zn_clock_element (ID_Clock, Position, Table_Element, ID_Element, Note, Duration, MarkIn, MarkOut)
VALUES (1, 1, 'zn_rules', 7, '', 0, 0, 0), (1, 2, 'zn_filters', 3, '', 180000, 0, 0),
       (1, 3, 'NOTE', 0, 'RULEOFF 7', 0, 0, 0), (1, 4, 'zn_filters', 4, '', 200000, 1000, 0),
       (1, 5, 'NOTE', 0, 'RULEOFF5', 0, 0, 0), (1, 6, 'zn_filters', 6, '', 0, 0, 0),
       (1, 7, 'zn_blocks', 1, '', 0, 0, 0), (1, 8, 'zn_songs', 2, '', 240000, 10000, 250000),
       (1, 9, 'zn_filters', 99, '', 5000, 9000, 0),
       (3, 1, 'zn_filters', 3, '', 0, 0, 0), (3, 2, 'zn_filters', 5, '', 0, 0, 0),
       (2, 1, 'zn_filters', 5, '', 0, 0, 0), (5, 1, 'zn_filters', 20, '', 0, 0, 0);
INSERT INTO zn_template (ID, Channel, Name, RulesList, Type)
VALUES (1, 'R1', 'Settimana', '5', 0), (2, 'R1', 'Giorno', '', 0), (3, 'R1', 'Clip', '', 0);
INSERT INTO zn_template_week (ID, Channel, ID_Template, ID_Clock, DayOfWeek, BeginHour)
VALUES (101, 'R1', 1, 1, 1, 21600000), (102, 'R1', 1, 3, 1, 43200000), (104, 'R1', 1, 4, 1, 50400000),
       (103, 'R1', 1, 2, 1, 104400000), (105, 'R1', 1, 3, 2, 0),
       (201, 'R1', 2, 3, 1, 82800000), (202, 'R1', 2, 3, 1, 0), (301, 'R1', 3, 5, 1, 0);
)";

// Milliseconds, the unit of BeginHour and Duration in the rows above: 21600000 is 6 * kHour.
// Begins count on past midnight, so Sera's 104400000 is 29 * kHour, five in the morning of the
// next day.
constexpr std::int64_t kHour = 3'600'000;

// The tests share one catalog filled from kRows, so they read it without changing its tables; day
// rows and requests are made in each test's own memory.
class GenerationPlanServerTest : public nuv::testing::CatalogSuite<GenerationPlanServerTest> {
protected:
    static void SetUpTestSuite() { open_suite("gen_plan", kRows); }
    // A fatal failure here keeps the test body from running, so the tests can use catalog_ without
    // checking it again.
    void SetUp() override { ASSERT_TRUE(catalog_); }

    // The date is a Monday, the day on which the three templates place their clocks. Fields not
    // set here keep their defaults, and a test changes the ones it is about.
    static PlanRequest request(std::int64_t template_id = 1) {
        PlanRequest request;
        request.channel = "R1";
        request.prefix = "zn";
        request.template_id = template_id;
        request.date = {2024, 1, 8};
        return request;
    }
};

// The flags stand in the order of the plan's clocks, by begin: for template 1 that is Mattina,
// Notte, the other channel's clock and Sera.
std::vector<bool> active_flags(const GenerationPlan& plan) {
    std::vector<bool> flags;
    for (const PlanClock& clock : plan.clocks) flags.push_back(clock.active);
    return flags;
}

// A placement is active when its begin lies in the asked hours, both ends included: an end of
// 12:00 still takes Notte, which begins at 12:00, while a start one millisecond later leaves it
// out. Placements outside the hours stay in the plan with their flag off. The log line cuts the
// hours down to whole seconds, so 30 * kHour + 61'500 prints as 30:01:01.
TEST_F(GenerationPlanServerTest, FirstLogLineAndActivePlacements) {
    const struct {
        const char* name;
        std::int64_t hour_from;
        std::int64_t hour_to;
        // A clock adds its name and id to the line. The flags still follow the hours: in the one
        // case with a clock, Notte itself is off and the two placements after it are on.
        std::int64_t clock_id;
        std::string expected;
        std::vector<bool> active;
    } cases[] = {
        {"the whole day", 0, -1, 0,
         "Inizio creazione del palinsesto. Data=08/01/2024 : Ore=tutto il giorno : Template=Settimana : (ID=1)",
         {true, true, true, true}},
        {"a start without an end does not limit", 10 * kHour, -1, 0,
         "Inizio creazione del palinsesto. Data=08/01/2024 : Ore=tutto il giorno : Template=Settimana : (ID=1)",
         {true, true, true, true}},
        {"a negative start reads 0", -5, 12 * kHour, 0,
         "Inizio creazione del palinsesto. Data=08/01/2024 : Ore=00:00:00 - 12:00:00 : Template=Settimana : (ID=1)",
         {true, true, false, false}},
        {"past midnight, with the clock", 12 * kHour + 1, 30 * kHour + 61'500, 3,
         "Inizio creazione del palinsesto. Data=08/01/2024 : Ore=12:00:00 - 30:01:01 : Template=Settimana : (ID=1) "
         "Clock=Notte (ID : 3)",
         {false, false, true, true}},
        {"the widest range", std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max(), 0,
         "Inizio creazione del palinsesto. Data=08/01/2024 : Ore=00:00:00 - 2562047788015:12:55 : Template=Settimana : "
         "(ID=1)",
         {true, true, true, true}},
    };
    for (const auto& c : cases) {
        PlanRequest asked = request();
        asked.hour_from = c.hour_from;
        asked.hour_to = c.hour_to;
        asked.clock_id = c.clock_id;
        // Set in every case, yet the line names the clock just where clock_id is not 0.
        asked.clock_name = "Notte";
        std::vector<DailyRow> existing;
        NUV_ASSERT_OK(const GenerationPlan plan, plan::build_plan(*catalog_, asked, existing));
        ASSERT_FALSE(plan.log.empty()) << c.name;
        // Further lines can follow from the filters and rules, so the first one is compared alone.
        EXPECT_EQ(plan.log.front(), c.expected) << c.name;
        EXPECT_EQ(active_flags(plan), c.active) << c.name;
    }
}

// An unknown channel or template is an error that ends the plan, unlike a missing filter or
// another channel's clock, which leave a gap in it.
TEST_F(GenerationPlanServerTest, UnknownChannelAndTemplate) {
    std::vector<DailyRow> existing;
    PlanRequest asked = request();
    asked.channel = "ZZ";
    auto plan = plan::build_plan(*catalog_, asked, existing);
    ASSERT_FALSE(plan.has_value());
    EXPECT_EQ(plan.error().message(), "canale ZZ non trovato");
    plan = plan::build_plan(*catalog_, request(99), existing);
    ASSERT_FALSE(plan.has_value());
    EXPECT_EQ(plan.error().message(), "template 99 non trovato");
    // A statement the database refuses ends the plan with the database's words.
    plan = plan::build_plan(*catalog_, request(3), existing);
    // Template 3 places clock 5, whose filter 20 reads the clips without their Channel column.
    // Just the start of the message is fixed here; the rest is the server's own text.
    ASSERT_FALSE(plan.has_value());
    EXPECT_TRUE(plan.error().message().starts_with("database: ")) << plan.error().message();
}

// Placements come by begin and not by row id, so row 103 at 29:00 follows row 104 at 14:00, and
// row 105 is left out because it is for another day of the week. The clock of the other channel
// keeps its place and its id, but has no name, length, rules or elements.
TEST_F(GenerationPlanServerTest, PlacementsOfTheDay) {
    std::vector<DailyRow> existing;
    NUV_ASSERT_OK(const GenerationPlan plan, plan::build_plan(*catalog_, request(), existing));
    EXPECT_EQ(plan.template_name, "Settimana");
    EXPECT_EQ(plan.template_rules, (std::vector<std::int64_t>{5}));
    EXPECT_EQ(plan.channel.acronym, "R1");
    const struct {
        // The first three after the begin are the week row, the clock that row names and the clock
        // used once replacements are followed. The last two are equal throughout: Mattina leads to
        // Sera and, whatever the case of the name, back to Mattina, so the chain ends where it
        // began, and likewise for Sera.
        std::int64_t begin, template_row_id, template_clock_id, clock_id;
        const char* clock_name;
        std::int64_t length;
        std::vector<std::int64_t> clock_rules;
        std::size_t elements;
    } expected[] = {
        {6 * kHour, 101, 1, 1, "Mattina", kHour, {}, 9},  // Mattina and Sera replace each other: Mattina
        {12 * kHour, 102, 3, 3, "Notte", kHour, {11}, 2},
        {14 * kHour, 104, 4, 4, "", 0, {}, 0},  // another channel's clock
        {29 * kHour, 103, 2, 2, "Sera", kHour, {}, 1},
    };
    // Must stop the test when the sizes differ, because the loop indexes the expected rows by the
    // position of the plan's clocks.
    ASSERT_EQ(plan.clocks.size(), std::size(expected));
    for (std::size_t i = 0; i < plan.clocks.size(); ++i) {
        const PlanClock& clock = plan.clocks[i];
        EXPECT_EQ(clock.begin, expected[i].begin) << i;
        EXPECT_EQ(clock.template_row_id, expected[i].template_row_id) << i;
        EXPECT_EQ(clock.template_clock_id, expected[i].template_clock_id) << i;
        EXPECT_EQ(clock.clock_id, expected[i].clock_id) << i;
        EXPECT_EQ(clock.clock_name, expected[i].clock_name) << i;
        EXPECT_EQ(clock.length, expected[i].length) << i;
        EXPECT_EQ(clock.clock_rules, expected[i].clock_rules) << i;
        EXPECT_EQ(clock.elements.size(), expected[i].elements) << i;
        EXPECT_EQ(clock.template_id, 1) << i;
        EXPECT_EQ(clock.template_name, "Settimana") << i;
        EXPECT_FALSE(clock.keep_existing) << i;
    }
    // The day runs to 30:00, so it starts with its first clock.
    EXPECT_EQ(plan.day_start, 6 * kHour);

    // Row 201, at 23:00, has the lower id but comes second. With its length of one hour Notte ends
    // at 24:00, so this day does not run past midnight.
    NUV_ASSERT_OK(const GenerationPlan within_day, plan::build_plan(*catalog_, request(2), existing));
    ASSERT_EQ(within_day.clocks.size(), 2u);
    EXPECT_EQ(within_day.clocks[0].begin, 0);
    EXPECT_EQ(within_day.day_start, 0);

    // Each element starts where the one before it ends (mark-out, else duration, less mark-in).
    std::vector<std::int64_t> starts;
    // Rule elements and notes take no time. Filter 3 lasts 180'000; filter 4 lasts 200'000 - 1'000
    // = 199'000, which brings the sum to 379'000; filter 6 and the block have no duration; the
    // song lasts 250'000 - 10'000 = 240'000, which puts the last element at 619'000.
    for (const PlanElement& slot : plan.clocks[0].elements) starts.push_back(slot.element.run_time);
    const std::int64_t b = 6 * kHour;
    EXPECT_EQ(starts, (std::vector<std::int64_t>{b, b, b + 180'000, b + 180'000, b + 379'000, b + 379'000,
                                                 b + 379'000, b + 379'000, b + 619'000}));
    // Keyed by table without the prefix, each id once and in order of first appearance: filter 5
    // comes last because Notte is the first clock to use it. Filter 99 is listed although it does
    // not exist; notes and blocks are not listed.
    const std::map<std::string, std::vector<std::int64_t>> ids = {
        {"filters", {3, 4, 6, 99, 5}}, {"rules", {7}}, {"songs", {2}}};
    EXPECT_EQ(plan.element_ids, ids);
}

// The field is expected in upper case and the value in lower case, whatever the case in the table.
// The numbers are left at their defaults for the test to set.
RuleConstraint constraint(std::string field, std::string value, std::int64_t type, RuleFieldCode code) {
    RuleConstraint made;
    made.field = std::move(field);
    made.value = std::move(value);
    made.rule_type = type;
    made.field_code = code;
    return made;
}

// Rules are gathered from wherever the day refers to them, then read and checked field by field. A
// constraint with an unknown field is dropped with a log line, and its rule stays.
TEST_F(GenerationPlanServerTest, RulesOfTheDay) {
    std::vector<DailyRow> existing;
    NUV_ASSERT_OK(const GenerationPlan plan, plan::build_plan(*catalog_, request(), existing));

    // Read once each, by ascending id, from the template (5), a rule element (7), a filter
    // (8) and a clock (11); rule 12 is nobody's.
    std::vector<std::int64_t> ids;
    for (const auto& [id, rule] : plan.rules) ids.push_back(id);
    EXPECT_EQ(ids, (std::vector<std::int64_t>{5, 7, 8, 11}));

    // The one detail "Texture" becomes two constraints, for the incoming and the outgoing texture,
    // alike except for the field. Its numbers from Distance to ApplyTo run from 2 to 7, so two
    // columns read in the wrong order would show. The detail "texture ", with a blank at its end,
    // is not expanded and ends up in the log.
    RuleConstraint texture_in = constraint("TEXTUREIN", "lento", 4, RuleFieldCode::TextureIn);
    texture_in.undefined = true;
    texture_in.value_min = -1;
    texture_in.value_max = 1;
    texture_in.distance = 2;
    texture_in.max_number = 3;
    texture_in.distance_type = 4;
    texture_in.selection_mode = 5;
    texture_in.max_days = 6;
    texture_in.apply_to = 7;
    RuleConstraint texture_out = texture_in;
    texture_out.field = "TEXTUREOUT";
    texture_out.field_code = RuleFieldCode::TextureOut;
    EXPECT_EQ(plan.rules.at(7), (PlanRule{"Tempo", "songs", {texture_in, texture_out}, 7, true}));
    // The single constraint of rule 8 was dropped, so the rule is there with an empty list.
    EXPECT_EQ(plan.rules.at(8), (PlanRule{"Colore", "clips", {}, 8, false}));

    // A filter field takes the description of the filter it names, when that one is loaded.
    RuleConstraint named = constraint("FILTER-FLD", "solo jazz", 5, RuleFieldCode::FilterField);
    // Filter 10 is loaded, so its description "Solo JAZZ" replaces the stored value "Qualcosa", in
    // lower case. The second detail has 0 in that place and there is no filter 30, so it keeps its
    // own value, "altro".
    named.value_min = 10;
    named.value_max = 30;
    RuleConstraint unnamed = constraint("FILTER-FLD", "altro", 5, RuleFieldCode::FilterField);
    unnamed.value_max = 30;
    EXPECT_EQ(plan.rules.at(11).constraints, (std::vector<RuleConstraint>{named, unnamed}));

    const std::string nested = "Filtro 6: un filtro di filtri non può contenere altri filtri di filtri";
    // The whole log is compared, order included. Its first line stands for itself here, since its
    // text has a test of its own.
    EXPECT_EQ(plan.log, (std::vector<std::string>{
                            plan.log.front(),
                            "Regola Tempo (7): campo texture  sconosciuto, vincolo ignorato",
                            "Regola Colore (8): campo Colore sconosciuto, vincolo ignorato",
                            nested,  // the query of the filter
                            nested,  // its third part, when its sets are loaded
                        }));
}

// Inline rules come from rule elements before the slot, less those a RULEOFF note after them
// switched off; rules of the template, the clock and the filter stay.
TEST_F(GenerationPlanServerTest, FilterSlotsAndTheirRules) {
    // The rules of a slot are listed in a fixed order: template, clock, filter, inline. Filter 3
    // in Mattina thus has 5 from the template, 8 from its own list and 7 from the rule element
    // before it; in Notte the clock's 11 comes in before the 8.
    std::vector<DailyRow> existing;
    NUV_ASSERT_OK(const GenerationPlan plan, plan::build_plan(*catalog_, request(), existing));
    const struct {
        std::size_t clock, element;
        // Empty for an element that is no filter and for a filter that does not exist. The two
        // still differ: the missing filter 99 gets the template's rule, the rule element gets
        // none.
        std::optional<std::int64_t> filter;
        std::vector<std::int64_t> inline_rules, slot_rules;
        // Positions in the plan's candidate_sets. Filters 3 and 4 share set 0. Filter 6 has one
        // set for each part that can be used, and none for its third part.
        std::vector<std::size_t> sets;
    } expected[] = {
        {0, 0, std::nullopt, {}, {}, {}},        // the rule element itself
        {0, 1, 3, {7}, {5, 8, 7}, {0}},          // after rule 7
        {0, 3, 4, {}, {5}, {0}},                 // after RULEOFF 7: same table and condition as 3
        {0, 5, 6, {}, {5}, {1, 2}},              // RULEOFF5 names the template's rule: nothing changes
        {0, 8, std::nullopt, {}, {5}, {}},       // a filter that does not exist
        {1, 0, 3, {}, {5, 11, 8}, {0}},
        {1, 1, 5, {}, {5, 11}, {3}},
        {3, 0, 5, {}, {5}, {3}},
    };
    for (const auto& e : expected) {
        const PlanElement& slot = plan.clocks[e.clock].elements[e.element];
        EXPECT_EQ(slot.filter, e.filter) << e.clock << "/" << e.element;
        EXPECT_EQ(slot.active_inline_rules, e.inline_rules) << e.clock << "/" << e.element;
        EXPECT_EQ(slot.slot_rules, e.slot_rules) << e.clock << "/" << e.element;
        EXPECT_EQ(slot.set_indexes, e.sets) << e.clock << "/" << e.element;
    }
    // The filters used by slots, in order of first use. The map below also holds those reached
    // indirectly: 9 as a part of filter 6, and 10 through rule 11. Filter 20 belongs to another
    // template and is not read.
    EXPECT_EQ(plan.filters, (std::vector<std::int64_t>{3, 4, 6, 5}));
    std::vector<std::int64_t> filter_ids;
    for (const auto& [id, filter] : plan.filter_map) filter_ids.push_back(id);
    EXPECT_EQ(filter_ids, (std::vector<std::int64_t>{3, 4, 5, 6, 9, 10}));
}

// Slots with the same table and condition share a query and a set, so one set can gather the rules
// and hours of several clocks.
TEST_F(GenerationPlanServerTest, QueriesAndCandidateSets) {
    std::vector<DailyRow> existing;
    NUV_ASSERT_OK(const GenerationPlan plan, plan::build_plan(*catalog_, request(), existing));
    const struct {
        const char* table;
        // The rule is 0 when a slot asked for the query and 11 when that rule's filter field did.
        // Filter 6 adds no query of its own: its condition cannot be built, and its two usable
        // parts are the conditions of filters 3 and 5.
        std::int64_t filter_id, rule_id;
    } queries[] = {{"songs", 3, 0}, {"songs", 5, 0}, {"songs", 10, 11}};
    ASSERT_EQ(plan.queries.size(), std::size(queries));
    for (std::size_t i = 0; i < plan.queries.size(); ++i) {
        EXPECT_EQ(plan.queries[i].table, queries[i].table) << i;
        EXPECT_EQ(plan.queries[i].filter_id, queries[i].filter_id) << i;
        EXPECT_EQ(plan.queries[i].rule_id, queries[i].rule_id) << i;
    }
    // A set spans from the begin of the first clock that uses it to the end of the last: set 0
    // serves 06:00 and 12:00, and Notte lasts an hour, hence 13:00. Its three uses are filters 3
    // and 4 in Mattina and filter 3 in Notte. Rule 8, in the slots' rules, is not among the set's.
    // Song 4 is hidden and song 5 is of another channel, so the Pop songs are 1 and 3. The set
    // that rule 11 asks for serves no slot and has no hours.
    const struct {
        std::vector<std::int64_t> ids, rules;
        std::int64_t filter_id, begin, end, uses;
    } sets[] = {
        {{1, 3}, {5, 7, 11}, 3, 6 * kHour, 13 * kHour, 3},  // filters 3 and 4, at 06:00 and 12:00
        {{1, 3}, {5}, 6, 6 * kHour, 7 * kHour, 1},          // filter 6's part "filter 3"
        {{2}, {5}, 6, 6 * kHour, 7 * kHour, 1},             // its part "filter 5"
        {{2}, {5, 11}, 5, 12 * kHour, 30 * kHour, 2},       // filter 5 at 12:00 and 29:00
        {{}, {}, 10, 0, 0, 1},                              // the filter rule 11 names
    };
    ASSERT_EQ(plan.candidate_sets.size(), std::size(sets));
    for (std::size_t i = 0; i < plan.candidate_sets.size(); ++i) {
        const CandidateSet& set = plan.candidate_sets[i];
        EXPECT_EQ(set.table, "songs") << i;
        EXPECT_EQ(set.ids, sets[i].ids) << i;
        EXPECT_EQ(set.rows.size(), sets[i].ids.size()) << i;
        EXPECT_EQ(set.rules, sets[i].rules) << i;
        EXPECT_EQ(set.filter_id, sets[i].filter_id) << i;
        EXPECT_EQ(set.begin, sets[i].begin) << i;
        EXPECT_EQ(set.end, sets[i].end) << i;
        EXPECT_EQ(set.uses, sets[i].uses) << i;
    }
    // One row per element, shared by every set that holds it.
    ASSERT_EQ(plan.candidate_sets[1].rows.size(), 2u);
    // The pointers are compared, not the contents: equal copies would fail here.
    EXPECT_EQ(plan.candidate_sets[0].rows[0].get(), plan.candidate_sets[1].rows[0].get());
    EXPECT_EQ(plan.candidate_sets[0].rows[0]->at("title"), "Uno");
    EXPECT_EQ(plan.element_rows.find("songs", 2).get(), plan.candidate_sets[3].rows[0].get());
    // Songs 1, 2 and 3, although the sets together hold six entries.
    EXPECT_EQ(plan.element_rows.size(), 3u);

    // The same catalog answers give the same plan.
    NUV_ASSERT_OK(const GenerationPlan again, plan::build_plan(*catalog_, request(), existing));
    EXPECT_EQ(again, plan);
}

// Com_select of the connection's session.
std::int64_t selects_run(nuv::db::Connection& conn) {
    // The server answers with a name and a value, so the count is in column 1, counted from 0.
    // SESSION matters: the global counter would include the statements of other connections.
    auto count = conn.query("SHOW SESSION STATUS LIKE 'Com_select'");
    if (!count || !count->next()) {
        // Reports the failure without ending the test, because a function that returns a value
        // cannot use the fatal form.
        ADD_FAILURE() << "Com_select";
        return 0;
    }
    return nuv::db::column_i64(count->row(), nuv::db::ColumnRef(1));
}

// The plan is put together by hand, with just the channel and the two filters of the same
// condition, so that nothing but the candidate statement falls between two readings of the
// counter.
TEST_F(GenerationPlanServerTest, OneStatementPerTableAndCondition) {
    GenerationPlan plan;
    plan.channel = *catalog_->generation().ref_channels("R1");
    const std::vector<std::int64_t> filters = {3, 4};
    NUV_EXPECT_OK(plan::load_filters(*catalog_, plan, filters));
    // The connection is held for the length of one reading, so the catalog has its one session
    // back when the next set is loaded.
    const auto selects = [] {
        auto conn = catalog_->backend().pool().acquire();
        if (!conn) {
            ADD_FAILURE() << conn.error().message();
            return std::int64_t{0};
        }
        return selects_run(**conn);
    };
    // The catalog runs its statements on its one pooled session; reading that session's
    // counter may cost a statement itself.
    const std::int64_t counted = selects();
    // The difference between two readings with nothing in between is the cost of one reading. It
    // is taken off each difference below, which leaves the statements of the load itself.
    const std::int64_t overhead = selects() - counted;
    const std::int64_t start = selects();
    NUV_ASSERT_OK(const auto first, plan::load_candidate_set(*catalog_, plan, 3, "songs", plan::SetRequest{}));
    const std::int64_t after_first = selects();
    NUV_ASSERT_OK(const auto second, plan::load_candidate_set(*catalog_, plan, 4, "songs", plan::SetRequest{}));
    const std::int64_t after_second = selects();
    // With a second session open, the counter read could belong to a session that did not run the
    // statement, and the two counts below would mean nothing.
    ASSERT_EQ(catalog_->backend().pool().open_connections(), 1u);
    EXPECT_EQ(after_first - start - overhead, 1);
    // The second filter finds the set already there and runs no statement.
    EXPECT_EQ(after_second - after_first - overhead, 0);
    EXPECT_EQ(first, (std::vector<std::size_t>{0}));
    EXPECT_EQ(second, (std::vector<std::size_t>{0}));
    ASSERT_EQ(plan.candidate_sets.size(), 1u);
    // The set keeps the id of the filter that first loaded it; the second filter just raises its
    // uses.
    EXPECT_EQ(plan.candidate_sets[0].filter_id, 3);
    EXPECT_EQ(plan.candidate_sets[0].uses, 2);
    // A filter the plan has not loaded has no sets.
    NUV_ASSERT_OK(const auto none, plan::load_candidate_set(*catalog_, plan, 5, "songs", plan::SetRequest{}));
    // This is an empty answer and not an error, unlike a statement the database refuses.
    EXPECT_TRUE(none.empty());
}

// A song row of the day, marked as generated. The begin ties it to a placement, and an id_filter
// of 0 means that no filter chose it.
DailyRow day_row(std::int64_t id, std::int64_t begin, std::int64_t id_filter) {
    DailyRow row;
    row.id = id;
    row.clock_begin_hour = begin;
    row.id_filter = id_filter;
    row.table_element = "zn_songs";
    row.id_element = 1;
    row.radiofileaudio = "1_1_101";
    return row;
}

// Row 500 begins at 02:00, where the template places nothing; row 501 lies in Mattina but has
// filter 0. Both are refused with a log line and not with an error.
TEST_F(GenerationPlanServerTest, RowsThatCannotBeRecalculated) {
    const struct {
        const char* name;
        std::int64_t row_id;
        const char* line;
    } cases[] = {
        {"its clock is gone", 500, "Elemento 500 non ricalcolato: il suo Clock non è nel template"},
        {"not made by a filter", 501, "Elemento 501 non ricalcolato: non è di un filtro"},
    };
    for (const auto& c : cases) {
        std::vector<DailyRow> existing = {day_row(499, 6 * kHour, 3), day_row(500, 2 * kHour, 12),
                                          day_row(501, 6 * kHour, 0)};
        // build_plan takes the row it recalculates out of this list, so a copy is needed to show
        // that a refused row stays in it.
        const std::vector<DailyRow> before = existing;
        PlanRequest asked = request();
        asked.row_id = c.row_id;
        NUV_ASSERT_OK(const GenerationPlan plan, plan::build_plan(*catalog_, asked, existing));
        EXPECT_EQ(existing, before) << c.name;
        EXPECT_FALSE(plan.recalc_row.has_value()) << c.name;
        ASSERT_GE(plan.log.size(), 2u) << c.name;
        // The refusal comes straight after the opening line, ahead of what the rules and filters
        // log.
        EXPECT_EQ(plan.log[1], c.line) << c.name;
        // The run goes on with the whole day.
        EXPECT_EQ(active_flags(plan), (std::vector<bool>{true, true, true, true})) << c.name;
        // Rows 499 and 501 both begin at 06:00, so Mattina already has rows in the day.
        EXPECT_TRUE(plan.clocks[0].keep_existing) << c.name;
    }
}

// The message row of an unfilled slot is turned back into the filter element it came from, with
// the title, category, time and position of the row. The plan then holds this one slot to fill,
// with the rules and candidates it would have in a full run.
TEST_F(GenerationPlanServerTest, ARecalculatedRowIsItsPlacementsOneElement) {
    DailyRow message = day_row(502, 12 * kHour, 5);
    message.errors = true;
    message.note = "1010";
    message.title = "_UNSCHEDULED Rock";
    message.category = "Rock";
    message.run_time = 12 * kHour + 100'000;
    message.position = 7;
    message.table_element = "NOTE";
    message.id_element = 0;
    // The row lies between two others, so the index 1 expected below cannot be mistaken for the
    // first or the last place.
    std::vector<DailyRow> existing = {day_row(499, 6 * kHour, 3), message, day_row(503, 29 * kHour, 5)};
    PlanRequest asked = request();
    asked.row_id = 502;
    NUV_ASSERT_OK(const GenerationPlan plan, plan::build_plan(*catalog_, asked, existing));

    // The row has moved from the list into recalc_row, and recalc_index keeps the place it had.
    // The other two rows stay.
    EXPECT_EQ(existing.size(), 2u);
    ASSERT_TRUE(plan.recalc_row.has_value());
    EXPECT_EQ(plan.recalc_row->id, 502);
    EXPECT_EQ(plan.recalc_index, 1u);
    // Notte at 12:00 is the row's own placement; the others are switched off, and Mattina loses
    // its elements as well.
    EXPECT_EQ(active_flags(plan), (std::vector<bool>{false, true, false, false}));
    for (const PlanClock& clock : plan.clocks) EXPECT_FALSE(clock.keep_existing);
    EXPECT_TRUE(plan.clocks[0].elements.empty());
    ASSERT_EQ(plan.clocks[1].elements.size(), 1u);
    const PlanElement& slot = plan.clocks[1].elements[0];
    EXPECT_EQ(slot.element.table_element, "zn_filters");
    EXPECT_EQ(slot.element.id_element, 5);
    EXPECT_EQ(slot.element.title, "_UNSCHEDULED Rock");
    EXPECT_EQ(slot.element.category, "Rock");
    // The time is the row's own, 100 seconds into the clock, and is not worked out again from the
    // placement's begin.
    EXPECT_EQ(slot.element.run_time, 12 * kHour + 100'000);
    EXPECT_EQ(slot.element.position, 7);
    // Note 1010: adjustable and chained, not suspended.
    EXPECT_TRUE(slot.element.adjustable);
    EXPECT_FALSE(slot.element.suspended);
    EXPECT_TRUE(slot.element.chain);
    EXPECT_EQ(slot.filter, 5);
    // 5 comes from the template and 11 from the clock; filter 5 has no rules of its own.
    EXPECT_EQ(slot.slot_rules, (std::vector<std::int64_t>{5, 11}));
    ASSERT_EQ(slot.set_indexes.size(), 1u);
    EXPECT_EQ(plan.candidate_sets[slot.set_indexes[0]].ids, (std::vector<std::int64_t>{2}));
    // The filters and songs of the clocks left out of the run are not listed.
    EXPECT_EQ(plan.element_ids, (std::map<std::string, std::vector<std::int64_t>>{{"filters", {5}}}));
}

// A placement generated again keeps the layout its rows have: the song a filter chose stays,
// the slot left unfilled gets its filter back.
TEST_F(GenerationPlanServerTest, APlacementWithRowsKeepsItsLayout) {
    // A row without an error counts as the filter's choice. Song 44 is not among the inserted
    // songs, so it can reach the plan through this row alone.
    DailyRow chosen = day_row(600, 12 * kHour, 3);
    chosen.id_element = 44;
    // With the error set, the row is the message of an unfilled slot; its id_filter of 5 leads
    // back to the second element of Notte.
    DailyRow unfilled = day_row(601, 12 * kHour, 5);
    unfilled.errors = true;
    unfilled.table_element = "NOTE";
    unfilled.id_element = 0;
    std::vector<DailyRow> existing = {chosen, unfilled};
    NUV_ASSERT_OK(const GenerationPlan plan, plan::build_plan(*catalog_, request(), existing));
    EXPECT_EQ(existing.size(), 2u);
    EXPECT_FALSE(plan.clocks[0].keep_existing);
    EXPECT_TRUE(plan.clocks[1].keep_existing);
    ASSERT_EQ(plan.clocks[1].elements.size(), 2u);
    const PlanElement& song = plan.clocks[1].elements[0];
    EXPECT_EQ(song.element.table_element, "zn_songs");
    EXPECT_EQ(song.element.id_element, 44);
    // The row was chosen by filter 3, but as a fixed song it is no slot any more, so it is not
    // drawn again.
    EXPECT_EQ(song.filter, std::nullopt);
    const PlanElement& slot = plan.clocks[1].elements[1];
    EXPECT_EQ(slot.element.table_element, "zn_filters");
    EXPECT_EQ(slot.element.id_element, 5);
    EXPECT_EQ(slot.filter, 5);
    // day_row sets neither duration nor marks, so the song before takes no time and the slot
    // starts with the placement.
    EXPECT_EQ(slot.element.run_time, 12 * kHour);
    // The ids the clocks had stay listed beside the new ones.
    EXPECT_EQ(plan.element_ids.at("songs"), (std::vector<std::int64_t>{2, 44}));
    // The placements without rows keep the clock's elements.
    EXPECT_EQ(plan.clocks[0].elements.size(), 9u);
}

}  // namespace generation_plan_server_test
