// "schedule_print" on the MySQL catalog of the harness's MariaDB: two days printed as the tab's
// grid shows them (the tab's unsaved edit on its own day, the grid's widths and captions, its
// condition without the rows it keeps in view by id, the songs' artists one a line), the
// clock hours asked for, the refusals, and the tab left as it was, a failed read included.

#include "engine/core/engine.hpp"
#include "engine/schedule/state.hpp"
#include "engine_on_database.hpp"
#include "schedule/daily/daily_model.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <vector>

namespace schedule_print_server_test {

using namespace nuv;
using nlohmann::json;
using nuv::testing::invalid;
using nuv::testing::parsed;

constexpr std::int64_t kHour = 3'600'000;

// R1's Monday 8 January 2024: Uno and Due in the 06:00 clock, Tre at 07:00. Tuesday 9: Quattro
// and a row of Uno whose table is written "zn_SONGS" at 06:00, Due at 09:00. Uno has two artists,
// Due and Quattro one, Tre none. eva is another user of R1.
constexpr const char* kData = R"(
INSERT INTO zn_channel (ID, Acronym, Name, Type, LengthFormat) VALUES (1, 'R1', 'Radio 1', 0, 0);
INSERT INTO zn_users (User, Pwd, UserType) VALUES ('anna', 'a', 'M'), ('eva', 'e', 'M');
INSERT INTO zn_songs (ID, Channel, Code, Title, Artist, Duration, MarkIn, MarkOut) VALUES
  (1, 'R1', 'S1', 'Uno', 'Anna e Bruno', 180000, 0, 180000), (2, 'R1', 'S2', 'Due', 'Carla', 200000, 0, 200000),
  (3, 'R1', 'S3', 'Tre', '', 60000, 0, 60000), (4, 'R1', 'S4', 'Quattro', 'Dario', 120000, 0, 120000);
INSERT INTO zn_songs_artist (IdSong, Artist) VALUES (1, 'Anna'), (1, 'Bruno'), (2, 'Carla'), (4, 'Dario');
INSERT INTO zn_playlist (Channel, DT_Element, Position, Table_Element, ID_Element, Title, Duration, MarkOut,
    ClockBeginHour, Id_Id) VALUES
  ('R1', '2024-01-08', 1, 'zn_songs', 1, 'Uno', 180000, 180000, 21600000, 'a1'),
  ('R1', '2024-01-08', 2, 'zn_songs', 2, 'Due', 200000, 200000, 21600000, 'a2'),
  ('R1', '2024-01-08', 3, 'zn_songs', 3, 'Tre', 60000, 60000, 25200000, 'a3'),
  ('R1', '2024-01-09', 1, 'zn_songs', 4, 'Quattro', 120000, 120000, 21600000, 'b1'),
  ('R1', '2024-01-09', 2, 'zn_SONGS', 1, 'Uno', 180000, 180000, 21600000, 'b2'),
  ('R1', '2024-01-09', 3, 'zn_songs', 2, 'Due', 200000, 200000, 32400000, 'b3');
INSERT INTO zn_playlist_status (Channel, DT_Element, RuntimeStart, RuntimeEnd, RuntimeStartDay) VALUES
  ('R1', '2024-01-08', 21600000, 25260000, 0), ('R1', '2024-01-09', 21600000, 32600000, 0);
)";

// What a print may not change of the tab.
struct TabSnapshot {
    domain::Date date;
    std::vector<catalog::DailyRow> rows;
    schedule::daily::UndoLabels labels;
    std::size_t undo_position = 0;
    bool modified = false;

    friend bool operator==(const TabSnapshot& a, const TabSnapshot& b) {
        return a.date == b.date && a.rows == b.rows && a.labels.undo == b.labels.undo &&
               a.labels.redo == b.labels.redo && a.undo_position == b.undo_position && a.modified == b.modified;
    }
};

class PrintOnDatabase : public nuv::testing::EngineOnDatabase {
protected:
    void SetUp() override {
        start("engine_schedule_print", kData);
        anna_ = login("anna", "R1");
        ASSERT_FALSE(anna_.empty());
        sheet_ = open_tab("2024-01-08");
    }

    std::uint64_t open_tab(std::string_view date) {
        const json opened = parsed(run(fmt::format(R"({{"cmd": "open_schedule", "date": "{}"}})", date), anna_));
        EXPECT_TRUE(opened.contains("Ok")) << opened.dump();
        return opened["Ok"].value("sheet", std::uint64_t{0});
    }
    // The tab's grid as the browser opens it.
    std::uint64_t open_tab_grid() {
        const json opened = parsed(
            run(fmt::format(R"({{"cmd": "open_grid", "table": "SCHEDULE", "parent": {}}})", sheet_), anna_));
        EXPECT_TRUE(opened.contains("Ok")) << opened.dump();
        return opened["Ok"].value("grid", std::uint64_t{0});
    }
    json edit(std::string_view op) {
        return parsed(run(fmt::format(R"({{"cmd": "schedule_edit", "sheet": {}, "edit": {}}})", sheet_, op), anna_));
    }
    json print(std::string_view members, std::uint64_t sheet, const std::string& session) {
        return parsed(run(fmt::format(R"({{"cmd": "schedule_print", "sheet": {}, {}}})", sheet, members), session));
    }
    json print(std::string_view members) { return print(members, sheet_, anna_); }

    engine::OpenSchedule& tab() { return static_cast<engine::OpenSchedule&>(*engine_->tabs.at(sheet_).state); }
    TabSnapshot snapshot() {
        const schedule::DailyPlaylist& day = tab().day;
        return {day.date, day.rows.rows(), schedule::daily::undo_labels(day), day.undo.position(), day.modified};
    }

    // The texts of the column of that position of each row, day by day: "date: a, b".
    static std::vector<std::string> cells_by_day(const json& out, std::size_t column) {
        std::vector<std::string> days;
        for (const json& day : out["days"]) {
            std::string line = day["date"].get<std::string>() + ":";
            for (const json& row : day["rows"])
                line += (line.back() == ':' ? " " : ", ") + row["cells"].at(column).get<std::string>();
            days.push_back(line);
        }
        return days;
    }

    std::string anna_;
    std::uint64_t sheet_ = 0;
};

// Title, start time and artist shown, the album hidden, a column the grid lacks and one it never
// lays out; the start time after the title of the same index.
constexpr const char* kView = R"("view": {"columns": [
    {"name": "title", "display_index": 2, "width": 999, "visible": true},
    {"name": "ARTIST", "display_index": 1, "width": 7, "visible": true},
    {"name": "RunTime", "display_index": 2, "width": 7, "visible": true},
    {"name": "ALBUM", "display_index": 0, "width": 50, "visible": false},
    {"name": "NOSUCH", "display_index": 3, "width": 50, "visible": true},
    {"name": "INDEX_MEMORY", "display_index": 4, "width": 50, "visible": true}]})";

TEST_F(PrintOnDatabase, TwoDaysPrintAsTheGridShowsThemWithTheTabsUnsavedEditAndTheArtists) {
    const std::uint64_t grid = open_tab_grid();
    // Due deleted and not saved.
    ASSERT_TRUE(edit(R"({"op": "delete", "keys": [2]})").contains("Ok"));
    const TabSnapshot before = snapshot();
    ASSERT_TRUE(before.modified);

    const json out = print(fmt::format(R"("from": "2024-01-08", "to": "2024-01-09", "artists": true, {})", kView));
    ASSERT_TRUE(out.contains("Ok")) << out.dump();
    const json& printed = out["Ok"];
    EXPECT_EQ(printed["type"], "schedule_print");
    EXPECT_EQ(printed["channel"], "R1");

    // The grid's captions and widths, not the view's; the view's order.
    const grid::GridData& shown = *engine_->open_grids.at(grid).data;
    const grid::Column& artist = shown.schema.columns.at(*shown.column_index("ARTIST"));
    const grid::Column& title = shown.schema.columns.at(*shown.column_index("TITLE"));
    const grid::Column& start = shown.schema.columns.at(*shown.column_index("RUNTIME"));
    ASSERT_NE(title.width, 999U);
    // Times are right-aligned.
    EXPECT_EQ(printed["columns"], json::array({{{"caption", artist.caption}, {"width", artist.width}},
                                               {{"caption", title.caption}, {"width", title.width}},
                                               {{"caption", start.caption}, {"width", start.width}, {"right", true}},
                                               {{"caption", "Artisti"}, {"width", 200}}}));

    // The tab's day without Due; the other day as stored. Empty rows are not printed.
    EXPECT_EQ(cells_by_day(printed, 1), (std::vector<std::string>{"2024-01-08: Uno, Tre",
                                                                  "2024-01-09: Quattro, Uno, Due"}));
    EXPECT_EQ(cells_by_day(printed, 0), (std::vector<std::string>{"2024-01-08: Anna e Bruno, ",
                                                                  "2024-01-09: Dario, Anna e Bruno, Carla"}));
    // Two artists one a line; a song without artists has none. A row that writes its table
    // "zn_SONGS" is a song like any other: the desktop program writes the table in either case.
    EXPECT_EQ(printed["days"][0]["rows"][0]["cells"][3], "Anna\nBruno");
    EXPECT_EQ(printed["days"][0]["rows"][1]["cells"][3], "");
    EXPECT_EQ(cells_by_day(printed, 3), (std::vector<std::string>{"2024-01-08: Anna\nBruno, ",
                                                                  "2024-01-09: Dario, Anna\nBruno, Carla"}));
    // The start times as the grid writes them (the channel's lengths in milliseconds, the day
    // timed from midnight): without Due, Tre follows Uno.
    EXPECT_EQ(cells_by_day(printed, 2), (std::vector<std::string>{"2024-01-08: 0,000, 3:00,000",
                                                                  "2024-01-09: 0,000, 2:00,000, 5:00,000"}));

    // Each row with the colours the grid gives it.
    const std::size_t back = *shown.column_index("BACKCOLOR");
    const std::size_t fore = *shown.column_index("FORECOLOR");
    const auto uno = std::find_if(shown.rows.begin(), shown.rows.end(), [&](const grid::Row& row) {
        return row.cells.at(*shown.column_index("TITLE")).to_text() == "Uno";
    });
    ASSERT_NE(uno, shown.rows.end());
    ASSERT_FALSE(uno->cells.at(back).to_text().empty());
    EXPECT_EQ(printed["days"][0]["rows"][0].value("back", ""), uno->cells.at(back).to_text());
    EXPECT_EQ(printed["days"][0]["rows"][0].value("fore", ""), uno->cells.at(fore).to_text());

    // The tab as it was: rows, undo history, modified flag, and its grid.
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(engine_->open_grids.at(grid).data->rows, shown.rows);
}

TEST_F(PrintOnDatabase, TheTabGridsConditionAppliesToEveryDayButNotTheRowsItKeepsById) {
    const std::uint64_t grid = open_tab_grid();
    // Titles holding "u"; Tre (row 3) kept in view by id.
    const json queried = parsed(run(
        fmt::format(R"({{"cmd": "query", "grid": {}, "query": {{"extra": {{"op": "like", "column": "TITLE",
            "pattern": "*u*"}}, "keep_ids": [3]}}}})", grid),
        anna_));
    ASSERT_TRUE(queried.contains("Ok")) << queried.dump();
    ASSERT_EQ(queried["Ok"]["outside"], 1);
    const json out = print(R"("from": "2024-01-08", "to": "2024-01-09",
        "view": {"columns": [{"name": "TITLE", "display_index": 0, "width": 100, "visible": true}]})");
    ASSERT_TRUE(out.contains("Ok")) << out.dump();
    EXPECT_EQ(cells_by_day(out["Ok"], 0),
              (std::vector<std::string>{"2024-01-08: Uno, Due", "2024-01-09: Quattro, Uno, Due"}));
}

TEST_F(PrintOnDatabase, AnImageColumnPrintsItsCaptionOnlyWhereItsFlagIsSet) {
    ASSERT_TRUE(edit(R"({"op": "adjustable", "key": 1})").contains("Ok"));
    const json out = print(R"("from": "2024-01-08", "to": "2024-01-08", "view": {"columns": [
        {"name": "TITLE", "display_index": 0, "width": 100, "visible": true},
        {"name": "ADJUSTABLE", "display_index": 1, "width": 100, "visible": true}]})");
    ASSERT_TRUE(out.contains("Ok")) << out.dump();
    // Due and Tre hold 0, which the grid draws as "No": nothing is printed for them.
    EXPECT_EQ(cells_by_day(out["Ok"], 1), std::vector<std::string>{"2024-01-08: Yes, , "});
}

TEST_F(PrintOnDatabase, AViewWithoutVisibleColumnsPrintsOnlyTheArtists) {
    const json out = print(R"("from": "2024-01-09", "to": "2024-01-09", "artists": true, "view": {"columns": [
        {"name": "TITLE", "display_index": 0, "width": 100, "visible": false}]})");
    ASSERT_TRUE(out.contains("Ok")) << out.dump();
    EXPECT_EQ(out["Ok"]["columns"], json::parse(R"([{"caption": "Artisti", "width": 200}])"));
    EXPECT_EQ(cells_by_day(out["Ok"], 0), std::vector<std::string>{"2024-01-09: Dario, Anna\nBruno, Carla"});
}

TEST_F(PrintOnDatabase, OnlyTheRowsOfTheClockHoursAskedForArePrinted) {
    const struct {
        const char* hours;
        std::vector<std::string> titles;
    } cases[] = {
        {R"("hour_from": 21600000, "hour_to": 21600000)", {"2024-01-08: Uno, Due", "2024-01-09: Quattro, Uno"}},
        {R"("hour_from": 25200000)", {"2024-01-08: Tre", "2024-01-09: Due"}},
        {R"("hour_from": 0, "hour_to": 25199999)", {"2024-01-08: Uno, Due", "2024-01-09: Quattro, Uno"}},
        // No day keeps a row: no days, the columns all the same.
        {R"("hour_from": 28800000, "hour_to": 28800000)", {}},
    };
    for (const auto& c : cases) {
        const json out = print(fmt::format(R"("from": "2024-01-08", "to": "2024-01-09", {},
            "view": {{"columns": [{{"name": "TITLE", "display_index": 0, "width": 100, "visible": true}}]}})",
                                           c.hours));
        ASSERT_TRUE(out.contains("Ok")) << c.hours << ": " << out.dump();
        EXPECT_EQ(cells_by_day(out["Ok"], 0), c.titles) << c.hours;
        EXPECT_EQ(out["Ok"]["columns"].size(), 1U) << c.hours;
    }
}

TEST_F(PrintOnDatabase, RangesAndHoursOutOfOrderOrTooLongAndOtherSessionsTabsAreRefused) {
    const std::string eva = login("eva", "R1");
    const TabSnapshot before = snapshot();
    constexpr const char* kTitle = R"("view": {"columns": [{"name": "TITLE", "display_index": 0, "width": 1, "visible": true}]})";
    const struct {
        std::string members;
        std::uint64_t sheet;
        std::string session;
        std::string reply;  // the error, or the dates printed
    } cases[] = {
        {R"("from": "2024-01-09", "to": "2024-01-08")", sheet_, anna_,
         invalid("il giorno finale è prima di quello iniziale")},
        {R"("from": "2024-01-01", "to": "2024-02-01")", sheet_, anna_, invalid("si stampano al massimo 31 giorni")},
        {R"("from": "2024-01-01", "to": "2024-01-31")", sheet_, anna_, "2024-01-08 2024-01-09"},
        {R"("from": "2024-01-09", "to": "2024-01-09")", sheet_, anna_, "2024-01-09"},
        {R"("from": "2024-01-08", "to": "2024-01-09", "hour_from": 25200000, "hour_to": 21600000)", sheet_, anna_,
         invalid("l'ora finale è prima dell'ora iniziale")},
        {R"("from": "2024-01-08", "to": "2024-01-09")", sheet_ + 100, anna_,
         invalid("palinsesto non aperto (chiuso o scaduto)")},
        {R"("from": "2024-01-08", "to": "2024-01-09")", sheet_, eva, invalid("palinsesto non aperto (chiuso o scaduto)")},
    };
    for (const auto& c : cases) {
        const json out = print(c.members + ", " + kTitle, c.sheet, c.session);
        if (!c.reply.starts_with('{')) {
            ASSERT_TRUE(out.contains("Ok")) << c.members << ": " << out.dump();
            std::string dates;
            for (const json& day : out["Ok"]["days"]) dates += (dates.empty() ? "" : " ") + day["date"].get<std::string>();
            EXPECT_EQ(dates, c.reply) << c.members;
        } else {
            EXPECT_EQ(out, parsed(c.reply)) << c.members;
        }
    }
    EXPECT_EQ(snapshot(), before);
}

TEST_F(PrintOnDatabase, AFailedReadOfAnotherDayFailsThePrintAndLeavesTheTabAsItWas) {
    open_tab_grid();
    ASSERT_TRUE(edit(R"({"op": "delete", "keys": [1]})").contains("Ok"));
    const TabSnapshot before = snapshot();
    schema_->run("DROP TABLE zn_playlist_status;");
    // The tab's own day prints first, the next one cannot be read.
    const json out = print(std::string(R"("from": "2024-01-08", "to": "2024-01-09", )") + kView);
    ASSERT_TRUE(out.contains("Err")) << out.dump();
    EXPECT_EQ(out["Err"]["type"], "invalid");
    EXPECT_TRUE(out["Err"]["reason"].get<std::string>().starts_with("database: ")) << out.dump();
    EXPECT_EQ(snapshot(), before);
    // The tab goes on editing its day.
    ASSERT_TRUE(edit(R"({"op": "undo", "steps": 1})").contains("Ok"));
    EXPECT_EQ(tab().day.rows.size(), 3U);
}

}  // namespace schedule_print_server_test
