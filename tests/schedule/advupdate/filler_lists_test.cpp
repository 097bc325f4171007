// The filler documents of a date read into break lists with the channel's jingles, and the
// lists completed with the catalog's commercials.
#include "schedule/advupdate/filler_lists.hpp"

#include "config/settings_doc.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace nuv::schedule::filler_lists_test {
namespace {

using advupdate::BreakList;
using advupdate::BreakSpot;
using advupdate::JingleCodes;
using advupdate::SpotKind;
using Pairs = std::vector<config::SettingsSection::Pair>;

// Follows filler spots from settings sections to completed break lists. read_break_lists turns
// each section into spots framed by jingles, spot_codes collects the codes to look up, and
// fill_spot_data writes the matching catalog records back into the spots. The tests build
// documents and lists in memory and compare either a short text per list or whole spots. Jingle
// turns carry over from one list to the next, so the order of the sections is part of the expected
// result.
constexpr domain::Date kDate{2025, 1, 15};

// Takes a vector of sections and not a map, because their order matters and some tests give the
// same name more than once.
config::SettingsDoc document(std::vector<std::pair<std::string, Pairs>> sections) {
    config::SettingsDoc doc;
    for (auto& [name, pairs] : sections) doc.add_section(config::SettingsSection(name, std::move(pairs)));
    return doc;
}

// Each list as "key: code/title ..." with the jingles written by their title alone.
std::vector<std::string> described(const std::vector<BreakList>& lists) {
    std::vector<std::string> out;
    for (const BreakList& list : lists) {
        std::string line = list.key + ":";
        for (const BreakSpot& spot : list.spots) {
            // A spot without a code leaves only its title, as in " /Gamma".
            line += " " + spot.code;
            if (spot.kind == SpotKind::Commercial) line += "/" + spot.title;
        }
        out.push_back(line);
    }
    return out;
}

// Sets only what a lookup by code needs, so the commercial ids seen afterwards come from
// fill_spot_data.
BreakSpot coded(std::string code, SpotKind kind = SpotKind::Commercial) {
    BreakSpot spot;
    spot.code = std::move(code);
    spot.kind = kind;
    return spot;
}

// Openers, intermezzos and closures, in that order. Two openers make the turns visible; the single
// intermezzo and closure simply repeat.
const JingleCodes kJingles{{"O1", "O2"}, {"I1"}, {"C1"}};

// The openers go O1, O2 and back to O1 over the three lists. An intermezzo stands only between two
// commercials, so the lists with one commercial have none.
TEST(FillerLists, BreaksAreFramedByJinglesThatTakeTurns) {
    const config::SettingsDoc doc = document({
        {"h0930", {{"code1", "A"}, {"title1", "Alfa"}, {"code2", "B"}, {"title2", "Beta"}}},
        {"h1000", {{"code1", "C"}, {"title1", "Gamma"}}},
        {"h1100", {{"code1", "D"}, {"title1", "Delta"}}},
    });
    const std::vector<BreakList> lists = advupdate::read_break_lists(doc, kDate, kJingles, true);
    EXPECT_EQ(described(lists), (std::vector<std::string>{"h0930: O1 A/Alfa I1 B/Beta C1", "h1000: O2 C/Gamma C1",
                                                          "h1100: O1 D/Delta C1"}));
    // Stops the test here if a list is missing, since the checks below index into the result.
    ASSERT_EQ(lists.size(), 3U);
    // A jingle carries its code, its kind and title, and nothing else.
    BreakSpot intermezzo;
    intermezzo.code = "I1";
    intermezzo.title = "INTERMEZZO";
    intermezzo.kind = SpotKind::Intermezzo;
    EXPECT_EQ(lists[0].spots[2], intermezzo);
    EXPECT_EQ(lists[0].spots[0].title, "OPENER");
    EXPECT_EQ(lists[0].spots[4].kind, SpotKind::Closure);
    EXPECT_EQ(lists[0].spots[4].title, "CLOSURE");
    for (const BreakList& list : lists) {
        EXPECT_EQ(list.date, kDate);
        EXPECT_FALSE(list.used);
    }
}

TEST(FillerLists, WhichSpotsASectionHolds) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, Pairs>> sections;
        JingleCodes jingles;
        bool scan_all;
        std::vector<std::string> expected;
    };
    // With scan-all the title makes the spot: title3 counts without a code, while code4 has no
    // title and gives nothing. Without it the code makes the spot, so C appears with an empty
    // title. A section that yields no spot uses up no opener, which is why h1000 and the later
    // h0930 still get O1. A repeated section adds to the list where the name first stood, with a
    // closure of its own but neither a new opener nor an intermezzo at the seam; the empty repeat
    // adds nothing.
    const std::vector<Case> cases{
        {"no jingles: the commercials alone",
         {{"h0930", {{"code1", "A"}, {"title1", "Alfa"}, {"code2", "B"}, {"title2", "Beta"}}}},
         {},
         true,
         {"h0930: A/Alfa B/Beta"}},
        {"scan-all: every title counts, a gap and a missing code too",
         {{"h0930", {{"code1", "A"}, {"title1", "Alfa"}, {"title3", "Gamma"}, {"code4", "D"}}}},
         {},
         true,
         {"h0930: A/Alfa /Gamma"}},
        {"without scan-all the spots stop at the first missing code",
         {{"h0930", {{"code1", "A"}, {"title1", "Alfa"}, {"title2", "Beta"}, {"code3", "C"}}}},
         {},
         false,
         {"h0930: A/Alfa"}},
        {"without scan-all a section without code1 has no spot",
         {{"h0930", {{"title1", "Alfa"}, {"code2", "B"}}}, {"h1000", {{"code1", "C"}}}},
         kJingles,
         false,
         {"h1000: O1 C/ C1"}},
        {"a section without spots gives no list and takes no jingle",
         {{"h0900", {{"note", "x"}}}, {"h0930", {{"code1", "A"}, {"title1", "Alfa"}}}},
         kJingles,
         true,
         {"h0930: O1 A/Alfa C1"}},
        {"sections of one name add to one list, each closing its part",
         {{"h0930", {{"title1", "Alfa"}, {"code1", "A"}}},
          {"h1000", {{"title1", "Beta"}, {"code1", "B"}}},
          {"h0930", {{"title1", "Gamma"}, {"code1", "C"}}},
          {"h0930", {}}},
         kJingles,
         true,
         {"h0930: O1 A/Alfa C1 C/Gamma C1", "h1000: O2 B/Beta C1"}},
        {"key names in any letter case, the first one counting",
         {{"lPromo", {{"CODE1", "A"}, {"Title1", "Alfa"}, {"code1", "X"}}}},
         {},
         false,
         {"lPromo: A/Alfa"}},
    };
    // The label is printed with a mismatch, as every case runs through this one check.
    for (const Case& c : cases)
        EXPECT_EQ(described(advupdate::read_break_lists(document(c.sections), kDate, c.jingles, c.scan_all)),
                  c.expected)
            << c.what;
}

TEST(FillerLists, ASpotTakesItsKeys) {
    // The numbered keys of one section are sorted into spots by their suffix. "29000ms" gives
    // 29000, while the area stays text.
    const config::SettingsDoc doc = document({
        {"h0930",
         {{"code1", "A"}, {"title1", "Alfa"}, {"certificate1", "C-1"}, {"area1", "2"}, {"file1", "a.wav"},
          {"source1", "3"}, {"markin1", "1000"}, {"markout1", "29000ms"}, {"ignoremark1", "2"}, {"fileaudio1", "x.mp3"},
          {"code2", "B"}}},
    });
    // Scan-all is off so that B counts by its code alone; it has no title and would otherwise give
    // no spot.
    const std::vector<BreakList> lists = advupdate::read_break_lists(doc, kDate, {}, false);
    ASSERT_EQ(lists.size(), 1U);
    ASSERT_EQ(lists[0].spots.size(), 2U);
    // The fileaudio is the catalog's alone; numbers are read as far as they go.
    EXPECT_EQ(lists[0].spots[0], (BreakSpot{"A", "Alfa", "C-1", "2", "a.wav", "", 0, 3, 1000, 29000, 2,
                                            SpotKind::Commercial}));
    // An absent area is area 0; absent texts are empty and absent numbers 0.
    EXPECT_EQ(lists[0].spots[1], (BreakSpot{"B", "", "", "0", "", "", 0, 0, 0, 0, 0, SpotKind::Commercial}));
}

TEST(FillerLists, AClosureNeedsSpotsAndCodes) {
    const std::vector<std::string> closures{"C1", "C2"};
    // Remembers whose turn it is between calls and has no value until a closure has been added.
    // The caller keeps it, so one position can serve several lists.
    advupdate::JinglePosition position;
    BreakList empty{"h0930", {}, kDate, false};
    advupdate::append_closure(empty, closures, position);
    EXPECT_TRUE(empty.spots.empty());
    EXPECT_FALSE(position.has_value());

    BreakList list{"h0930", {coded("A")}, kDate, false};
    advupdate::append_closure(list, {}, position);
    EXPECT_EQ(list.spots.size(), 1U);
    // Starting with C1 shows that neither the empty list nor the empty code list used up a turn.
    // After C2 the turn wraps round to C1.
    for (const char* expected : {"C1", "C2", "C1"}) {
        advupdate::append_closure(list, closures, position);
        EXPECT_EQ(list.spots.back().code, expected);
        EXPECT_EQ(list.spots.back().kind, SpotKind::Closure);
    }
}

TEST(FillerLists, SpotCodesAreDistinctInFirstOrder) {
    const std::vector<BreakList> lists{
        {"h0930", {coded("O1"), coded("B"), coded(""), coded("A")},
         kDate, false},
        {"h1000", {coded("a"), coded("B"), coded("O1")}, kDate, false},
    };
    // O1 and B come back in the second list but keep their first place. The empty code is left
    // out, and "a" counts apart from "A".
    EXPECT_EQ(advupdate::spot_codes(lists), (std::vector<std::string>{"O1", "B", "A", "a"}));
}

TEST(FillerLists, TheChannelsOwnCommercialWinsInAnyOrder) {
    // The four records share the code X but differ in id, mark out, source and audio file, so the
    // copied values show which one was used.
    const catalog::CommercialCodeRecord common{11, "X", 200, 8000, 0, 3, "common.wav", ""};
    const catalog::CommercialCodeRecord own{10, "X", 100, 9000, 1, 4, "own.wav", "TV1"};
    const catalog::CommercialCodeRecord own_later{12, "X", 0, 7000, 0, 5, "later.wav", "TV1"};
    const catalog::CommercialCodeRecord common_later{13, "X", 0, 6000, 0, 6, "common2.wav", ""};
    struct Case {
        std::vector<catalog::CommercialCodeRecord> records;
        std::int64_t expected_id;
    };
    // Own beats common whichever comes first, so a plain "last one wins" would fail on {own,
    // common}. Only between records of equal standing does the later one win: 12 over 10, and 13
    // over 11.
    const std::vector<Case> cases{
        {{common, own}, 10},
        {{own, common}, 10},
        {{own, common, own_later}, 12},  // of one channel the last given
        {{common, common_later}, 13},
        {{common_later, own, common}, 10},
    };
    for (const Case& c : cases) {
        BreakSpot x = coded("X");
        // Both file fields start out filled, to show that the catalog overwrites fileaudio and
        // leaves file alone.
        x.file = "spot.wav";
        x.fileaudio = "old.wav";
        std::vector<BreakList> lists{{"h0930", {x}, kDate, false}};
        advupdate::fill_spot_data(lists, c.records);
        const BreakSpot& spot = lists[0].spots[0];
        EXPECT_EQ(spot.commercial_id, c.expected_id);
        // Finds the expected record by its id, which is unique among the four, and checks that all
        // its values arrived together and not mixed from two records.
        for (const catalog::CommercialCodeRecord& r : c.records) {
            if (r.id != c.expected_id) continue;
            EXPECT_EQ(std::tuple(spot.markin, spot.markout, spot.ignoremark, spot.source, spot.fileaudio),
                      std::tuple(r.mark_in, r.mark_out, r.ignore_mark, r.source, r.fileaudio));
        }
        EXPECT_EQ(spot.file, "spot.wav");  // the document's file stays
    }
}

TEST(FillerLists, CodesMatchExactly) {
    const std::vector<catalog::CommercialCodeRecord> records{{7, "O1", 0, 0, 0, 0, "open.wav", ""},
                                                             {8, "Spot", 0, 30000, 0, 1, "s.wav", "TV1"}};
    // "spot" differs from the catalog's "Spot" only in its first letter and keeps id 0, as does
    // the unknown NEW. In the merge a spot with id 0 becomes a not-found row.
    std::vector<BreakList> lists{
        {"h0930",
         {coded("O1", SpotKind::Opener), coded("spot"), coded("Spot"),
          coded("NEW")},
         kDate, false}};
    advupdate::fill_spot_data(lists, records);
    std::vector<std::int64_t> ids;
    for (const BreakSpot& spot : lists[0].spots) ids.push_back(spot.commercial_id);
    // Jingles are completed too; another letter case and an unknown code stay without a commercial.
    EXPECT_EQ(ids, (std::vector<std::int64_t>{7, 0, 8, 0}));
}

}  // namespace
}  // namespace nuv::schedule::filler_lists_test
