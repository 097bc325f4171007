// "export_template" on the MySQL catalog of the harness's MariaDB with a temporary shared
// folder: the stored template written as {shared}/Data[/{channel}]/Template/{name}.xml and
// each of its clocks once beside it in the template's channel, every file between its Start
// and End log lines; a clock deleted meanwhile or named with no file name told in the notes;
// a template named with no file name writing nothing; the refusals before any file.

#include "catalog/clocks/template_records.hpp"
#include "catalog/tables_and_channels.hpp"
#include "config/settings_doc.hpp"
#include "engine/templates/template_export.hpp"
#include "engine_on_database.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using nlohmann::json;
using nuv::testing::invalid;
using nuv::testing::parsed;
namespace fs = std::filesystem;

// Template 41 of R1 runs the common clock Alba at 08:00 on Monday to Wednesday and the clock
// named ".." on Thursday; templates 44 to 46 have names that other programs could store but
// that are no file name; 47 belongs to R2. Ivo may only read the templates.
constexpr const char* kTemplateExportData = R"(
INSERT INTO zn_channel (ID, Acronym, Name, Type, LengthFormat) VALUES (1, 'R1', 'Radio Uno', 0, 0), (2, 'R2', 'Radio Due', 0, 0);
INSERT INTO zn_users (User, Pwd, UserType) VALUES ('anna', 'a', 'M'), ('ivo', 'i', 'M');
INSERT INTO zn_userrights (User, Channel, Operation, Rights) VALUES ('ivo', NULL, 'MENU-SCHEDULE-TEMPLATE', 2);
INSERT INTO zn_songs (ID, Channel, Code, Title, Artist, Filename) VALUES (5, 'R1', 'S5', 'Cinque', 'Cantante', 'cinque.mp3');
INSERT INTO zn_clock_list (ID, Channel, Name, Duration) VALUES (5, '', 'Alba', 3600000), (6, 'R1', '..', 3600000);
INSERT INTO zn_clock_element (ID, ID_Clock, Position, Table_Element, ID_Element, Title, Note) VALUES
  (11, 5, 1, 'zn_songs', 5, 'Cinque', ''), (12, 6, 1, 'zn_songs', 5, 'Cinque', '');
INSERT INTO zn_template (ID, Channel, Name, Type) VALUES (41, 'R1', 'Settimana', 0), (44, 'R1', '..', 0),
  (45, 'R1', 'su/giu', 0), (46, 'R1', 'c:\\prova', 0), (47, 'R2', 'Lontano', 0), (48, 'R1', 'Vuoto', 0);
INSERT INTO zn_template_week (ID, Channel, ID_Template, ID_Clock, DayOfWeek, BeginHour) VALUES
  (101, 'R1', 41, 5, 1, 28800000), (102, 'R1', 41, 5, 2, 28800000), (103, 'R1', 41, 5, 3, 28800000),
  (104, 'R1', 41, 6, 4, 28800000), (105, 'R1', 44, 5, 1, 0), (106, 'R1', 45, 5, 1, 0), (107, 'R1', 46, 5, 1, 0);
)";

class TemplateExportOnDatabase : public nuv::testing::EngineOnDatabase {
protected:
    void SetUp() override { start("engine_template_export", kTemplateExportData); }

    json export_template(std::int64_t id, const std::string& session) {
        return parsed(run(fmt::format(R"({{"cmd": "export_template", "id": {}}})", id), session));
    }

    // The lines of today's engine log without their times.
    std::vector<std::string> logged() {
        std::vector<std::string> lines;
        const std::string log = todays_log();
        for (std::size_t at = 0; at < log.size();) {
            const std::size_t end = log.find("\r\n", at);
            lines.push_back(log.substr(at + 13, end - at - 13));  // "HH:MM:SS.mmm "
            at = end + 2;
        }
        return lines;
    }

    // Every regular file under the temporary folder, the engine log's folder left out.
    std::vector<std::string> exported_files() {
        std::vector<std::string> found;
        for (const auto& entry : fs::recursive_directory_iterator(folder_.path()))
            if (entry.is_regular_file() && entry.path().string().find("/Log/") == std::string::npos)
                found.push_back(fs::relative(entry.path(), folder_.path()).generic_string());
        std::sort(found.begin(), found.end());
        return found;
    }
};

TEST_F(TemplateExportOnDatabase, AClockOnThreeDaysIsWrittenOnceBesideTheTemplate) {
    const std::string anna = login("anna", "R1");
    EXPECT_EQ(export_template(41, anna)["Ok"],
              json::parse(R"({"type": "exported", "ok": true, "message": "Template Settimana esportato",
                              "notes": ["Clock .. non esportato: il nome non è un nome di file"]})"));
    EXPECT_EQ(exported_files(),
              (std::vector<std::string>{"shared/Data/R1/Clocks/Alba.xml", "shared/Data/R1/Template/Settimana.xml"}));
    const fs::path file = shared() / "Data" / "R1" / "Template" / "Settimana.xml";
    const fs::path clock = shared() / "Data" / "R1" / "Clocks" / "Alba.xml";
    EXPECT_EQ(logged(), (std::vector<std::string>{
                            "(Channel:R1)(Type:6)Start export template " + file.string(),
                            "(Channel:R1)(Type:6)Start export clock " + clock.string() + " Template : " + file.string(),
                            "(Channel:R1)(Type:6)End export clock " + clock.string() + " Template : " + file.string(),
                            "(Channel:R1)(Type:6)End export template " + file.string(),
                        }));
    auto document = nuv::config::SettingsDoc::load(file);
    ASSERT_TRUE(document);
    EXPECT_EQ(document->sections().size(), 5u);  // the header and four rows
}

TEST_F(TemplateExportOnDatabase, AClockDeletedMeanwhileIsNotedAndTheOthersAreWritten) {
    nuv::catalog::TemplateRecord record;
    record.id = 41;
    record.channel = "R1";
    record.name = "Settimana";
    record.week = {{0, 101, 1, 0, 99, "Perso", "", 3600000}, {0, 102, 1, 3600000, 5, "Alba", "", 3600000}};
    nuv::catalog::ResolvedChannel channel;
    channel.code = "R1";
    const fs::path file = shared() / "Data" / "R1" / "Template" / "Settimana.xml";
    EXPECT_EQ(nuv::engine::export_template_clocks(*engine_, channel, record, file),
              std::vector<std::string>{"Clock Perso non trovato: non esportato"});
    EXPECT_EQ(exported_files(), std::vector<std::string>{"shared/Data/R1/Clocks/Alba.xml"});
    EXPECT_EQ(logged().size(), 4u);  // Start and End of both clocks
}

TEST_F(TemplateExportOnDatabase, ANameThatIsNoFileNameWritesNothing) {
    const std::string anna = login("anna", "R1");
    for (const auto& [id, name] : std::vector<std::pair<std::int64_t, std::string>>{
             {44, ".."}, {45, "su/giu"}, {46, "c:\\prova"}}) {
        const json answer = export_template(id, anna)["Ok"];
        EXPECT_EQ(answer.value("ok", true), false) << name;
        EXPECT_EQ(answer.value("message", ""),
                  "Attenzione: Template " + name + " non esportato: il nome non è un nome di file");
    }
    EXPECT_EQ(exported_files(), std::vector<std::string>{});
    EXPECT_EQ(logged(), std::vector<std::string>{});
}

TEST_F(TemplateExportOnDatabase, ATemplateWithoutRowsIsWrittenEmptyAndSaidSo) {
    const std::string anna = login("anna", "R1");
    EXPECT_EQ(export_template(48, anna)["Ok"],
              json::parse(R"({"type": "exported", "ok": false,
                              "message": "Attenzione: Template Vuoto non esportato\nNessun elemento da esportare"})"));
    EXPECT_EQ(exported_files(), std::vector<std::string>{"shared/Data/R1/Template/Vuoto.xml"});
}

TEST_F(TemplateExportOnDatabase, RefusalsComeBeforeAnyFile) {
    const std::string anna = login("anna", "R1");
    const std::string ivo = login("ivo", "R1");
    struct Case {
        const char* why;
        std::int64_t id;
        const std::string& session;
        const char* reason;
    };
    const Case cases[] = {
        {"no such template", 99, anna, "elemento non trovato (forse cancellato)"},
        {"read-only rights", 41, ivo, "esportazione non permessa"},
        {"a template of another channel", 47, anna, "l'elemento è di un altro canale"},
    };
    for (const Case& c : cases) EXPECT_EQ(run(fmt::format(R"({{"cmd": "export_template", "id": {}}})", c.id), c.session),
                                          invalid(c.reason))
                                    << c.why;
    engine_->start.site.reset();
    EXPECT_EQ(run(R"({"cmd": "export_template", "id": 41})", anna), invalid("nessuna cartella condivisa: non si esporta"));
    EXPECT_EQ(exported_files(), std::vector<std::string>{});
}

}  // namespace
