// What the clock editor looks up beside a clock, against the harness's MariaDB: the choice
// lists of a channel (the acronym bound, whatever it holds), the rows of inserted elements,
// time-signal lengths, clock names and the clock of each hour of a day.

#include "catalog/mysql/core/mysql_catalog.hpp"
#include "catalog/server_catalog.hpp"
#include "db/db_test_support.hpp"
#include "db/test_database.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace clock_lookups_test {

using namespace nuv::catalog;
using nuv::testing::ScratchSchema;
using Texts = std::vector<std::string>;

// RAD also uses the common channel's rows, TV1 does not.
constexpr const char* kRows = R"(
INSERT INTO zn_channel (ID, Acronym, Name, UseCommonChannel) VALUES (1, 'RAD', 'Radio Uno', 1), (2, 'TV1', 'Tele', 0);
INSERT INTO zn_automation (ID, Channel, Name) VALUES (1, '', 'Zeta'), (2, 'RAD', 'Alfa'), (3, 'TV1', 'Beta'),
  (4, 'Z''Z', 'Quota');
INSERT INTO zn_rules (ID, Channel, Description) VALUES (3, 'RAD', 'Regola B'), (4, 'RAD', 'Regola A'),
  (5, 'TV1', 'Regola T'), (6, 'Z''Z', 'Regola Q');
INSERT INTO zn_clock_list (ID, Channel, Name) VALUES (10, 'RAD', 'Mattina'), (11, 'RAD', NULL);
INSERT INTO zn_clock_element (ID_Clock, Channel, Table_Element, Title) VALUES
  (10, 'RAD', 'NOTE', 'BLOCKBEGIN News'), (10, 'RAD', 'NOTE', 'BLOCKBEGIN News'), (10, 'RAD', 'NOTE', 'BLOCKBEGIN'),
  (11, '', 'NOTE', 'BLOCKBEGIN Sport'), (12, 'TV1', 'NOTE', 'BLOCKBEGIN Tele'),
  (10, 'RAD', 'zn_songs', 'BLOCKBEGIN Finto'),
  (10, 'RAD', 'NOTE', 'BLOCKEND News');
INSERT INTO zn_clips (Channel, Category, GroupName, Duration, MarkIn, MarkOut) VALUES
  ('RAD', 'ORA', 'time signal', 10000, 0, 0), ('RAD', 'ORA', 'TIME SIGNAL', 12999, 0, 0),
  ('TV1', 'ORA TV', 'TIME SIGNAL', 10000, 0, 0), ('RAD', '', 'TIME SIGNAL', 10000, 0, 0),
  ('RAD', 'JINGLE', 'Jingles', 5000, 0, 0), ('', 'ORA3', 'TIME SIGNAL', 30000, 0, 10000),
  ('', 'ORA3', 'TIME SIGNAL', 12500, 500, 0);
INSERT INTO zn_announces (Channel, Category, GroupName) VALUES ('RAD', 'Cat B', 'Grp 1'), ('RAD', 'Cat A', 'Grp 1'),
  ('TV1', 'Cat T', 'Grp T'), ('', '', NULL);
INSERT INTO zn_songs (ID, Channel, Title, Category, GroupName, Duration, MarkIn, MarkOut)
VALUES (1, 'RAD', 'Uno', 'ROCK', 'G1', 10000, 0, 0), (2, 'RAD', 'Due', 'POP', 'G1', 20000, 1000, 12999),
       (3, 'RAD', 'Tre', 'JAZZ', 'G1', 90000, 0, 0);
INSERT INTO zn_filters (ID, Channel, Description, Table_Element) VALUES (7, 'RAD', 'Rock e pop', 'zn_songs'),
  (8, 'RAD', 'Di nessuna tabella', 'zn_nothing'), (9, 'RAD', 'Sbagliato', 'zn_songs');
INSERT INTO zn_filters_detail (IDFilter, Element, ValueFrom) VALUES (7, 'Category', 'ROCK'), (7, 'Category', 'POP'),
  (7, 'GroupName', 'G1'), (9, ' groupnam ', 'x');
INSERT INTO zn_programs (ID, Title, Category, Filename, Duration) VALUES (20, 'Programma', 'TALK', 'p.mp4', 3600000),
  (21, 'Altro', 'NEWS', 'a.mp4', 60000);
INSERT INTO zn_programs_segment (ID, ID_Element, Segment, Title, Filename, Duration) VALUES
  (31, 21, 1, 'Altro 1', 'a1.mp4', 30000), (32, 20, 2, 'Parte 2', 's2.mp4', 900000), (34, 99, 1, 'Orfano', 'o.mp4', 1);
INSERT INTO zn_playlist (Channel, DT_Element, Position, ClockBeginHour, RadioFileaudio) VALUES
  ('RAD', '2024-05-10', 2, 3600000, 'CLOCK 11'), ('RAD', '2024-05-10', 1, 0, 'CLOCK 10'),
  ('TV1', '2024-05-10', 1, 0, 'CLOCK 12'), ('RAD', '2024-05-11', 1, 0, 'CLOCK 13');
)";

// The tests of this fixture just read the shared rows, so they can run in any order. Changing a
// row of kRows can affect several of them, since clips, songs and clocks serve more than one
// lookup.
class ClockLookupsTest : public nuv::testing::CatalogSuite<ClockLookupsTest> {
protected:
    static void SetUpTestSuite() { open_suite("cat_clock_lookups", kRows); }
    // Ends each test at once when the suite has no catalog, before anything dereferences it.
    void SetUp() override { ASSERT_TRUE(catalog_); }
};

TEST_F(ClockLookupsTest, ChoicesOfAChannel) {
    struct Case {
        std::string channel;
        ClockChoices choices;
    };
    // RAD's lists merge its own rows with those of the blank channel, which is where Sport and
    // ORA3 come from, and each name appears once, sorted. A BLOCKBEGIN without a name, one outside
    // the NOTE rows and a time signal without a category add nothing. TV1 does not use the common
    // channel, yet still gets its automation Zeta.
    const std::vector<Case> cases = {
        {"RAD",
         {{{2, "Alfa"}, {1, "Zeta"}}, {{4, "Regola A"}, {3, "Regola B"}}, {"News", "Sport"}, {"ORA", "ORA3"},
          {"Cat A", "Cat B"}, {"Grp 1"}}},
        {"TV1", {{{3, "Beta"}, {1, "Zeta"}}, {{5, "Regola T"}}, {"Tele"}, {"ORA TV"}, {"Cat T"}, {"Grp T"}}},
        // Every channel: the common automations, no rules, everything else of every channel.
        {"ALL",
         {{{1, "Zeta"}}, {}, {"News", "Sport", "Tele"}, {"ORA", "ORA TV", "ORA3"}, {"Cat A", "Cat B", "Cat T"},
          {"Grp 1", "Grp T"}}},
        {"CMN", {{{1, "Zeta"}}, {}, {"Sport"}, {"ORA3"}, {}, {}}},
        // No channel has it: the rows of that text, bound as it is.
        {"Z'Z", {{{4, "Quota"}, {1, "Zeta"}}, {{6, "Regola Q"}}, {}, {}, {}, {}}},
    };
    // The lists are compared one by one so that a failure shows which of them is wrong and for
    // which channel.
    for (const Case& c : cases) {
        const auto choices = catalog_->clocks().clock_choices(c.channel);
        ASSERT_TRUE(choices.has_value()) << c.channel << ": " << choices.error();
        EXPECT_EQ(choices->automations, c.choices.automations) << c.channel;
        EXPECT_EQ(choices->rules, c.choices.rules) << c.channel;
        EXPECT_EQ(choices->block_names, c.choices.block_names) << c.channel;
        EXPECT_EQ(choices->time_signals, c.choices.time_signals) << c.channel;
        EXPECT_EQ(choices->announce_categories, c.choices.announce_categories) << c.channel;
        EXPECT_EQ(choices->announce_groups, c.choices.announce_groups) << c.channel;
    }
}

TEST_F(ClockLookupsTest, RowsOfInsertedElementsInTheOrderAsked) {
    struct Case {
        std::string table;
        std::vector<std::int64_t> ids;
        Texts rows;  // id:title (a filter's description)
    };
    // The answer follows the IDs asked for, not the table: 2 is given twice because it was asked
    // twice, and 99, which does not exist, is skipped without an error. Table names match in any
    // case, and an unknown table gives no rows.
    const std::vector<Case> cases = {
        {"ZN_SONGS", {2, 1, 2, 99}, {"2:Due", "1:Uno", "2:Due"}},
        {"zn_songs", {}, {}},
        {"zn_nothing", {1}, {}},
        // Segments shown in their program's row; the one whose program is gone gives none.
        {"zn_programs_segment", {32, 34, 31}, {"32:Parte 2", "31:Altro 1"}},
        {"Zn_Filters", {9, 7, 8}, {"9:Sbagliato", "7:Rock e pop", "8:Di nessuna tabella"}},
    };
    for (const Case& c : cases) {
        const auto rows = catalog_->clocks().clock_element_refs(c.table, c.ids);
        ASSERT_TRUE(rows.has_value()) << c.table << ": " << rows.error();
        Texts seen;
        for (const RowMap& row : *rows)
            seen.push_back(row.at("id") + ":" + (row.contains("title") ? row.at("title") : row.at("description")));
        EXPECT_EQ(seen, c.rows) << c.table;
    }
    // Segment 32 belongs to program 20. The category comes from the program, but duration and file
    // are the segment's own: 900000 and not the program's 3600000.
    const std::vector<std::int64_t> segment = {32};
    NUV_ASSERT_OK(const auto segments, catalog_->clocks().clock_element_refs("zn_programs_segment", segment));
    ASSERT_EQ(segments.size(), 1u);
    EXPECT_EQ(segments[0].at("category"), "TALK");  // the program's
    EXPECT_EQ(segments[0].at("duration"), "900000");
    EXPECT_EQ(segments[0].at("filename"), "s2.mp4");
    EXPECT_EQ(segments[0].at("segment"), "2");

    // Filters carry their category, group and the average length of what they select:
    // 10000 and 11999 ms average 10999.5, which is 11000 and then 11 s. A filter of a table
    // the database lacks, or whose condition cannot be built, measures 0.
    NUV_ASSERT_OK(const auto filters, catalog_->clocks().clock_element_refs("zn_filters", std::vector<std::int64_t>{7, 8, 9}));
    ASSERT_EQ(filters.size(), 3u);
    // The filter lists ROCK and then POP for the category, and the first one is shown. Both count
    // in the average: song 1 lasts 10000 and song 2 lasts 12999 - 1000 = 11999, while song 3 is
    // JAZZ and stays out.
    EXPECT_EQ(filters[0].at("category"), "ROCK");
    EXPECT_EQ(filters[0].at("groupname"), "G1");
    EXPECT_EQ(filters[0].at("averagelength"), "11000");
    // Filter 8 has no detail rows, so its category is an empty text; the key is still there, and
    // at() would throw without it.
    EXPECT_EQ(filters[1].at("category"), "");
    EXPECT_EQ(filters[1].at("averagelength"), "0");
    EXPECT_EQ(filters[2].at("averagelength"), "0");
}

TEST_F(ClockLookupsTest, TimeSignalLengths) {
    // The average is rounded twice, to milliseconds and then to seconds, and the order shows in
    // ORA: 11499.5 becomes 11500 and so 12 s, where rounding straight to seconds would give 11.
    // The blank category measures 0 although a time signal without a category exists in the data.
    const struct {
        std::string category;
        std::int64_t length;
    } cases[] = {
        {"ORA", 12000},  // 10000 and 12999: 11499.5 is 11500, then 12 s
        {"ora", 12000},  // compared as the server compares texts
        {"ORA3", 11000},  // mark-out, or the duration without one, less the mark-in: 10000 and 12000
        {"JINGLE", 0},    // not a time signal
        {"NIENTE", 0},
        {"", 0},
    };
    for (const auto& c : cases) {
        const auto length = catalog_->clocks().time_signal_length(c.category);
        ASSERT_TRUE(length.has_value()) << c.category << ": " << length.error();
        EXPECT_EQ(*length, c.length) << c.category;
    }
}

TEST_F(ClockLookupsTest, ClockNamesAndTheClocksOfADay) {
    // Clock 11 has a NULL name and is returned with an empty one, while 999 does not exist and is
    // left out, so a caller can tell the two apart.
    NUV_ASSERT_OK(const auto names, catalog_->clocks().clock_names(std::vector<std::int64_t>{10, 11, 999}));
    EXPECT_EQ(names, (std::map<std::int64_t, std::string>{{10, "Mattina"}, {11, ""}}));
    NUV_ASSERT_OK(const auto no_names, catalog_->clocks().clock_names({}));
    EXPECT_TRUE(no_names.empty());

    // The rows are stored with the later hour first and must come back by hour. TV1's row of the
    // same day and RAD's row of the next day are not included.
    NUV_ASSERT_OK(const auto files, catalog_->clocks().playlist_radio_files("RAD", {2024, 5, 10}));
    EXPECT_EQ(files, (std::vector<PlaylistRadioFile>{{0, "CLOCK 10"}, {3600000, "CLOCK 11"}}));
    NUV_ASSERT_OK(const auto none, catalog_->clocks().playlist_radio_files("RAD", {2024, 5, 12}));
    EXPECT_TRUE(none.empty());
}

// Tables and columns the database lacks give empty answers; a table dropped after the
// catalog connected fails the whole operation.
TEST(ClockLookupsBare, MissingTablesAndColumnsGiveNothing) {
    // A schema of its own, because the test drops tables and columns that the fixture's tests
    // need.
    ScratchSchema schema("cat_clock_lookups_bare");
    schema.run(R"(
INSERT INTO zn_channel (ID, Acronym) VALUES (1, 'RAD');
INSERT INTO zn_rules (Channel, Description) VALUES ('RAD', 'Regola');
INSERT INTO zn_clips (Channel, Category, GroupName, Duration) VALUES ('RAD', 'ORA', 'TIME SIGNAL', 10000);
ALTER TABLE zn_clips DROP COLUMN GroupName;
DROP TABLE zn_clock_element; DROP TABLE zn_announces; DROP TABLE zn_playlist; DROP TABLE zn_programs_segment;
DROP TABLE zn_automation;)");
    // Opened after the drops, so the catalog finds the tables already gone when it connects. The
    // DROP further down comes after this point and has the opposite outcome.
    auto catalog = nuv::testing::open_catalog(schema);
    ASSERT_TRUE(catalog);
    NUV_ASSERT_OK(const auto choices, catalog->clocks().clock_choices("RAD"));
    // The rules still come through while the lists whose tables are gone stay empty. The ORA clip
    // exists, but without the GroupName column it cannot be recognised as a time signal, so that
    // list is empty too and its length below is 0.
    EXPECT_EQ(choices, (ClockChoices{{}, {{1, "Regola"}}, {}, {}, {}, {}}));
    NUV_ASSERT_OK(const auto length, catalog->clocks().time_signal_length("ORA"));
    EXPECT_EQ(length, 0);
    NUV_ASSERT_OK(const auto files, catalog->clocks().playlist_radio_files("RAD", {2024, 5, 10}));
    EXPECT_TRUE(files.empty());
    const std::vector<std::int64_t> one = {1};
    NUV_ASSERT_OK(const auto segments, catalog->clocks().clock_element_refs("zn_programs_segment", one));
    EXPECT_TRUE(segments.empty());
    // No clock with this ID is stored, and the absence of the element table does not turn that
    // answer into an error.
    NUV_ASSERT_OK(const auto clock, catalog->clocks().read_clock_full(1));
    EXPECT_FALSE(clock.has_value());

    // The catalog connected while this table existed, so it still queries it. The server's error
    // then fails the whole call, and no partly filled choices are returned.
    schema.run("DROP TABLE zn_rules");
    const auto failed = catalog->clocks().clock_choices("RAD");
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().message(), "database: Table '" + schema.name() + ".zn_rules' doesn't exist");
}

}  // namespace clock_lookups_test
