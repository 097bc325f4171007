// The commercials schedule files on the MySQL catalog of the harness's MariaDB: written when
// a commercial is saved or deleted, day documents for a channel that explodes its days, every
// channel and then the common one for "ALL", and the notes of what could not be exported.

#include "config/settings_doc.hpp"
#include "domain/date_time.hpp"
#include "engine/schedule/commercials_export.hpp"
#include "engine_on_database.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace commercials_export_server_test {

using namespace nuv;
using nlohmann::json;
using nuv::testing::parsed;
namespace fs = std::filesystem;

// TV1 keeps its days together, TV2 explodes them into day documents, TV3 has no commercials.
// Periods are laid around today, since the schedule holds those current today or to come:
// TV2's commercial plays today and tomorrow at 09:30 and 18:00, a common one today at 09:30,
// and the other common one only in 2090, which takes the day documents to their 20 days.
constexpr const char* kData = R"(
INSERT INTO zn_channel (ID, Acronym, Name, Type, LengthFormat, Adv_ExplodeDays, RefChannel_ExportAdv) VALUES
  (1, 'TV1', 'Tele uno', 1, 0, 0, ''), (2, 'TV2', 'Tele due', 1, 0, 1, ''), (3, 'TV3', 'Tele tre', 1, 0, 0, '');
INSERT INTO zn_users (User, Pwd, UserType) VALUES ('anna', 'a', 'M');
INSERT INTO zn_commercials (ID, Channel, Code, Title, Filename) VALUES
  (30, 'TV1', 'C30', 'Spot uno', 'uno.mp4'), (31, '', 'C31', 'Spot comune', 'comune.mp4'),
  (32, 'TV2', 'C32', 'Spot due', 'due.mp4'), (33, '', 'C33', 'Oggi comune', 'oggi.mp4');
INSERT INTO zn_commercials_scheduling (ID, IDCommercial, DateStart, DateEnd, Days, TimeList, Priority) VALUES
  (1, 30, '2090-01-01', '2090-12-31', '1111100', '600 1200', 1),
  (2, 31, '2090-01-01', '2090-12-31', '1111111', '700', 1),
  (3, 32, CURDATE(), CURDATE() + INTERVAL 1 DAY, '1111111', '930 1800', 1),
  (4, 33, CURDATE(), CURDATE(), '1111111', '930', 2);
)";

class CommercialsExportOnDatabase : public nuv::testing::EngineOnDatabase {
protected:
    void SetUp() override { start("engine_commercials_export", kData); }

    fs::path schedule_list(std::string_view channel) const {
        fs::path folder = shared() / "Data";
        if (!channel.empty()) folder /= channel;
        return folder / "ADVBanner" / "CommercialsSchedule.xml";
    }
    // The day document of TV2's folder for today plus `offset` days.
    fs::path day_document(std::int64_t offset) const {
        const domain::DateTime now = domain::local_now();
        const domain::Date day = domain::add_days({now.year, now.month, now.day}, offset);
        return shared() / "Data" / "TV2" / "ADVBanner" / fmt::format("{:04}", day.year) /
               fmt::format("{:04}{:02}{:02}.xml", day.year, day.month, day.day);
    }
    static void plant(const fs::path& file) {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << "vecchio";
    }
    static config::SettingsDoc document(const fs::path& file) {
        auto loaded = config::SettingsDoc::load(file);
        EXPECT_TRUE(loaded) << file;
        return loaded ? *loaded : config::SettingsDoc{};
    }
    // The "code" of every section of a schedule list, in order.
    static std::vector<std::string> listed_codes(const fs::path& file) {
        std::vector<std::string> codes;
        const config::SettingsDoc list = document(file);
        for (const config::SettingsSection& section : list.sections())
            codes.emplace_back(section.get("code", "?"));
        return codes;
    }
    std::vector<std::string> export_schedules(std::string_view channel) {
        return engine::export_commercials_schedules(*engine_, channel);
    }
    // The notes of a folder standing where a schedule list goes: the removal names the path,
    // the write gives the system's text.
    static std::string removal_failed(std::string_view channel, const fs::path& path) {
        return fmt::format("Programmazione dei commercial di {} non esportata: {}: {}", channel, path.string(),
                           std::generic_category().message(EISDIR));
    }
    static std::string write_failed(std::string_view channel) {
        return fmt::format("Programmazione dei commercial di {} non esportata: {}", channel,
                           std::generic_category().message(EISDIR));
    }
    // Whether a save's notes tell of a schedule that was not exported.
    static bool notes_an_export_failure(const json& saved) {
        for (const json& note : saved.value("notes", json::array()))
            if (note.get<std::string>().starts_with("Programmazione dei commercial")) return true;
        return false;
    }
};

using Texts = std::vector<std::string>;

TEST_F(CommercialsExportOnDatabase, SavingACommercialWritesItsChannelsScheduleList) {
    const std::string anna = login("anna", "TV1");
    json sheet = open(grid("commercials", anna), 30, anna)["Ok"];
    json saved = parsed(save(sheet["sheet"], R"("values": {"Title": "Spot nuovo"})", anna));
    ASSERT_TRUE(saved.contains("Ok")) << saved.dump();
    EXPECT_FALSE(notes_an_export_failure(saved["Ok"])) << saved.dump();

    const config::SettingsDoc list = document(schedule_list("TV1"));
    ASSERT_EQ(list.sections().size(), 1u);
    EXPECT_EQ(list.get("row0", "code", ""), "C30");
    EXPECT_EQ(list.get("row0", "title", ""), "Spot nuovo");
    EXPECT_EQ(list.get("row0", "time", ""), "600 1200");
    // Only the session's channel is written.
    EXPECT_FALSE(fs::exists(schedule_list("")));
    EXPECT_FALSE(fs::exists(shared() / "Data" / "TV2"));
}

TEST_F(CommercialsExportOnDatabase, AChannelThatExplodesItsDaysGetsDayDocumentsInsteadOfItsList) {
    plant(schedule_list("TV2"));
    plant(day_document(5));  // a day on which nothing plays any more
    const std::string anna = login("anna", "TV2");
    json sheet = open(grid("commercials", anna), 32, anna)["Ok"];
    json saved = parsed(save(sheet["sheet"], R"("values": {"Title": "Spot due bis"})", anna));
    ASSERT_TRUE(saved.contains("Ok")) << saved.dump();
    EXPECT_FALSE(notes_an_export_failure(saved["Ok"])) << saved.dump();

    EXPECT_FALSE(fs::exists(schedule_list("TV2")));
    const config::SettingsDoc today = document(day_document(0));
    EXPECT_EQ(today.get("h0930", "code1", ""), "C33");  // the common channel's first
    EXPECT_EQ(today.get("h0930", "code2", ""), "C32");
    EXPECT_EQ(today.get("h0930", "title2", ""), "Spot due bis");
    EXPECT_EQ(today.get("h1800", "code1", ""), "C32");
    EXPECT_EQ(document(day_document(1)).get("h0930", "code1", ""), "C32");
    EXPECT_FALSE(fs::exists(day_document(5)));
    EXPECT_FALSE(fs::exists(schedule_list("TV1")));
}

TEST_F(CommercialsExportOnDatabase, AllWritesEveryChannelAndThenTheCommonOne) {
    plant(schedule_list("TV3"));  // TV3 has no commercials left
    EXPECT_EQ(export_schedules("ALL"), Texts{});
    EXPECT_EQ(listed_codes(schedule_list("TV1")), Texts{"C30"});
    EXPECT_TRUE(fs::exists(day_document(0)));
    EXPECT_FALSE(fs::exists(schedule_list("TV2")));
    EXPECT_FALSE(fs::exists(schedule_list("TV3")));
    EXPECT_EQ(listed_codes(schedule_list("")), (Texts{"C31", "C33"}));  // by priority

    // Each failure is a note, in the order of the channels, and the channels after it go on.
    fs::remove_all(shared() / "Data");
    fs::create_directories(schedule_list("TV3"));
    fs::create_directories(schedule_list(""));
    EXPECT_EQ(export_schedules("ALL"), (Texts{removal_failed("TV3", schedule_list("TV3")), write_failed("Comune")}));
    EXPECT_EQ(listed_codes(schedule_list("TV1")), Texts{"C30"});
    EXPECT_TRUE(fs::exists(day_document(1)));

    // "CMN" is the common channel alone.
    fs::remove_all(shared() / "Data");
    EXPECT_EQ(export_schedules("CMN"), Texts{});
    EXPECT_EQ(listed_codes(schedule_list("")), (Texts{"C31", "C33"}));
    EXPECT_FALSE(fs::exists(shared() / "Data" / "TV1"));
}

TEST_F(CommercialsExportOnDatabase, WhatIsNotExportedAndWhy) {
    // A channel that does not resolve: nothing at all.
    EXPECT_EQ(export_schedules("TV9"), Texts{});
    EXPECT_FALSE(fs::exists(shared() / "Data"));
    // A common list that cannot be stored, where a folder stands.
    fs::create_directories(schedule_list(""));
    EXPECT_EQ(engine::write_commercials_schedule(*engine_, ""), Texts{write_failed("Comune")});
    // A title holding a control character, which XML does not admit, refuses the first day
    // document it is in: that file is left as it was, and the export ends there.
    schema_->run("UPDATE zn_commercials SET Title = CONCAT('Spot', CHAR(1)) WHERE ID = 32");
    plant(day_document(0));
    EXPECT_EQ(export_schedules("TV2"),
              Texts{"Programmazione dei commercial di TV2 non esportata: XML: il valore di h0930/title2 contiene il "
                    "carattere di controllo U+0001, che XML non ammette"});
    EXPECT_EQ(text_of(day_document(0)), "vecchio");
    EXPECT_FALSE(fs::exists(day_document(1)));
    fs::remove(day_document(0));
    schema_->run("UPDATE zn_commercials SET Title = 'Spot due' WHERE ID = 32");
    // A day document that cannot be stored ends the export of the days: the days after it
    // are left alone, and the old list is gone already.
    plant(schedule_list("TV2"));
    fs::create_directories(day_document(0));
    EXPECT_EQ(export_schedules("TV2"), Texts{write_failed("TV2")});
    EXPECT_FALSE(fs::exists(schedule_list("TV2")));
    EXPECT_FALSE(fs::exists(day_document(1)));
    // A channel whose acronym cannot name a folder writes nothing outside its own.
    schema_->run("UPDATE zn_channel SET Acronym = 'T/3' WHERE ID = 3");
    start_engine();
    EXPECT_EQ(export_schedules("T/3"),
              Texts{"Programmazione dei commercial di T/3 non esportata: il canale \"T/3\" non è un nome di cartella"});
    EXPECT_FALSE(fs::exists(shared() / "Data" / "T"));
    // A failed read of the schedule names the channel and the database's error.
    schema_->run("ALTER TABLE zn_commercials_scheduling DROP COLUMN TimeList");
    const Texts notes = export_schedules("TV1");
    ASSERT_EQ(notes.size(), 1u);
    // The server's own text ends with where it met the column, which differs between versions.
    EXPECT_TRUE(notes[0].starts_with(
        "Programmazione dei commercial di TV1 non esportata: database: Unknown column 's.TimeList'"))
        << notes[0];
    EXPECT_FALSE(fs::exists(schedule_list("TV1")));
}

// A link planted in place of a folder of the schedule files to a folder outside: TV1's list
// is not written there, TV3's stale list (it has no commercials) is not removed there, and
// TV2's day documents are not written there; each channel's note names the link, or the
// folder it looked for beneath it.
TEST_F(CommercialsExportOnDatabase, ALinkInPlaceOfAFolderOfTheScheduleWritesAndRemovesNothingOutside) {
    const fs::path outside = folder_.path() / "fuori";
    const auto refused = [](std::string_view channel, const fs::path& link) {
        return fmt::format("Programmazione dei commercial di {} non esportata: {}: è un collegamento o porta fuori "
                           "dalla sua cartella",
                           channel, link.string());
    };
    const struct {
        std::string channel;
        fs::path link;
        fs::path kept;  // the file the link would have the export write or remove
        fs::path named;
    } cases[] = {
        {"TV1", shared() / "Data" / "TV1" / "ADVBanner", outside / "CommercialsSchedule.xml", {}},
        {"TV1", shared() / "Data" / "TV1", outside / "ADVBanner" / "CommercialsSchedule.xml", {}},
        {"TV3", shared() / "Data" / "TV3" / "ADVBanner", outside / "CommercialsSchedule.xml", {}},
        {"TV2", day_document(0).parent_path(), outside / day_document(0).filename(), {}},
        // The stale list is looked for first: its folder is named.
        {"TV2", shared() / "Data" / "TV2", outside / "ADVBanner" / "CommercialsSchedule.xml",
         shared() / "Data" / "TV2" / "ADVBanner"},
    };
    for (const auto& c : cases) {
        fs::remove_all(shared() / "Data");
        fs::remove_all(outside);
        plant(c.kept);
        fs::create_directories(c.link.parent_path());
        fs::create_symlink(outside, c.link);
        EXPECT_EQ(export_schedules(c.channel), Texts{refused(c.channel, c.named.empty() ? c.link : c.named)}) << c.link;
        EXPECT_EQ(text_of(c.kept), "vecchio") << c.link;
        EXPECT_EQ(std::distance(fs::recursive_directory_iterator(outside), fs::recursive_directory_iterator()),
                  std::distance(c.kept.begin(), c.kept.end()) - std::distance(outside.begin(), outside.end()))
            << c.link;
    }
}

TEST_F(CommercialsExportOnDatabase, WithoutTheSchedulingTableNothingIsWrittenOrRemoved) {
    plant(schedule_list("TV1"));
    schema_->run("DROP TABLE zn_commercials_scheduling");
    start_engine();
    EXPECT_EQ(export_schedules("ALL"), Texts{});
    EXPECT_EQ(text_of(schedule_list("TV1")), "vecchio");
    EXPECT_FALSE(fs::exists(schedule_list("")));
}

TEST_F(CommercialsExportOnDatabase, DeletingACommercialRewritesTheSchedule) {
    plant(schedule_list("TV1"));
    const std::string anna = login("anna", "TV1");
    json deleted = parsed(run(fmt::format(R"({{"cmd": "delete", "grid": {}, "ids": [30]}})", grid("commercials", anna)),
                              anna));
    ASSERT_TRUE(deleted.contains("Ok")) << deleted.dump();
    EXPECT_EQ(deleted["Ok"]["deleted"], json({30})) << deleted.dump();
    EXPECT_FALSE(deleted["Ok"].contains("notes")) << deleted.dump();
    // TV1's last commercial is gone, and so is its list.
    EXPECT_FALSE(fs::exists(schedule_list("TV1")));
}

TEST(CommercialRecordField, NamesAreStoredInLowerCaseAndALaterValueReplaces) {
    struct Case {
        std::string name;
        std::string key;
    };
    const std::vector<Case> cases = {{"Title", "title"}, {"FILEAUDIO", "fileaudio"}, {"ÀRea_2", "Àrea_2"}};
    for (const Case& each : cases) {
        catalog::ColumnValues fields;
        engine::set_record_field(fields, each.name, domain::Value::text("primo"));
        engine::set_record_field(fields, each.key, domain::Value::integer(2));
        ASSERT_EQ(fields.size(), 1u) << each.name;
        EXPECT_EQ(fields.begin()->first, each.key);
        EXPECT_EQ(fields.begin()->second, domain::Value::integer(2));
    }
}

}  // namespace commercials_export_server_test
