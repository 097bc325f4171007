// The setup sheets on the MySQL catalog of the harness's MariaDB: a record of a setup table
// opened from its grid under its record lock (read-only by rights or by another holder),
// the fields, values and lists of a form, a new record's defaults, and the rows of the
// sources and colours as their grids show them.

#include "engine_on_database.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace setup_sheet_test {

using namespace nuv;
using nlohmann::json;
namespace fs = std::filesystem;
using nuv::testing::invalid;
using nuv::testing::parsed;

// anna and bea manage; ivo may only read the users. RDX is a radio channel, TVP a PAL
// television channel whose AdvArea is empty.
constexpr const char* kData = R"(
INSERT INTO zn_channel (ID, Acronym, Name, Type, LengthFormat, AdvArea) VALUES
  (1, 'RDX', 'Radio X', 0, 0, '2,3'), (2, 'TVP', 'Tele P', 2, 1, ''), (3, 'CH3', 'Terzo', 0, 0, NULL);
INSERT INTO zn_users (ID, User, Pwd, UserType) VALUES (1, 'anna', 'a', 'M'), (2, 'bea', 'b', 'M'), (3, 'ivo', 'i', 'M');
INSERT INTO zn_userrights (User, Channel, Operation, Rights) VALUES ('ivo', NULL, 'MENU-SETUP-USERS', 2);
INSERT INTO zn_source (ID, Name, Type, Path, CommandIn) VALUES
  (1, 'Disco', 0, 'D:\\Media\\', '3+7'), (2, 'Studio', 1, '', '+3++'), (3, 'Vuota', 0, '', ''), (4, 'Nulla', 0, '', NULL),
  (5, 'Persa', 0, '', '9');
INSERT INTO zn_colors (ID, TableName, GroupName, Category, BackColor, ForeColor, Channel) VALUES
  (1, 'songs', 'Pop', '', '-1', '255', ''), (2, 'NOTE_NOTE', 'Avviso', '', '-1', '-16777216', 'RDX');
INSERT INTO zn_settings (ID, Channel, Type, TableName, GroupName, Category, ID_Value, MixOut, ModeMixOut) VALUES
  (1, 'RDX', 1, 'songs', '', '', 0, 2000, 'Fade');
)";

constexpr const char* kTags = R"(<?xml version="1.0" encoding="utf-8"?>
<Settings>
   <Tag_1><Id>3</Id><Description>Logo</Description></Tag_1>
   <Tag_2><Id>7</Id><Description>Mixer</Description></Tag_2>
   <Tag_3><Id></Id><Description>Senza id</Description></Tag_3>
</Settings>
)";

class SetupSheetOnDatabase : public nuv::testing::EngineOnDatabase {
protected:
    void SetUp() override { start("engine_setup_sheet", kData); }

    void write_tags() {
        fs::create_directories(shared() / "Config" / "DeviceManager");
        std::ofstream(shared() / "Config" / "DeviceManager" / "Tag.xml") << kTags;
    }
    // A new record of the grid's table.
    json open_new(std::uint64_t grid, const std::optional<std::string>& session) {
        return parsed(run(fmt::format(R"({{"cmd": "open_element", "grid": {}, "id": null}})", grid), session));
    }
};

TEST_F(SetupSheetOnDatabase, OpensUnderTheRecordLockAndReadOnlyWhenLockedOrByRights) {
    const std::string anna = login("anna");
    const std::uint64_t users = grid("users", anna);
    json sheet = open(users, 2, anna)["Ok"];
    ASSERT_EQ(sheet.value("type", ""), "setup_sheet") << sheet.dump();
    EXPECT_EQ(locks(), (std::vector<std::string>{"zn_users/2/REGIA"}));
    EXPECT_EQ(sheet["table"], "users");
    EXPECT_EQ(sheet["title"], "Modify User");
    EXPECT_FALSE(sheet["read_only"].get<bool>());
    EXPECT_FALSE(sheet.contains("locked_by"));
    // The password never leaves the server; the type shows as stored.
    EXPECT_EQ(sheet["values"], json::parse(R"({"Pwd": "", "User": "bea", "UserType": "M"})"));

    // Another sheet of the same record finds the lock taken (by this server): read-only.
    json again = open(users, 2, anna)["Ok"];
    EXPECT_TRUE(again["read_only"].get<bool>());
    EXPECT_EQ(again["locked_by"], "REGIA (anna)");
    EXPECT_EQ(close(again["sheet"], anna), R"({"Ok":{"type":"done"}})");
    EXPECT_EQ(locks(), (std::vector<std::string>{"zn_users/2/REGIA"}));
    // Another session cannot close it, nor tell it from one that is not open; its owner can.
    const std::string bea = login("bea");
    EXPECT_EQ(close(sheet["sheet"], bea), invalid("scheda non aperta (chiusa o scaduta)"));
    EXPECT_EQ(close(sheet["sheet"], anna), R"({"Ok":{"type":"done"}})");
    EXPECT_TRUE(locks().empty());

    // Another computer's lock: read-only with its holder; closing leaves that lock alone.
    schema_->run("INSERT INTO table_record_lock VALUES ('zn_users', 3, 'PC2')");
    json locked = open(users, 3, anna)["Ok"];
    EXPECT_TRUE(locked["read_only"].get<bool>());
    EXPECT_EQ(locked["locked_by"], "PC2");
    EXPECT_EQ(run(fmt::format(R"({{"cmd": "save_setup", "sheet": {}, "values": {{}}}})", locked["sheet"].get<std::uint64_t>()),
                  anna),
              invalid("scheda in sola lettura"));
    EXPECT_EQ(close(locked["sheet"], anna), R"({"Ok":{"type":"done"}})");
    EXPECT_EQ(locks(), (std::vector<std::string>{"zn_users/3/PC2"}));

    // A user who may only read the users opens them without a lock and cannot add one.
    const std::string ivo = login("ivo");
    const std::uint64_t read_only = grid("users", ivo);
    json viewed = open(read_only, 1, ivo)["Ok"];
    EXPECT_TRUE(viewed["read_only"].get<bool>());
    EXPECT_FALSE(viewed.contains("locked_by"));
    EXPECT_EQ(locks(), (std::vector<std::string>{"zn_users/3/PC2"}));
    EXPECT_EQ(open_new(read_only, ivo).dump(), json::parse(invalid("users: sola lettura")).dump());

    // Logout closes the session's sheets and gives their locks back.
    ASSERT_TRUE(open(users, 1, anna).contains("Ok"));
    EXPECT_EQ(locks(), (std::vector<std::string>{"zn_users/1/REGIA", "zn_users/3/PC2"}));
    run(R"({"cmd": "logout"})", anna);
    EXPECT_EQ(locks(), (std::vector<std::string>{"zn_users/3/PC2"}));
}

TEST_F(SetupSheetOnDatabase, AChannelThatDoesNotResolveLeavesNoLockAndNoTab) {
    const std::string anna = login("anna", "TVP");
    const std::uint64_t users = grid("users", anna);
    const std::size_t tabs = engine_->tabs.size();
    schema_->run("DELETE FROM zn_channel WHERE Acronym='TVP'");
    catalog_->tables().reload_channels();
    EXPECT_EQ(open(users, 2, anna).dump(), json::parse(invalid("canale TVP non trovato")).dump());
    EXPECT_TRUE(locks().empty());
    EXPECT_EQ(engine_->tabs.size(), tabs);
}

TEST_F(SetupSheetOnDatabase, AChannelShowsItsFormOnSixPagesWithItsListsAndANewOneTheNextAcronym) {
    const std::string anna = login("anna", "TVP");
    const std::uint64_t channels = grid("channel", anna);
    json tv = open(channels, 2, anna)["Ok"];
    ASSERT_EQ(tv.value("type", ""), "setup_sheet") << tv.dump();
    EXPECT_EQ(tv["fields"].size(), 56u);
    std::vector<std::string> pages;
    for (const json& field : tv["fields"])
        if (field.contains("page") && std::find(pages.begin(), pages.end(), field["page"]) == pages.end())
            pages.push_back(field["page"]);
    EXPECT_EQ(pages, (std::vector<std::string>{"General", "Import", "Advertising", "Source", "Reference channels", "Scheduler"}));
    EXPECT_EQ(tv["values"]["Acronym"], "TVP");
    EXPECT_EQ(tv["values"]["AdvArea"], "0,1");  // empty: the areas 0 and 1
    EXPECT_EQ(tv["values"]["Type"], 2);
    EXPECT_EQ(tv["length_example"], "00:03:35,10");  // 215400 ms in PAL frames
    // Its own acronym is no reference channel of its own.
    for (const json& field : tv["fields"]) {
        if (field["name"] != "RefChannel_Clip") continue;
        EXPECT_EQ(field["options"], json::parse(R"([{"code": "", "text": ""}, {"code": "RDX", "text": "Radio X"},
                                                    {"code": "CH3", "text": "Terzo"}])"));
    }
    EXPECT_EQ(open(channels, 1, anna)["Ok"]["values"]["AdvArea"], "2,3");

    // A new channel: the next number after the codes' largest, with the form's defaults.
    schema_->run("INSERT INTO zn_channel (ID, Acronym, Name, Type) VALUES (4, 'TV', 'Tele', 2), (5, 'CH1', 'Primo', 0)");
    catalog_->tables().reload_channels();
    json fresh = open_new(channels, anna)["Ok"];
    EXPECT_EQ(fresh["title"], "New Channel");
    EXPECT_TRUE(fresh["id"].is_null());
    const json& values = fresh["values"];
    EXPECT_EQ(values["Acronym"], "CH4");
    EXPECT_EQ(values["Color"], "#ffffff");
    EXPECT_EQ(values["SchedulerColorTimespan"], 15);
    EXPECT_EQ(values["TimeCorrectionMode"], 0);
    EXPECT_EQ(values["ExportPlaylist_SkipReplaceFilters"], true);
    EXPECT_EQ(values["ImportPlaylist_StopsetRange_From"], "00:00:00");
    EXPECT_EQ(values["PlayoutPort"], 0);
    EXPECT_EQ(values["PlayoutHostName"], "");
    EXPECT_EQ(values["AdvArea"], "0,1");
}

// The main playout for the log is picked among the folders of the channel's Log/<ch>/Playout,
// the playout's year folders left out. Links planted there, as one of its folders or on the
// way to it, show nothing of a folder outside.
TEST_F(SetupSheetOnDatabase, PlayoutLogFoldersAreListedBeneathTheSharedFolderOnly) {
    const fs::path outside = shared().parent_path() / "outside";
    fs::create_directories(outside / "Segreto" / "Playout" / "Nascosto");
    const struct {
        std::string why;
        std::string link;    // beneath the shared folder; none for no link
        std::string target;  // beneath the folder outside
        json options;
    } cases[] = {
        {"no link", "", "", json::parse(R"([{"code": "", "text": "<None>"}, {"code": "Studio", "text": "Studio"}])")},
        {"a link among the folders", "Log/RDX/Playout/Segreto", "Segreto",
         json::parse(R"([{"code": "", "text": "<None>"}, {"code": "Studio", "text": "Studio"}])")},
        {"a link as the Playout folder", "Log/RDX/Playout", "Segreto/Playout", json::parse(R"([{"code": "", "text": "<None>"}])")},
        {"a link as the channel's folder", "Log/RDX", "Segreto", json::parse(R"([{"code": "", "text": "<None>"}])")},
    };
    const std::string anna = login("anna", "RDX");
    const std::uint64_t channels = grid("channel", anna);
    for (const auto& c : cases) {
        fs::remove_all(shared() / "Log");
        fs::create_directories(shared() / "Log" / "RDX" / "Playout" / "Studio");
        fs::create_directories(shared() / "Log" / "RDX" / "Playout" / "2020");
        if (!c.link.empty()) {
            fs::remove_all(shared() / c.link);
            fs::create_symlink(outside / c.target, shared() / c.link);
        }
        json sheet = open(channels, 1, anna)["Ok"];
        ASSERT_EQ(sheet.value("type", ""), "setup_sheet") << sheet.dump();
        bool found = false;
        for (const json& field : sheet["fields"]) {
            if (field["name"] != "LogMainPlayout") continue;
            found = true;
            EXPECT_EQ(field["options"], c.options) << c.why;
        }
        EXPECT_TRUE(found) << c.why;
        EXPECT_EQ(close(sheet["sheet"], anna), R"({"Ok":{"type":"done"}})") << c.why;
    }
}

TEST_F(SetupSheetOnDatabase, NewRecordsStartWithTheirFormsDefaults) {
    const std::string anna = login("anna", "RDX");
    struct Case {
        const char* table;
        const char* title;
        const char* values;  // the values the case checks
    };
    const Case cases[] = {
        {"users", "New User", R"({"Pwd": "", "User": "", "UserType": "I"})"},
        {"colors", "New colors", R"({"BackColor": "#ffffff", "ForeColor": "#000000", "Description": ""})"},
        {"userrights", "New Rights", R"({"User": "anna", "Operation": "MENU-CHANNELS", "Channel": "RDX", "Rights": 1})"},
        {"mediaconversion", "New Media Conversion", R"({"Internal": true, "Enable": true, "Cmd": "\"FFMPEG.EXE\""})"},
        {"origin", "New Origin", R"({"Description": ""})"},
    };
    for (const Case& c : cases) {
        json sheet = open_new(grid(c.table, anna), anna)["Ok"];
        ASSERT_EQ(sheet.value("type", ""), "setup_sheet") << c.table << ": " << sheet.dump();
        EXPECT_EQ(sheet["title"], c.title) << c.table;
        const json expected = json::parse(c.values);
        for (const auto& [name, value] : expected.items()) EXPECT_EQ(sheet["values"][name], value) << c.table << " " << name;
    }
    // A default mix of a radio channel fades, and the form is the mix's.
    const std::uint64_t mixes = grid("settings", anna);
    engine_->open_grids.at(mixes).parent = std::pair{nuv::catalog::TableRef("settings"), std::int64_t{1}};
    json mix = open_new(mixes, anna)["Ok"];
    EXPECT_EQ(mix["table"], "settings");
    EXPECT_EQ(mix["title"], "New Default mix");
    EXPECT_EQ(mix["values"]["ModeMixOut"], "Fade");
    for (const json& field : mix["fields"]) {
        if (field["name"] != "ModeMixOut") continue;
        EXPECT_EQ(field["options"], json::parse(R"([{"code": "Fade", "text": "Fade"}])"));
    }
}

TEST_F(SetupSheetOnDatabase, TheSourceAndColourGridsShowTagNamesAndAllElements) {
    write_tags();
    const std::string anna = login("anna");
    const std::uint64_t sources = grid("source", anna);
    std::vector<json> commands;
    const auto& data = *engine_->open_grids.at(sources).data;
    const std::size_t at = data.column_index("CommandIN").value();
    for (const grid::Row& row : data.rows) commands.push_back(row.cells[at].is_null() ? json() : json(row.cells[at].to_text()));
    // 3+7, +3++, '', NULL, and a tag that is gone.
    EXPECT_EQ(commands, (std::vector<json>{"Logo+Mixer", "Logo", "", nullptr, ""}));

    const std::uint64_t colours = grid("colors", anna);
    const auto& colour_rows = *engine_->open_grids.at(colours).data;
    const std::size_t name = colour_rows.column_index("Name").value();
    std::vector<std::string> names;
    for (const grid::Row& row : colour_rows.rows) names.push_back(row.cells[name].to_text());
    EXPECT_EQ(names, (std::vector<std::string>{"<All>", "Radio X"}));

    // The source's sheet offers the tags and shows the stored ids as a list.
    json source = open(sources, 1, anna)["Ok"];
    for (const json& field : source["fields"]) {
        if (field["name"] != "CommandIN") continue;
        EXPECT_EQ(field["options"], json::parse(R"([{"code": "3", "text": "Logo"}, {"code": "7", "text": "Mixer"}])"));
    }
    EXPECT_EQ(source["values"]["CommandIN"], json::parse(R"(["3", "7"])"));
    // A note colour shows its description from its group.
    EXPECT_EQ(open(colours, 2, anna)["Ok"]["values"]["Description"], "Avviso");
}

}  // namespace setup_sheet_test
