// The filter and rule editors on the MySQL catalog of the harness's MariaDB: opening with the
// lists and the record lock, the refusals of a save, an unchanged save, a save that writes,
// counting and previewing the conditions on screen, and the archives a sheet may read.

#include "engine_on_database.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace filter_sheet_server_test {

using namespace nuv;
using nlohmann::json;
using nuv::testing::invalid;
using nuv::testing::parsed;

// Filter 42 of RDX selects voice-overs, an archive the channel's filters no longer offer, and
// names rule 3 of RDX and rule 7 of TVP. The songs of RDX: 250 of the group Rock, hidden song
// 251 of Rock, and two Pop songs.
constexpr const char* kData = R"(
INSERT INTO zn_channel (ID, Acronym, Name, Type, LengthFormat) VALUES (1, 'RDX', 'Radio X', 0, 0), (2, 'TVP', 'Tele P', 1, 0);
INSERT INTO zn_users (User, Pwd, UserType) VALUES ('anna', 'a', 'M');
INSERT INTO zn_rules (ID, Channel, Description, `From`) VALUES (3, 'RDX', 'Separazione', 'songs'), (7, 'TVP', 'Altra', 'songs');
INSERT INTO zn_filters (ID, Channel, Description, Table_Element, Position, RulesList, ShufflePerc) VALUES
  (42, 'RDX', 'Voci', 'zn_voiceover', 5, '3,7', 0), (43, 'RDX', 'Rock', 'zn_songs', 6, '', 0);
INSERT INTO zn_filters_detail (IDFilter, Element, ValueFrom, ValueTo, Exclude) VALUES
  (42, 'GROUPNAME', 'Lettori', '', 0), (43, 'GROUPNAME', 'Rock', '', 0);
INSERT INTO zn_songs (ID, Channel, Code, Title, GroupName) SELECT seq, 'RDX', CONCAT('S', seq), CONCAT('Canzone ', seq), 'Rock'
  FROM seq_1_to_251;
UPDATE zn_songs SET Hide='1' WHERE ID=251;
INSERT INTO zn_songs (ID, Channel, Code, Title, GroupName) VALUES (300, 'RDX', 'P1', 'Uno', 'Pop'), (301, 'RDX', 'P2', 'Due', 'Pop');
)";

// Before the body of each test, the fixture fills a scratch schema with kData and starts an engine
// on it. The helpers build a command as JSON text, splice in the fragments they are given unquoted
// and unchecked, and send it through run(). A fragment that breaks the JSON therefore fails the
// test in run_command. run() replaces events_, so a test must look at the events of a command
// before it sends the next one; locks() and todays_log() leave events_ alone.
class FilterSheets : public nuv::testing::EngineOnDatabase {
protected:
    // A fatal failure inside start() makes GoogleTest skip the test body, so the tests use engine_
    // and schema_ without checking them.
    void SetUp() override { start("engine_filter_sheets", kData); }

    // Leaving out "id" is what asks for a new element. The grid is opened first, as an argument,
    // so events_ ends up holding what the open_element command produced.
    json open_new(std::string_view table, const std::string& session) {
        return parsed(run(fmt::format(R"({{"cmd": "open_element", "grid": {}}})", grid(table, session)), session));
    }
    // The details are a whole JSON array and the preview is the number of rows wanted, 0 for none.
    // The full reply comes back, so a caller can compare an "Err" as well as read "Ok".
    json count(std::uint64_t sheet, std::string_view archive, std::string_view details, int preview,
               const std::string& session) {
        return parsed(run(fmt::format(R"({{"cmd": "filter_count", "sheet": {}, "archive": "{}", "details": {}, "preview": {}}})",
                                      sheet, archive, details, preview),
                          session));
    }
    // Gives the reply as text, not parsed, so comparing it with a literal also fixes the order of
    // its members.
    std::string save_filter(std::uint64_t sheet, std::string_view filter, const std::string& session) {
        return run(fmt::format(R"({{"cmd": "save_filter", "sheet": {}, "filter": {}}})", sheet, filter), session);
    }
};

TEST_F(FilterSheets, AFilterOpensWithItsStaleArchiveLastAndTheRulesOfAnotherChannelNoted) {
    // login() takes the first letter of the user as the password: "anna" sends "a", which is the
    // Pwd in kData. The channel is RDX unless another is named.
    const std::string anna = login("anna");
    json sheet = open(grid("filters", anna), 42, anna)["Ok"];
    ASSERT_EQ(sheet.value("type", ""), "filter_sheet") << sheet.dump();
    std::vector<std::string> archives;
    for (const json& archive : sheet["archives"]) archives.push_back(archive["code"]);
    // The comparison is ordered: the four archives on offer come first, and voiceover is added
    // last because filter 42 still uses it. The codes lack the zn_ prefix of the stored table
    // names.
    EXPECT_EQ(archives, (std::vector<std::string>{"songs", "clips", "commercials", "programs", "voiceover"}));
    EXPECT_EQ(sheet["archives"].back()["text"], "voiceover");
    // The stored RulesList '3,7' stays whole in the filter, but only rule 3 can be chosen in the
    // list of rules, since rule 7 belongs to TVP. The note is what tells the user about the 7.
    EXPECT_EQ(sheet["notes"], json::array({"Regole di un altro canale (ID 7): restano nel filtro"}));
    EXPECT_EQ(sheet["filter"]["rules"], json::array({3, 7}));
    EXPECT_EQ(sheet["rules"], json::parse(R"([{"id": 3, "text": "Separazione"}])"));
    // Comparing the whole list also shows that the grid opened on the way took no record lock of
    // its own.
    EXPECT_EQ(locks(), (std::vector<std::string>{"zn_filters/42/REGIA"}));

    // A second sheet of the same filter is read-only, and says who holds it.
    json again = open(grid("filters", anna), 42, anna)["Ok"];
    // The session is the same as before, so the lock belongs to the sheet that took it and not to
    // the user: anna is kept out by her own first sheet.
    EXPECT_TRUE(again["read_only"].get<bool>());
    EXPECT_EQ(again["locked_by"], "REGIA (anna)");
    // Description and archive would both be accepted, which leaves the read-only state as the
    // reason for the refusal.
    EXPECT_EQ(parsed(save_filter(again["sheet"], R"({"description": "x", "table_element": "songs"})", anna)),
              parsed(invalid("scheda in sola lettura")));
}

TEST_F(FilterSheets, ASaveRefusesAFilterThatNamesItselfAndStoresNothingWhenUnchanged) {
    const std::string anna = login("anna");
    json sheet = open(grid("filters", anna), 42, anna)["Ok"];
    // The same sheet serves all the saves below. A refused save leaves it open; otherwise the next
    // one would report a closed sheet instead of its own error.
    const std::uint64_t tab = sheet["sheet"];
    // The id is compared as the number the condition names: 0042 is filter 42 as well.
    for (const char* self : {"42", "0042"})
        EXPECT_EQ(save_filter(tab,
                              fmt::format(R"({{"description": "Voci", "table_element": "voiceover", "position": 5,)"
                                          R"( "details": [{{"element": "filter", "value_from": "{}"}}]}})",
                                          self),
                              anna),
                  invalid("Un filtro non può contenere se stesso"))
            << self;
    // A description of nothing but spaces counts as empty.
    EXPECT_EQ(save_filter(tab, R"({"description": "  ", "table_element": "voiceover"})", anna),
              invalid("Inserire la descrizione"));
    EXPECT_EQ(save_filter(tab, R"({"description": "Voci", "table_element": "users"})", anna),
              invalid("archivio users non valido"));

    // The filter as it was read, its rule of another channel left out as the editor shows
    // it: nothing is written or logged, no one is told, the lock goes with the tab.
    EXPECT_EQ(save_filter(tab,
                          R"({"channel": "TVP", "description": "Voci", "table_element": "voiceover", "position": 5,)"
                          R"( "rules": [3], "details": [{"element": "GROUPNAME", "value_from": "Lettori"}]})",
                          anna),
              R"({"Ok":{"type":"saved","id":42,"inserted":false,"unchanged":true}})");
    // This must come before the next save_filter, which would replace events_.
    EXPECT_TRUE(events_.empty());
    EXPECT_EQ(todays_log(), "");
    // An unchanged save ends the sheet just as a writing one does, so the save after it finds no
    // open sheet.
    EXPECT_TRUE(locks().empty());
    EXPECT_EQ(save_filter(tab, R"({"description": "Voci", "table_element": "voiceover"})", anna),
              invalid("scheda non aperta (chiusa o scaduta)"));
}

TEST_F(FilterSheets, ASavedFilterKeepsItsChannelAndTheRulesItsEditorDidNotShow) {
    const std::string anna = login("anna");
    json sheet = open(grid("filters", anna), 42, anna)["Ok"];
    // Each value sent differs from what is stored: channel TVP is ignored in favour of RDX, the
    // spaces around the description are trimmed, "Songs" is matched without regard to case,
    // position 99999 is cut to 10000, and rule 7, which the editor did not show, is put back so
    // that [3] is stored as '3,7'.
    EXPECT_EQ(save_filter(sheet["sheet"],
                          R"({"channel": "TVP", "description": " Voci nuove ", "table_element": "Songs", "position": 99999,)"
                          R"( "rules": [3], "details": [{"element": "groupname", "value_from": "Rock"}]})",
                          anna),
              R"({"Ok":{"type":"saved","id":42,"inserted":false}})");
    EXPECT_TRUE(locks().empty());
    // One event is expected although both the filter and its conditions changed. The assertion is
    // fatal because the next line reads element 0.
    ASSERT_EQ(events_.size(), 1u);
    EXPECT_EQ(std::get<engine::TableChanged>(events_.at(0).event).table.name(), "filters");
    const std::string log = todays_log();
    // Only a part of the log is searched for, so whatever else the log holds does not matter.
    EXPECT_NE(log.find("(Channel:RDX)(Type:4)(User=anna) Record modified : UPDATE `zn_filters` SET `Channel`='RDX',"
                       "`Description`='Voci nuove',`Table_Element`='zn_songs',`Position`=10000,`RulesList`='3,7',"
                       "`ShufflePerc`=0 WHERE ID=42"),
              std::string::npos)
        << log;
    // Opening the filter again through a new grid checks what was stored, not what the first sheet
    // held. The field sent as "groupname" comes back as GROUPNAME.
    json reread = open(grid("filters", anna), 42, anna)["Ok"];
    EXPECT_EQ(reread["filter"], json::parse(R"({"channel": "RDX", "description": "Voci nuove", "position": 10000,
        "shuffle_perc": 0, "table_element": "songs", "rules": [3, 7],
        "details": [{"element": "GROUPNAME", "value_from": "Rock", "value_to": "", "exclude": false}]})"));
}

TEST_F(FilterSheets, TheCountFollowsTheConditionsOnScreenWithinTheSheetsArchives) {
    const std::string anna = login("anna");
    json sheet = open_new("filters", anna)["Ok"];
    ASSERT_EQ(sheet.value("type", ""), "filter_sheet") << sheet.dump();
    EXPECT_EQ(sheet["filter"]["table_element"], "songs");
    EXPECT_EQ(sheet["filter"]["channel"], "RDX");
    // A new filter has no record to lock yet.
    EXPECT_TRUE(locks().empty());
    const std::uint64_t tab = sheet["sheet"];

    // The hidden song is not counted; a preview asks for at most 200 rows.
    json counted = count(tab, "songs", R"([{"element": "groupname", "value_from": "Rock"}])", 1000, anna)["Ok"];
    // kData holds 251 Rock songs, of which 251 is hidden, leaving 250. The count is of all matches
    // and is not limited by the preview, which asked for 1000 rows and got 200.
    EXPECT_EQ(counted["count"], 250);
    EXPECT_EQ(counted["rows"].size(), 200u);
    EXPECT_EQ(counted["columns"].front(), "ID");
    EXPECT_FALSE(counted.contains("split"));
    json alone = count(tab, "songs", R"([{"element": "groupname", "value_from": "Pop"}])", 0, anna)["Ok"];
    EXPECT_EQ(alone["count"], 2);
    EXPECT_TRUE(alone["rows"].empty());
    // The two groupname conditions are separated by the one on year, and the reply names the field
    // whose conditions are split this way. The single conditions above give no "split" member at
    // all.
    json split = count(tab, "songs",
                       R"([{"element": "groupname", "value_from": "Pop"}, {"element": "year", "value_from": "1",)"
                       R"( "value_to": "2200"}, {"element": "groupname", "value_from": "Rock"}])",
                       0, anna)["Ok"];
    EXPECT_EQ(split["split"], json::array({"GROUPNAME"}));

    // Only the archives the sheet offered: not a table the user's rights would refuse.
    for (const char* archive : {"users", "rules"})
        EXPECT_EQ(count(tab, archive, "[]", 0, anna), parsed(invalid(fmt::format("archivio {} non valido", archive))));
    // The limit to the offered archives holds for the other commands that take an archive too, not
    // just for the count.
    EXPECT_EQ(parsed(run(fmt::format(R"({{"cmd": "filter_archive", "sheet": {}, "archive": "users"}})", tab), anna)),
              parsed(invalid("archivio users non valido")));
    EXPECT_EQ(parsed(run(fmt::format(R"({{"cmd": "field_values", "sheet": {}, "field": "groupname", "archive": "users"}})", tab),
                         anna)),
              parsed(invalid("archivio users non valido")));
    // A filter sheet has no archive of its own to fall back on here, so field_values has to name
    // one.
    EXPECT_EQ(parsed(run(fmt::format(R"({{"cmd": "field_values", "sheet": {}, "field": "groupname"}})", tab), anna)),
              parsed(invalid("archivio mancante")));
    // The text is looked for anywhere in the value: "o" is inside both Pop and Rock and begins
    // neither. Any case of the archive's name will do.
    EXPECT_EQ(parsed(run(fmt::format(R"({{"cmd": "field_values", "sheet": {}, "field": "groupname", "archive": "Songs", "text": "o"}})", tab),
                         anna))["Ok"]["values"],
              json::array({"Pop", "Rock"}));
}

TEST_F(FilterSheets, ARuleSheetOpensSavesAndRefusesByRow) {
    // With the channel "ALL" the new rule starts with an empty channel, and it is still empty when
    // read back after the save.
    const std::string anna = login("anna", "ALL");
    json sheet = open_new("rules", anna)["Ok"];
    ASSERT_EQ(sheet.value("type", ""), "rule_sheet") << sheet.dump();
    EXPECT_EQ(sheet["rule"], json::parse(R"({"channel": "", "description": "", "from": "songs", "important": true, "details": []})"));
    EXPECT_EQ(sheet["types"].size(), 6u);
    EXPECT_EQ(sheet["templates"][1]["max_days"], 365);
    const std::uint64_t tab = sheet["sheet"];
    // No archive is named, yet the refusal is about the field: a rule sheet does not need one in
    // this command.
    EXPECT_EQ(parsed(run(fmt::format(R"({{"cmd": "field_values", "sheet": {}, "field": "id"}})", tab), anna)),
              parsed(invalid("campo id senza valori")));
    EXPECT_EQ(parsed(run(fmt::format(R"({{"cmd": "filter_count", "sheet": {}, "archive": "songs", "details": []}})", tab), anna)),
              parsed(invalid("non è la scheda di un filtro")));
    // Only the details vary between saves; the description is fixed, and channel and source are
    // left to the sheet.
    const auto save = [&](std::string_view details) {
        return run(fmt::format(R"({{"cmd": "save_rule", "sheet": {}, "rule": {{"description": "Artisti", "details": {}}}}})",
                               tab, details),
                   anna);
    };
    // Rows are numbered from 1, so the bad type 9 in the third entry is reported as "riga 3". The
    // valid rows before it are not saved on their own, and the sheet stays open for the corrected
    // save.
    EXPECT_EQ(save(R"([{"rule_type": 0, "fieldname": "ARTIST", "distance": 3600000},)"
                   R"( {"rule_type": 4, "fieldname": "LAYER"}, {"rule_type": 9, "fieldname": "YEAR"}])"),
              invalid("riga 3: tipo di regola 9 non valido"));
    json saved = parsed(save(R"([{"rule_type": 0, "fieldname": "artist", "distance": 3600000}])"))["Ok"];
    EXPECT_EQ(saved["inserted"], true);
    // The id is known only from the reply to the insert.
    json reread = open(grid("rules", anna), saved["id"], anna)["Ok"];
    EXPECT_EQ(reread["rule"]["details"][0]["fieldname"], "ARTIST");
    EXPECT_EQ(reread["rule"]["details"][0]["distance"], 3600000);
    EXPECT_EQ(reread["rule"]["channel"], "");
}

// A catalog failure while the sheet's lists are read leaves neither a sheet nor a lock.
TEST_F(FilterSheets, AFailureWhileOpeningLeavesNoLockBehind) {
    const std::string anna = login("anna");
    // The grid is opened while the schema is still whole, so that the failure falls in opening the
    // sheet and not in opening the grid.
    const std::uint64_t filters = grid("filters", anna);
    schema_->run("DROP TABLE zn_properties");
    json refused = open(filters, 43, anna);
    ASSERT_TRUE(refused.contains("Err")) << refused.dump();
    // The catalog's own error reaches the client as the reason, marked by "database: ".
    EXPECT_NE(refused["Err"]["reason"].get<std::string>().find("database: "), std::string::npos) << refused.dump();
    EXPECT_TRUE(locks().empty());
    // Checked on the engine itself: a sheet left here would stay open without the client ever
    // having received its number.
    EXPECT_TRUE(engine_->tabs.empty());
}

}  // namespace filter_sheet_server_test
