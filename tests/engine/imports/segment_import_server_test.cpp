// The segment import of an open sheet on the MySQL catalog of the harness's MariaDB: which
// sheets take segments from which tables, the candidates, a clip becoming one segment and a
// program lending its own with its events renumbered, the rows' "imported" index and a save
// that stores them.

#include "catalog/elements/element_records.hpp"
#include "engine/imports/segment_import.hpp"
#include "engine_on_database.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace segment_import_server_test {

using namespace nuv;
using nlohmann::json;
using nuv::testing::invalid;
using nuv::testing::parsed;

// RDX is a radio channel in milliseconds. Clip 40 has two events; program 20 has segments
// numbered 2, 5 and 9 (given in another order) and events on segments 2, 5, 9, 4 and none;
// program 21 has no segments and an age target and EPG category for its new segments; the
// episodes 60 and 61 take clips and programs. ivo may only read the clips, leo may not see them.
constexpr const char* kData = R"(
INSERT INTO zn_channel (ID, Acronym, Name, Type, LengthFormat) VALUES (1, 'RDX', 'Radio X', 0, 0);
INSERT INTO zn_users (User, Pwd, UserType) VALUES ('anna', 'a', 'M'), ('ivo', 'i', 'M'), ('leo', 'l', 'M');
INSERT INTO zn_userrights (User, Channel, Operation, Rights) VALUES
  ('ivo', '', 'MENU-DB-CLIPS', 2), ('leo', '', 'MENU-DB-CLIPS', 1);
INSERT INTO zn_clips (ID, Channel, Code, Title, Source, Filename, Duration, MarkIn, MarkOut, Category) VALUES
  (40, 'RDX', 'K40', 'Sigla', ' 2 ', 'sigla.mp3', 6000, 100, 5000, 'Jingle'),
  (41, 'RDX', 'K41', 'Stacco', '2', 'stacco.mp3', 61500, 0, 0, 'Jingle');
INSERT INTO zn_programs (ID, Channel, Code, Title, Source) VALUES (20, 'RDX', 'P20', 'Contenitore', '3');
INSERT INTO zn_programs (ID, Channel, Code, Title, AgeTarget, ID_EpgCategory) VALUES (21, 'RDX', 'P21', 'Vuoto', 14, 4);
INSERT INTO zn_programs_segment (ID, ID_Element, Segment, Title, Filename, ID_AutomationDefault) VALUES
  (1, 20, 9, 'Nove', 'nove.mp3', 7), (2, 20, 2, 'Due', 'due.mp3', 7), (3, 20, 5, 'Cinque', 'cinque.mp3', NULL);
INSERT INTO zn_shows_episodes (ID, Channel, Title) VALUES (60, 'RDX', 'Puntata'), (61, 'RDX', 'Replica');
INSERT INTO zn_songs (ID, Channel, Code, Title) VALUES (5, 'RDX', 'S5', 'Canzone');
INSERT INTO zn_events (Table_Element, ID_Element, Item, EventType, TimeStart, Segment) VALUES
  ('zn_clips', 40, 'logo', 3, 0, 0), ('zn_clips', 40, 'testo', 3, 1500, 3),
  ('zn_programs', 20, 'su due', 3, 0, 2), ('zn_programs', 20, 'su cinque', 3, 0, 5),
  ('zn_programs', 20, 'su nove', 3, 0, 9), ('zn_programs', 20, 'su quattro', 3, 0, 4),
  ('zn_programs', 20, 'su tutto', 3, 0, 0);
)";

class SegmentsOnDatabase : public nuv::testing::EngineOnDatabase {
protected:
    void SetUp() override { start("engine_segments", kData); }

    // The sheet id of the element opened from a grid of the table.
    std::uint64_t sheet_of(std::string_view table, std::int64_t id, const std::string& session) {
        json opened = open(grid(table, session), id, session);
        EXPECT_TRUE(opened.contains("Ok")) << opened.dump();
        return opened["Ok"].value("sheet", std::uint64_t{0});
    }
    std::string sources(std::uint64_t sheet, std::string_view table, std::string_view text, const std::string& session) {
        return run(fmt::format(R"({{"cmd": "segment_sources", "sheet": {}, "table": "{}", "text": "{}"}})", sheet, table, text),
                   session);
    }
    std::string take(std::uint64_t sheet, std::string_view table, std::int64_t id, const std::string& session) {
        return run(fmt::format(R"({{"cmd": "import_segments", "sheet": {}, "table": "{}", "id": {}}})", sheet, table, id),
                   session);
    }
};

TEST_F(SegmentsOnDatabase, OnlyTheSheetsAndTablesThatTakeSegments) {
    const std::string anna = login("anna");
    const std::uint64_t song = sheet_of("songs", 5, anna);
    const std::uint64_t program = sheet_of("programs", 21, anna);
    const std::uint64_t episode = sheet_of("shows_episodes", 60, anna);
    struct Case {
        std::uint64_t sheet;
        std::string table;
        std::string reply;
    };
    const std::vector<Case> cases = {
        {song, "clips", invalid("i segmenti di songs non si importano da clips")},
        {program, "songs", invalid("i segmenti di programs non si importano da songs")},
        {program, "Programs", invalid("i segmenti di programs non si importano da programs")},
        {episode, "SONGS", invalid("i segmenti di shows_episodes non si importano da songs")},
        {999, "clips", invalid("scheda non aperta (chiusa o scaduta)")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sources(c.sheet, c.table, "", anna), c.reply) << c.table;
        EXPECT_EQ(take(c.sheet, c.table, 40, anna), c.reply) << c.table;
    }
    // Written in capitals, the clips are still the clips; an episode takes programs too.
    json listed = parsed(sources(program, "CLIPS", "", anna));
    ASSERT_EQ(listed["Ok"]["items"].size(), 2u) << listed.dump();
    EXPECT_EQ(listed["Ok"]["items"][0]["title"], "Sigla");
    EXPECT_EQ(listed["Ok"]["items"][1]["length"], "00:01:01,500");
    json programs = parsed(sources(episode, "programs", "Cont", anna));
    ASSERT_EQ(programs["Ok"]["items"].size(), 1u) << programs.dump();
    EXPECT_EQ(programs["Ok"]["items"][0]["segments"], 3);

    // A sheet that the lock makes read-only refuses even an allowed pair.
    const std::uint64_t again = sheet_of("programs", 21, anna);
    EXPECT_EQ(sources(again, "clips", "", anna), invalid("scheda di sola lettura"));
    EXPECT_EQ(take(again, "clips", 40, anna), invalid("scheda di sola lettura"));

    // Reading the source is enough; a user who may not see it is refused.
    const std::string ivo = login("ivo");
    const std::uint64_t ivos = sheet_of("programs", 20, ivo);
    EXPECT_EQ(parsed(sources(ivos, "clips", "", ivo))["Ok"]["items"].size(), 2u);
    EXPECT_EQ(parsed(take(ivos, "clips", 41, ivo))["Ok"]["segments"].size(), 1u);
    const std::string leo = login("leo");
    const std::uint64_t leos = sheet_of("shows_episodes", 61, leo);
    EXPECT_EQ(sources(leos, "clips", "", leo), invalid("tabella clips non permessa"));
    EXPECT_EQ(take(leos, "clips", 40, leo), invalid("tabella clips non permessa"));
}

TEST_F(SegmentsOnDatabase, AtMostTwoHundredCandidates) {
    std::string rows;
    for (int n = 0; n < 205; ++n) rows += fmt::format("{}('RDX', 'M{}', 'Molti {:03}')", n ? ", " : "", n, n);
    schema_->run("INSERT INTO zn_clips (Channel, Code, Title) VALUES " + rows);
    const std::string anna = login("anna");
    json listed = parsed(sources(sheet_of("programs", 21, anna), "clips", "Molti", anna));
    ASSERT_EQ(listed["Ok"]["items"].size(), 200u);
    EXPECT_EQ(listed["Ok"]["items"][199]["title"], "Molti 199");
}

TEST_F(SegmentsOnDatabase, AClipBecomesOneSegmentAndTheSaveStoresIt) {
    const std::string anna = login("anna");
    const std::uint64_t sheet = sheet_of("programs", 21, anna);
    json first = parsed(take(sheet, "clips", 40, anna))["Ok"];
    ASSERT_EQ(first.value("type", ""), "imported_segments") << first.dump();
    ASSERT_EQ(first["segments"].size(), 1u);
    const json& segment = first["segments"][0];
    EXPECT_EQ(segment["Title"], "Sigla");
    EXPECT_EQ(segment["Filename"], "sigla.mp3");
    EXPECT_EQ(segment["MarkIn"], "00:00:00,100");
    EXPECT_EQ(segment["Duration"], "00:00:06,000");
    EXPECT_EQ(segment["imported"], 0);
    EXPECT_FALSE(segment.contains("Category"));
    // The new row has no number of its own: the save numbers it by its place.
    EXPECT_TRUE(segment["Segment"].is_null() || segment["Segment"] == "" || segment["Segment"] == 0) << segment.dump();
    ASSERT_EQ(first["events"].size(), 2u);
    EXPECT_EQ(first["events"][0]["item"], "logo");
    EXPECT_EQ(first["events"][0]["segment"], 1);
    EXPECT_EQ(first["events"][1]["segment"], 1);
    EXPECT_EQ(first["source"], "2");

    // A second import counts on from the rows the sheet holds.
    json second = parsed(take(sheet, "clips", 41, anna))["Ok"];
    ASSERT_EQ(second["segments"].size(), 1u);
    EXPECT_EQ(second["segments"][0]["imported"], 1);
    EXPECT_TRUE(second["events"].empty());

    // A deleted source, and the sheet is left as it was: the save below finds two rows.
    schema_->run("DELETE FROM zn_clips WHERE ID=41");
    EXPECT_EQ(take(sheet, "clips", 41, anna), invalid("elemento non trovato (forse cancellato)"));

    json saved = parsed(save(sheet, R"("values": {}, "segments": [{"imported": 1}, {"imported": 0, "Title": "Apertura"}])", anna));
    ASSERT_TRUE(saved.contains("Ok")) << saved.dump();
    EXPECT_EQ(first_column("SELECT CONCAT_WS('|', Segment, Title, Filename, AgeTarget, ID_EpgCategory) FROM " +
                           schema_->name() + ".zn_programs_segment WHERE ID_Element=21 ORDER BY Segment"),
              (std::vector<std::string>{"1|Stacco|stacco.mp3|14|4", "2|Apertura|sigla.mp3|14|4"}));
}

TEST_F(SegmentsOnDatabase, AProgramLendsItsSegmentsAndTheirEvents) {
    const std::string anna = login("anna");
    const std::uint64_t episode = sheet_of("shows_episodes", 60, anna);
    json taken = parsed(take(episode, "programs", 20, anna))["Ok"];
    ASSERT_EQ(taken["segments"].size(), 3u) << taken.dump();
    std::vector<std::string> titles;
    std::vector<int> imported;
    for (const json& segment : taken["segments"]) {
        titles.push_back(segment["Title"]);
        imported.push_back(segment["imported"]);
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"Due", "Cinque", "Nove"}));
    EXPECT_EQ(imported, (std::vector<int>{0, 1, 2}));
    std::vector<std::pair<std::string, int>> events;
    for (const json& event : taken["events"]) events.emplace_back(event["item"], event["segment"]);
    EXPECT_EQ(events, (std::vector<std::pair<std::string, int>>{
                          {"su due", 1}, {"su cinque", 2}, {"su nove", 3}, {"su quattro", 0}, {"su tutto", 0}}));
    EXPECT_EQ(taken["source"], "3");
}

// The conversion alone, on records as the catalog reads them.
TEST(SegmentElementKeys, ClipsAndProgramsBecomeSegments) {
    using domain::Value;
    const auto event = [](std::string item, std::int64_t segment) {
        catalog::ElementEvent made;
        made.item = std::move(item);
        made.segment = segment;
        return made;
    };
    catalog::ElementRecord clip;
    clip.values = {{"title", Value::text("Sigla")}, {"category", Value::text("Jingle")},
                   {"copyr10", Value::text("x")}, {"segment", Value::integer(4)}, {"id", Value::integer(40)}};
    clip.events = {event("a", 0), event("b", 7)};
    const engine::import::SegmentImport from_clip = engine::import::segment_element_keys("clips", clip);
    EXPECT_EQ(from_clip.segments,
              (std::vector<catalog::ColumnValues>{{{"title", Value::text("Sigla")}, {"copyr10", Value::text("x")}}}));
    EXPECT_EQ(from_clip.events[0].segment, 1);
    EXPECT_EQ(from_clip.events[1].segment, 1);
    EXPECT_EQ(from_clip.source, "");

    catalog::ElementRecord program;
    program.values = {{"source", Value::integer(12)}};
    program.segments = {
        {{"id", Value::integer(1)}, {"segment", Value::text("x")}, {"title", Value::text("Senza numero")}},
        {{"id", Value::integer(2)}, {"segment", Value::integer(3)}, {"id_element", Value::integer(20)},
         {"id_automationdefault", Value::integer(7)}, {"title", Value::text("Tre")}},
        {{"segment", Value::integer(3)}, {"title", Value::text("Ancora tre")}},
    };
    program.events = {event("tre", 3), event("zero", 0), event("meno", -1)};
    const engine::import::SegmentImport from_program = engine::import::segment_element_keys("programs", program);
    EXPECT_EQ(from_program.segments,
              (std::vector<catalog::ColumnValues>{{{"title", Value::text("Senza numero")}},
                                                  {{"title", Value::text("Tre")}},
                                                  {{"title", Value::text("Ancora tre")}}}));
    std::vector<std::int64_t> segments;
    for (const catalog::ElementEvent& event : from_program.events) segments.push_back(event.segment);
    EXPECT_EQ(segments, (std::vector<std::int64_t>{2, 0, 0}));
    EXPECT_EQ(from_program.source, "12");

    // Without segments the list is empty and every event goes to the whole element.
    program.segments.clear();
    const engine::import::SegmentImport empty = engine::import::segment_element_keys("programs", program);
    EXPECT_TRUE(empty.segments.empty());
    EXPECT_EQ(empty.events[0].segment, 0);
}

}  // namespace segment_import_server_test
