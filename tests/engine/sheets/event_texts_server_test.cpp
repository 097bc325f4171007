// The calendar-event form of an element sheet on the MySQL catalog of the harness's
// MariaDB: the item and parameter texts built from a form and read back into one, the
// device-manager tags written as ids or descriptions by the channel's kind, the form's
// choices from the shared folder's graphics and tags and from the catalog's automations,
// and the refusals for sheets that are not the caller's.

#include "engine_on_database.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace event_texts_server_test {

using namespace nuv;
using nlohmann::json;
using nuv::testing::invalid;
using nuv::testing::parsed;
namespace fs = std::filesystem;

// RDX is a radio channel that uses the common channel's rows, TV3 a channel of the kind whose
// playout names device-manager tags by their description. Automation 50 is RDX's own, 51 a
// common one (empty channel), 52 TV3's.
constexpr const char* kData = R"(
INSERT INTO zn_channel (ID, Acronym, Name, Type, LengthFormat, UseCommonChannel) VALUES
  (1, 'RDX', 'Radio X', 0, 0, 1), (2, 'TV3', 'Tele 3', 3, 0, 0);
INSERT INTO zn_users (User, Pwd, UserType) VALUES ('anna', 'a', 'M'), ('ivo', 'i', 'M');
INSERT INTO zn_songs (ID, Channel, Code, Title) VALUES (5, 'RDX', 'S5', 'Cinque'), (6, 'TV3', 'S6', 'Sei');
INSERT INTO zn_automation (ID, Channel, Name) VALUES (50, 'RDX', 'Spegni'), (51, '', 'Apri'), (52, 'TV3', 'Video');
)";

// Tag "B" is the first tag's description and the second tag's id: the first tag wins.
constexpr const char* kTags =
    "<Settings><Tag_1><Id>A</Id><Description>B</Description></Tag_1>"
    "<Tag_2><Id>B</Id><Description>Bravo</Description></Tag_2>"
    "<Tag_3><Id>T3</Id><Description>Studio in onda</Description></Tag_3>"
    "<Other><Id>X</Id><Description>not a tag</Description></Other></Settings>";

class EventTextsOnDatabase : public nuv::testing::EngineOnDatabase {
protected:
    void SetUp() override { start("engine_event_texts", kData); }

    void write_shared(const fs::path& relative, std::string_view content) {
        fs::create_directories((shared() / relative).parent_path());
        std::ofstream(shared() / relative, std::ios::binary) << content;
    }

    // The sheet id of an element opened from a grid of the table.
    std::uint64_t sheet_of(std::string_view table, std::int64_t id, const std::string& session) {
        const json opened = open(grid(table, session), id, session);
        EXPECT_TRUE(opened.contains("Ok") && opened["Ok"].contains("sheet")) << opened.dump();
        return opened.contains("Ok") ? opened["Ok"].value("sheet", std::uint64_t{0}) : 0;
    }

    json build(std::uint64_t sheet, std::string_view type, const json& form, const std::string& session) {
        const json command = {{"cmd", "event_build"}, {"sheet", sheet}, {"event_type", type}, {"form", form}};
        return parsed(run(command.dump(), session));
    }
    json parse(std::uint64_t sheet, std::string_view type, std::string_view item, std::string_view param,
               const std::string& session) {
        const json command = {{"cmd", "event_parse"}, {"sheet", sheet}, {"event_type", type}, {"item", item}, {"param", param}};
        return parsed(run(command.dump(), session));
    }
    json sources(std::uint64_t sheet, const std::string& session) {
        return parsed(run(fmt::format(R"({{"cmd": "event_sources", "sheet": {}}})", sheet), session));
    }
};

// The built texts of a form: a banner's type heads a banner event's item; looped files and
// custom commands keep their item in the parameters and store their command's name; other
// commands store only their name; other events keep the item as typed, less the white space
// after it. A missing field refuses the form with its message.
TEST_F(EventTextsOnDatabase, FormsBuildTheStoredTexts) {
    struct Case {
        const char* type;
        json form;
        const char* item;   // the built item, or the refusal's message when param is null
        const char* param;  // null: refused
    };
    const std::vector<Case> cases = {
        {"4", {{"banner_type", "bh"}, {"item", "12:00"}, {"free", "riga\r\naltra"}}, "bh12:00",
         "<Scale>FITAR</Scale>\r\nriga\r\naltra"},
        {"4", {{"banner_type", "bh"}, {"item", ""}}, "bh", "<Scale>FITAR</Scale>"},
        {"4", {{"banner_type", "bl"}, {"item", "News "}}, "blNews", "<Scale>FITAR</Scale>"},
        {"4", {{"banner_type", "bx"}, {"item", "logo.png"}}, "logo.png", "<Scale>FITAR</Scale>"},
        {"4", {{"banner_type", "bl"}, {"item", " \t "}}, "Inserire l'etichetta", nullptr},
        {"4", {{"banner_type", "bx"}, {"item", ""}}, "Inserire il file", nullptr},
        {"CL_CUSTOM COMMAND", {{"item", "restart now  \t"}}, "CUSTOM COMMAND", "<Cmd>restart now</Cmd>"},
        {"CL_CUSTOM COMMAND", {{"item", "   "}, {"params", {{"cmd", "old"}}}}, "Inserire l'item", nullptr},
        {"CL_LOOP MANUAL PLAYLIST", {{"item", "Sera.xml"}, {"params", {{"loop_stream", 5}}}}, "LOOP MANUAL PLAYLIST",
         "<File>Sera.xml</File>\r\n<StreamNr>5</StreamNr>"},
        {"CL_LOOP FILE", {{"item", " clip.mp4 "}, {"params", {{"file", "other.mp4"}}}}, "LOOP FILE",
         "<File> clip.mp4</File>\r\n<StreamNr>3</StreamNr>"},
        {"CL_AUTOMATION EXECUTE", {{"item", "anything"}, {"params", {{"automation", -51}}}}, "AUTOMATION EXECUTE",
         "<ID>-51</ID>"},
        {"CL_LOOP DEFAULT", {{"item", ""}}, "LOOP DEFAULT", "<StreamNr>3</StreamNr>"},
        {"3", {{"item", "  logo.png \t"}}, "  logo.png", ""},
        {"3", {{"item", " "}}, "Inserire l'item", nullptr},
        {"7", {{"item", ""}}, "", ""},
        {"1", {{"item", "Sigla"}, {"params", {{"element", "SMS-LIST-FOLDER"}}}}, "Inserire la cartella", nullptr},
        {"1", {{"item", "Sigla"}, {"params", {{"element", "RANDOM-LIST"}}}}, "Inserire il file", nullptr},
    };
    const std::string anna = login("anna");
    const std::uint64_t sheet = sheet_of("songs", 5, anna);
    for (const Case& c : cases) {
        const json reply = build(sheet, c.type, c.form, anna);
        const json expected = c.param ? json{{"Ok", {{"type", "event_built"}, {"item", c.item}, {"param", c.param}}}}
                                      : json::parse(invalid(c.item));
        EXPECT_EQ(reply, expected) << c.type << " " << c.form.dump();
    }
}

// Stored texts read back into the form; a banner event's item is split only when it starts
// with a banner type.
TEST_F(EventTextsOnDatabase, StoredTextsReadBackIntoTheForm) {
    struct Case {
        const char* type;
        const char* item;
        const char* param;
        const char* banner_type;
        const char* form_item;
        const char* free;
    };
    const std::vector<Case> cases = {
        {"4", "bh12:00", "<Scale>FITAR</Scale>", "bh", "12:00", ""},
        {"4", "blNews", "", "bl", "News", ""},
        {"4", "bl", "", "bl", "", ""},
        {"4", "b", "", "", "b", ""},
        {"4", "bxlogo.png", "", "", "bxlogo.png", ""},
        {"CL_CUSTOM COMMAND", "CUSTOM COMMAND", "<Cmd>restart now</Cmd>\r\nnota", "", "restart now", "nota"},
        {"CL_LOOP MANUAL PLAYLIST", "LOOP MANUAL PLAYLIST", "<File>Sera.xml</File>", "", "Sera.xml", ""},
        {"CL_LOOP FILE", "whatever", "", "", "", ""},
        {"CL_SCENE", "SCENE", "<SceneNr>4</SceneNr>", "", "", ""},
        {"3", "logo.png", "<a>1</a>\r\n<b>2</b>", "", "logo.png", "<a>1</a>\r\n<b>2</b>"},
        {"bh", "bh1", "", "", "bh1", ""},
    };
    const std::string anna = login("anna");
    const std::uint64_t sheet = sheet_of("songs", 5, anna);
    for (const Case& c : cases) {
        const json reply = parse(sheet, c.type, c.item, c.param, anna);
        ASSERT_TRUE(reply.contains("Ok")) << reply.dump();
        const json& form = reply["Ok"];
        EXPECT_EQ(form.value("type", ""), "event_form");
        EXPECT_EQ(form.value("banner_type", "?"), c.banner_type) << c.type << " " << c.item;
        EXPECT_EQ(form.value("item", "?"), c.form_item) << c.type << " " << c.item;
        EXPECT_EQ(form.value("free", "?"), c.free) << c.type << " " << c.item;
    }
    const json scene = parse(sheet, "CL_SCENE", "SCENE", "<SceneNr>4</SceneNr>", anna)["Ok"]["params"];
    EXPECT_EQ(scene["scene"], 4);
    const json command = parse(sheet, "CL_CUSTOM COMMAND", "", "<Cmd>restart now</Cmd>", anna)["Ok"]["params"];
    EXPECT_EQ(command["cmd"], "restart now");
}

// A form built and read again comes back as it was, but for the white space after the item.
TEST_F(EventTextsOnDatabase, BuiltFormsReadBackUnchanged) {
    const std::vector<std::pair<const char*, json>> forms = {
        {"4", {{"banner_type", "bh"}, {"item", "12:00 "}, {"free", "riga"}}},
        {"4", {{"banner_type", ""}, {"item", "spot.png"}, {"params", {{"scale", "NONE"}}}}},
        {"CL_CUSTOM COMMAND", {{"item", " restart now  "}}},
        {"CL_LOOP MANUAL PLAYLIST", {{"item", "Sera.xml"}, {"params", {{"loop_stream", 7}}}}},
        {"CL_LOOP FILE", {{"item", "clip.mp4"}}},
        {"1", {{"item", "Sigla"}, {"params", {{"element", "SMS-LIST"}, {"file", "sms.txt"}}}}},
    };
    const std::string anna = login("anna");
    const std::uint64_t sheet = sheet_of("songs", 5, anna);
    for (const auto& [type, form] : forms) {
        const json built = build(sheet, type, form, anna);
        ASSERT_TRUE(built.contains("Ok")) << type << " " << built.dump();
        const json read = parse(sheet, type, built["Ok"]["item"].get<std::string>(),
                                built["Ok"]["param"].get<std::string>(), anna)["Ok"];
        std::string item = form.value("item", "");
        item.erase(item.find_last_not_of(" ") + 1);
        EXPECT_EQ(read.value("banner_type", "?"), form.value("banner_type", "")) << type;
        EXPECT_EQ(read.value("item", "?"), item) << type;
        EXPECT_EQ(read.value("free", "?"), form.value("free", "")) << type;
        const json params = form.value("params", json::object());
        for (const auto& [name, value] : params.items()) EXPECT_EQ(read["params"][name], value) << type << " " << name;
    }
}

// The tags of a device-manager command: by id on a radio channel, by description on a
// channel of the describing kind; a text no tag holds is written as it is.
TEST_F(EventTextsOnDatabase, DeviceManagerTagsWrittenByTheChannelsKind) {
    write_shared("Config/DeviceManager/Tag.xml", kTags);
    const json form = {{"params", {{"tags", {"Studio in onda", "B", "Bravo", "sconosciuto", ""}}}}};
    const std::string anna = login("anna", "RDX");
    const std::uint64_t radio = sheet_of("songs", 5, anna);
    EXPECT_EQ(build(radio, "CL_DEVMGRITEM", form, anna)["Ok"]["param"], "<DevMgrItem>T3+A+B+sconosciuto</DevMgrItem>");
    const std::string ivo = login("ivo", "TV3");
    EXPECT_EQ(build(sheet_of("songs", 6, ivo), "CL_DEVMGRITEM", form, ivo)["Ok"]["param"],
              "<DevMgrItem>Studio in onda+B+Bravo+sconosciuto</DevMgrItem>");

    // Without a shared folder there are no tags to translate.
    engine_->start.site->shared_folder.clear();
    EXPECT_EQ(build(radio, "CL_DEVMGRITEM", form, anna)["Ok"]["param"],
              "<DevMgrItem>Studio in onda+B+Bravo+sconosciuto</DevMgrItem>");
}

TEST_F(EventTextsOnDatabase, SourcesOfTheChannelsGraphicsTagsAndAutomations) {
    write_shared("Config/DeviceManager/Tag.xml", kTags);
    write_shared("Graphics/RDX/Scene/scene_2.xml", "<Settings><general><description>Studio</description></general></Settings>");
    write_shared("Graphics/RDX/Scene/scene_1.xml", "<Settings></Settings>");
    write_shared("Graphics/RDX/sigla.ml-cgc", "<cg-composition name=\"Sigla\"><cg-item id=\"Logo\"/></cg-composition>");
    write_shared("Graphics/TV3/other.ml-cgc", "<cg-composition name=\"Altro\"/>");
    const std::string anna = login("anna", "RDX");
    const std::uint64_t sheet = sheet_of("songs", 5, anna);
    const json reply = sources(sheet, anna);
    ASSERT_TRUE(reply.contains("Ok")) << reply.dump();
    const json& out = reply["Ok"];
    EXPECT_EQ(out["compositions"], json({"sigla"}));
    EXPECT_EQ(out["items"], json({"logo"}));
    EXPECT_EQ(out["scenes"], json::parse(R"([{"code":0,"text":"<Predefinita>"},{"code":1,"text":"1"},{"code":2,"text":"Studio"}])"));
    EXPECT_EQ(out["tags"], json::parse(R"([{"code":"A","text":"B"},{"code":"B","text":"Bravo"},{"code":"T3","text":"Studio in onda"}])"));
    // By name; the common automation negative, as an event names it.
    EXPECT_EQ(out["automations"], json::parse(R"([{"code":-51,"text":"Apri"},{"code":50,"text":"Spegni"}])"));
    EXPECT_EQ(out["folders"], json({{"graphics", (shared() / "Graphics" / "RDX").string()},
                                    {"media", (shared() / "Media").string()},
                                    {"playlist", (shared() / "Graphics" / "RDX" / "Playlist").string()}}));
    EXPECT_FALSE(out.contains("own_automation"));
    ASSERT_EQ(out["elements"].size(), 2u);
    EXPECT_EQ(out["elements"][0][0], "1");
    EXPECT_EQ(out["elements"][0][1][0], json::parse(R"({"code":"","text":""})"));
    EXPECT_EQ(out["elements"][0][1][5], json::parse(R"({"code":"SMS-LIST-FOLDER","text":"SMS : Cartella"})"));
    EXPECT_EQ(out["elements"][1][0], "2");
    EXPECT_EQ(out["elements"][1][1].size(), 4u);
    EXPECT_EQ(out["elements"][1][1].back(), json::parse(R"({"code":"NEXT-VIDEO","text":"NEXT-VIDEO"})"));
    EXPECT_EQ(out["gain_streams"].front(), json::parse(R"({"code":1,"text":"Uscita"})"));
    EXPECT_EQ(out["gain_streams"].back(), json::parse(R"({"code":8,"text":"8"})"));
    EXPECT_EQ(out["banner_types"].front(), json::parse(R"({"code":"","text":"File"})"));
    EXPECT_EQ(out["var_values"].back(), json::parse(R"({"code":"STRING20","text":"Stringa 20"})"));

    // Without a shared folder: the default scene alone, no graphics, no tags, no folders; the
    // automations and the fixed lists still there.
    engine_->start.site->shared_folder.clear();
    const json bare = sources(sheet, anna)["Ok"];
    EXPECT_EQ(bare["scenes"], json::parse(R"([{"code":0,"text":"<Predefinita>"}])"));
    for (const char* empty : {"compositions", "items", "tags"}) EXPECT_EQ(bare[empty], json::array()) << empty;
    EXPECT_EQ(bare["folders"], json({{"graphics", ""}, {"media", ""}, {"playlist", ""}}));
    EXPECT_EQ(bare["automations"], out["automations"]);
    EXPECT_EQ(bare["scales"], out["scales"]);
    EXPECT_EQ(bare["elements"], out["elements"]);
}

// The automation a sheet is itself: positive for a channel's own, negative for a common one.
TEST_F(EventTextsOnDatabase, OwnAutomationSignedByItsChannel) {
    const std::string anna = login("anna", "RDX");
    const std::uint64_t automations = grid("automation", anna);
    for (const auto& [id, expected] : std::vector<std::pair<std::int64_t, std::int64_t>>{{50, 50}, {51, -51}}) {
        const json opened = open(automations, id, anna);
        ASSERT_TRUE(opened.contains("Ok")) << id << " " << opened.dump();
        const json reply = sources(opened["Ok"]["sheet"].get<std::uint64_t>(), anna);
        EXPECT_EQ(reply["Ok"]["own_automation"], expected) << id;
    }
}

TEST_F(EventTextsOnDatabase, OnlyTheCallersOpenSheetAnswers) {
    const std::string anna = login("anna");
    const std::string ivo = login("ivo");
    const std::uint64_t sheet = sheet_of("songs", 5, anna);
    const std::string not_open = invalid("scheda non aperta (chiusa o scaduta)");
    for (const std::string& session : {ivo, anna}) {
        const std::uint64_t asked = session == ivo ? sheet : sheet + 100;
        EXPECT_EQ(run(fmt::format(R"({{"cmd": "event_sources", "sheet": {}}})", asked), session), not_open);
        EXPECT_EQ(parse(asked, "3", "x", "", session), json::parse(not_open));
        EXPECT_EQ(build(asked, "3", {{"item", "x"}}, session), json::parse(not_open));
    }
    ASSERT_EQ(close(sheet, anna), R"({"Ok":{"type":"done"}})");
    EXPECT_EQ(parse(sheet, "3", "x", "", anna), json::parse(not_open));
}

}  // namespace event_texts_server_test
