// The commercials of a day on the MySQL catalog of the harness's MariaDB, with a temporary
// lists folder and shared folder: "schedule_import_adv" (the lists converted, the spots under
// the day's ADVSPACE notes, the missing commercials added, the pending notice consumed, the
// day saved), its refusals and its answer when nothing is new; the keys and entries the
// additions read; the lengths of breaks and mark-ignoring rows from fixture media made by
// ffmpeg through the real probe, and each file probed once in a busy day.

#include "catalog/daily/daily_row.hpp"
#include "catalog/tables/row_map.hpp"
#include "config/settings_doc.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/tabs.hpp"
#include "engine/schedule/adv_day.hpp"
#include "engine/schedule/commercial_source.hpp"
#include "engine/schedule/state.hpp"
#include "engine/site/process_runner.hpp"
#include "schedule/advupdate/break_lengths.hpp"
#include "schedule/daily/daily_model.hpp"
#include "schedule/editing/row_bound.hpp"

#include "engine_on_database.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace adv_day_server_test {
namespace {

using namespace nuv;
using nlohmann::json;
using nuv::testing::invalid;
using nuv::testing::parsed;
namespace fs = std::filesystem;
namespace advsched = engine::advsched;

constexpr std::int64_t kHour = 3'600'000;

// TV1's day of Wednesday 15 January 2025: a note at 09:00, the break at 09:30, a note at
// 10:00; Friday 17 January has the same break but no list. The week template "Settimana"
// plans on Thursdays the clock "Mattina" at 09:00, which holds the break at 09:30. TV1 has the commercial C1 (30 s
// marked, from 1 s), the common channel C9; C2 of the lists is in neither. Source 1 is the
// media folder the tests fill.
constexpr const char* kData = R"(
INSERT INTO zn_channel (ID, Acronym, Name, Type, LengthFormat, UseCommonChannel) VALUES
  (1, 'TV1', 'TV One', 0, 0, 1), (2, 'TV2', 'TV Two', 0, 0, 1);
INSERT INTO zn_users (User, Pwd, UserType) VALUES ('anna', 'a', 'M');
INSERT INTO zn_commercials (ID, Channel, Code, Title, Category, Source, Filename, MarkIn, MarkOut, Duration, IgnoreMark)
VALUES (1, 'TV1', 'C1', 'Spot one', 'SPOT', 1, 'C1', 1000, 30000, 30000, 0),
       (2, '', 'C9', 'Common nine', 'SPOT', 1, 'C9', 0, 10000, 10000, 0);
INSERT INTO zn_playlist (Channel, DT_Element, Position, Table_Element, ID_Element, Id_Id, ChannelDB, Title, Note,
    Duration, MarkOut, ClockBeginHour, RunTime, RunTimeEnd) VALUES
  ('TV1', '2025-01-15', 1, 'NOTE', 0, 'n900', '', 'Nine', 'Nine', 0, 0, 32400000, 32400000, 32400000),
  ('TV1', '2025-01-15', 2, 'NOTE', 0, 'n930', '', 'ADVSPACE 09:30:00', 'ADVSPACE 09:30:00', 0, 0, 32400000,
   34200000, 34200000),
  ('TV1', '2025-01-15', 3, 'NOTE', 0, 'n1000', '', 'Ten', 'Ten', 0, 0, 36000000, 36000000, 36000000),
  ('TV1', '2025-01-17', 1, 'NOTE', 0, 'm930', '', 'ADVSPACE 09:30:00', 'ADVSPACE 09:30:00', 0, 0, 32400000,
   34200000, 34200000);
INSERT INTO table_commands (UpdateTime, Command, Argument) VALUES
  ('2025-01-15 08:00:00', 'REFRESH_IMPORT_ADV', 'zn_playlist:TV1:20250115');
INSERT INTO zn_clock_list (ID, Channel, Name, Duration) VALUES (1, 'TV1', 'Mattina', 3600000);
INSERT INTO zn_clock_element (ID_Clock, Position, Table_Element, ID_Element, Title, Note, Duration, MarkIn, MarkOut)
  VALUES (1, 1, 'NOTE', 0, '', 'ADVSPACE 09:30:00', 0, 0, 0);
INSERT INTO zn_template (ID, Channel, Name, RulesList, Type) VALUES (1, 'TV1', 'Settimana', '', 0);
INSERT INTO zn_template_week (ID, Channel, ID_Template, ID_Clock, DayOfWeek, BeginHour)
  VALUES (101, 'TV1', 1, 1, 4, 32400000);
)";

// A daily list of the traffic system: the break at 09:30 with C1 and C2 (area 1).
constexpr const char* kList15 = "20,\"09:30:00\"\r\n1,\"C1\",1,x,\"Spot one\"\r\n1,\"C2\",1,x,\"Spot two\"\r\n21\r\n";
constexpr const char* kList16 = "20,\"10:00:00\"\r\n1,\"C1\",1,x,\"Spot one\"\r\n21\r\n";

class AdvDayOnDatabase : public nuv::testing::EngineOnDatabase {
protected:
    void SetUp() override {
        start("engine_adv_day", (std::string(nuv::testing::kTransmittedTable) + kData).c_str());
        today_is({2025, 1, 16, 10, 0, 0, 0});
        anna_ = login("anna", "TV1");
        schema_->run(fmt::format("INSERT INTO zn_source (ID, Name, Type, Path) VALUES (1, 'Media', 0, '{}')",
                                 media().generic_string()));
        fs::create_directories(media());
    }

    void today_is(const domain::DateTime& now) {
        engine_->start.generation_stamp = [now] { return engine::GenerationStamp{now, 1}; };
    }
    // The lists folder, written as the setting is: ending with its separator.
    std::string lists() const { return (folder_.path() / "adv").generic_string() + "/"; }
    fs::path media() const { return folder_.path() / "media"; }
    void set_lists_folder(std::string_view folder) {
        schema_->run(fmt::format("UPDATE zn_channel SET PathImportAdv='{}' WHERE Acronym='TV1'", folder));
    }

    std::uint64_t open_day(const std::string& date) {
        json opened = parsed(run(json{{"cmd", "open_schedule"}, {"date", date}}.dump(), anna_));
        EXPECT_TRUE(opened.contains("Ok")) << opened.dump();
        return opened["Ok"].value("sheet", std::uint64_t{0});
    }
    json import_adv(std::uint64_t sheet) {
        return parsed(run(fmt::format(R"({{"cmd": "schedule_import_adv", "sheet": {}}})", sheet), anna_));
    }
    engine::OpenSchedule& tab(std::uint64_t sheet) {
        return static_cast<engine::OpenSchedule&>(*engine_->tabs.at(sheet).state);
    }
    // The stored rows of TV1's day as "Id_Id Table_Element ID_Element Note", in position order.
    std::vector<std::string> stored(const std::string& date) {
        return first_column("SELECT CONCAT_WS(' ', Id_Id, Table_Element, ID_Element, Note) FROM " + schema_->name() +
                            ".zn_playlist WHERE Channel='TV1' AND DT_Element='" + date + "' ORDER BY Position");
    }

    // The day's commercials document with the break at 09:30 and its spots (area 1).
    void write_day_document(const std::string& file, const std::vector<std::pair<std::string, std::string>>& spots) {
        config::SettingsDoc document;
        config::SettingsSection& section = document.section_or_add("h0930");
        for (std::size_t n = 1; n <= spots.size(); ++n) {
            section.set(fmt::format("code{}", n), spots[n - 1].first);
            section.set(fmt::format("title{}", n), spots[n - 1].second);
            section.set(fmt::format("file{}", n), spots[n - 1].first);
            section.set(fmt::format("area{}", n), "1");
        }
        ASSERT_TRUE(document.save(folder_ / "adv/2025" / file));
    }

    std::string anna_;
};

TEST_F(AdvDayOnDatabase, ImportMergesTheBreakAddsTheMissingCommercialConsumesTheNoticeAndSaves) {
    set_lists_folder(lists());
    engine_->general.import_adv_to_db = "local";
    write_day_document("20250115.xml", {{"C1", "Spot one"}, {"C2", "Spot two"}});
    const std::uint64_t sheet = open_day("2025-01-15");
    EXPECT_TRUE(tab(sheet).adv_pending);

    const json answer = import_adv(sheet);
    ASSERT_TRUE(answer.contains("Ok")) << answer.dump();
    EXPECT_EQ(answer["Ok"]["notes"], json::array({"1 commercial aggiunte dalla lista del giorno"}));
    EXPECT_FALSE(answer["Ok"].value("adv_pending", false));

    // The spots follow their note, keyed after it; C2 is the commercial just made. The day is
    // stored as the tab shows it.
    const std::vector<std::string> expected{"n900 NOTE 0 Nine", "n930 NOTE 0 ADVSPACE 09:30:00",
                                            "n930001 zn_commercials 1 ADVSPACE h0930",
                                            "n930002 zn_commercials 3 ADVSPACE h0930", "n1000 NOTE 0 Ten"};
    EXPECT_EQ(stored("2025-01-15"), expected);
    EXPECT_FALSE(tab(sheet).day.modified);
    EXPECT_EQ(first_column("SELECT CONCAT_WS('|', ID, Channel, Title, Filename, Source, IgnoreMark, MarkIn, MarkOut) "
                           "FROM " + schema_->name() + ".zn_commercials WHERE Code='C2'"),
              std::vector<std::string>{"3|TV1|Spot two|C2|0|3|0|0"});
    EXPECT_EQ(first_column("SELECT COUNT(*) FROM " + schema_->name() +
                           ".table_commands WHERE Command='REFRESH_IMPORT_ADV'"),
              std::vector<std::string>{"0"});
}

TEST_F(AdvDayOnDatabase, ImportConvertsTheListsFolderFirst) {
    set_lists_folder(lists());
    folder_.write("adv/15-01-25.txt", kList15);
    folder_.write("adv/16-01-25.txt", kList16);
    const std::uint64_t sheet = open_day("2025-01-15");
    const json answer = import_adv(sheet);
    ASSERT_TRUE(answer.contains("Ok")) << answer.dump();
    EXPECT_EQ(answer["Ok"]["notes"], json::array({"Liste della pubblicità scritte: 15/01/2025, 16/01/2025"}));
    EXPECT_TRUE(fs::is_regular_file(folder_ / "adv/2025/20250115.xml"));
    EXPECT_TRUE(fs::is_regular_file(folder_ / "adv/2025/20250116.xml"));
    // C2 is in no catalog and nothing adds it: its spot stays a row in error.
    const std::vector<std::string> rows = stored("2025-01-15");
    ASSERT_EQ(rows.size(), 5U);
    EXPECT_EQ(rows[2], "n930001 zn_commercials 1 ADVSPACE h0930");
}

TEST_F(AdvDayOnDatabase, AGeneratedDayHasTheCommercialsOfItsListUnderItsBreak) {
    set_lists_folder(lists());
    write_day_document("20250116.xml", {{"C1", "Spot one"}});
    const std::uint64_t sheet = open_day("2025-01-16");
    const json made = parsed(run(
        fmt::format(R"({{"cmd": "generate_day", "sheet": {}, "date": "2025-01-16", "template": 1}})", sheet), anna_));
    ASSERT_TRUE(made.contains("Ok")) << made.dump();
    EXPECT_EQ(made["Ok"]["made"], true);
    EXPECT_EQ(first_column("SELECT CONCAT_WS('|', Table_Element, ID_Element, Note) FROM " + schema_->name() +
                           ".zn_playlist WHERE DT_Element='2025-01-16' ORDER BY Position"),
              (std::vector<std::string>{"NOTE|0|ADVSPACE 09:30:00", "zn_commercials|1|ADVSPACE h0930"}));
}

TEST_F(AdvDayOnDatabase, ImportRefusesAChannelWithoutListsFolderAndATabThatCannotBeWritten) {
    const std::uint64_t sheet = open_day("2025-01-15");
    EXPECT_EQ(run(fmt::format(R"({{"cmd": "schedule_import_adv", "sheet": {}}})", sheet), anna_),
              invalid("il canale non ha la cartella della pubblicità (PathImportAdv)"));
    EXPECT_EQ(stored("2025-01-15").size(), 3U);

    set_lists_folder(lists());
    tab(sheet).read_only = true;
    EXPECT_EQ(run(fmt::format(R"({{"cmd": "schedule_import_adv", "sheet": {}}})", sheet), anna_),
              invalid("palinsesto in sola lettura"));
}

// Lists with more spots than a day has room for are refused with the day's bound, the day left
// as it was, in the tab and stored; a thousand spots fewer go in. A break takes at most a
// thousand spots: the lists fill the break at 09:30 and breaks at 11:00, 12:00... that no note
// takes, each of which gets a note of its own.
TEST_F(AdvDayOnDatabase, ImportOfMoreSpotsThanTheDayHoldsIsRefused) {
    set_lists_folder(lists());
    const std::uint64_t sheet = open_day("2025-01-15");
    const std::vector<std::string> before = stored("2025-01-15");
    ASSERT_EQ(before.size(), 3U);
    const auto write_breaks = [&](int hours) {
        config::SettingsDoc document;
        std::vector<std::string> breaks{"h0930"};
        for (int hour = 11; hour < 11 + hours; ++hour) breaks.push_back(fmt::format("h{:02}00", hour));
        for (const std::string& key : breaks) {
            config::SettingsSection& section = document.section_or_add(key);
            for (int n = 1; n <= 1000; ++n) {
                section.set(fmt::format("code{}", n), "C1");
                section.set(fmt::format("title{}", n), "Spot one");
                section.set(fmt::format("file{}", n), "C1");
                section.set(fmt::format("area{}", n), "1");
            }
        }
        ASSERT_TRUE(document.save(folder_ / "adv/2025/20250115.xml"));
    };
    write_breaks(9);  // 10,000 spots and 9 notes
    EXPECT_EQ(import_adv(sheet), parsed(invalid("troppe righe: un giorno ne tiene al più 10000")));
    EXPECT_EQ(tab(sheet).day.rows.size(), before.size());
    EXPECT_FALSE(tab(sheet).day.modified);
    EXPECT_TRUE(schedule::daily::undo_labels(tab(sheet).day).undo.empty());
    EXPECT_EQ(stored("2025-01-15"), before);

    write_breaks(8);
    const json answer = import_adv(sheet);
    ASSERT_TRUE(answer.contains("Ok")) << answer.dump().substr(0, 300);
    EXPECT_EQ(tab(sheet).day.rows.size(), 3U + 9'000 + 8);
    EXPECT_EQ(stored("2025-01-15").size(), 3U + 9'000 + 8);
}

TEST_F(AdvDayOnDatabase, ImportWithNothingNewSaysSoAndStillSavesAnEditedDay) {
    set_lists_folder(lists());
    const std::uint64_t sheet = open_day("2025-01-17");
    tab(sheet).day.modified = true;  // an edit not saved yet
    const json answer = import_adv(sheet);
    ASSERT_TRUE(answer.contains("Ok")) << answer.dump();
    EXPECT_EQ(answer["Ok"]["notes"], json::array({"Nessuna pubblicità da importare"}));
    EXPECT_FALSE(tab(sheet).day.modified);
}

// Where the list's commercials go: the common channel does not count TV1's own commercial as
// its own, TV1 counts the common one; a configuration naming neither adds nothing.
TEST_F(AdvDayOnDatabase, ListCommercialsGoWhereTheConfigurationSays) {
    set_lists_folder(lists());
    config::SettingsDoc document;
    config::SettingsSection& section = document.section_or_add("H0930");  // keys match in any case
    for (const auto& [n, code] : std::vector<std::pair<int, std::string>>{{1, "C1"}, {2, "C9"}}) {
        section.set(fmt::format("code{}", n), code);
        section.set(fmt::format("title{}", n), "Listed " + code);
        section.set(fmt::format("file{}", n), code + ".wav");
    }
    ASSERT_TRUE(document.save(folder_ / "adv/2025/20250115.xml"));
    const std::uint64_t sheet = open_day("2025-01-15");
    struct Case {
        std::string configured;
        std::vector<std::string> notes;
        std::vector<std::string> made;  // "Channel|Code|Title" of the commercials added
    };
    const Case cases[] = {
        {"", {}, {}},
        {"LOCAL", {}, {}},
        {"Common", {"1 commercial aggiunte dalla lista del giorno"}, {"|C1|Listed C1"}},
        {"COMMON", {}, {"|C1|Listed C1"}},  // made by the run before
    };
    const engine::SessionContext context{"TV1", std::nullopt, std::string("anna"), 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.configured);
        engine_->general.import_adv_to_db = c.configured;
        std::vector<std::string> notes;
        if (const auto target = advsched::list_commercials_target(*engine_, "TV1"))
            notes = advsched::add_list_commercials(*engine_, context, tab(sheet), lists(), *target);
        EXPECT_EQ(notes, c.notes);
        EXPECT_EQ(first_column("SELECT CONCAT(Channel, '|', Code, '|', Title) FROM " + schema_->name() +
                               ".zn_commercials WHERE ID > 2 ORDER BY ID"),
                  c.made);
    }
}

// A commercial the catalog refuses is named in its note; the others are still added.
TEST_F(AdvDayOnDatabase, ACommercialNotSavedIsNamedAndTheOthersAreAdded) {
    set_lists_folder(lists());
    engine_->general.import_adv_to_db = "LOCAL";
    const std::string too_long(101, 'X');  // the Code column holds 100 characters
    write_day_document("20250115.xml", {{too_long, "Too long"}, {"C7", "Seven"}});
    const std::uint64_t sheet = open_day("2025-01-15");
    const json answer = import_adv(sheet);
    ASSERT_TRUE(answer.contains("Ok")) << answer.dump();
    EXPECT_EQ(answer["Ok"]["notes"], json::array({too_long + ": Code: al massimo 100 caratteri", "1 commercial aggiunte dalla lista del giorno"}));
    EXPECT_EQ(first_column("SELECT Code FROM " + schema_->name() + ".zn_commercials WHERE ID > 2"),
              std::vector<std::string>{"C7"});
}

TEST(AdvDayKeys, FixedTimeAdvspaceNotesGiveOneKeyPerBreak) {
    const auto note = [](std::string text, std::int64_t clock = 0, bool errors = false) {
        catalog::DailyRow row;
        row.table_element = "NOTE";
        row.title = std::move(text);
        row.clock_begin_hour = clock;
        row.errors = errors;
        return row;
    };
    const std::vector<catalog::DailyRow> rows{
        note("ADVSPACE 09:30:00"),   note("ADVSPACE 09:30:45"),       note("ADVSPACE"),
        note("BREAK h1000"),         note("ADVSPACE SPONSORS"),       note("ADVSPACE 11:15:00"),
        note("ADVSPACE 00:15:00 R", 12 * kHour), note("ADVSPACE 13:00:00", 0, true)};
    EXPECT_EQ(advsched::fixed_break_keys(rows), (std::vector<std::string>{"h0930", "h1115", "h1215"}));
}

TEST(AdvDayKeys, ListEntriesStopAtTheFirstSpotWithoutTitleAndFileAndTakeACodeOnce) {
    config::SettingsDoc document;
    config::SettingsSection& nine = document.section_or_add("H0930");
    nine.set("code1", "C1");
    nine.set("title1", "First");
    nine.set("file1", "c1.wav");
    nine.set("code2", "C2");
    nine.set("file2", "c2.wav");  // no title: the file alone makes a spot
    nine.set("code3", "C3");      // neither title nor file: the section ends here
    nine.set("code4", "C4");
    nine.set("title4", "Never read");
    config::SettingsSection& ten = document.section_or_add("h1000");
    ten.set("code1", "C1");
    ten.set("title1", "Again");
    ten.set("file1", "again.wav");
    const std::vector<std::string> keys{"h0930", "h1000", "h1100"};
    const std::vector<advsched::ListEntry> expected{{"C1", "First", "c1.wav"}, {"C2", "", "c2.wav"}};
    EXPECT_EQ(advsched::list_entries(document, keys), expected);
}

// Lengths through the real probe: a 30-second wav made by ffmpeg plays for a row that ignores
// its mark out, and the break of 09:30 lasts its spots' marked lengths (30 s from 1 s) in the
// areas the channel accepts.
TEST_F(AdvDayOnDatabase, LengthsComeFromTheMediaThroughTheRealProbe) {
    const engine::ProgramRun made =
        engine::run_program({"ffmpeg", "-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                             "sine=frequency=440:duration=30", "-ac", "1", (media() / "thirty.wav").string()},
                            std::chrono::seconds(60));
    ASSERT_TRUE(made.succeeded()) << made.err;
    folder_.write("media/C1", "the spot's file exists");
    engine_->start.media_tools = engine::MediaTools{"ffmpeg", "ffprobe"};
    schema_->run("UPDATE zn_commercials SET IgnoreMark=1, Filename='thirty.wav' WHERE Code='C9'");
    schema_->run(R"(INSERT INTO zn_playlist (Channel, DT_Element, Position, Table_Element, ID_Element, Id_Id, Title,
        Filename, Duration, MarkOut, ClockBeginHour) VALUES
        ('TV1', '2025-01-15', 4, 'zn_commercials', 2, 'c9', 'Common nine', 'thirty.wav', 1000, 1000, 36000000),
        ('TV1', '2025-01-15', 5, 'NOTE', 0, 'b930', 'BREAK h0930', '', 0, 0, 32400000))");
    set_lists_folder(lists());
    write_day_document("20250115.xml", {{"C1", "Spot one"}, {"C2", "Spot two"}});
    const std::uint64_t sheet = open_day("2025-01-15");
    const json answer = import_adv(sheet);
    ASSERT_TRUE(answer.contains("Ok")) << answer.dump();
    std::map<std::string, std::int64_t> durations;
    for (const catalog::DailyRow& row : tab(sheet).day.rows.rows()) durations[row.key] = row.duration;
    EXPECT_EQ(durations.at("c9"), 30'000);
    // C1 plays 29 s; C2, whose file is not there, only counts when a file tells its length.
    EXPECT_EQ(durations.at("b930"), 29'000);
}

// The scheduler's edits refresh the breaks they put in the day: a BREAK note inserted at 09:30
// takes the length of its list's spots at once.
TEST_F(AdvDayOnDatabase, ABreakInsertedByAnEditTakesTheLengthOfItsList) {
    set_lists_folder(lists());
    folder_.write("media/C1", "the spot's file exists");
    write_day_document("20250115.xml", {{"C1", "Spot one"}});
    const std::uint64_t sheet = open_day("2025-01-15");
    const json edited = parsed(run(
        fmt::format(R"({{"cmd": "schedule_edit", "sheet": {}, "edit": {{"op": "note", "at": 3, "form": {{"kind": "break",
            "spot": {{"type": "time", "time": 34200000, "relative": false}}, "length": 0}}}}}})",
                    sheet),
        anna_));
    ASSERT_TRUE(edited.contains("Ok")) << edited.dump();
    const catalog::DailyRow& note = tab(sheet).day.rows[3];
    EXPECT_EQ(note.title, "BREAK h0930 A");
    EXPECT_EQ(note.duration, 29'000);
    EXPECT_EQ(note.marks.markout, 29'000);
}

// A day of 200 mark-ignoring spots over 20 files: each file is measured once.
TEST_F(AdvDayOnDatabase, EachFileIsProbedOncePerRefresh) {
    std::map<std::string, int> probed;
    engine::CommercialSource::Parts parts;
    parts.sources.push_back({});
    parts.sources.back().id = 1;
    parts.sources.back().path = media().generic_string();
    parts.channel = "TV1";
    parts.probe = [&probed](const engine::SourcePlace& place) -> std::optional<std::int64_t> {
        ++probed[place.relative];
        return 12'000;
    };
    engine::CommercialSource source(catalog_->daily_playlists(), std::move(parts));
    std::vector<catalog::DailyRow> rows(200);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows[i].table_element = "zn_commercials";
        rows[i].filename = fmt::format("spot{:02}.wav", i % 20);
        rows[i].element = std::make_shared<const catalog::RowMap>(catalog::RowMap{{"ignoremark", "1"}, {"source", "1"}});
    }
    schedule::advupdate::BreakLengthContext context;
    context.date = {2025, 1, 15};
    const auto changed = schedule::advupdate::refresh_lengths(rows, "zn", context, source);
    ASSERT_TRUE(changed);
    EXPECT_TRUE(*changed);
    EXPECT_EQ(probed.size(), 20U);
    for (const auto& [path, count] : probed) EXPECT_EQ(count, 1) << path;
    for (const catalog::DailyRow& row : rows) EXPECT_EQ(row.duration, 12'000);
}

// The lists of a broadcast day: the date's document (its ".filler" copy when the channel reads
// filled lists and the copy is a file), the next date's for a day running past midnight, and the
// commercials schedule's spots when asked for.
TEST_F(AdvDayOnDatabase, TheListsOfADayComeFromItsDocumentsAndTheCommercialsSchedule) {
    write_day_document("20250115.xml", {{"C1", "Spot one"}});
    folder_.write("adv/2025/20250116.xml",
                  "<?xml version=\"1.0\"?><Settings><h0200><code1>C9</code1><title1>Night</title1></h0200>"
                  "<h0930><code1>C9</code1><title1>Next morning</title1></h0930></Settings>");
    folder_.write("adv/2025/20250115.xml.filler",
                  "<?xml version=\"1.0\"?><Settings><h1000><code1>C9</code1><title1>Filled</title1></h1000></Settings>");
    folder_.write("adv/CommercialsSchedule.xml",
                  "<?xml version=\"1.0\"?><Settings><Row1><datestart>20250101</datestart><dateend>20250131</dateend>"
                  "<time>1800</time><code>C1</code><title>Planned</title></Row1></Settings>");
    // "key date title title..." of each list, and whether it is used.
    const auto shown = [](const std::vector<schedule::advupdate::BreakList>& lists) {
        std::vector<std::string> texts;
        for (const auto& list : lists) {
            std::string text = fmt::format("{} {:02}{}", list.key, list.date.day, list.used ? " used" : "");
            for (const auto& spot : list.spots) text += " " + spot.title;
            texts.push_back(std::move(text));
        }
        return texts;
    };
    struct Case {
        std::string name;
        bool read_filled;
        std::int64_t day_start;
        bool with_schedule;
        std::vector<std::string> lists;
    };
    const Case cases[] = {
        {"the date's own", false, 0, false, {"h0930 15 Spot one"}},
        {"the filled copy", true, 0, false, {"h1000 15 Filled"}},
        {"past midnight", false, 6 * kHour, false, {"h0930 15 Spot one", "h0200 16 Night", "h0930 16 used Next morning"}},
        {"with the schedule", false, 0, true, {"h0930 15 Spot one", "h1800 15 Planned"}},
    };
    catalog::ChannelAdvSettings settings;
    settings.channel = "TV1";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings.read_filled = c.read_filled;
        EXPECT_EQ(shown(advsched::day_break_lists(catalog_->daily_playlists(), settings, lists(), {2025, 1, 15}, c.day_start,
                                                  c.with_schedule)),
                  c.lists);
    }
    // A ".filler" that is a folder is no filled copy.
    fs::remove(folder_ / "adv/2025/20250115.xml.filler");
    fs::create_directories(folder_ / "adv/2025/20250115.xml.filler");
    settings.read_filled = true;
    EXPECT_EQ(shown(advsched::day_break_lists(catalog_->daily_playlists(), settings, lists(), {2025, 1, 15}, 0, false)),
              std::vector<std::string>{"h0930 15 Spot one"});
}

// Links planted in the lists folder (as the day's document, its filled copy, the year's folder
// or the schedule) or in its place, to files outside: no list outside is read.
TEST_F(AdvDayOnDatabase, NoListIsReadThroughALink) {
    const fs::path outside = folder_.path() / "fuori";
    const std::string document =
        "<?xml version=\"1.0\"?><Settings><h0930><code1>C9</code1><title1>Outside</title1></h0930></Settings>";
    folder_.write("fuori/20250115.xml", document);
    folder_.write("fuori/2025/20250115.xml", document);
    folder_.write("fuori/CommercialsSchedule.xml",
                  "<?xml version=\"1.0\"?><Settings><Row1><datestart>20250101</datestart><dateend>20250131</dateend>"
                  "<time>1800</time><code>C1</code><title>Outside</title></Row1></Settings>");
    const fs::path adv = folder_.path() / "adv";
    const struct {
        fs::path link;
        fs::path target;
        bool read_filled;
    } cases[] = {
        {adv / "2025" / "20250115.xml", outside / "20250115.xml", false},
        {adv / "2025" / "20250115.xml.filler", outside / "20250115.xml", true},
        {adv / "2025", outside, false},
        {adv / "CommercialsSchedule.xml", outside / "CommercialsSchedule.xml", false},
        {adv, outside, false},
    };
    catalog::ChannelAdvSettings settings;
    settings.channel = "TV1";
    for (const auto& c : cases) {
        fs::remove_all(adv);
        fs::create_directories(c.link.parent_path());
        fs::create_symlink(c.target, c.link);
        settings.read_filled = c.read_filled;
        const std::vector<schedule::advupdate::BreakList> found =
            advsched::day_break_lists(catalog_->daily_playlists(), settings, lists(), {2025, 1, 15}, 0, true);
        EXPECT_TRUE(found.empty()) << c.link << ": " << found.size() << " lists";
    }
}

// A CLOCKEVENTS note lasts the clock events of the automation template at its time: the
// calendar's template of the date, else the one the playout configuration names ("Automation"
// when it names none), and none without a configuration.
TEST_F(AdvDayOnDatabase, ClockEventsTakeTheLengthOfTheAutomationTemplatesClock) {
    schema_->run(R"(
        INSERT INTO zn_clock_list (ID, Channel, Name, Duration) VALUES (2, 'TV1', 'Eventi', 3600000),
          (3, 'TV1', 'Eventi speciali', 3600000);
        INSERT INTO zn_clock_element (ID_Clock, Position, Table_Element, ID_Element, Title, Note, Filename, Duration,
            MarkIn, MarkOut) VALUES (2, 1, 'zn_clips', 0, 'Jingle', '', 'j.wav', 5000, 0, 5000),
          (3, 1, 'zn_clips', 0, 'Sigla', '', 's.wav', 9000, 2000, 9000);
        INSERT INTO zn_template (ID, Channel, Name, RulesList, Type) VALUES (2, 'TV1', 'Automation', '', 0),
          (3, 'TV1', 'Speciale', '', 0);
        INSERT INTO zn_template_week (ID, Channel, ID_Template, ID_Clock, DayOfWeek, BeginHour)
          VALUES (201, 'TV1', 2, 2, 3, 36000000), (301, 'TV1', 3, 3, 3, 36000000);
        INSERT INTO zn_playlist (Channel, DT_Element, Position, Table_Element, ID_Element, Id_Id, Title, Note,
            ClockBeginHour) VALUES ('TV1', '2025-01-15', 4, 'NOTE', 0, 'ce', 'CLOCKEVENTS 10:00:00',
            'CLOCKEVENTS 10:00:00', 36000000))");
    const std::uint64_t sheet = open_day("2025-01-15");
    catalog::ChannelAdvSettings settings;
    settings.channel = "TV1";
    const fs::path configuration = shared() / "Config/TV1/Main/Playout_Configuration.xml";
    struct Case {
        std::string name;
        std::string playout;              // LogMainPlayout
        std::optional<std::string> file;  // the configuration's TemplateAutomation/File
        bool calendar;                    // a calendar event of the date plans "Speciale"
        std::int64_t length;
        bool linked = false;  // the playout's folder is a link to a folder outside that holds it
    };
    const Case cases[] = {
        {"no playout named", "", std::nullopt, false, 0},
        {"a configuration without the key", "Main", std::nullopt, false, 5000},
        {"the configuration's template", "Main", "Speciale", false, 7000},
        // Not read through the link: as without a configuration.
        {"a configuration reached through a link", "Main", "Speciale", false, 0, true},
        {"the calendar's template", "Main", "Automation", true, 7000},
    };
    const fs::path outside = folder_.path() / "fuori";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings.log_main_playout = c.playout;
        config::SettingsDoc document;
        if (c.file) document.section_or_add("TemplateAutomation").set("File", *c.file);
        else document.section_or_add("Other").set("Key", "value");
        if (fs::is_symlink(configuration.parent_path())) fs::remove(configuration.parent_path());
        if (c.linked) {
            fs::remove_all(configuration.parent_path());
            ASSERT_TRUE(document.save(outside / configuration.filename()));
            fs::create_directory_symlink(outside, configuration.parent_path());
        } else {
            ASSERT_TRUE(document.save(configuration));
        }
        if (c.calendar)
            schema_->run("INSERT INTO zn_calendar_events (Channel, EventType, ID_Element, StartAt, EndAt) VALUES "
                         "('TV1', 0, 3, '2025-01-14 00:00:00', '2025-01-16 00:00:00')");
        advsched::update_breaks_from_playout_config(*engine_, tab(sheet), std::nullopt, settings, "");
        const catalog::DailyRow& note = tab(sheet).day.rows[3];
        EXPECT_EQ(note.duration, c.length);
        EXPECT_EQ(note.marks.markout, c.length);
    }
}

// Row ids that are no longer in the day: nothing to refresh, and the catalog is not asked.
TEST_F(AdvDayOnDatabase, ARefreshOfRowsNoLongerThereAsksNothing) {
    set_lists_folder(lists());
    const std::uint64_t sheet = open_day("2025-01-15");
    const catalog::ChannelAdvSettings settings = *catalog_->daily_playlists().adv_import_settings("TV1");
    const std::vector<std::int64_t> gone{999, 1000};
    const std::int64_t before = statements();
    EXPECT_FALSE(advsched::update_breaks_from_playout_config(*engine_, tab(sheet), gone, settings, lists()));
    EXPECT_EQ(statements(), before);
}

TEST_F(AdvDayOnDatabase, TheCommercialsFolderIsTheListsFolderElseTheBannersOfTheSharedFolder) {
    catalog::ChannelAdvSettings settings;
    settings.channel = "TV1";
    EXPECT_EQ(advsched::commercials_folder(*engine_, settings), (shared() / "Data/TV1/ADVBanner").generic_string() + "/");
    settings.channel.clear();
    EXPECT_EQ(advsched::commercials_folder(*engine_, settings), (shared() / "Data/ADVBanner").generic_string() + "/");
    settings.channel = "..";  // a channel text that is no folder name gives no folder
    EXPECT_EQ(advsched::commercials_folder(*engine_, settings), "");
    settings.path_import_adv = "\\\\srv\\adv\\";
    EXPECT_EQ(advsched::commercials_folder(*engine_, settings), "\\\\srv\\adv\\");
    engine_->start.site.reset();
    settings.path_import_adv.clear();
    EXPECT_EQ(advsched::commercials_folder(*engine_, settings), "");
}

}  // namespace
}  // namespace adv_day_server_test
