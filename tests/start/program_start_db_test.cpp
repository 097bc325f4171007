// The built program started on a station's installation: a fixture shared folder whose
// configuration points at the harness's MariaDB (a schema of this suite's own), read the
// way a station's server reads it.

#include "installation.hpp"
#include "program_process.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nuv::testing {
namespace {

TEST(ProgramStart, SummaryOfAStationInstallation) {
    ScratchSchema schema("start");
    schema.run(R"(INSERT INTO zn_channel (ID, Acronym, Name, Type, LengthFormat) VALUES
                    (1, 'RD1', 'Radio Uno', 0, 0), (2, 'TV1', 'Tele Uno', 2, 1);
                  INSERT INTO zn_users (User, Pwd, UserType) VALUES ('mario', 'pw', 'A'), ('anna', 'pw', 'U'))");
    const Installation installation(schema);
    const std::string root = installation.root();
    const std::string shared = installation.shared();

    ProgramProcess server(kProgram, installation.arguments({"--web", "127.0.0.1:0", "--ffmpeg", root}));
    ASSERT_TRUE(server.started());
    const std::vector<std::string> expected = {
        "Lingua English: " + root + "/Language/Velmo Zentaro/English.xml non trovato, intestazioni con i nomi dei campi",
        installation.database_line(schema.name()),
        "Canale predefinito: ALL (Radio, durate Millisecond); canali: ALL, CMN, RD1, TV1",
        "Viste: " + shared + "/Data/View/Zentaro",
        "Utenti: 2, si entra con il login",
        "Importazione: ffprobe (ffmpeg non trovato: niente conversioni né copertine)",
        "Programma VB non indicato (--vb): Hosmer e impronte non partono",
        "Codici nuovi: modo 1 (6 caratteri); campi obbligatori: codice, titolo, artist, year",
    };
    for (const std::string& line : expected) {
        const auto read = server.next_line();
        ASSERT_TRUE(read) << "expected " << line << "\n" << server.error_output_after(std::chrono::seconds(1));
        EXPECT_EQ(*read, line);
    }
    const auto web = server.next_line();
    ASSERT_TRUE(web);
    EXPECT_EQ(web->rfind("Interfaccia web su http://127.0.0.1:", 0), 0u) << *web;

    // A channel of its own: its code, kind and lengths, its views folder; no users.
    schema.run("DELETE FROM zn_users");
    ProgramProcess tv(kProgram, installation.arguments({"--web", "127.0.0.1:0", "--channel", "tv1", "--vb", root}));
    std::vector<std::string> lines;
    for (int i = 0; i < 9; ++i) lines.push_back(tv.next_line().value_or("(none)"));
    EXPECT_EQ(lines[2], "Canale predefinito: TV1 (Tv, durate FramePal); canali: ALL, CMN, RD1, TV1");
    EXPECT_EQ(lines[3], "Viste: " + shared + "/Data/View/Zentaro/TV1");
    EXPECT_EQ(lines[4], "Utenti: nessuno, si entra senza login");
    EXPECT_EQ(lines[5], "Importazione: ffmpeg e ffprobe");
    EXPECT_EQ(lines[6], "Programma VB: " + root + " (Hosmer e impronte)");
}

TEST(ProgramStart, RefusalsOfTheStart) {
    ScratchSchema schema("start_refusals");
    schema.run("INSERT INTO zn_channel (ID, Acronym, Name) VALUES (1, 'RD1', 'Radio Uno')");
    const Installation installation(schema);

    ProgramProcess unknown(kProgram, installation.arguments({"--channel", "XX"}));
    EXPECT_EQ(unknown.wait(), 2);
    EXPECT_EQ(unknown.error_output(), "Database: database: canale XX non trovato\n");
    EXPECT_NE(unknown.rest_of_output().find(installation.database_line(schema.name()) + "\n"), std::string::npos);

    ProgramProcess open(kProgram, installation.arguments({"--web", "0.0.0.0:8097"}), {"NUV_TOKEN="});
    EXPECT_EQ(open.wait(), 2);
    EXPECT_EQ(open.error_output(), "il server web su 0.0.0.0:8097 risponde anche ad altri computer: serve un token "
                                   "(--token o NUV_TOKEN)\n");

    // A port another server holds.
    ProgramProcess holder(kProgram, installation.arguments({"--web", "127.0.0.1:0"}));
    std::string web;
    for (int i = 0; i < 9; ++i) web = holder.next_line().value_or("");
    ASSERT_EQ(web.rfind("Interfaccia web su http://", 0), 0u) << web;
    const std::string address = web.substr(26, web.size() - 27);
    ProgramProcess taken(kProgram, installation.arguments({"--web", address}));
    EXPECT_EQ(taken.wait(), 1);
    EXPECT_EQ(taken.error_output().rfind("server web su " + address + ": ", 0), 0u) << taken.error_output();

    // A configuration the server cannot read.
    TempFolder broken;
    const std::string main = broken.write("Config/Zentaro_Configuration.xml", "<Settings><root><db_server>x</db_port></root></Settings>").string();
    ProgramProcess unreadable(kProgram, {"--shared", broken.path().string(), "--root", installation.root()});
    EXPECT_EQ(unreadable.wait(), 2);
    EXPECT_EQ(unreadable.error_output().rfind(main + ": ", 0), 0u) << unreadable.error_output();
}

}  // namespace
}  // namespace nuv::testing
