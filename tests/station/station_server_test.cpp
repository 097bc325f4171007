// The demonstration station of scripts/serve (tools/nuv-station) built on a schema of the
// harness's MariaDB, with short media: a day of its weekly template generated through the
// engine's commands with every filter slot filled and exported for the playout, its clocks
// opened by the manager (writable) and the guest (read-only), the music scheduler's day
// narrowed to his clocks, a song played by the built program through its media route, a day
// made through the program keeping its creation log, list fields holding their lists' codes,
// and no English caption shown where the station's language file is read.

#include "catalog/library/layouts.hpp"
#include "catalog/mysql/core/mysql_catalog.hpp"
#include "catalog/setup/device_commands.hpp"
#include "catalog/setup/menu_keys.hpp"
#include "catalog/setup/setup_forms.hpp"
#include "catalog/sheet/multi_edit.hpp"
#include "catalog/sheet/sheet_layouts.hpp"
#include "catalog/tables/table_traits.hpp"
#include "config/folders.hpp"
#include "config/language_table.hpp"
#include "db/row_values.hpp"
#include "db/test_database.hpp"
#include "domain/date_time.hpp"
#include "domain/text.hpp"
#include "engine/core/engine.hpp"
#include "engine_commands.hpp"
#include "italian_captions.hpp"
#include "station_content.hpp"
#include "station_files.hpp"
#include "station_fill.hpp"
#include "station_program.hpp"
#include "temp_folder.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace station_server_test {

using namespace nuv;
using nlohmann::json;
namespace fs = std::filesystem;
namespace station = nuv::tools::station;

// Whether the Italian table has the text (letter case aside, as the language file is read).
bool has_italian(std::string_view text) {
    const std::string key = domain::to_lower_unicode(text);
    for (const station::Caption& caption : station::italian_captions())
        if (domain::to_lower_unicode(caption.text) == key) return true;
    return false;
}

class Station : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        schema_ = new nuv::testing::ScratchSchema("station");
        folder_ = new nuv::testing::TempFolder;
        options_ = new station::StationOptions;
        options_->root = folder_->path() / "root";
        options_->shared = folder_->path() / "shared";
        options_->samples = folder_->path() / "esempi";
        options_->database = schema_->settings();
        options_->seed = 7;
        options_->songs = 800;
        options_->short_media = true;
        const domain::DateTime now = domain::local_now();
        options_->today = {now.year, now.month, now.day};
        auto written = station::write_station_files(*options_);
        ASSERT_TRUE(written) << written.error().message();
        auto filled = station::fill_station(*options_);
        ASSERT_TRUE(filled) << filled.error().message();
    }
    static void TearDownTestSuite() {
        delete options_;
        delete folder_;
        delete schema_;
    }

    // An engine on the station as program start makes it: the station's computer, its shared
    // folder, the language file it was given; every text passed through the language file is
    // noted.
    void SetUp() override {
        ASSERT_NE(options_, nullptr);
        const config::Folders folders{options_->root.string(), options_->shared.string(), options_->computer};
        language_ = std::make_shared<config::LanguageTable>(config::LanguageTable::load(
            config::language_file_path(folders, station::kLanguage), config::language_selector_path(folders)));
        ASSERT_FALSE(language_->empty());
        catalog::mysql::CatalogOptions catalog_options;
        catalog_options.translator = [language = language_, asked = asked_](std::string_view text) {
            asked->insert(std::string(text));
            return language->text(text);
        };
        auto opened = catalog::mysql::connect(schema_->settings(), catalog::ChannelScope::all(), catalog_options);
        ASSERT_TRUE(opened) << opened.error().message();
        catalog_ = opened->catalog.get();
        engine::StartConfig config;
        config.catalog = std::move(opened->catalog);
        config.site = engine::Site{options_->shared, options_->computer, "127.0.0.1", "0123456789ABCDEF0123456789ABCDEF"};
        engine_ = std::make_unique<engine::Engine>(std::move(config), engine::Clock::now());
    }

    // Every text the engine had translated has its Italian: no English word reached the
    // screens the test went through.
    void TearDown() override {
        for (const std::string& text : *asked_) EXPECT_TRUE(has_italian(text)) << "no Italian for \"" << text << '"';
    }

    json run(std::string_view command, const std::string& session) {
        const std::string reply = nuv::testing::run_command(*engine_, command, session, events_);
        json value = json::parse(reply, nullptr, false);
        EXPECT_FALSE(value.is_discarded()) << reply;
        return value;
    }
    std::string login(std::string_view user, std::string_view channel) {
        for (const station::UserPlan& plan : station::station_users())
            if (plan.name == user)
                return nuv::testing::session_of(
                    nuv::testing::run_command(*engine_, nuv::testing::login_command(user, plan.password, channel), {}, events_));
        ADD_FAILURE() << "no user " << user;
        return {};
    }
    // The first column of the rows of the statement, NULL as "NULL".
    std::vector<std::string> column(const std::string& sql) {
        std::vector<std::string> found;
        auto conn = catalog_->backend().pool().acquire();
        EXPECT_TRUE(conn);
        auto rows = (*conn)->query(sql);
        EXPECT_TRUE(rows) << sql << (rows ? std::string() : rows.error().message());
        if (!rows) return found;
        for (db::Row row : *rows) found.push_back(db::column_text(row, db::ColumnRef(0)).value_or("NULL"));
        return found;
    }
    std::int64_t number(const std::string& sql) {
        const std::vector<std::string> found = column(sql);
        return found.empty() ? -1 : std::stoll(found.front());
    }
    std::int64_t clock_id(std::string_view channel, std::string_view name) {
        return number(fmt::format("SELECT ID FROM zn_clock_list WHERE Channel='{}' AND Name='{}'", channel, name));
    }
    static std::string today() {
        return fmt::format("{:04}-{:02}-{:02}", options_->today.year, options_->today.month, options_->today.day);
    }

    static nuv::testing::ScratchSchema* schema_;
    static nuv::testing::TempFolder* folder_;
    static station::StationOptions* options_;
    std::shared_ptr<config::LanguageTable> language_;
    std::shared_ptr<std::set<std::string>> asked_ = std::make_shared<std::set<std::string>>();
    catalog::mysql::MysqlCatalog* catalog_ = nullptr;  // owned by the engine's start record
    std::unique_ptr<engine::Engine> engine_;
    std::vector<engine::SeqEvent> events_;
};

nuv::testing::ScratchSchema* Station::schema_ = nullptr;
nuv::testing::TempFolder* Station::folder_ = nullptr;
station::StationOptions* Station::options_ = nullptr;

TEST_F(Station, TodayOfTheTemplateGeneratesEverySlotAndExportsForThePlayout) {
    const std::string manager = login("direttore", "R1");
    ASSERT_FALSE(manager.empty());
    const std::int64_t week = number(fmt::format("SELECT ID FROM zn_template WHERE Channel='R1' AND Name='{}'",
                                                 station::kTemplateName));
    const json opened = run(fmt::format(R"({{"cmd": "open_schedule", "date": "{}"}})", today()), manager);
    ASSERT_TRUE(opened.contains("Ok")) << opened.dump();
    EXPECT_FALSE(opened["Ok"]["state"].value("read_only", true)) << opened.dump().substr(0, 1500);
    const std::uint64_t sheet = opened["Ok"].value("sheet", std::uint64_t{0});
    const json made = run(fmt::format(R"({{"cmd": "generate_day", "sheet": {}, "date": "{}", "template": {}}})", sheet,
                                      today(), week),
                          manager);
    ASSERT_TRUE(made.contains("Ok")) << made.dump();
    EXPECT_EQ(made["Ok"]["made"], true) << made.dump();

    // Every slot of a filter in the clocks the template plans for today's weekday holds an
    // element of the filter, and no row reports a problem.
    const std::int64_t slots = number(fmt::format(
        "SELECT COUNT(*) FROM zn_template_week w JOIN zn_clock_element e ON e.ID_Clock=w.ID_Clock "
        "WHERE w.ID_Template={} AND w.DayOfWeek={} AND e.Table_Element='zn_filters'",
        week, domain::iso_weekday(options_->today)));
    EXPECT_GT(slots, 24 * 10);
    const std::string day = fmt::format("FROM zn_playlist WHERE Channel='R1' AND DT_Element='{}'", today());
    EXPECT_EQ(number("SELECT COUNT(*) " + day + " AND ID_Filter>0 AND ID_Element>0 AND Errors=0 AND "
                     "Table_Element IN ('zn_songs','zn_commercials')"),
              slots);
    EXPECT_EQ(number("SELECT COUNT(*) " + day + " AND Errors<>0"), 0);
    // The manager exports the day: the playlist and the song listing for the playout.
    const json exported = run(fmt::format(R"({{"cmd": "export_playlists", "days": [{{"channel": "R1", "date": "{}"}}]}})",
                                          today()),
                              manager);
    ASSERT_TRUE(exported.contains("Ok")) << exported.dump();
    EXPECT_EQ(exported["Ok"]["exported"], 1) << exported.dump();
    const fs::path folder = options_->shared / "Data" / "R1" / "Playlist" / fmt::format("{:04}", options_->today.year);
    const std::string stem =
        fmt::format("{:04}{:02}{:02}", options_->today.year, options_->today.month, options_->today.day);
    const std::string playlist = nuv::testing::TempFolder::read(folder / (stem + ".xml"));
    EXPECT_NE(playlist.find("<row1>"), std::string::npos) << playlist.substr(0, 400);
    EXPECT_TRUE(fs::exists(folder / (stem + ".txt")));

    // The music scheduler sees in the day only the hours of the clocks he may edit.
    const std::string scheduler = login("musica", "R1");
    const json clocks = run(fmt::format(R"({{"cmd": "schedule_clocks", "date": "{}"}})", today()), scheduler);
    ASSERT_TRUE(clocks.contains("Ok")) << clocks.dump();
    std::set<std::string> names;
    for (const json& clock : clocks["Ok"]["clocks"]) names.insert(clock.value("name", ""));
    EXPECT_FALSE(names.empty());
    for (const std::string& name : names)
        EXPECT_TRUE(name == "Mattino" || name == "Giorno" || name == "Pomeriggio") << name;
    const json all = run(fmt::format(R"({{"cmd": "schedule_clocks", "date": "{}"}})", today()), manager);
    EXPECT_EQ(all["Ok"]["clocks"].size(), 24u) << all.dump();
    // The day's grid, its lists and the export passed their captions through the language file.
    EXPECT_GT(asked_->size(), 50u);
}

TEST_F(Station, AClockOpensWritableForTheManagerAndReadOnlyForTheGuest) {
    const std::int64_t clock = clock_id("R1", "Mattino");
    const std::string open = fmt::format(R"({{"cmd": "open_clock", "id": {}}})", clock);
    const json manager = run(open, login("direttore", "R1"));
    ASSERT_TRUE(manager.contains("Ok")) << manager.dump();
    EXPECT_FALSE(manager["Ok"].value("read_only", true));
    const json guest = run(open, login("ospite", "R1"));
    ASSERT_TRUE(guest.contains("Ok")) << guest.dump();
    EXPECT_TRUE(guest["Ok"].value("read_only", false));
    // The clock's rows as the editor stored them: a stop set, filters and notes.
    const std::vector<std::string> kinds = column(fmt::format(
        "SELECT DISTINCT IF(Table_Element='NOTE', SUBSTRING_INDEX(Note, ' ', 1), Table_Element) FROM zn_clock_element "
        "WHERE ID_Clock={} ORDER BY 1",
        clock));
    EXPECT_NE(std::find(kinds.begin(), kinds.end(), "STOPSET"), kinds.end());
    EXPECT_NE(std::find(kinds.begin(), kinds.end(), "zn_filters"), kinds.end());
}

// A station is filled once: a second fill of its schema is refused, and nothing changes.
TEST_F(Station, AStationIsFilledOnce) {
    const std::int64_t songs = number("SELECT COUNT(*) FROM zn_songs");
    ASSERT_EQ(songs, options_->songs);
    const auto again = station::fill_station(*options_);
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().message(), fmt::format("la stazione ha già dei canali nello schema {}: si riempie una volta sola",
                                                   schema_->name()));
    EXPECT_EQ(number("SELECT COUNT(*) FROM zn_songs"), songs);
    EXPECT_EQ(number("SELECT COUNT(*) FROM zn_channel"), 3);
}

// The station is a function of its seed (and size and day): the same seed makes the same
// songs, another seed other artists.
TEST_F(Station, TheSameSeedMakesTheSameStation) {
    const auto songs_of = [](const station::StationContent& content) {
        std::vector<std::string> songs;
        for (const station::SongPlan& song : content.songs)
            songs.push_back(fmt::format("{}|{}|{}|{}|{}|{}", song.id, song.channel, song.artist, song.title, song.category,
                                        song.file));
        return songs;
    };
    const std::vector<std::string> first = songs_of(station::plan_station(*options_));
    EXPECT_EQ(songs_of(station::plan_station(*options_)), first);
    EXPECT_EQ(first.size(), static_cast<std::size_t>(options_->songs));
    station::StationOptions other = *options_;
    other.seed += 1;
    EXPECT_NE(songs_of(station::plan_station(other)), first);
}

// Every caption the screens pass through the language file has its Italian: those of the
// table menu, the grid layouts, the menu keys, every sheet (its fields, their boxes, the
// artists, the segments, a change of many), the setup forms with their titles and fixed
// lists, and the device commands of the events.
TEST_F(Station, TheLanguageFileHasEveryCaptionOfTheScreens) {
    std::set<std::string> captions;
    const auto note = [&](std::string_view text) {
        captions.insert(std::string(text));
        return std::string(text);
    };
    for (const catalog::TableTraits& table : catalog::all_table_traits()) {
        note(table.caption);
        note(table.group);
    }
    for (const auto& [table, spec] : catalog::library::load_layouts())
        for (const auto* columns : {&spec.columns, &spec.invisible})
            for (const catalog::library::SpecColumn& column : *columns) {
                (void)catalog::library::expand_caption(column.caption, note);
                for (const catalog::library::SpecItem& item : column.items)
                    (void)catalog::library::expand_caption(item.caption, note);
            }
    for (const catalog::setup::MenuKey& key : catalog::setup::menu_keys()) (void)catalog::setup::menu_caption(key.key, note);
    const auto note_fields = [&](std::span<const catalog::sheet::Field> fields) {
        for (const catalog::sheet::Field& field : fields) {
            note(field.caption);
            if (field.group) note(*field.group);
        }
    };
    for (const config::ChannelKind kind :
         {config::ChannelKind::Radio, config::ChannelKind::Tv, config::ChannelKind::TvMusic}) {
        for (const catalog::TableTraits& table : catalog::all_table_traits()) {
            const auto layout = catalog::sheet::sheet_layout(catalog::TableRef::of(table), kind, {});
            if (!layout) continue;
            note_fields(layout->fields);
            note_fields(catalog::sheet::multi_edit_fields(layout->fields));
            if (layout->artists) note(layout->artists->caption);
        }
        note_fields(catalog::sheet::segment_fields(kind));
    }
    note_fields(catalog::sheet::filters_multi_edit_fields());
    for (const catalog::TableTraits& table : catalog::all_table_traits()) {
        const auto fields = catalog::setup::form_fields(table.name);
        if (!fields) continue;
        note(catalog::setup::dialog_title(table.name, true));
        note(catalog::setup::dialog_title(table.name, false));
        for (const catalog::setup::FieldDef& field : *fields) {
            note(field.caption);
            if (field.page) note(*field.page);
            if (const auto list = catalog::setup::fixed_value_list(field.list))
                for (const catalog::setup::ListOption& option : *list) note(option.caption);
        }
    }
    for (const catalog::setup::DeviceCommand& command : catalog::setup::device_command_names()) note(command.caption);
    // Numbers need no words: the timespan list's "15", which the engine follows with "minutes".
    std::erase_if(captions, [](const std::string& caption) {
        return std::none_of(caption.begin(), caption.end(), [](unsigned char c) { return std::isalpha(c) != 0; });
    });
    EXPECT_GT(captions.size(), 400u);
    for (const std::string& caption : captions) EXPECT_TRUE(has_italian(caption)) << "no Italian for \"" << caption << '"';
}

// The built program on the station's installation: it reads the Italian language file, lets
// the manager in and plays a song through the media route.
TEST_F(Station, TheProgramPlaysASongOfTheStation) {
    nuv::testing::StationProgram server(options_->root, options_->computer);
    ASSERT_FALSE(server.address().empty());
    // Said only when the language file is missing.
    for (const std::string& line : server.summary()) EXPECT_EQ(line.find("Lingua"), std::string::npos) << line;
    const std::string session = server.login("direttore", "aurora", "R1");
    ASSERT_FALSE(session.empty());
    const std::int64_t song = number("SELECT MIN(ID) FROM zn_songs WHERE Channel='R1'");
    const json played = server.command(fmt::format(R"({{"cmd": "play", "table": "zn_songs", "id": {}}})", song), session);
    const json& item = played["Ok"];
    ASSERT_TRUE(item.value("exists", false)) << played.dump();
    const auto [status, audio] =
        server.request({server.address() + "/api/media?token=" + item.value("token", "") + "&session=" + session});
    EXPECT_TRUE(status == "200" || status == "206") << status << " " << audio;
    // An MP3 file made by ffmpeg: its ID3 tag first.
    EXPECT_EQ(audio.substr(0, 3), "ID3");
    EXPECT_GT(audio.size(), 10'000u);
}

// A day made from the browser keeps the creation log of its rows, as the station's settings
// say: a row filled by a filter tells why it holds its element.
TEST_F(Station, ADayMadeFromTheBrowserKeepsItsCreationLog) {
    nuv::testing::StationProgram server(options_->root, options_->computer);
    ASSERT_FALSE(server.address().empty());
    const std::string session = server.login("direttore", "aurora", "R2");
    ASSERT_FALSE(session.empty());
    const std::string day = fmt::format("{:04}-{:02}-{:02}", options_->today.year, options_->today.month, options_->today.day);
    const json opened = server.command(fmt::format(R"({{"cmd": "open_schedule", "date": "{}"}})", day), session);
    ASSERT_TRUE(opened.contains("Ok")) << opened.dump().substr(0, 400);
    const std::uint64_t sheet = opened["Ok"].value("sheet", std::uint64_t{0});
    const std::int64_t week =
        number(fmt::format("SELECT ID FROM zn_template WHERE Channel='R2' AND Name='{}'", station::kTemplateName));
    const json made = server.command(
        fmt::format(R"({{"cmd": "generate_day", "sheet": {}, "date": "{}", "template": {}}})", sheet, day, week), session);
    ASSERT_TRUE(made.contains("Ok")) << made.dump().substr(0, 400);
    ASSERT_EQ(made["Ok"]["made"], true) << made.dump().substr(0, 400);

    // Every row a filter filled has its log in the catalog (compared as bytes: the two tables'
    // collations may differ).
    const std::string rows = fmt::format(
        "FROM zn_playlist p LEFT JOIN zn_playlist_logs l ON BINARY l.IDLog=BINARY p.Id_Id "
        "WHERE p.Channel='R2' AND p.DT_Element='{}' AND p.ID_Filter>0", day);
    EXPECT_GT(number("SELECT COUNT(*) " + rows), 100);
    EXPECT_EQ(number("SELECT COUNT(*) " + rows + " AND l.IDLog IS NULL"), 0);
    // "Log della creazione" of the day's first rows, as the day's grid asks for it: those a
    // filter filled tell their story.
    const json grid = server.command(
        fmt::format(R"({{"cmd": "open_grid", "table": "SCHEDULE", "parent": {}}})", sheet), session);
    ASSERT_TRUE(grid.contains("Ok")) << grid.dump();
    const json ids = server.command(
        fmt::format(R"({{"cmd": "ids", "grid": {}, "from": 0, "to": 30}})", grid["Ok"].value("grid", std::uint64_t{0})),
        session);
    ASSERT_TRUE(ids.contains("Ok")) << ids.dump();
    int told = 0;
    for (const json& key : ids["Ok"]["ids"]) {
        if (!key.is_number_unsigned()) continue;  // a day's gap has no row of its own
        const json log = server.command(
            fmt::format(R"({{"cmd": "schedule_row_log", "sheet": {}, "key": {}}})", sheet, key.dump()), session);
        ASSERT_TRUE(log.contains("Ok")) << log.dump();
        if (!log["Ok"].value("text", "").empty()) ++told;
    }
    EXPECT_GT(told, 5);
}

// Every list field of the station's elements holds a code of its list, as a sheet stores it,
// and means what the station meant: a promotional song's origin reads "Promozionale", its
// nationality its group. No value shows as "<value> (?)".
TEST_F(Station, ListFieldsHoldTheCodesOfTheirLists) {
    const std::string manager = login("direttore", "R1");
    const auto text_of = [](const json& value) { return value.is_string() ? value.get<std::string>() : value.dump(); };
    struct Pick {
        std::string table;
        std::string ids;  // a statement giving the elements to open
    };
    const Pick picks[] = {
        // Each origin and each nationality among them.
        {"songs", "SELECT ID FROM zn_songs WHERE Channel='R1' ORDER BY ID LIMIT 15"},
        {"clips", "SELECT MIN(ID) FROM zn_clips WHERE Channel='R1'"},
        {"commercials", "SELECT MIN(ID) FROM zn_commercials WHERE Channel='R1'"},
        {"programs", "SELECT MIN(ID) FROM zn_programs WHERE Channel='R1'"},
    };
    std::set<std::string> origins;
    std::size_t checked = 0;
    for (const Pick& pick : picks) {
        const json grid = run(fmt::format(R"({{"cmd": "open_grid", "table": "{}"}})", pick.table), manager);
        ASSERT_TRUE(grid.contains("Ok")) << grid.dump();
        for (const std::string& id : column(pick.ids)) {
            const json opened = run(fmt::format(R"({{"cmd": "open_element", "grid": {}, "id": {}}})",
                                                grid["Ok"].value("grid", std::uint64_t{0}), id),
                                    manager);
            ASSERT_TRUE(opened.contains("Ok")) << opened.dump().substr(0, 400);
            const json& sheet = opened["Ok"];
            std::map<std::string, std::string> shown;  // field name: the text its list shows
            for (const json& field : sheet["fields"]) {
                const json& kind = field["kind"];
                // A live input's field is not shown for an element played from a file.
                if (kind.value("type", "") != "select" || field.value("show", "") == "live") continue;
                const std::string name = field.value("name", "");
                const json& value = sheet["values"][name];
                if (value.is_null() || text_of(value).empty()) continue;
                ++checked;
                const json& items = sheet["options"][kind.value("options", "")];
                const auto found = std::find_if(items.begin(), items.end(),
                                                [&](const json& item) { return text_of(item["code"]) == text_of(value); });
                ASSERT_NE(found, items.end()) << pick.table << " " << id << " " << name << ": " << value.dump()
                                              << " is no code of " << items.dump();
                shown[name] = (*found).value("text", "");
            }
            if (pick.table != "songs") continue;
            const std::string promotional = std::stoll(id) % 7 == 0 ? "Promozionale" : "Acquisto";
            EXPECT_EQ(shown["CopyR3"], promotional) << id;
            EXPECT_EQ(shown["CopyR4"], column("SELECT GroupName FROM zn_songs WHERE ID=" + id).at(0)) << id;
            origins.insert(shown["CopyR3"]);
            run(fmt::format(R"({{"cmd": "close_element", "sheet": {}}})", sheet.value("sheet", std::uint64_t{0})), manager);
        }
    }
    EXPECT_EQ(origins, (std::set<std::string>{"Acquisto", "Promozionale"}));
    EXPECT_GT(checked, 30u);
    // The lists hold the station's own names (its sources, origins, nationalities), which the
    // language file leaves as they are: not the captions the suite checks.
    asked_->clear();
}

}  // namespace station_server_test
