// The built program started on a station's installation: a fixture shared folder whose
// configuration points at the harness's MariaDB (a schema of this suite's own), read the
// way a station's server reads it.

#include "installation.hpp"
#include "program_process.hpp"

#include <gtest/gtest.h>

#include <filesystem>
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

// Runs ffmpeg to make a WAV of a sine of `seconds` seconds.
void make_wav(const std::filesystem::path& path, int seconds) {
    ProgramProcess ffmpeg("/usr/bin/ffmpeg", {"-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                                              "sine=frequency=440:duration=" + std::to_string(seconds), "-ac", "1",
                                              path.string()});
    ASSERT_EQ(ffmpeg.wait(), 0) << ffmpeg.error_output();
}

// A request to the program with curl: the status code and the body.
std::pair<std::string, std::string> fetch(const TempFolder& scratch, const std::vector<std::string>& arguments) {
    const std::string body = (scratch / "body").string();
    std::vector<std::string> all = {"-s", "-o", body, "-w", "%{http_code}"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    ProgramProcess curl("/usr/bin/curl", all);
    curl.wait();
    return {curl.rest_of_output(), TempFolder::read(body)};
}

// Pre-listening through the built program: "play" checks the song's file under its source's
// folder and opens it; the media routes serve and convert that open file. A song's file, or
// its source's folder, swapped for a link to a file outside after "play" changes nothing the
// player gets (its bytes, its peaks, its MP3 copy are the checked file's), while a new "play"
// is refused. The control: the same requests before any swap.
TEST(ProgramStart, ThePlayerGetsTheFilePlayChecked) {
    ScratchSchema schema("start_play");
    TempFolder disk;
    const std::filesystem::path media = disk / "media";
    const std::filesystem::path outside = disk / "fuori";
    std::filesystem::create_directories(media);
    std::filesystem::create_directories(outside);
    make_wav(media / "a.wav", 1);
    make_wav(outside / "a.wav", 3);  // the file a link would lead to: three seconds, not one
    schema.run("INSERT INTO zn_channel (ID, Acronym, Name, Type, LengthFormat) VALUES (1, 'RD1', 'Radio Uno', 0, 0);"
               "INSERT INTO zn_source (ID, Name, Type, Path) VALUES (1, 'Disco', 0, '" + media.string() + "');"
               "INSERT INTO zn_songs (ID, Channel, Code, Title, Source, Filename) VALUES (1, 'RD1', 'S1', 'Alfa', '1', 'a.wav')");
    const Installation installation(schema);
    ProgramProcess server(kProgram, installation.arguments({"--web", "127.0.0.1:0", "--ffmpeg", "/usr/bin/ffmpeg"}));
    ASSERT_TRUE(server.started());
    std::string address;
    while (address.empty()) {
        const auto line = server.next_line();
        ASSERT_TRUE(line) << server.error_output_after(std::chrono::seconds(1));
        if (line->starts_with("Interfaccia web su ")) address = line->substr(19);
    }
    if (address.ends_with('/')) address.pop_back();
    const TempFolder scratch;
    const std::string checked = TempFolder::read(media / "a.wav");
    const auto play = [&] {
        return fetch(scratch, {"-X", "POST", "-H", "content-type: application/json", "--data",
                               R"({"cmd": "play", "table": "zn_songs", "id": 1})", address + "/api/command"})
            .second;
    };
    const auto token_of = [](const std::string& reply) {
        const std::string key = "\"token\":\"";
        const std::size_t at = reply.find(key);
        return at == std::string::npos ? std::string() : reply.substr(at + key.size(), 32);
    };
    // What the player gets for the token: the bytes, the peaks' duration, the copy's size.
    struct Served {
        std::string bytes;
        std::string peaks;
        std::size_t copy_size = 0;
    };
    const auto served = [&](const std::string& token) {
        Served got;
        got.bytes = fetch(scratch, {"-H", "Range: bytes=0-", address + "/api/media?token=" + token}).second;
        const std::string peaks = fetch(scratch, {address + "/api/peaks?token=" + token}).second;
        got.peaks = peaks.substr(0, peaks.find(','));
        got.copy_size = fetch(scratch, {address + "/api/media?copy=1&token=" + token}).second.size();
        return got;
    };

    const std::string control = token_of(play());
    ASSERT_EQ(control.size(), 32u);
    const Served expected = served(control);
    EXPECT_TRUE(expected.bytes == checked);
    EXPECT_EQ(expected.peaks, R"({"duration":1000)");
    EXPECT_GT(expected.copy_size, 0u);

    struct Case {
        std::string name;
        std::filesystem::path swapped;
        std::filesystem::path link_to;
    };
    const std::vector<Case> cases = {
        {"the song's file", media / "a.wav", outside / "a.wav"},
        {"the source's folder", media, outside},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string token = token_of(play());
        ASSERT_EQ(token.size(), 32u);
        const std::filesystem::path aside = c.swapped.string() + ".prima";
        std::filesystem::rename(c.swapped, aside);
        std::filesystem::create_symlink(c.link_to, c.swapped);
        const Served got = served(token);
        EXPECT_TRUE(got.bytes == checked) << got.bytes.size() << " bytes";
        EXPECT_EQ(got.peaks, expected.peaks);
        EXPECT_EQ(got.copy_size, expected.copy_size);
        EXPECT_NE(play().find("Alfa: il file è fuori dalla cartella della sua sorgente"), std::string::npos);
        std::filesystem::remove(c.swapped);
        std::filesystem::rename(aside, c.swapped);
    }
}

}  // namespace
}  // namespace nuv::testing
