// The opening of a day's fill: where the places of the clocks go among the rows the day keeps
// (a recalculated row, the day start, the placeholders of a placement that keeps its rows),
// and what the loading reads of the catalog, each kind once.

#include "catalog/memory/memory_catalog.hpp"
#include "generate/create/read_log_catalog.hpp"
#include "generate/create/day_entries.hpp"
#include "generate/create/fill_state.hpp"
#include "generate/plan/generation_plan.hpp"
#include "schedule/editing/row_bound.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace day_entries_test {

using nuv::catalog::DailyRow;
using nuv::catalog::RowMap;
using namespace nuv::generate;
using namespace nuv::generate::create;
using ReadLog = nuv::testing::ReadLogCatalog;

// A row the day already holds. The begin places it among the clocks; filter, errors flag and mark
// decide whether a placement that keeps its rows may reopen it.
DailyRow kept(std::string title, std::int64_t clock_begin, std::int64_t filter = 0, bool errors = false,
              std::string mark = "") {
    DailyRow row;
    row.table_element = "NOTE";
    row.title = std::move(title);
    row.clock_begin_hour = clock_begin;
    row.id_filter = filter;
    row.errors = errors;
    row.radiofileaudio = std::move(mark);
    return row;
}

// An element with a filter is to be chosen by that filter; one without is fixed and named by table
// and id. The filter sits on the planned element, the table and the id on the element inside it.
PlanElement element(std::string table, std::optional<std::int64_t> filter = std::nullopt, std::int64_t id = 0) {
    PlanElement planned;
    planned.filter = filter;
    planned.element.table_element = std::move(table);
    planned.element.id_element = id;
    return planned;
}

// The ids of template, clock and template row are 1, 2 and 3, and together they form the mark
// "1_2_3" of the places this placement opens.
PlanClock placement(std::int64_t begin, std::vector<PlanElement> elements, bool keep_existing = false) {
    PlanClock clock;
    clock.begin = begin;
    clock.active = true;
    clock.keep_existing = keep_existing;
    clock.template_id = 1;
    clock.clock_id = 2;
    clock.template_row_id = 3;
    clock.elements = std::move(elements);
    return clock;
}

// Each entry as "title" for a row the day keeps, "c{clock}e{element}" for an open place.
std::vector<std::string> layout(const DayEntries& day) {
    std::vector<std::string> texts;
    for (const DayEntry& entry : day.entries) {
        if (entry.done) {
            texts.push_back(entry.row.title);
        } else {
            EXPECT_TRUE(entry.origin.has_value());
            texts.push_back("c" + std::to_string(entry.origin->clock) + "e" + std::to_string(entry.origin->element));
        }
    }
    // The summaries run parallel to the entries, one for each, so that an index serves for both.
    EXPECT_EQ(day.summaries.size(), day.entries.size());
    return texts;
}

// One hour in milliseconds, the unit of begins, run times and the day start.
constexpr std::int64_t kHour = 3'600'000;

// Kept rows hold their order and the places of a clock go in by its begin. At the same begin the
// places come first: the clock of 23:00 stands before b and c, which begin at 23:00 too.
TEST(LayOutDay, PlacesTheClocksAmongTheKeptRows) {
    struct Case {
        const char* name;
        std::vector<PlanClock> clocks;
        std::vector<DailyRow> existing;
        std::int64_t day_start = 0;
        // The filters a run may reopen; an empty list selects all of them.
        std::vector<std::int64_t> selection;
        std::vector<std::string> expected;
    };
    const std::vector<PlanElement> two{element("zn_songs", std::nullopt, 7), element("NOTE")};
    const std::vector<DailyRow> night{kept("a", 2 * kHour), kept("b", 23 * kHour), kept("c", 23 * kHour)};
    // In the case that keeps its rows, filter 3 belongs to elements 0 and 2 and filter 4 to
    // element 1. "first" takes element 0, "second" element 2, and "third" finds none left and
    // stays. "four" takes element 1. Nothing is added, so eight rows come in and eight entries go
    // out.
    const Case cases[] = {
        {"in begin order", {placement(kHour, two), placement(23 * kHour, two)}, night, 0, {},
         {"c0e0", "c0e1", "a", "c1e0", "c1e1", "b", "c", }},
        // A day that starts at 06:00 ends with its night: 02:00 counts as 26:00, after 23:00.
        {"02:00 of a day starting at 06:00", {placement(2 * kHour, two)}, {kept("b", 23 * kHour), kept("c", 23 * kHour)},
         6 * kHour, {}, {"b", "c", "c0e0", "c0e1"}},
        {"02:00 of a day starting at 00:00", {placement(2 * kHour, two)}, {kept("b", 23 * kHour), kept("c", 23 * kHour)},
         0, {}, {"c0e0", "c0e1", "b", "c"}},
        {"rules elements take no place",
         {placement(0, {element("zn_rules", std::nullopt, 4), element("ZN_RULES"), element("zn_songs", std::nullopt, 7),
                        element("Rules")})},
         {}, 0, {}, {"c0e2"}},
        {"an inactive placement adds nothing",
         {[&] {
             // Two elements that would take places if the clock were active, so an unchanged day
             // shows that the flag is what counts.
             PlanClock clock = placement(0, two);
             clock.active = false;
             return clock;
         }()},
         night, 0, {}, {"a", "b", "c"}},
        // A placement that keeps its rows only reopens its placeholders: each takes the next
        // element of its filter, one element each; a block's copy, a filter outside the
        // selection, a row without the errors flag and one of another clock stay.
        {"a placement keeping its rows",
         {placement(10 * kHour,
                    {element("zn_filters", 3), element("zn_filters", 4), element("zn_filters", 3),
                     element("zn_filters", 5)},
                    true)},
         {kept("first", 10 * kHour, 3, true), kept("block", 10 * kHour, 3, true, "1_2_3 B"),
          kept("fine", 10 * kHour, 3, false), kept("second", 10 * kHour, 3, true), kept("third", 10 * kHour, 3, true),
          kept("other clock", 11 * kHour, 3, true), kept("four", 10 * kHour, 4, true),
          kept("not selected", 10 * kHour, 5, true)},
         0, {3, 4}, {"c0e0", "block", "fine", "c0e2", "third", "other clock", "c0e1", "not selected"}},
        {"with every filter selected",
         {placement(10 * kHour, {element("zn_filters", 5), element("zn_filters", 3)}, true)},
         {kept("not selected", 10 * kHour, 5, true), kept("first", 10 * kHour, 3, true)}, 0, {}, {"c0e0", "c0e1"}},
    };
    for (const Case& c : cases) {
        GenerationPlan plan;
        plan.clocks = c.clocks;
        plan.day_start = c.day_start;
        EXPECT_EQ(layout(lay_out_day(plan, c.existing, c.selection).value()), c.expected) << c.name;
    }
}

// Recalculating one row opens a single place, the first element of the first active placement, at
// the index the row had. The other elements and placements of the plan add nothing.
TEST(LayOutDay, PutsARecalculatedRowBackWhereItStood) {
    struct Case {
        const char* name;
        // Counted among the rows the day keeps. An index past their end, such as 5 among three
        // rows, puts the place last.
        std::size_t index;
        std::vector<PlanClock> clocks;
        std::vector<std::string> expected;
    };
    // Inactive, so the search goes on to the next clock; the place it finds is still "c1e0",
    // because the idle clock keeps its number. An active placement without elements, in the last
    // case, ends the search instead.
    PlanClock idle = placement(0, {element("zn_songs", std::nullopt, 1)});
    idle.active = false;
    const Case cases[] = {
        {"index 5 among three rows", 5, {placement(0, {element("zn_filters", 3), element("zn_filters", 4)})},
         {"a", "b", "c", "c0e0"}},
        {"index 1", 1, {placement(0, {element("zn_filters", 3)})}, {"a", "c0e0", "b", "c"}},
        {"the first active placement", 0, {idle, placement(0, {element("zn_filters", 3)}), placement(0, {element("x")})},
         {"c1e0", "a", "b", "c"}},
        {"a placement without elements", 0, {placement(0, {}), placement(0, {element("zn_filters", 3)})},
         {"a", "b", "c"}},
    };
    for (const Case& c : cases) {
        GenerationPlan plan;
        plan.clocks = c.clocks;
        plan.recalc_index = c.index;
        plan.recalc_row = DailyRow{};
        // Clocks and kept rows all begin at 0. By begin alone the place would come before "a", so
        // the order expected for index 1 proves that the index decides.
        EXPECT_EQ(layout(lay_out_day(plan, {kept("a", 0), kept("b", 0), kept("c", 0)}, {}).value()), c.expected) << c.name;
    }
}

// The rows a run keeps and the places of its clocks may make a day up to the bound of a day's
// rows, not past it (a rules element takes no place, a placement that keeps its rows adds
// none).
TEST(LayOutDay, RefusesPlacesThatWouldPassTheBoundOfADay) {
    // Two rows short of the bound. The first case fills exactly those two, its rules element
    // taking none; the second asks for three places over two clocks and is refused; the third has
    // three elements but opens no new place.
    const std::vector<DailyRow> existing(nuv::schedule::editing::kMaxRows - 2, kept("kept", 0));
    const struct {
        const char* name;
        std::vector<PlanClock> clocks;
        bool refused;
    } cases[] = {
        {"up to the bound", {placement(kHour, {element("x"), element("zn_rules"), element("y")})}, false},
        {"one place past it", {placement(kHour, {element("x"), element("y")}), placement(2 * kHour, {element("z")})}, true},
        {"a placement keeping its rows", {placement(0, {element("x"), element("y"), element("z")}, true)}, false},
    };
    for (const auto& c : cases) {
        GenerationPlan plan;
        plan.clocks = c.clocks;
        // The result is kept whole here, without taking its value, since a refusal is one of the
        // expected answers.
        const GenerateResult<DayEntries> day = lay_out_day(plan, existing, {});
        EXPECT_EQ(!day.has_value(), c.refused) << c.name;
        if (!day) {
            EXPECT_EQ(day.error(), GenerateError::too_many_rows()) << c.name;
        }
    }
}

// An open place already carries what ties it to its clock before anything is chosen for it: the
// mark, the begin of the clock and the planned time of the element.
TEST(LayOutDay, GivesTheOpenPlacesTheirMarkBeginAndTime) {
    GenerationPlan plan;
    PlanClock clock = placement(7 * kHour, {element("zn_filters", 3)});
    // Three minutes into the clock, 07:03:00, so the time of the element and the begin of the
    // clock cannot be taken for each other.
    clock.elements[0].element.run_time = 7 * kHour + 180'000;
    plan.clocks = {clock};
    const DayEntries day = lay_out_day(plan, {}, {}).value();
    ASSERT_EQ(day.size(), 1u);
    EXPECT_EQ(day.entries[0].row.radiofileaudio, "1_2_3");
    EXPECT_EQ(day.entries[0].row.clock_begin_hour, 7 * kHour);
    EXPECT_EQ(day.entries[0].row.run_time, 7 * kHour + 180'000);
    // Opening a place does not count as placing something in it.
    EXPECT_FALSE(day.summaries[0].placed);
}

// The note text says whether the element is a time signal, and the category says which one to read
// the length of.
PlanElement note(std::string text, std::string category) {
    PlanElement planned = element("NOTE");
    planned.element.note = std::move(text);
    planned.element.category = std::move(category);
    return planned;
}

// The blocks here share the id 1, so the title is what tells them apart. A block_days of 0 means
// the block of the day itself, and -1 one of an earlier day.
PlanElement block(std::string name, std::int64_t days) {
    PlanElement planned = element("zn_blocks", std::nullopt, 1);
    planned.element.title = std::move(name);
    planned.element.block_days = days;
    return planned;
}

// The fill holds a pointer to the plan, so the plan given to load must outlive this value.
struct Loaded {
    std::vector<std::string> reads;
    FillState fill;
};

// The catalog comes by value: the reads noted in this copy belong to this one loading, and the
// caller's catalog stays as it was.
Loaded load(const GenerationPlan& plan, ReadLog catalog = {}) {
    Loaded loaded;
    loaded.fill.plan = &plan;
    // Plan and laid-out day have to be in the fill before the loading, which gets nothing but the
    // catalog and the fill.
    loaded.fill.day = lay_out_day(plan, {}, {}).value();
    const auto result = load_element_data(catalog, loaded.fill);
    // The streamed message is evaluated just when the check fails, so error() is not called on a
    // successful result.
    EXPECT_TRUE(result.has_value()) << result.error().message();
    loaded.reads = catalog.reads;
    return loaded;
}

// One active clock at midnight with the given elements. The prefix zn is what turns the table
// zn_songs into the word "songs" in the reads, and R1 is the channel named when block begins and
// playlists are read.
GenerationPlan plan_of(std::vector<PlanElement> elements, bool tv = false) {
    GenerationPlan plan;
    plan.prefix = "zn";
    plan.channel.acronym = "R1";
    plan.channel.is_tv = tv;
    plan.date = {2024, 1, 8};
    plan.clocks = {placement(0, std::move(elements))};
    return plan;
}

// The whole list of reads is compared, so a second read of the same kind or a different order
// fails as well.
TEST(LoadElementData, ReadsEachKindOnce) {
    struct Case {
        const char* name;
        std::vector<PlanElement> elements;
        std::vector<std::string> reads;
        bool tv = false;
    };
    // The show appears twice in its case but is read once. Its schedule is 4 and that of the other
    // show is 6, so the schedule ids in the reads cannot be confused with the show ids 8 and 9.
    PlanElement show = element("zn_shows", std::nullopt, 8);
    show.element.id_episode_schedule = 4;
    PlanElement other_show = element("zn_shows", std::nullopt, 9);
    other_show.element.id_episode_schedule = 6;
    // In the first case the songs give 7 and 3 in the order they first appear: the second 7 is a
    // repeat, 9 has a filter and 0 is no id. Among the time signals "Ora" is read once for two
    // notes, while the cut word TIMESIGNA and the empty category read nothing.
    const Case cases[] = {
        // Fixed elements by table word, each id once; filter elements and ids not above 0 are
        // not fixed elements.
        {"fixed elements",
         {element("zn_songs", std::nullopt, 7), element("zn_clips", std::nullopt, 2), element("zn_songs", std::nullopt, 7),
          element("zn_songs", std::nullopt, 3), element("zn_songs", 4, 9), element("zn_songs", std::nullopt, 0)},
         {"songs ID 7 3", "clips ID 2"}},
        {"two time signals of one category",
         {note("TIMESIGNAL 1", "Ora"), note("TIMESIGNAL 2", "Ora"), note("TIMESIGNAL", "Mezza"), note("TIMESIGNA", "X"),
          note("TIMESIGNAL", "")},
         {"time signal Ora", "time signal Mezza"}},
        {"time signals on a television channel", {note("TIMESIGNAL 1", "Ora")}, {}, true},
        // Without shows nothing of the shows is read, the programs' segments are.
        {"a program", {element("zn_programs", std::nullopt, 5)}, {"programs ID 5", "programs_segment ID_Element 5"}},
        // The shows' clocks once per show, then their schedules, names, episodes and their
        // segments; the program of a show's clock joins the programs.
        {"shows",
         {show, other_show, show},
         {"shows ID 8 9", "show clock 8", "show clock 9", "shows_episodes_schedule_element ID_Element 4 6",
          "shows_episodes_schedule_list ID 4 6", "shows_episodes ID_Shows 8 9", "shows_episodes_segment ID_Element 20 21",
          "programs_segment ID_Element 12"}},
    };
    for (const Case& c : cases) {
        const GenerationPlan plan = plan_of(c.elements, c.tv);
        ReadLog catalog;
        // The ids of these two episodes are what the later read of the episode segments asks for.
        catalog.tables["shows_episodes ID_Shows"] = {{{"id", "20"}, {"id_shows", "8"}}, {{"id", "21"}, {"id_shows", "8"}}};
        nuv::catalog::ClockFull clock;
        // An element without its row gives no program id. The second one brings a row with id 12,
        // and its table is written zn_Programs, so the table word has to be matched whatever its
        // case. The row came with the clock, so just the segments of 12 are read.
        clock.elements.push_back({{}, std::nullopt});
        clock.elements.back().element.table_element = "zn_programs";
        clock.elements.push_back({{}, RowMap{{"id", "12"}}});
        clock.elements.back().element.table_element = "zn_Programs";
        // The clock of show 8 alone is set, yet the clocks of both shows are asked for.
        catalog.show_clocks[8] = clock;
        const Loaded loaded = load(plan, catalog);
        EXPECT_EQ(loaded.reads, c.reads) << c.name;
    }
}

// Where the reads end up: fixed elements under table word and id, time signal lengths under their
// category, and segments under the program they belong to.
TEST(LoadElementData, KeepsWhatItRead) {
    const GenerationPlan plan = plan_of({element("zn_songs", std::nullopt, 7), note("TIMESIGNAL", "Ora"),
                                         element("zn_programs", std::nullopt, 5)});
    ReadLog catalog;
    catalog.tables["songs ID"] = {{{"id", "7"}, {"title", "Sette"}}};
    // Two segments of the same program 5; both must be kept, in the order they were read.
    catalog.tables["programs_segment ID_Element"] = {{{"id", "1"}, {"id_element", "5"}},
                                                     {{"id", "2"}, {"id_element", "5"}}};
    const Loaded loaded = load(plan, catalog);
    const auto song = loaded.fill.fixed_rows.find(ElementKey{"songs", 7});
    // Stops the test before the iterator is used, should the song not be there.
    ASSERT_NE(song, loaded.fill.fixed_rows.end());
    EXPECT_EQ(song->second->at("title"), "Sette");
    EXPECT_EQ(loaded.fill.time_signal_lengths.at("Ora"), 4'000);
    ASSERT_EQ(loaded.fill.program_segments.at(5).size(), 2u);
    EXPECT_EQ(loaded.fill.program_segments.at(5)[1].at("id"), "2");
}

// A row that begins at 0 and is known by its title, which is how the begin and end of a block are
// recognised.
DailyRow titled(std::string title) {
    DailyRow row = kept(std::move(title), 0);
    return row;
}

// A block of the day itself waits for the day; one of an earlier day takes that day's rows
// (read once for every block it defines); one that no day defines has no source.
TEST(LoadElementData, FindsWhereBlocksComeFrom) {
    // The position in this list is the element index used in the keys below: A is 0, B 1, C 2 and
    // D 3. The song comes last but is read first, before the blocks.
    const GenerationPlan plan =
        plan_of({block("A", 0), block("B", -1), block("C", -1), block("D", -1), element("zn_songs", std::nullopt, 7)});
    ReadLog catalog;
    // A is defined on the day of the plan. B and C were last defined three days before it,
    // although their block_days is -1, so the day comes from this list and not from counting back.
    // D has no begin at all.
    catalog.block_begins = {{"BLOCKBEGIN A", {2024, 1, 8}}, {"BLOCKBEGIN B", {2024, 1, 5}}, {"BLOCKBEGIN C", {2024, 1, 5}}};
    // B runs from its begin to BLOCKEND and gives just x. C has no end, so it runs to the last row
    // of the day and gives y and z. The begin and end rows are not part of the block.
    catalog.days[{2024, 1, 5}] = {titled("BLOCKBEGIN B"), titled("x"), titled("BLOCKEND"), titled("BLOCKBEGIN C"),
                                  titled("y"), titled("z")};
    const Loaded loaded = load(plan, catalog);
    EXPECT_EQ(loaded.reads, (std::vector<std::string>{"songs ID 7", "block begins R1", "playlist R1 5"}));
    const auto& sources = loaded.fill.block_sources;
    // The key is the clock index, then the element index. A block of the same day has its kind
    // set, and its rows come once the day is being filled.
    EXPECT_EQ(sources.at({0, 0}).kind, BlockSource::Kind::SameDay);
    const struct {
        std::size_t element;
        std::vector<std::string> titles;
    } earlier[] = {{1, {"x"}}, {2, {"y", "z"}}};
    for (const auto& e : earlier) {
        const BlockSource& source = sources.at({0, e.element});
        EXPECT_EQ(source.kind, BlockSource::Kind::EarlierDay);
        EXPECT_EQ(source.date, (nuv::domain::Date{2024, 1, 5}));
        std::vector<std::string> titles;
        for (const DailyRow& row : source.rows) titles.push_back(row.title);
        EXPECT_EQ(titles, e.titles) << e.element;
    }
    // A block without a source leaves no entry, so whoever fills the day has to look the key up
    // before using it.
    EXPECT_FALSE(sources.contains({0, 3}));
}

// A failed read ends the loading, and its error comes back as it is, with the kind "database" in
// front of the text.
TEST(LoadElementData, EndsWithTheFirstFailure) {
    // A memory catalog with one part replaced: clocks() hands out an object whose time signal
    // lengths cannot be read, while the rest works as usual.
    class Failing final : public nuv::catalog::memory::MemoryCatalog {
    public:
        nuv::catalog::ClocksAndTemplates& clocks() override { return clocks_; }

    private:
        struct Clocks final : nuv::catalog::ClocksAndTemplates {
            nuv::catalog::CatalogResult<std::int64_t> time_signal_length(std::string_view) override {
                return nuv::fail(nuv::catalog::CatalogError::database("connessione persa"));
            }
        } clocks_;
    } catalog;
    // A single time signal, so the failing read is sure to be asked for.
    const GenerationPlan plan = plan_of({note("TIMESIGNAL", "Ora")});
    // Set up by hand instead of through load, which expects success and takes a catalog of another
    // type.
    FillState fill;
    fill.plan = &plan;
    fill.day = lay_out_day(plan, {}, {}).value();
    const auto result = load_element_data(catalog, fill);
    // Stops here if the loading succeeded, since there would be no error to read below.
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message(), "database: connessione persa");
}

}  // namespace day_entries_test
