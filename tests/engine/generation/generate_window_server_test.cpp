// The generation window of a schedule tab on the MySQL catalog of the harness's MariaDB:
// "generate_filters" (the filters a template's clocks use over days and hours, with the rows
// still to make, made and made with errors counted on the stored days, the ticked ones and the
// named selections), "save_generate_view" (the options and ticked filters kept in the channel's
// folder, in the one-line files the desktop program reads too) and "save_filter_selection"
// (named selections written, overwritten and deleted under the shared folder).

#include "engine/core/engine.hpp"
#include "engine/core/sessions.hpp"
#include "engine_on_database.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>

#include <filesystem>
#include <algorithm>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace generate_window_server_test {

using namespace nuv;
using nlohmann::json;
using nuv::testing::invalid;
using nuv::testing::parsed;
namespace fs = std::filesystem;

// R1's template "Settimana" (1) over the week of 1 January 2024 (Monday 1 to Sunday 7):
// "Mattina" (a slot of Pop twice over, a song, a note) on Monday and Wednesday at 06:00; "Sera"
// (a slot of Jazz and one of filter 6, since deleted) on Monday at 20:00; "Notte" (a slot of
// Spot, whose elements are jingles) on Tuesday at 23:00 and on Sunday at 25:00. "Canzoni" (2)
// places "Solo" (a song alone) on Mondays. ivo may only read the daily schedule.
// The stored rows of R1: Pop made twice and once with errors at 06:00 on the 1st and once at
// 23:00 on the 2nd; Jazz made three times at 20:00, more than planned; rows before, after and
// of another channel that no count may take.
constexpr const char* kData = R"(
INSERT INTO zn_channel (ID, Acronym, Name, Type, LengthFormat) VALUES (1, 'R1', 'Radio 1', 0, 0), (2, 'R2', 'Radio 2', 0, 0);
INSERT INTO zn_users (User, Pwd, UserType) VALUES ('anna', 'a', 'M'), ('ivo', 'i', 'M');
INSERT INTO zn_userrights (User, Channel, Operation, Rights) VALUES ('ivo', NULL, 'MENU-SCHEDULE-DAILY', 2);
INSERT INTO zn_songs (ID, Channel, Code, Title, Category, Artist, Duration, MarkIn, MarkOut)
  VALUES (1, 'R1', 'S1', 'Uno', 'Rock', 'Anna', 180000, 0, 180000);
INSERT INTO zn_filters (ID, Channel, Description, Table_Element, RulesList, ShufflePerc)
  VALUES (3, 'R1', 'Pop', 'songs', '', 0), (4, 'R1', 'Jazz', 'zn_songs', '', 0), (5, 'R1', 'Spot', 'ZN_Jingles', '', 0);
INSERT INTO zn_clock_list (ID, Channel, Name, Duration) VALUES
  (1, 'R1', 'Mattina', 3600000), (2, 'R1', 'Sera', 3600000), (3, 'R1', 'Notte', 3600000), (4, 'R1', 'Solo', 3600000);
INSERT INTO zn_clock_element (ID_Clock, Position, Table_Element, ID_Element, Title, Note, Duration, MarkIn, MarkOut)
  VALUES (1, 1, 'zn_filters', 3, 'Pop', '', 180000, 0, 0), (1, 2, 'zn_songs', 1, 'Uno', '', 180000, 0, 180000),
         (1, 3, 'NOTE', 0, '', 'nota', 0, 0, 0), (1, 4, 'zn_filters', 3, 'Pop', '', 180000, 0, 0),
         (2, 1, 'zn_filters', 4, 'Jazz', '', 180000, 0, 0), (2, 2, 'zn_filters', 6, 'Sparito', '', 180000, 0, 0),
         (3, 1, 'zn_filters', 5, 'Spot', '', 30000, 0, 0), (4, 1, 'zn_songs', 1, 'Uno', '', 180000, 0, 180000);
INSERT INTO zn_template (ID, Channel, Name, RulesList, Type) VALUES (1, 'R1', 'Settimana', '', 0), (2, 'R1', 'Canzoni', '', 0);
INSERT INTO zn_template_week (ID, Channel, ID_Template, ID_Clock, DayOfWeek, BeginHour) VALUES
  (101, 'R1', 1, 1, 1, 21600000), (102, 'R1', 1, 1, 3, 21600000), (103, 'R1', 1, 2, 1, 72000000),
  (104, 'R1', 1, 3, 2, 82800000), (105, 'R1', 1, 3, 7, 90000000), (201, 'R1', 2, 4, 1, 21600000);
INSERT INTO zn_playlist (Channel, DT_Element, Position, Table_Element, ID_Element, Title, ClockBeginHour, ID_Filter, Errors)
  VALUES ('R1', '2024-01-01', 1, 'zn_songs', 1, 'Uno', 21600000, 3, 0),
         ('R1', '2024-01-01', 2, 'zn_songs', 1, 'Uno', 21600000, 3, 0),
         ('R1', '2024-01-01', 3, 'NOTE', 0, '_UNSCHEDULED (songs) Pop', 21600000, 3, 1),
         ('R1', '2024-01-01', 4, 'zn_songs', 1, 'Uno', 21600000, 0, 0),
         ('R1', '2024-01-01', 5, 'zn_songs', 1, 'Uno', 72000000, 4, 0),
         ('R1', '2024-01-01', 6, 'zn_songs', 1, 'Uno', 72000000, 4, 0),
         ('R1', '2024-01-01', 7, 'zn_songs', 1, 'Uno', 72000000, 4, 0),
         ('R1', '2024-01-02', 1, 'zn_songs', 1, 'Uno', 82800000, 3, 0),
         ('R1', '2023-12-31', 1, 'zn_songs', 1, 'Uno', 21600000, 3, 0),
         ('R1', '2024-01-08', 1, 'zn_songs', 1, 'Uno', 21600000, 3, 1),
         ('R2', '2024-01-01', 1, 'zn_songs', 1, 'Uno', 21600000, 3, 0);
)";

constexpr std::int64_t kHour = 3'600'000;

class WindowOnDatabase : public nuv::testing::EngineOnDatabase {
protected:
    void SetUp() override {
        start("engine_generate_window", (std::string(nuv::testing::kTransmittedTable) + kData).c_str());
        engine_->start.view_store_source = [views = views()](std::string_view code, config::ChannelKind kind) {
            return std::optional<config::ViewStore>(
                config::ViewStore(config::Folders{views.string(), views.string(), "REGIA"}, code, kind, "zn"));
        };
        anna_ = login("anna", "R1");
        ASSERT_FALSE(anna_.empty());
        sheet_ = open_tab(anna_);
    }

    fs::path views() const { return folder_.path() / "views"; }
    fs::path channel_folder() const {
        const std::optional<engine::ChannelViews> views = engine::channel_folder(*engine_, "R1");
        EXPECT_TRUE(views);
        return views ? views->folder : fs::path();
    }
    fs::path selections() const { return shared() / "Data" / "R1" / "PartialCreationTemplates"; }

    std::uint64_t open_tab(const std::string& session) {
        const json opened = parsed(run(R"({"cmd": "open_schedule", "date": "2024-01-08"})", session));
        EXPECT_TRUE(opened.contains("Ok")) << opened.dump();
        return opened["Ok"].value("sheet", std::uint64_t{0});
    }
    json filters(std::string_view members) {
        return parsed(run(fmt::format(R"({{"cmd": "generate_filters", "sheet": {}, {}}})", sheet_, members), anna_));
    }
    json save_view(std::string_view members) {
        return parsed(run(fmt::format(R"({{"cmd": "save_generate_view", "sheet": {}, {}}})", sheet_, members), anna_));
    }
    json save_selection(std::string_view members, std::uint64_t sheet, const std::string& session) {
        return parsed(run(fmt::format(R"({{"cmd": "save_filter_selection", "sheet": {}, {}}})", sheet, members), session));
    }
    json save_selection(std::string_view members) { return save_selection(members, sheet_, anna_); }
    // The names of the files of a folder, sorted.
    static std::vector<std::string> files_of(const fs::path& folder) {
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    // What the window should show of each filter of R1's days from `from` to `to` at begin
    // hours from `first` to `last`, counted by the database on the same rows: the slots the
    // template's week places on those days (a filter listed twice in a clock counting twice)
    // less the rows made, the rows made and those made with errors, as "to_make|made|errors".
    std::map<std::int64_t, std::string> counted_by_sql(std::string_view from, std::string_view to, std::int64_t first,
                                                       std::int64_t last) {
        std::map<std::int64_t, std::string> counted;
        const std::vector<std::string> lines = first_column(fmt::format(
            "SELECT CONCAT_WS('|', p.F, p.N - COALESCE(m.Made, 0), COALESCE(m.Made, 0), COALESCE(m.Wrong, 0)) FROM "
            "(SELECT e.ID_Element AS F, COUNT(*) AS N FROM seq_0_to_400 d "
            "JOIN {0}.zn_template_week w ON w.DayOfWeek = WEEKDAY('{1}' + INTERVAL d.seq DAY) + 1 "
            "JOIN {0}.zn_clock_element e ON e.ID_Clock = w.ID_Clock "
            "WHERE '{1}' + INTERVAL d.seq DAY <= '{2}' AND w.ID_Template = 1 AND w.BeginHour BETWEEN {3} AND {4} "
            "AND e.Table_Element LIKE '%\\_filters' AND e.ID_Element IN (SELECT ID FROM {0}.zn_filters) "
            "GROUP BY e.ID_Element) p LEFT JOIN "
            "(SELECT ID_Filter, SUM(Errors = 0) AS Made, SUM(Errors <> 0) AS Wrong FROM {0}.zn_playlist "
            "WHERE Channel = 'R1' AND DT_Element BETWEEN '{1}' AND '{2}' AND ClockBeginHour BETWEEN {3} AND {4} "
            "GROUP BY ID_Filter) m ON m.ID_Filter = p.F",
            schema_->name(), from, to, first, last));
        for (const std::string& line : lines) counted[std::stoll(line.substr(0, line.find('|')))] = line.substr(line.find('|') + 1);
        return counted;
    }
    static std::map<std::int64_t, std::string> shown_counts(const json& reply) {
        std::map<std::int64_t, std::string> shown;
        for (const json& filter : reply["Ok"]["filters"])
            shown[filter["id"].get<std::int64_t>()] = fmt::format("{}|{}|{}", filter["to_make"].get<std::int64_t>(),
                                                                  filter["made"].get<std::int64_t>(),
                                                                  filter["errors"].get<std::int64_t>());
        return shown;
    }

    std::string anna_;
    std::uint64_t sheet_ = 0;
};

TEST_F(WindowOnDatabase, TheFiltersOfAWeekCountWhatIsLeftMadeAndMadeWithErrorsAsTheDatabaseDoes) {
    // The window's ticks as the desktop program left them, and two selections.
    folder_.write(channel_folder().lexically_relative(folder_.path()) / "SchedulerFilterSelection_Ids.csv",
                  "5; x;+3;;");
    folder_.write(selections().lexically_relative(folder_.path()) / "b sel", "\xEF\xBB\xBFPop\r\n\r\nJazz\r\n");
    folder_.write(selections().lexically_relative(folder_.path()) / "A", "Spot");
    const json out = filters(R"("template": 1, "from": "2024-01-01", "to": "2024-01-07")");
    ASSERT_TRUE(out.contains("Ok")) << out.dump();
    // Pop is planned twice in each of two slots and made twice less than that, with one row in
    // error; Jazz is made three times for one slot; filter 6 no longer exists.
    EXPECT_EQ(out["Ok"], json::parse(R"({"type": "generate_filters",
        "filters": [
          {"id": 3, "name": "Pop", "archive": "songs", "to_make": 1, "made": 3, "errors": 1, "checked": true},
          {"id": 4, "name": "Jazz", "archive": "songs", "to_make": -2, "made": 3, "errors": 0, "checked": false},
          {"id": 5, "name": "Spot", "archive": "jingles", "to_make": 2, "made": 0, "errors": 0, "checked": true}],
        "selections": [{"name": "A", "filters": ["Spot"]}, {"name": "b sel", "filters": ["Pop", "Jazz"]}]})"));
    EXPECT_EQ(shown_counts(out), counted_by_sql("2024-01-01", "2024-01-07", 0, std::numeric_limits<std::int32_t>::max()));
}

TEST_F(WindowOnDatabase, TheHoursBoundThePlanAndTheRowsAlike) {
    const struct {
        std::int64_t from;
        std::int64_t to;
        std::int64_t sql_to;
    } cases[] = {
        {6 * kHour, 21 * kHour, 21 * kHour},                               // Pop's 23:00 row and Spot left out
        {21 * kHour, -1, std::numeric_limits<std::int32_t>::max()},        // no end: Spot up to 25:00
        {0, 6 * kHour, 6 * kHour},                                         // the end is included
        {23 * kHour + 1, -5, std::numeric_limits<std::int32_t>::max()},   // any negative end is none
    };
    for (const auto& c : cases) {
        const json out = filters(fmt::format(R"("template": 1, "from": "2024-01-01", "to": "2024-01-07",
            "hour_from": {}, "hour_to": {})", c.from, c.to));
        ASSERT_TRUE(out.contains("Ok")) << out.dump();
        EXPECT_EQ(shown_counts(out), counted_by_sql("2024-01-01", "2024-01-07", c.from, c.sql_to)) << c.from << " " << c.to;
    }
    // Two weeks count every slot twice; a day alone counts its own.
    EXPECT_EQ(shown_counts(filters(R"("template": 1, "from": "2024-01-01", "to": "2024-01-14")")),
              counted_by_sql("2024-01-01", "2024-01-14", 0, std::numeric_limits<std::int32_t>::max()));
    EXPECT_EQ(shown_counts(filters(R"("template": 1, "from": "2024-01-02", "to": "2024-01-02")")),
              (std::map<std::int64_t, std::string>{{5, "1|0|0"}}));
}

TEST_F(WindowOnDatabase, TheRangeIsAtMostAYearAndTheTemplateMustExist) {
    // 2024 is a leap year: the 1st of January 2025 is 366 days after the 1st of January 2024.
    const json year = filters(R"("template": 1, "from": "2024-01-01", "to": "2025-01-01")");
    ASSERT_TRUE(year.contains("Ok")) << year.dump();
    EXPECT_EQ(shown_counts(year), counted_by_sql("2024-01-01", "2025-01-01", 0, std::numeric_limits<std::int32_t>::max()));
    EXPECT_EQ(filters(R"("template": 1, "from": "2024-01-01", "to": "2025-01-02")"), parsed(invalid("al più un anno di giorni")));
    EXPECT_EQ(filters(R"("template": 1, "from": "2024-01-02", "to": "2024-01-01")"),
              parsed(invalid("il primo giorno è dopo l'ultimo")));
    EXPECT_EQ(filters(R"("template": 99, "from": "2024-01-01", "to": "2024-01-07")"), parsed(invalid("template non trovato")));
    EXPECT_EQ(parsed(run(R"({"cmd": "generate_filters", "sheet": 999, "template": 1, "from": "2024-01-01", "to": "2024-01-07"})",
                         anna_)),
              parsed(invalid("palinsesto non aperto (chiuso o scaduto)")));
    // A template whose clocks hold no filter has none to show; the selections are still listed.
    folder_.write(selections().lexically_relative(folder_.path()) / "Sera", "Jazz\r\n");
    EXPECT_EQ(filters(R"("template": 2, "from": "2024-01-01", "to": "2024-01-07")"),
              json::parse(R"({"Ok": {"type": "generate_filters", "filters": [],
                  "selections": [{"name": "Sera", "filters": ["Jazz"]}]}})"));
    // A catalog error is the command's.
    schema_->run("DROP TABLE zn_clock_element");
    const json broken = filters(R"("template": 1, "from": "2024-01-01", "to": "2024-01-07")");
    ASSERT_TRUE(broken.contains("Err")) << broken.dump();
    EXPECT_EQ(broken["Err"]["type"], "invalid");
}

TEST_F(WindowOnDatabase, TheViewIsOneLineAndTheTicksOfFiltersNotShownAreKept) {
    folder_.write(channel_folder().lexically_relative(folder_.path()) / "SchedulerFilterSelection_Ids.csv", "1;5");
    EXPECT_EQ(save_view(R"("options": {"overwrite": true, "no_confirm": false, "partial": true, "template_index": 3,
        "auto_close": false, "hour_from": "06:00", "hour_to": "12:00"}, "filters": {"shown": [1, 2], "checked": [2]})"),
              json::parse(R"({"Ok": {"type": "done"}})"));
    EXPECT_EQ(text_of(channel_folder() / "ScheduleCreation_View.csv"), "True;False;True;3;False;06:00;12:00");
    EXPECT_EQ(text_of(channel_folder() / "SchedulerFilterSelection_Ids.csv"), "5;2");
    // The next window shows them; ticks given alone leave the options as they are.
    ASSERT_TRUE(save_view(R"("filters": {"shown": [5, 2, 7], "checked": [7, 3, 7]})").contains("Ok"));
    EXPECT_EQ(text_of(channel_folder() / "SchedulerFilterSelection_Ids.csv"), "7;3");
    ASSERT_TRUE(save_view(R"("filters": {"shown": [7, 3], "checked": []})").contains("Ok"));
    EXPECT_EQ(text_of(channel_folder() / "SchedulerFilterSelection_Ids.csv"), "");
    EXPECT_EQ(text_of(channel_folder() / "ScheduleCreation_View.csv"), "True;False;True;3;False;06:00;12:00");
    const json form = parsed(run(fmt::format(R"({{"cmd": "generate_form", "sheet": {}}})", sheet_), anna_));
    EXPECT_EQ(form["Ok"]["options"], json::parse(R"({"overwrite": true, "no_confirm": false, "partial": true,
        "template_index": 3, "auto_close": false, "hour_from": "06:00", "hour_to": "12:00"})"));
    // The files were replaced whole: nothing else is left in the folder.
    EXPECT_EQ(files_of(channel_folder()),
              (std::vector<std::string>{"ScheduleCreation_View.csv", "SchedulerFilterSelection_Ids.csv"}));
}

TEST_F(WindowOnDatabase, TheFilesAreReplacedWholeNeverWrittenThroughALink) {
    // Links planted where the window's files go: a write in place would change what they point at.
    const fs::path elsewhere = folder_.write("elsewhere.txt", "kept");
    fs::create_directories(channel_folder());
    fs::create_directories(selections());
    for (const fs::path& file : {channel_folder() / "ScheduleCreation_View.csv",
                                 channel_folder() / "SchedulerFilterSelection_Ids.csv", selections() / "SERA"})
        fs::create_symlink(elsewhere, file);
    ASSERT_TRUE(save_view(R"("options": {"overwrite": false, "no_confirm": true, "partial": false, "template_index": 0,
        "auto_close": true, "hour_from": "", "hour_to": "48:00"}, "filters": {"shown": [], "checked": [4]})")
                    .contains("Ok"));
    ASSERT_TRUE(save_selection(R"("name": "sera", "filters": ["Jazz"])").contains("Ok"));
    EXPECT_EQ(text_of(elsewhere), "kept");
    EXPECT_EQ(text_of(channel_folder() / "ScheduleCreation_View.csv"), "False;True;False;0;True;;48:00");
    EXPECT_EQ(text_of(channel_folder() / "SchedulerFilterSelection_Ids.csv"), "4");
    EXPECT_EQ(text_of(selections() / "SERA"), "Jazz\r\n");
    EXPECT_FALSE(fs::is_symlink(selections() / "SERA"));
}

// A FIFO where the window's files are read would hold the engine until some writer came: it is
// no file the window reads, so the form comes without saved options and nothing is ticked.
TEST_F(WindowOnDatabase, AFifoInPlaceOfTheViewIsNeverWaitedOn) {
    fs::create_directories(channel_folder());
    for (const char* name : {"ScheduleCreation_View.csv", "SchedulerFilterSelection_Ids.csv"})
        ASSERT_EQ(::mkfifo((channel_folder() / name).c_str(), 0600), 0) << name;
    const json form = parsed(run(fmt::format(R"({{"cmd": "generate_form", "sheet": {}}})", sheet_), anna_));
    ASSERT_TRUE(form.contains("Ok")) << form.dump();
    EXPECT_TRUE(form["Ok"].value("options", json()).is_null()) << form.dump();
    const json listed = filters(R"("template": 1, "from": "2024-01-01", "to": "2024-01-01")");
    ASSERT_TRUE(listed.contains("Ok")) << listed.dump();
    for (const json& filter : listed["Ok"]["filters"]) EXPECT_FALSE(filter["checked"].get<bool>());
}

// A link planted in place of a folder of the window, or of a selection to delete, points out of
// the shared folder: the save or the deletion is refused, the listing passes over it, and the
// file outside keeps its bytes.
TEST_F(WindowOnDatabase, ALinkInPlaceOfAFolderOrOfASelectionIsRefused) {
    const fs::path outside = folder_.path() / "outside";
    const std::string link = ": è un collegamento o porta fuori dalla sua cartella";
    const struct {
        std::string why;
        fs::path link;    // planted in the shared folder, pointing into `outside`
        fs::path target;
        std::string command;
        std::string refused;
    } cases[] = {
        {"selections folder, save", selections(), outside, R"({"cmd": "save_filter_selection", "name": "sera", "filters": ["Jazz"]})",
         "selezione SERA non scritta: " + selections().string() + link},
        {"selections folder, delete", selections(), outside, R"({"cmd": "save_filter_selection", "name": "sera"})",
         "selezione SERA non cancellata: " + selections().string() + link},
        {"selection file, delete", selections() / "SERA", outside / "SERA", R"({"cmd": "save_filter_selection", "name": "sera"})",
         "selezione SERA non cancellata: " + (selections() / "SERA").string() + link},
        {"channel's folder, view", channel_folder(), outside, R"({"cmd": "save_generate_view", "filters": {"shown": [], "checked": [4]}})",
         channel_folder().string() + link},
    };
    for (const auto& c : cases) {
        fs::remove_all(outside);
        fs::remove_all(selections());
        fs::remove_all(channel_folder());
        // Were they read, the selection would be listed and filter 4 ticked.
        folder_.write("outside/SERA", "Jazz\r\n");
        folder_.write("outside/SchedulerFilterSelection_Ids.csv", "4");
        fs::create_directories(c.link.parent_path());
        fs::create_symlink(c.target, c.link);
        json command = json::parse(c.command);
        command["sheet"] = sheet_;
        EXPECT_EQ(parsed(run(command.dump(), anna_)), parsed(invalid(c.refused))) << c.why;
        EXPECT_EQ(text_of(outside / "SERA"), "Jazz\r\n") << c.why;
        EXPECT_EQ(text_of(outside / "SchedulerFilterSelection_Ids.csv"), "4") << c.why;
        EXPECT_EQ(files_of(outside), (std::vector<std::string>{"SERA", "SchedulerFilterSelection_Ids.csv"})) << c.why;
        EXPECT_TRUE(fs::is_symlink(c.link)) << c.why;
        // Nothing of the outside folder is read as a selection or a tick either.
        const json listed = filters(R"("template": 1, "from": "2024-01-01", "to": "2024-01-01")");
        ASSERT_TRUE(listed.contains("Ok")) << listed.dump();
        EXPECT_TRUE(listed["Ok"]["selections"].empty()) << c.why;
        for (const json& filter : listed["Ok"]["filters"]) EXPECT_FALSE(filter["checked"].get<bool>()) << c.why;
    }
}

// A link planted in place of a folder above the channel's views folder (Data, View), in the
// folder that holds the views: the save is refused, naming the link, and the view file found
// through it is neither read (no filter is ticked) nor rewritten.
TEST_F(WindowOnDatabase, ALinkAboveTheChannelsViewsFolderIsRefused) {
    const fs::path outside = folder_.path() / "outside";
    for (const fs::path& link : {views() / "Data", views() / "Data" / "View"}) {
        fs::remove_all(views());
        fs::remove_all(outside);
        // The channel's folder as the link would show it.
        const fs::path beyond = outside / channel_folder().lexically_relative(link);
        folder_.write(beyond.lexically_relative(folder_.path()) / "SchedulerFilterSelection_Ids.csv", "4");
        fs::create_directories(link.parent_path());
        fs::create_directory_symlink(outside, link);
        json command = json::parse(R"({"cmd": "save_generate_view", "filters": {"shown": [], "checked": [5]}})");
        command["sheet"] = sheet_;
        EXPECT_EQ(parsed(run(command.dump(), anna_)),
                  parsed(invalid(link.string() + ": è un collegamento o porta fuori dalla sua cartella")))
            << link;
        EXPECT_EQ(text_of(beyond / "SchedulerFilterSelection_Ids.csv"), "4") << link;
        EXPECT_EQ(files_of(beyond), (std::vector<std::string>{"SchedulerFilterSelection_Ids.csv"})) << link;
        const json listed = filters(R"("template": 1, "from": "2024-01-01", "to": "2024-01-01")");
        ASSERT_TRUE(listed.contains("Ok")) << listed.dump();
        for (const json& filter : listed["Ok"]["filters"]) EXPECT_FALSE(filter["checked"].get<bool>()) << link;
    }
}

TEST_F(WindowOnDatabase, AnHourThatWouldBreakTheLineIsRefusedBeforeAnythingIsWritten) {
    folder_.write(channel_folder().lexically_relative(folder_.path()) / "ScheduleCreation_View.csv", "old view");
    folder_.write(channel_folder().lexically_relative(folder_.path()) / "SchedulerFilterSelection_Ids.csv", "1;5");
    const struct {
        std::string hour_from;
        std::string hour_to;
        std::string refused;
    } cases[] = {
        {"06;00", "12:00", "06;00"},
        {"06:00", "12:00;True", "12:00;True"},
        {"06:00\r", "12:00", "06:00\r"},
        {"06:00", "\n12:00", "\n12:00"},
    };
    for (const auto& c : cases) {
        const json members = {{"cmd", "save_generate_view"}, {"sheet", sheet_},
                              {"options", {{"overwrite", true}, {"no_confirm", true}, {"partial", true},
                                           {"template_index", 1}, {"auto_close", true}, {"hour_from", c.hour_from},
                                           {"hour_to", c.hour_to}}},
                              {"filters", {{"shown", {5}}, {"checked", json::array()}}}};
        const json out = parsed(run(members.dump(), anna_));
        ASSERT_TRUE(out.contains("Err")) << out.dump();
        EXPECT_EQ(out["Err"]["type"], "invalid");
        EXPECT_EQ(out["Err"]["reason"], "ora non valida: " + c.refused);
        EXPECT_EQ(text_of(channel_folder() / "ScheduleCreation_View.csv"), "old view");
        EXPECT_EQ(text_of(channel_folder() / "SchedulerFilterSelection_Ids.csv"), "1;5");
    }
}

TEST_F(WindowOnDatabase, AViewThatCannotBeWrittenSaysWhereAndWhy) {
    // A file stands where the channel's folder would be.
    const fs::path folder = channel_folder();
    folder_.write(folder.lexically_relative(folder_.path()), "not a folder");
    const json out = save_view(R"("options": {"overwrite": false, "no_confirm": false, "partial": false,
        "template_index": 0, "auto_close": false, "hour_from": "", "hour_to": ""})");
    EXPECT_EQ(out, parsed(invalid(fmt::format("{}: Not a directory", (folder / "ScheduleCreation_View.csv").string()))));
    // Without a folder for the channel nothing is kept, and that is no failure.
    engine_->start.view_store_source = nullptr;
    EXPECT_EQ(save_view(R"("filters": {"shown": [1], "checked": [1]})"), json::parse(R"({"Ok": {"type": "done"}})"));
    EXPECT_EQ(text_of(folder), "not a folder");
}

TEST_F(WindowOnDatabase, ASelectionIsStoredUnderItsUpperCasedNameAndOverwrittenInAnyCase) {
    json out = save_selection(R"("name": " my sel.. ", "filters": ["Pop", "Jazz"])");
    EXPECT_EQ(out, json::parse(R"({"Ok": {"type": "filter_selections",
        "selections": [{"name": "MY SEL", "filters": ["Pop", "Jazz"]}]}})"));
    EXPECT_EQ(text_of(selections() / "MY SEL"), "Pop\r\nJazz\r\n");
    out = save_selection(R"("name": "My Sel", "filters": ["Spot"])");
    EXPECT_EQ(out["Ok"]["selections"], json::parse(R"([{"name": "MY SEL", "filters": ["Spot"]}])"));
    EXPECT_EQ(text_of(selections() / "MY SEL"), "Spot\r\n");
    // A selection the desktop program wrote in lower case is the same selection.
    folder_.write(selections().lexically_relative(folder_.path()) / "notte", "Jazz\r\n");
    out = save_selection(R"("name": "Notte", "filters": [])");
    EXPECT_EQ(out["Ok"]["selections"], json::parse(R"([{"name": "MY SEL", "filters": ["Spot"]},
        {"name": "notte", "filters": []}])"));
    EXPECT_EQ(text_of(selections() / "notte"), "");
    EXPECT_EQ(files_of(selections()), (std::vector<std::string>{"MY SEL", "notte"}));
    // Deleted when saved without filters; a missing one cannot be.
    out = save_selection(R"("name": "NOTTE")");
    EXPECT_EQ(out["Ok"]["selections"], json::parse(R"([{"name": "MY SEL", "filters": ["Spot"]}])"));
    EXPECT_EQ(files_of(selections()), (std::vector<std::string>{"MY SEL"}));
    EXPECT_EQ(save_selection(R"("name": "notte")"), parsed(invalid("la selezione NOTTE non c'è")));
}

// The file holds one filter a line: a filter's name with a line break in it would come back
// as two filters, so it is refused and the stored selection stays as it was.
TEST_F(WindowOnDatabase, AFilterNameWithALineBreakIsRefusedAndTheSelectionKept) {
    save_selection(R"("name": "Sera", "filters": ["Pop"])");
    // As the command's JSON writes them, and the answer's too.
    for (const std::string_view entry : {R"(Pop\r\nJazz)", R"(Pop\nJazz)", R"(Pop\r)"})
        EXPECT_EQ(save_selection(fmt::format(R"("name": "Sera", "filters": ["Spot", "{}"])", entry)),
                  parsed(invalid(fmt::format("nome di filtro non valido: {}", entry))))
            << entry;
    EXPECT_EQ(text_of(selections() / "SERA"), "Pop\r\n");
}

TEST_F(WindowOnDatabase, NamesThatCannotNameAFileAreRefused) {
    const std::string forbidden = R"(Il nome della selezione non può contenere \" < > | : * ? \\ /)";
    const struct {
        std::string name;
        std::optional<std::string> refused;  // none: accepted
    } cases[] = {
        {"com1.x", R"(Il nome \"COM1.X\" non si può usare)"},
        {"Lpt9", R"(Il nome \"LPT9\" non si può usare)"},
        {"nul.txt.", R"(Il nome \"NUL.TXT\" non si può usare)"},
        {"COM10", std::nullopt},
        {"console", std::nullopt},
        {" . . ", "Nome della selezione vuoto"},
        {"a?b", forbidden},
        {"a/b", forbidden},
        {"..", "Nome della selezione vuoto"},
        {"a\\tb", forbidden},
        {"a\\u0085b", forbidden},
        {"a\\u007Fb", forbidden},
        {std::string(200, 'a'), std::nullopt},
        {"\\u00e9" + std::string(198, 'a'), std::nullopt},  // É takes two bytes: 200
        {std::string(201, 'a'), "Il nome della selezione è troppo lungo"},
        {"\\u00e9" + std::string(199, 'a'), "Il nome della selezione è troppo lungo"},
    };
    for (const auto& c : cases) {
        const json out = save_selection(fmt::format(R"("name": "{}", "filters": ["Pop"])", c.name));
        if (c.refused) EXPECT_EQ(out, parsed(invalid(*c.refused))) << c.name;
        else EXPECT_TRUE(out.contains("Ok")) << c.name << " " << out.dump();
    }
    EXPECT_EQ(files_of(selections()), (std::vector<std::string>{std::string(200, 'A'), "COM10", "CONSOLE",
                                                                "\xC3\x89" + std::string(198, 'A')}));
}

TEST_F(WindowOnDatabase, ASelectionNeedsAWritableTabAndTheSharedFolder) {
    const std::string ivo = login("ivo", "R1");
    const std::uint64_t read_only = open_tab(ivo);
    EXPECT_EQ(save_selection(R"("name": "x", "filters": ["Pop"])", read_only, ivo), parsed(invalid("palinsesto in sola lettura")));
    // A file where the folder would be: the selection is not written.
    folder_.write(selections().lexically_relative(folder_.path()), "not a folder");
    EXPECT_EQ(save_selection(R"("name": "x", "filters": ["Pop"])"), parsed(invalid("selezione X non scritta: Not a directory")));
    EXPECT_EQ(text_of(selections()), "not a folder");
    engine_->start.site = std::nullopt;
    EXPECT_EQ(save_selection(R"("name": "x", "filters": ["Pop"])"),
              parsed(invalid("selezioni dei filtri senza la cartella condivisa")));
    // Without a shared folder the window lists no selections.
    const json out = filters(R"("template": 1, "from": "2024-01-01", "to": "2024-01-01")");
    ASSERT_TRUE(out.contains("Ok")) << out.dump();
    EXPECT_TRUE(out["Ok"]["selections"].empty());
}

}  // namespace generate_window_server_test
