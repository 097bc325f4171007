// "export_clock" on the MySQL catalog of the harness's MariaDB with a temporary shared folder:
// the stored clock written as {shared}/Data[/{channel}]/Clocks/{name}.xml between its Start and
// End log lines, rows whose element is gone left out with a note, names that are no file name
// refused without writing anything, and the refusals before any file is touched.

#include "config/settings_doc.hpp"
#include "engine_on_database.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace clock_export_server_test {

using nlohmann::json;
using nuv::testing::invalid;
using nuv::testing::parsed;
namespace fs = std::filesystem;

// Clock 1 is common, with two songs and a note; clock 4 belongs to TVP; clock 5 has no rows;
// clocks 2, 3 and 6 have names that other programs could store but that are no file name.
// Ivo may only read the clocks of RDX.
constexpr const char* kData = R"(
INSERT INTO zn_channel (ID, Acronym, Name, Type, LengthFormat) VALUES (1, 'RDX', 'Radio X', 0, 0), (2, 'TVP', 'Tele P', 1, 1);
INSERT INTO zn_users (User, Pwd, UserType) VALUES ('anna', 'a', 'M'), ('ivo', 'i', 'M');
INSERT INTO zn_userrights (User, Channel, Operation, Rights) VALUES ('ivo', 'RDX', 'MENU-SCHEDULE-CLOCKS', 2);
INSERT INTO zn_songs (ID, Channel, Code, Title, Artist, Filename) VALUES
  (5, 'RDX', 'S5', 'Cinque', 'Cantante', 'cinque.mp3'), (6, 'RDX', 'S6', 'Sei', 'Altro', 'sei.mp3');
INSERT INTO zn_clock_list (ID, Channel, Name, ReplaceName) VALUES
  (1, '', 'Mattino', 'Mattino'), (2, '', 'su/giu', ''), (3, '', '..', ''), (4, 'TVP', 'Sera', ''),
  (5, '', 'Vuoto', ''), (6, '', 'c:\\prova', '');
INSERT INTO zn_clock_element (ID, ID_Clock, Position, Table_Element, ID_Element, Title, Note) VALUES
  (11, 1, 1, 'zn_songs', 5, 'Cinque', ''), (12, 1, 2, 'zn_songs', 6, 'Sei', ''),
  (13, 1, 3, 'NOTE', 0, 'Notizie', 'Notizie'), (21, 2, 1, 'zn_songs', 5, 'Cinque', ''),
  (31, 3, 1, 'zn_songs', 5, 'Cinque', ''), (41, 4, 1, 'zn_songs', 5, 'Cinque', ''),
  (61, 6, 1, 'zn_songs', 5, 'Cinque', '');
)";

class ClockExportOnDatabase : public nuv::testing::EngineOnDatabase {
protected:
    void SetUp() override { start("engine_clock_export", kData); }

    json export_clock(std::int64_t id, const std::string& session) {
        return parsed(run(fmt::format(R"({{"cmd": "export_clock", "id": {}}})", id), session));
    }

    // The lines of today's engine log without their times.
    std::vector<std::string> log_lines() {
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
    std::vector<std::string> files_written() {
        std::vector<std::string> found;
        for (const auto& entry : fs::recursive_directory_iterator(folder_.path()))
            if (entry.is_regular_file() && entry.path().string().find("/Log/") == std::string::npos)
                found.push_back(fs::relative(entry.path(), folder_.path()).generic_string());
        return found;
    }

    std::vector<std::string> sections_of(const fs::path& file) {
        auto document = nuv::config::SettingsDoc::load(file);
        EXPECT_TRUE(document) << file;
        std::vector<std::string> names;
        if (document)
            for (const auto& section : document->sections()) names.push_back(section.name());
        return names;
    }
};

TEST_F(ClockExportOnDatabase, ACommonClockGoesToTheCommonClocksFolderBetweenItsLogLines) {
    const std::string anna = login("anna");
    const fs::path file = shared() / "Data" / "Clocks" / "Mattino.xml";
    EXPECT_EQ(export_clock(1, anna), json::parse(R"({"Ok": {"type": "exported", "ok": true,
                                                           "message": "Clock Mattino esportato"}})"));
    EXPECT_EQ(sections_of(file), (std::vector<std::string>{"Header", "row1", "row2", "row3"}));
    EXPECT_EQ(log_lines(), (std::vector<std::string>{"(Channel:RDX)(Type:6)Start export clock " + file.string(),
                                                     "(Channel:RDX)(Type:6)End export clock " + file.string()}));
    EXPECT_EQ(files_written(), std::vector<std::string>{"shared/Data/Clocks/Mattino.xml"});
}

TEST_F(ClockExportOnDatabase, ASongDeletedMeanwhileIsLeftOutWithItsNote) {
    const std::string anna = login("anna");
    schema_->run("DELETE FROM zn_songs WHERE ID = 6");
    EXPECT_EQ(export_clock(1, anna)["Ok"],
              json::parse(R"({"type": "exported", "ok": true, "message": "Clock Mattino esportato",
                              "notes": ["Mattino: zn_songs 6 (Sei) non trovato, riga non esportata"]})"));
    // The rows keep their places in the clock: the missing second row leaves a gap.
    EXPECT_EQ(sections_of(shared() / "Data" / "Clocks" / "Mattino.xml"),
              (std::vector<std::string>{"Header", "row1", "row3"}));
}

TEST_F(ClockExportOnDatabase, ANameThatIsNoFileNameWritesNothing) {
    const std::string anna = login("anna");
    for (const auto& [id, name] : std::vector<std::pair<std::int64_t, std::string>>{
             {2, "su/giu"}, {3, ".."}, {6, "c:\\prova"}}) {
        const json answer = export_clock(id, anna)["Ok"];
        EXPECT_EQ(answer.value("ok", true), false) << name;
        EXPECT_EQ(answer.value("message", ""), "Attenzione: Clock " + name + " non esportato: il nome non è un nome di file");
    }
    EXPECT_EQ(files_written(), std::vector<std::string>{});
    EXPECT_EQ(log_lines(), std::vector<std::string>{});
}

TEST_F(ClockExportOnDatabase, AClockWithoutRowsIsWrittenEmptyAndSaidSo) {
    const std::string anna = login("anna");
    EXPECT_EQ(export_clock(5, anna)["Ok"],
              json::parse(R"({"type": "exported", "ok": false,
                              "message": "Attenzione: Clock Vuoto non esportato\nNessun elemento da esportare"})"));
    EXPECT_EQ(sections_of(shared() / "Data" / "Clocks" / "Vuoto.xml"), std::vector<std::string>{});
}

TEST_F(ClockExportOnDatabase, AFolderThatCannotBeMadeFailsTheExportAfterItsLogLines) {
    const std::string anna = login("anna");
    fs::create_directories(shared());
    std::ofstream(shared() / "Data") << "not a folder";
    const fs::path file = shared() / "Data" / "Clocks" / "Mattino.xml";
    const json answer = export_clock(1, anna)["Ok"];
    EXPECT_EQ(answer.value("ok", true), false);
    EXPECT_EQ(answer.value("message", ""), "Attenzione: Clock Mattino non esportato: " +
                                               (shared() / "Data" / "Clocks").string() + ": Not a directory");
    EXPECT_EQ(log_lines().size(), 2u);
}

// The clocks folder, or the data folder above it, swapped for a link to a folder outside after
// a first export: the export is refused, naming the link, and the file outside keeps its bytes.
TEST_F(ClockExportOnDatabase, ALinkInPlaceOfAFolderOfTheExportWritesNothingOutside) {
    const std::string anna = login("anna");
    const fs::path outside = folder_.path() / "fuori";
    const struct {
        fs::path link;
        fs::path kept;  // the file the link would have the export overwrite
    } cases[] = {
        {shared() / "Data" / "Clocks", outside / "Mattino.xml"},
        {shared() / "Data", outside / "Clocks" / "Mattino.xml"},
    };
    for (const auto& c : cases) {
        fs::remove_all(shared() / "Data");
        fs::remove_all(outside);
        ASSERT_EQ(export_clock(1, anna)["Ok"].value("ok", false), true) << c.link;
        fs::create_directories(c.kept.parent_path());
        std::ofstream(c.kept) << "kept";
        fs::remove_all(c.link);
        fs::create_symlink(outside, c.link);
        const json answer = export_clock(1, anna)["Ok"];
        EXPECT_EQ(answer.value("ok", true), false) << c.link;
        EXPECT_EQ(answer.value("message", ""), "Attenzione: Clock Mattino non esportato: " + c.link.string() +
                                                   ": è un collegamento o porta fuori dalla sua cartella");
        std::ifstream in(c.kept);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "kept") << c.link;
        EXPECT_TRUE(fs::is_symlink(c.link));
    }
}

TEST_F(ClockExportOnDatabase, RefusalsComeBeforeAnyFile) {
    const std::string anna = login("anna");
    const std::string ivo = login("ivo");
    struct Case {
        const char* why;
        std::int64_t id;
        const std::string& session;
        const char* reason;
    };
    const Case cases[] = {
        {"no such clock", 99, anna, "elemento non trovato (forse cancellato)"},
        {"read-only rights", 1, ivo, "esportazione non permessa"},
        {"a clock of another channel", 4, anna, "l'elemento è di un altro canale"},
    };
    for (const Case& c : cases) EXPECT_EQ(run(fmt::format(R"({{"cmd": "export_clock", "id": {}}})", c.id), c.session),
                                          invalid(c.reason))
                                    << c.why;
    engine_->start.site.reset();
    EXPECT_EQ(run(R"({"cmd": "export_clock", "id": 1})", anna), invalid("nessuna cartella condivisa: non si esporta"));
    EXPECT_EQ(files_written(), std::vector<std::string>{});
    EXPECT_EQ(log_lines(), std::vector<std::string>{});
}

}  // namespace clock_export_server_test
