// The grid commands on the MySQL catalog of the harness's MariaDB: opening and paging a
// table, views in the channel's views folder, the CSV export, deletion with its rights and
// log lines, image lookups under the source's folder, and rows shared between sessions.

#include "catalog/mysql/core/mysql_catalog.hpp"
#include "db/test_database.hpp"
#include "engine_commands.hpp"
#include "engine/core/change_events.hpp"
#include "engine/site/engine_log.hpp"
#include "engine/host/gate.hpp"
#include "temp_folder.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

using namespace nuv;
using nuv::testing::ScratchSchema;
using nuv::testing::TempFolder;

class GridsOnDatabase : public ::testing::Test {
protected:
    void SetUp() override {
        schema_ = std::make_unique<ScratchSchema>("engine_grids");
        schema_->run(
            "INSERT INTO zn_channel (ID, Acronym, Name, Type, LengthFormat) VALUES (1, 'RDX', 'Radio X', 0, 0);"
            "INSERT INTO zn_source (ID, Name, Type, Path) VALUES (1, 'Musica', 0, '" + folder_.path().string() + "/media');"
            "INSERT INTO zn_users (User, Pwd, UserType) VALUES ('anna', 'a', 'M'), ('ivo', 'i', 'M');"
            "INSERT INTO zn_userrights (User, Channel, Operation, Rights) VALUES ('ivo', 'RDX', 'MENU-DB-SONGS', 2);"
            "INSERT INTO table_last_update (TABLE_NAME, UPDATE_NAME, UPDATE_TIME) VALUES "
            "('zn_songs:rdx', 'PC1', '2024-03-01 10:00:00');");
        std::string songs = "INSERT INTO zn_songs (ID, Channel, Code, Title, Source, Image) VALUES ";
        for (int i = 1; i <= 2500; ++i) {
            if (i > 1) songs += ',';
            songs += "(" + std::to_string(i) + ", 'RDX', 'C" + std::to_string(i) + "', 'Brano " + std::to_string(10000 + i) +
                     "', " +
                     (i == 7 ? "NULL, '/etc/hostname.jpg'"
                             : "'1', " + std::string(i == 2   ? "'copertine\\\\due.jpg'"
                                                     : i == 3 ? "'../../etc/passwd'"
                                                     : i == 8 ? "'/etc/hostname.jpg'"
                                                              : "NULL")) +
                     ")";
        }
        schema_->run(songs);
        engine::StartConfig config;
        auto catalog = catalog::mysql::connect(schema_->settings(), catalog::ChannelScope::all(), {});
        ASSERT_TRUE(catalog) << catalog.error().message();
        config.catalog = std::move(catalog->catalog);
        config.site = engine::Site{folder_.path() / "shared", "REGIA", std::nullopt, "", "", std::nullopt};
        config::Folders folders{(folder_.path() / "root").string(), (folder_.path() / "shared").string(), "REGIA"};
        config.view_store_source = [folders](std::string_view code, config::ChannelKind kind) {
            return std::optional<config::ViewStore>(config::ViewStore(folders, code, kind, "zn"));
        };
        engine_ = std::make_unique<engine::Engine>(std::move(config), engine::Clock::now());
    }

    std::string run(std::string_view command, std::optional<std::string> session = std::nullopt) {
        return nuv::testing::run_command(*engine_, command, std::move(session), events_);
    }

    std::string login(std::string_view user, std::string_view password) {
        return nuv::testing::session_of(run(nuv::testing::login_command(user, password, "RDX")));
    }

    TempFolder folder_;
    std::unique_ptr<ScratchSchema> schema_;
    std::unique_ptr<engine::Engine> engine_;
    std::vector<engine::SeqEvent> events_;
};

TEST_F(GridsOnDatabase, OpenPageAndShare) {
    const std::string anna = login("anna", "a");
    const std::string ivo = login("ivo", "i");
    const std::string opened = run(R"({"cmd": "open_grid", "table": "songs"})", anna);
    ASSERT_NE(opened.find(R"("grid":1,"table":"songs")"), std::string::npos) << opened.substr(0, 300);
    EXPECT_NE(opened.find(R"("total":2500)"), std::string::npos);
    ASSERT_NE(run(R"({"cmd": "open_grid", "table": "songs"})", ivo).find(R"("grid":2)"), std::string::npos);
    // Two sessions on one table at one stamp hold one copy of its rows.
    EXPECT_EQ(engine_->open_grids.at(1).data, engine_->open_grids.at(2).data);

    EXPECT_EQ(run(R"({"cmd": "query", "grid": 1, "query": {"sort": [{"column": "TITLE", "descending": true}],)"
                  R"( "filter": "1250"}, "selected": [1250, 7]})", anna),
              R"({"Ok":{"type":"queried","total":2500,"count":2,"outside":0,"selected":[1]}})");
    EXPECT_EQ(run(R"(["ids", 1])", anna), R"({"Ok":{"type":"ids","ids":[2500,1250]}})");
    EXPECT_EQ(run(R"(["ids", 1])", ivo), R"({"Err":{"type":"unknown_grid","grid":1}})");
    run(R"({"cmd": "query", "grid": 1, "query": {}})", anna);
    const std::string window = run(R"(["rows", 1, 100, 5000])", anna);
    EXPECT_EQ(std::count(window.begin(), window.end(), '{') - 2, 2000);
    EXPECT_EQ(run(R"(["rows", 1, 3000, 10])", anna), R"({"Ok":{"type":"rows","offset":2500,"rows":[]}})");
}

TEST_F(GridsOnDatabase, GridsOfAnUnstampedTableOpenedTogetherShareOneCopy) {
    schema_->run("DELETE FROM table_last_update");
    const std::string anna = login("anna", "a");
    for (int i = 0; i < 30; ++i)
        ASSERT_EQ(run(R"({"cmd": "open_grid", "table": "songs"})", anna).find("Err"), std::string::npos);
    ASSERT_EQ(engine_->open_grids.size(), 30u);
    for (const auto& [id, grid] : engine_->open_grids) EXPECT_EQ(grid.data, engine_->open_grids.at(1).data) << id;
    EXPECT_EQ(engine_->open_grids.at(1).data.use_count(), 30);
}

TEST_F(GridsOnDatabase, ViewsLiveInTheViewsFolderOnly) {
    const std::string anna = login("anna", "a");
    run(R"({"cmd": "open_grid", "table": "songs", "suffix": "_lista"})", anna);
    const std::string view = R"({"sort": [{"column": "TITLE"}], "columns": [{"name": "TITLE", "display_index": 0, "width": 300, "visible": true}]})";
    EXPECT_NE(run(R"({"cmd": "save_view", "grid": 1, "name": "Mia", "view": )" + view + "}", anna).find(R"("views":["Mia"])"),
              std::string::npos);
    const auto views = folder_.path() / "shared" / "Data" / "View" / "Zentaro" / "RDX";
    EXPECT_TRUE(std::filesystem::exists(views / "zn_songs_lista" / "Mia.xml"));
    for (const std::string bad : {"../../fuori", "a\\\\b", "  "})
        EXPECT_EQ(run(R"({"cmd": "save_view", "grid": 1, "name": ")" + bad + R"(", "view": )" + view + "}", anna)
                      .rfind(R"({"Err":{"type":"invalid","reason":"nome di vista non valido: )", 0),
                  0u)
            << bad;
    EXPECT_FALSE(std::filesystem::exists(folder_.path() / "shared" / "Data" / "View" / "fuori.xml"));
    // The longest name a file can have is saved; a longer one is refused as a name, and its
    // refusal names no folder of the server.
    const std::string longest(251, 'v');
    EXPECT_NE(run(R"({"cmd": "save_view", "grid": 1, "name": ")" + longest + R"(", "view": )" + view + "}", anna)
                  .find(R"("views":["Mia",")" + longest + "\"]"),
              std::string::npos);
    EXPECT_EQ(run(R"({"cmd": "save_view", "grid": 1, "name": ")" + longest + R"(w", "view": )" + view + "}", anna),
              R"({"Err":{"type":"invalid","reason":"nome di vista non valido: )" + longest + R"(w"}})");
    EXPECT_EQ(run(R"({"cmd": "delete_view", "grid": 1, "name": ")" + longest + R"("})", anna).find("Err"),
              std::string::npos);
    const std::string loaded = run(R"({"cmd": "load_view", "grid": 1, "name": "Mia"})", anna);
    EXPECT_NE(loaded.find(R"({"name":"TITLE","display_index":0,"width":300,"visible":true})"), std::string::npos);
    EXPECT_NE(run(R"({"cmd": "delete_view", "grid": 1, "name": "Mia"})", anna).find(R"("views":[])"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(views / "zn_songs_lista" / "Mia.xml"));
}

// A folder of the views swapped for a link after the server has used it: a save, a load, a
// list and a deletion of a view are refused or find nothing, and the files the link points at
// (outside, or the server's own configuration in its root) keep their bytes.
TEST_F(GridsOnDatabase, ALinkInPlaceOfAViewsFolderTakesNothingOutside) {
    namespace fs = std::filesystem;
    const std::string anna = login("anna", "a");
    ASSERT_NE(run(R"({"cmd": "open_grid", "table": "songs"})", anna).find(R"("grid":1)"), std::string::npos);
    const std::string view = R"({"sort": [], "columns": [{"name": "TITLE", "display_index": 0, "width": 300, "visible": true}]})";
    const fs::path views = folder_.path() / "shared" / "Data" / "View" / "Zentaro";
    const fs::path outside = folder_.path() / "outside";
    const fs::path root = folder_.path() / "root";
    const std::string link = ": è un collegamento o porta fuori dalla sua cartella";
    const struct {
        std::string why;
        fs::path link;    // swapped for a link to `target`
        fs::path target;
        std::string name;  // the view saved and deleted through the link
        fs::path kept;     // a file the link reaches, which must keep its bytes
    } cases[] = {
        {"table's folder", views / "RDX" / "zn_songs", outside, "victim", outside / "victim.xml"},
        {"channel's folder", views / "RDX", outside, "victim", outside / "zn_songs" / "victim.xml"},
        {"views folder", views, outside, "victim", outside / "RDX" / "zn_songs" / "victim.xml"},
        {"table's folder to the root", views / "RDX" / "zn_songs", root, "Common_Configuration",
         root / "Common_Configuration.xml"},
    };
    // A save names the folder where it met the link, a deletion the table's folder it looked for.
    const auto refusal = [&](const fs::path& folder) {
        return R"({"Err":{"type":"invalid","reason":")" + folder.string() + link + R"("}})";
    };
    for (const auto& c : cases) {
        fs::remove_all(outside);
        fs::remove_all(root);
        fs::remove_all(folder_.path() / "shared");
        // The server has used the folder before it is swapped.
        ASSERT_NE(run(R"({"cmd": "save_view", "grid": 1, "name": "Mia", "view": )" + view + "}", anna).find(R"("views":["Mia"])"),
                  std::string::npos) << c.why;
        const std::string victim = "<Settings><kept>yes</kept></Settings>";
        folder_.write(c.kept.lexically_relative(folder_.path()), victim);
        fs::remove_all(c.link);
        fs::create_symlink(c.target, c.link);

        EXPECT_EQ(run(R"({"cmd": "save_view", "grid": 1, "name": "planted", "view": )" + view + "}", anna), refusal(c.link))
            << c.why;
        EXPECT_EQ(run(R"({"cmd": "delete_view", "grid": 1, "name": ")" + c.name + R"("})", anna),
                  refusal(views / "RDX" / "zn_songs"))
            << c.why;
        EXPECT_EQ(run(R"({"cmd": "load_view", "grid": 1, "name": ")" + c.name + R"("})", anna),
                  R"({"Err":{"type":"invalid","reason":"vista )" + c.name + R"( non trovata"}})") << c.why;
        // Nothing beyond the link is listed as a view either.
        EXPECT_NE(run(R"({"cmd": "load_view", "grid": 1})", anna).find(R"("views":[])"), std::string::npos) << c.why;
        EXPECT_EQ(TempFolder::read(c.kept), victim) << c.why;
        EXPECT_FALSE(fs::exists(c.kept.parent_path() / "planted.xml")) << c.why;
        EXPECT_TRUE(fs::is_symlink(c.link)) << c.why;
    }
}

TEST_F(GridsOnDatabase, ExportDeleteAndImage) {
    const std::string anna = login("anna", "a");
    const std::string ivo = login("ivo", "i");
    run(R"({"cmd": "open_grid", "table": "songs"})", anna);
    run(R"({"cmd": "open_grid", "table": "songs"})", ivo);

    const std::string csv = run(R"({"cmd": "export", "grid": 1, "ids": [5], "view": {"columns": [{"name": "code", "display_index": 0, "width": 0, "visible": true}]}})", anna);
    EXPECT_NE(csv.find("\"file_name\":\"songs_"), std::string::npos) << csv;
    // The songs have marks: the LengthMark column follows, empty for marks at zero.
    EXPECT_NE(csv.find("Code;LengthMark\\r\\nC5;\\r\\n"), std::string::npos) << csv.substr(0, 300);

    EXPECT_EQ(run(R"({"cmd": "delete", "grid": 2, "ids": [5]})", ivo),
              R"({"Err":{"type":"invalid","reason":"songs: sola lettura"}})");
    const std::string deleted = run(R"({"cmd": "delete", "grid": 1, "ids": [5, 6]})", anna);
    EXPECT_EQ(deleted, R"({"Ok":{"type":"deleted","deleted":[5,6],"not_deleted":[]}})");
    ASSERT_EQ(events_.size(), 1u);
    EXPECT_EQ(std::get<engine::TableChanged>(events_[0].event).table.name(), "songs");
    // Once the reply is out, both grids show the table without the deleted rows.
    EXPECT_EQ(engine_->open_grids.at(1).order.size(), 2500u);
    engine::reload_changed_grids(*engine_);
    EXPECT_EQ(engine_->open_grids.at(1).order.size(), 2498u);
    EXPECT_EQ(engine_->open_grids.at(2).order.size(), 2498u);
    // The deletion's lines are in today's engine log, with the user.
    const domain::DateTime today = domain::local_now();
    const auto log = folder_.path() / "shared" / "Log" / "Application" / "Zentaro" / fmt::format("{:04}", today.year) /
                     "REGIA" / fmt::format("{:04}{:02}{:02}.txt", today.year, today.month, today.day);
    const std::optional<std::string> lines =
        engine::read_text_utf8_or_cp1252(*config::OpenFolder::open_root(log.parent_path()), log.filename().string());
    ASSERT_TRUE(lines);
    EXPECT_NE(lines->find("(Channel:RDX)(Type:7)(User=anna) "), std::string::npos) << *lines;

    // A stored Windows path under its source: the file of this computer.
    const auto cover = folder_.path() / "media" / "copertine" / "due.jpg";
    std::filesystem::create_directories(cover.parent_path());
    std::ofstream(cover) << "jpeg";
    EXPECT_EQ(run(R"({"cmd": "image", "grid": 1, "id": 2, "column": "image"})", anna),
              R"({"Ok":{"type":"file","path":")" + cover.string() + R"("}})");
    // An absolute path outside the source's folder, and one of a record without a source.
    for (const char* id : {"7", "8"})
        EXPECT_EQ(run(R"({"cmd": "image", "grid": 1, "id": )" + std::string(id) + R"(, "column": "IMAGE"})", anna),
                  R"({"Err":{"type":"invalid","reason":"nessuna immagine"}})")
            << id;
    EXPECT_EQ(run(R"({"cmd": "image", "grid": 1, "id": 3, "column": "IMAGE"})", anna),
              R"({"Err":{"type":"invalid","reason":"nessuna immagine"}})");
    EXPECT_EQ(run(R"({"cmd": "image", "grid": 1, "id": 4, "column": "IMAGE"})", anna),
              R"({"Err":{"type":"invalid","reason":"nessuna immagine"}})");
    EXPECT_EQ(run(R"({"cmd": "image", "grid": 1, "id": 5, "column": "IMAGE"})", anna),
              R"({"Err":{"type":"invalid","reason":"riga non trovata"}})");
}

}  // namespace
