// The play history of a run's candidates read from the harness's MariaDB: the window around
// the generated day, the twelve latest plays, the generated day's own rows left out, the
// stand-in plays of candidates never played, the statements per table, and the songs' artists
// with the channel's packets.

#include "catalog/server_catalog.hpp"
#include "db/test_database.hpp"
#include "generate/history/load_candidates.hpp"
#include "generate/params/random_state.hpp"
#include "generate/plan/plan_records.hpp"
#include "generate/rules/rule_check.hpp"
#include "generate/rules/rule_fixtures.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

namespace nuv::generate {
namespace {

using domain::Date;

// Channel A generates Monday 8 January 2024 and aired last on the 7th at 20:00 (song 5), so
// that its playlists count from 19:00 of the 7th on. Durations tell the plays apart: song 1's
// aired plays lie 90 and 91 days back; song 2 aired 15 times in December and is planned on
// the five days after; song 3 is planned before and after the point, on the day itself, in
// error, and 90 and 91 days ahead; song 6 has only its LastPlay, song 7 a zero one, song 4
// nothing; song 8, gone from the catalog, aired on the 6th; clip 1 aired on the 5th. Songs 9 and 10 are planned only on the day itself, at
// 06:00 and 07:00 (rows 9001 and 9002).
constexpr const char* kRows = R"(
INSERT INTO zn_songs (ID, Channel, Title, Artist, LastPlay)
VALUES (1, 'A', 'One', 'Alpha & Beta', NULL), (2, 'A', 'Two', 'Beta', NULL), (3, 'A', 'Three', '', NULL),
       (4, 'A', 'Four', '', NULL), (5, 'A', 'Five', '', NULL), (6, 'A', 'Six', '', '2023-05-05 05:05:05'),
       (7, 'A', 'Seven', '', '0001-01-01 00:00:00'), (9, 'A', 'Nine', '', NULL), (10, 'A', 'Ten', '', NULL);
INSERT INTO zn_clips (ID, Channel, Title) VALUES (1, 'A', 'Clip');
INSERT INTO zn_transmitted (Channel, DT_Element, RunTime, DT_StartAt, Duration, Table_Element, ID_Element)
VALUES ('A', '2024-01-07', 72000000, '2024-01-07 20:00:00', 5001, 'zn_songs', 5),
       ('A', '2023-10-10', 0, '2023-10-10 00:00:00', 1001, 'zn_songs', 1),
       ('A', '2023-10-09', 0, '2023-10-09 00:00:00', 1002, 'zn_songs', 1),
       ('A', '2024-01-05', 0, '2024-01-05 00:00:00', 3001, 'zn_clips', 1),
       ('A', '2024-01-06', 0, '2024-01-06 00:00:00', 8001, 'zn_songs', 8),
       ('B', '2024-01-05', 0, '2024-01-05 00:00:00', 9001, 'zn_songs', 1);
INSERT INTO zn_transmitted (Channel, DT_Element, RunTime, DT_StartAt, Duration, Table_Element, ID_Element)
SELECT 'A', DATE_ADD('2023-11-30', INTERVAL seq DAY), 0, NULL, 2000 + seq, 'zn_songs', 2 FROM seq_1_to_15;
INSERT INTO zn_playlist (Channel, DT_Element, RunTime, DT_StartAt, Table_Element, ID_Element, Duration, Errors)
SELECT 'A', DATE_ADD('2024-01-08', INTERVAL seq DAY), 0, NULL, 'zn_songs', 2, 2100 + seq, 0 FROM seq_1_to_5;
INSERT INTO zn_playlist (Channel, DT_Element, RunTime, DT_StartAt, Table_Element, ID_Element, Duration, Errors)
VALUES ('A', '2024-01-07', 50000000, NULL, 'zn_songs', 3, 4001, 0),
       ('A', '2024-01-07', 70000000, NULL, 'zn_songs', 3, 4002, 0),
       ('A', '2024-01-08', 0, NULL, 'zn_songs', 3, 4003, 0),
       ('A', '2024-01-09', 0, NULL, 'zn_songs', 3, 4004, 1),
       ('A', '2024-04-07', 0, NULL, 'zn_songs', 3, 4005, 0),
       ('A', '2024-04-08', 0, NULL, 'zn_songs', 3, 4006, 0),
       ('A', '2024-01-08', 0, NULL, 'zn_songs', 8, 4007, 0);
INSERT INTO zn_playlist (ID, Channel, DT_Element, RunTime, DT_StartAt, Table_Element, ID_Element, Duration, Errors)
VALUES (9001, 'A', '2024-01-08', 21600000, '2024-01-08 06:00:00', 'zn_songs', 9, 4009, 0),
       (9002, 'A', '2024-01-08', 25200000, '2024-01-08 07:00:00', 'zn_songs', 10, 4010, 0);
INSERT INTO zn_songs_artist (IdSong, Artist) VALUES (1, 'Alpha'), (1, 'Beta'), (2, 'beta');
INSERT INTO zn_artist_packet (Channel, Artist, Value)
VALUES ('', 'Alpha', 'Gamma'), ('A', 'alpha', 'Delta'), ('X', 'Alpha', 'Zeta'), ('', 'Omega', '');
INSERT INTO zn_song_packet (Channel, IdSongOrigin, IdSongSimilar, Title, Value)
VALUES ('A', 1, 2, 'Pack', 'Two'), ('A', 1, 3, 'Pack', 'Three'), ('A', 0, 4, 'None', 'Four');
)";

class LoadCandidatesTest : public testing::CatalogSuite<LoadCandidatesTest> {
protected:
    static void SetUpTestSuite() { open_suite("gen_load_candidates", std::string(testing::kTransmittedTable) + kRows); }
    void SetUp() override { ASSERT_TRUE(catalog_); }

    // The plan of the day: songs 1 to 7 and clip 1, the rules given.
    static GenerationPlan plan_of(std::vector<PlanRule> rules = {}, std::vector<std::int64_t> songs = {1, 2, 3, 4, 5, 6, 7}) {
        GenerationPlan plan;
        plan.channel = catalog::ChannelRefs{"A", "", {}, false, false};
        plan.date = {2024, 1, 8};
        for (PlanRule& rule : rules) plan.rules.emplace(rule.id, std::move(rule));
        std::vector<ElementRow> rows;
        for (const std::int64_t id : songs) rows.push_back(rules::element_row(id, {{"artist", id == 1 ? "Alpha & Beta" : ""}}));
        plan.candidate_sets.push_back(rules::candidate_set("songs", rows, {}, 1));
        plan.candidate_sets.push_back(rules::candidate_set("CLIPS", {rules::element_row(1)}, {}, 2));
        return plan;
    }

    static CandidateHistory load(const GenerationPlan& plan, RandomState& random,
                                 std::vector<catalog::DailyRow> day_rows = {}) {
        auto history = load_candidates(catalog_->daily_playlists(), catalog_->generation(), plan, day_rows, kNow, random);
        EXPECT_TRUE(history.has_value()) << (history ? "" : history.error().message());
        return history ? *history : CandidateHistory{};
    }

    static std::int64_t selects() {
        auto conn = catalog_->backend().pool().acquire();
        if (!conn) return -1;
        auto rows = (*conn)->query("SHOW SESSION STATUS LIKE 'Com_select'");
        if (!rows || !rows->next()) return -1;
        return db::column_i64(rows->row(), db::ColumnRef(1));
    }

    static constexpr domain::DateTime kNow{2024, 1, 8, 10, 0, 0, 0};
};

// The plays of an element: (source, date, duration), in the history's order.
std::vector<std::tuple<PlaySource, Date, std::int64_t>> plays_of(const CandidateHistory& history, std::string_view table,
                                                                 std::int64_t id) {
    std::vector<std::tuple<PlaySource, Date, std::int64_t>> plays;
    for (const HistoryEntry& play : history.plays)
        if (play.table == table && play.id == id) plays.emplace_back(play.source, play.date, play.duration_ms);
    return plays;
}

std::vector<std::int64_t> durations_of(const CandidateHistory& history, std::int64_t id) {
    std::vector<std::int64_t> durations;
    for (const auto& play : plays_of(history, "songs", id)) durations.push_back(std::get<2>(play));
    return durations;
}

constexpr PlaySource kAired = PlaySource::Transmitted;
constexpr PlaySource kPlanned = PlaySource::Scheduled;

TEST_F(LoadCandidatesTest, PlaysAroundTheDay) {
    RandomState random(42);
    const CandidateHistory history = load(plan_of(), random);
    EXPECT_EQ(history.look_back_days, 90);
    EXPECT_EQ(history.last_transmitted, (catalog::AiredPoint{Date{2024, 1, 7}, 72'000'000}));
    // 90 days back, not 91.
    EXPECT_EQ(plays_of(history, "songs", 1), (std::vector<std::tuple<PlaySource, Date, std::int64_t>>{
                                                 {kAired, {2023, 10, 10}, 1001}}));
    // The 12 latest of 20: the five planned days ahead and the last seven aired ones.
    EXPECT_EQ(durations_of(history, 2),
              (std::vector<std::int64_t>{2009, 2010, 2011, 2012, 2013, 2014, 2015, 2101, 2102, 2103, 2104, 2105}));
    // Planned after the point less one hour, not in error, not on the day, 90 days ahead.
    EXPECT_EQ(durations_of(history, 3), (std::vector<std::int64_t>{4002, 4005}));
    EXPECT_EQ(durations_of(history, 5), (std::vector<std::int64_t>{5001}));
    EXPECT_EQ(plays_of(history, "clips", 1), (std::vector<std::tuple<PlaySource, Date, std::int64_t>>{
                                                 {kAired, {2024, 1, 5}, 3001}}));
    // The day's own rows never count, whatever the element.
    for (const HistoryEntry& play : history.plays) EXPECT_NE(play.date, (Date{2024, 1, 8})) << play.id;
    // In (date, time) order.
    EXPECT_TRUE(std::is_sorted(history.plays.begin(), history.plays.end(), [](const auto& a, const auto& b) {
        return std::tie(a.date, a.time_ms) < std::tie(b.date, b.time_ms);
    }));
    (void)kPlanned;
}

TEST_F(LoadCandidatesTest, RulesInDaysWidenTheWindow) {
    RuleConstraint offset;
    offset.rule_type = 1;
    offset.distance_type = 2;
    offset.max_days = 120;
    RandomState random(42);
    const CandidateHistory wide = load(plan_of({PlanRule{"", "", {offset}, 1, true}}), random);
    EXPECT_EQ(wide.look_back_days, 120);
    EXPECT_EQ(durations_of(wide, 1), (std::vector<std::int64_t>{1002, 1001}));
    EXPECT_EQ(durations_of(wide, 3), (std::vector<std::int64_t>{4002, 4005, 4006}));
    offset.max_days = 30;
    const CandidateHistory narrow = load(plan_of({PlanRule{"", "", {offset}, 1, true}}), random);
    EXPECT_EQ(narrow.look_back_days, 90);
    // Days beyond the storable dates stop at them: every play of the tables is read.
    offset.max_days = std::numeric_limits<std::int64_t>::max();
    const CandidateHistory endless = load(plan_of({PlanRule{"", "", {offset}, 1, true}}), random);
    EXPECT_EQ(endless.look_back_days, std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(durations_of(endless, 1), (std::vector<std::int64_t>{1002, 1001}));
}

// A candidate without plays gets its LastPlay; without one (or with a zero date) a play about
// five years back drawn from the run's random state, the same for the same state.
TEST_F(LoadCandidatesTest, StandInPlays) {
    RandomState random(42);
    const CandidateHistory history = load(plan_of(), random);
    const auto six = plays_of(history, "songs", 6);
    ASSERT_EQ(six.size(), 1u);
    EXPECT_EQ(std::get<0>(six[0]), PlaySource::LastPlay);
    EXPECT_EQ(std::get<1>(six[0]), (Date{2023, 5, 5}));
    const auto found = std::find_if(history.plays.begin(), history.plays.end(),
                                    [](const HistoryEntry& play) { return play.id == 6; });
    EXPECT_EQ(found->time_ms, 18'305'000);
    EXPECT_EQ(found->day_offset, -248);
    EXPECT_EQ(found->row->at("title"), "Title 6");
    RandomState drawn(42);
    for (const std::int64_t id : {4, 7}) {
        const auto assumed = plays_of(history, "songs", id);
        ASSERT_EQ(assumed.size(), 1u) << id;
        EXPECT_EQ(std::get<0>(assumed[0]), PlaySource::Assumed);
        EXPECT_EQ(std::get<1>(assumed[0]), history::assumed_play_date(kNow, drawn.next())) << id;
    }
    // Songs 4 then 7 drew, in their list order; the run goes on from there.
    EXPECT_EQ(random.state(), drawn.state());
    RandomState again(42);
    EXPECT_EQ(load(plan_of(), again), history);
}

// One statement per kind of play and table, whatever the number of candidates: the last
// aired row; aired and planned plays of songs and of clips; the last plays of the songs
// without plays; the songs' artists, the artist and song packets. Every played song is a
// candidate here, so no element's row is read apart.
TEST_F(LoadCandidatesTest, StatementsPerTableNotPerElement) {
    RandomState random(42);
    const std::int64_t before = selects();
    load(plan_of({}, {1, 2, 3, 4, 5, 6, 7, 8}), random);
    const std::int64_t few = selects() - before;
    EXPECT_EQ(few, 9);
    std::vector<std::int64_t> many;
    for (std::int64_t id = 1; id <= 300; ++id) many.push_back(id);
    const std::int64_t again = selects();
    load(plan_of({}, many), random);
    EXPECT_EQ(selects() - again, few);
}

// A play of an element the plan does not hold takes the element's row, read once for all
// the table's plays; a play of an element that is gone, the empty row.
TEST_F(LoadCandidatesTest, PlaysOfOtherElementsReadTheirRows) {
    RandomState random(42);
    const std::int64_t before = selects();
    const CandidateHistory history = load(plan_of({}, {1, 2, 3, 4, 6, 7}), random);
    // One statement more than when every played song is a candidate.
    EXPECT_EQ(selects() - before, 10);
    EXPECT_EQ(durations_of(history, 5), std::vector<std::int64_t>{5001});
    EXPECT_EQ(durations_of(history, 8), std::vector<std::int64_t>{8001});
    for (const HistoryEntry& play : history.plays) {
        if (play.table != "songs") continue;
        if (play.id == 5) {
            EXPECT_EQ(play.row->at("title"), "Five");
        } else if (play.id == 8) {
            EXPECT_EQ(play.row, empty_row());
        } else if (play.id == 2) {
            EXPECT_EQ(play.row->at("artist"), "");  // the plan's row, not the table's "Beta"
        }
    }
}

// Only announces among the candidates: the songs' aired plays are read all the same; with a
// clip among them, they are not.
TEST_F(LoadCandidatesTest, AiredSongsWithoutSongCandidates) {
    GenerationPlan plan = plan_of();
    plan.candidate_sets = {rules::candidate_set("announces", {rules::element_row(40)}, {}, 3)};
    RandomState random(42);
    CandidateHistory history = load(plan, random);
    EXPECT_EQ(durations_of(history, 2), (std::vector<std::int64_t>{2004, 2005, 2006, 2007, 2008, 2009, 2010, 2011, 2012,
                                                                    2013, 2014, 2015}));
    EXPECT_TRUE(durations_of(history, 3).empty());
    plan.candidate_sets.push_back(rules::candidate_set("clips", {rules::element_row(1)}, {}, 2));
    history = load(plan, random);
    EXPECT_TRUE(durations_of(history, 2).empty());
}

// The plays of an element the plan holds read their row from the plan: one row per element
// for the whole run.
TEST_F(LoadCandidatesTest, PlaysShareThePlansRows) {
    GenerationPlan plan = plan_of();
    auto rows = catalog_->daily_playlists().rows_by_column("songs", "ID", std::vector<std::int64_t>{2, 3});
    ASSERT_TRUE(rows.has_value());
    std::vector<ElementRow> held;
    for (catalog::RowMap& row : *rows) held.push_back(plan.element_rows.hold("songs", std::move(row)));
    plan.candidate_sets[0] = rules::candidate_set("songs", held, {}, 1);
    RandomState random(42);
    const CandidateHistory history = load(plan, random);
    std::size_t shared = 0;
    for (const HistoryEntry& play : history.plays) {
        if (play.table != "songs" || (play.id != 2 && play.id != 3)) continue;
        EXPECT_EQ(play.row, held[play.id == 2 ? 0 : 1]) << play.id;
        ++shared;
    }
    EXPECT_EQ(shared, 14u);
}

// A stored day generated again: the rows the run replaces are deleted when the day is saved,
// so they are no plays of their songs and a song is not refused because of its own old row;
// the rows the run keeps still count. A song planned nowhere else than at 06:00 of the day,
// in a replaced row, passes a separation of one day; one kept at 07:00 does not.
TEST_F(LoadCandidatesTest, ReplacedRowsOfTheDayAreNoPlays) {
    RuleConstraint one_day;
    one_day.rule_type = 0;
    one_day.distance_type = 1;
    one_day.distance = 1;
    one_day.undefined = true;
    GenerationPlan plan = plan_of({PlanRule{"Un giorno", "", {one_day}, 1, true}}, {9, 10});
    plan.candidate_sets = {rules::candidate_set("songs", {rules::element_row(9)}, {1}, 1),
                           rules::candidate_set("songs", {rules::element_row(10)}, {1}, 2)};
    catalog::DailyRow kept;
    kept.id = 9002;
    kept.table_element = "zn_songs";
    kept.id_element = 10;
    RandomState random(42);
    RandomState drawn(42);
    const CandidateHistory history = load(plan, random, {kept});
    EXPECT_EQ(plays_of(history, "songs", 9), (std::vector<std::tuple<PlaySource, Date, std::int64_t>>{
                                                 {PlaySource::Assumed, history::assumed_play_date(kNow, drawn.next()), 0}}));
    EXPECT_EQ(plays_of(history, "songs", 10), (std::vector<std::tuple<PlaySource, Date, std::int64_t>>{
                                                  {PlaySource::LastPlay, {2024, 1, 8}, 0}}));

    RuleContext context = rules::build_context(plan, history, random.state());
    const std::vector<RowSummary> day(1);
    const std::int64_t rules_of_slot[] = {1};
    const auto check = [&](std::size_t set) {
        SlotRequest request;
        request.rows = day;
        request.slot_rules = rules_of_slot;
        request.time_ms = 8 * 3'600'000;
        request.set_index = set;
        LogLines log;
        const SlotChoice choice = rules::check_candidate(context, request, log);
        return std::pair{choice.found, log.to_vector()};
    };
    using Log = std::vector<std::string>;
    EXPECT_EQ(check(0), (std::pair{true, Log{"(Max. element : 1 / 1  Max. artist : 0)", "(9) Title 9"}}));
    EXPECT_EQ(check(1), (std::pair{false, Log{"(Max. element : 1 / 1  Max. artist : 0)", "(10) Title 10",
                                              "    Minimum separation (Days) = 0 / 1 [Rule violation = Un giorno]"}}));
}

TEST_F(LoadCandidatesTest, ArtistsAndPackets) {
    RandomState random(42);
    catalog::DailyRow day_song;
    day_song.table_element = "ZN_Songs";
    day_song.id_element = 2;
    catalog::DailyRow not_a_song;
    not_a_song.table_element = "zn_x_songs";
    not_a_song.id_element = 3;
    const CandidateHistory history = load(plan_of({}, {1}), random, {day_song, not_a_song});
    using Links = std::vector<ArtistLink>;
    EXPECT_EQ(history.song_artist_links.at(1), (Links{{"alpha", 0}, {"beta", 0}, {"alpha & beta", 1}}));
    // Song 2, a song of the day, by its own artist alone: song 1 shares it, but the text of
    // another song identifies no song for the rules.
    EXPECT_EQ(history.song_artist_links.at(2), (Links{{"beta", 0}}));
    EXPECT_EQ(history.song_artist_links.count(3), 0u);

    const std::vector<std::string> group = {"alpha", "gamma", "delta"};
    EXPECT_EQ(history.artist_packets.at("alpha"), group);
    EXPECT_EQ(history.artist_packets.at("delta"), group);
    EXPECT_EQ(history.artist_packets.count("zeta"), 0u);
    EXPECT_EQ(history.artist_packets.count("omega"), 0u);

    using Related = std::vector<std::pair<std::int64_t, std::string>>;
    EXPECT_EQ(history.song_packets.at(1), (SongPacketNode{"pack", Related{{2, "two"}, {3, "three"}}, 1, true}));
    EXPECT_EQ(history.song_packets.at(2), (SongPacketNode{"two", Related{{3, "three"}, {1, "pack"}}, 2, false}));
    EXPECT_EQ(history.song_packets.count(4), 0u);
}

}  // namespace
}  // namespace nuv::generate
