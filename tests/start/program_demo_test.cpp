// The built program started as a process on in-memory catalogs: the summary lines, the
// catalog file's refusals, the listening address rules, and a client that reaches
// /api/info and the WebSocket snapshot of the running program.

#include "program_process.hpp"
#include "temp_folder.hpp"
#include "ws_client.hpp"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>

#include <string>
#include <vector>

namespace nuv::testing {
namespace {

// The port of the "Interfaccia web su http://127.0.0.1:{port}/" line.
std::uint16_t port_of(const std::string& line) {
    // The last colon is the one before the port, since the http: of the address has one too. stoi
    // throws when no digit follows it.
    const std::size_t colon = line.rfind(':');
    return static_cast<std::uint16_t>(std::stoi(line.substr(colon + 1)));
}

// Returns the status, a space and the body in one string, such as "200 {...}", so one value serves
// both checks. curl writes the body to a file and prints only the status, which keeps the two
// apart; wait() comes first so that the file is complete when it is read.
std::string http_get(std::uint16_t port, const std::string& target) {
    const TempFolder folder;
    const std::string body = (folder / "body").string();
    ProgramProcess curl("/usr/bin/curl", {"-s", "-o", body, "-w", "%{http_code}", "http://127.0.0.1:" +
                                              std::to_string(port) + target});
    curl.wait();
    return curl.rest_of_output() + " " + TempFolder::read(body);
}

TEST(ProgramDemo, StartsOnTheDemonstrationAndAnswersInfoAndSnapshot) {
    // Port 0 lets the system pick a free one, so the test cannot collide with another server. The
    // real port is known only from the web line.
    ProgramProcess server(kProgram, {"--demo", "300", "--web", "127.0.0.1:0"});
    ASSERT_TRUE(server.started());
    EXPECT_EQ(server.next_line(), "Catalogo: dimostrazione con 300 canzoni");
    EXPECT_EQ(server.next_line(), "Viste: in memoria (--views per salvarle in una cartella)");
    const auto web = server.next_line();
    // When the line is missing, the program's own error text is added to the failure.
    ASSERT_TRUE(web) << server.error_output_after(std::chrono::seconds(1));
    // rfind with position 0 tests only the start of the text, so the unknown port after it does
    // not matter.
    EXPECT_EQ(web->rfind("Interfaccia web su http://127.0.0.1:", 0), 0u) << *web;
    EXPECT_TRUE(web->ends_with("/")) << *web;
    const std::uint16_t port = port_of(web->substr(0, web->size() - 1));

    const std::string info = http_get(port, "/api/info");
    EXPECT_EQ(info.rfind("200 ", 0), 0u) << info;
    EXPECT_NE(info.find("1.10.27.2"), std::string::npos) << info;

    auto client = tools::WsClient::connect("127.0.0.1", port, "/api/ws");
    ASSERT_TRUE(client) << client.error();
    auto snapshot = client->receive();
    ASSERT_TRUE(snapshot) << snapshot.error();
    // These are plain searches in the raw text, so they also depend on the JSON being written
    // without spaces.
    EXPECT_NE(snapshot->find(R"("type":"snapshot")"), std::string::npos) << *snapshot;
    // The first message on a new connection is the snapshot, with the sequence number at 0.
    EXPECT_NE(snapshot->find(R"("seq":0)"), std::string::npos) << *snapshot;
    EXPECT_NE(snapshot->find(R"("login_required":false)"), std::string::npos) << *snapshot;
    EXPECT_NE(snapshot->find(R"("name":"songs")"), std::string::npos) << *snapshot;
    client->close();
}

// One launch of the program and what it must print. The cases fill the members by position, so a
// new member belongs at the end or every case has to change.
struct StartCase {
    std::string name;
    std::vector<std::string> arguments;
    // Entries of the form NAME=value for the started program.
    std::vector<std::string> environment;
    std::vector<std::string> lines;  // the summary, before the web line
    int exit_code;                   // -1: it keeps running
    // Compared whole, and only for the cases that end; the text of a running case is not looked
    // at.
    std::string error;
};

TEST(ProgramDemo, SummaryAndRefusalsOfTheStart) {
    const TempFolder folder;
    const std::string root = (folder / "root").string();
    const std::string shared = (folder / "shared").string();
    std::filesystem::create_directories(root);
    std::filesystem::create_directories(shared);
    const std::string good = folder.write("good.json", R"({"tables": [[["songs", "Canzoni", "Archivi"],
        [[[["ID", "Id", "normal", "integer"]]], [[[1]], [[2]]]]]]})").string();
    // Two columns, but the second row has a single cell. The message counts rows from 1, so it
    // names row 2.
    const std::string short_row = folder.write("short.json", R"({"tables": [[["songs", "Canzoni", "Archivi"],
        [[[["ID", "Id"], ["T", "Titolo"]]], [[[1, "a"]], [[2]]]]]]})").string();
    // The stray closing brace is the 13th character, the column that the expected parse error
    // names.
    const std::string broken = folder.write("broken.json", "{\"tables\": [}").string();
    const std::string missing = (folder / "missing.json").string();
    const std::string bound = "127.0.0.1:0";
    // The address is part of the message, so these cases use a fixed port and not port 0.
    const std::string token_needed = "il server web su 0.0.0.0:8097 risponde anche ad altri computer: serve un token "
                                     "(--token o NUV_TOKEN)\n";

    // The cases also fix the order of the start. A bad catalog file ends it before any summary
    // line, while a missing token or a generation error comes after both lines. An empty --token
    // counts as given: it hides the NUV_TOKEN=abc of the environment and leaves no token.
    const std::vector<StartCase> cases = {
        {"no shared folder", {"--root", root, "--web", bound}, {}, {
             "Catalogo: dimostrazione con 20000 canzoni (cartella condivisa non indicata in " + root +
                 "/Common_Configuration.xml)",
             "Viste: in memoria (--views per salvarle in una cartella)"}, -1, ""},
        {"no configuration", {"--shared", shared, "--web", bound}, {}, {
             "Catalogo: dimostrazione con 20000 canzoni (" + shared + "/Config/Zentaro_Configuration.xml non esiste)",
             "Viste: in memoria (--views per salvarle in una cartella)"}, -1, ""},
        {"catalog file wins over demo", {"--catalog", good, "--demo", "7", "--views", root, "--web", bound}, {}, {
             "Catalogo: " + good, "Viste: " + root}, -1, ""},
        {"demo of nothing", {"--demo", "0", "--web", bound, "--token", "t"}, {}, {
             "Catalogo: dimostrazione con 0 canzoni", "Viste: in memoria (--views per salvarle in una cartella)"}, -1,
         ""},
        {"missing catalog file", {"--catalog", missing}, {}, {}, 2,
         missing + ": No such file or directory (os error 2)\n"},
        {"catalog file is a folder", {"--catalog", root}, {}, {}, 2, root + ": Is a directory (os error 21)\n"},
        {"short row", {"--catalog", short_row}, {}, {}, 2,
         short_row + ": tabella songs: la riga 2 ha 1 cella, le colonne sono 2\n"},
        {"syntax", {"--catalog", broken}, {}, {}, 2,
         broken + ": parse error at line 1, column 13: syntax error while parsing value - unexpected '}'; expected "
                  "'[', '{', or a literal\n"},
        {"no token for every address", {"--demo", "1", "--web", "0.0.0.0:8097"}, {"NUV_TOKEN="},
         {"Catalogo: dimostrazione con 1 canzoni", "Viste: in memoria (--views per salvarle in una cartella)"}, 2,
         token_needed},
        {"an empty --token is none", {"--demo", "1", "--token", "", "--web", "0.0.0.0:8097"}, {"NUV_TOKEN=abc"},
         {"Catalogo: dimostrazione con 1 canzoni", "Viste: in memoria (--views per salvarle in una cartella)"}, 2,
         token_needed},
        {"generation", {"generate", "--demo", "1"}, {}, {
             "Catalogo: dimostrazione con 1 canzoni", "Viste: in memoria (--views per salvarle in una cartella)"}, 2,
         "manca --from\n"},
        // The demonstration's day opens; it has no template to make it with.
        {"generation on the demonstration", {"generate", "--demo", "1", "--from", "2024-01-08", "--template", "x"}, {}, {
             "Catalogo: dimostrazione con 1 canzoni", "Viste: in memoria (--views per salvarle in una cartella)"}, 2,
         "template x non trovato; quelli della generazione: \n"},
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramProcess server(kProgram, c.arguments, c.environment);
        ASSERT_TRUE(server.started());
        // next_line may hold no line, and then the comparison fails as it does for a wrong text.
        for (const std::string& line : c.lines) EXPECT_EQ(server.next_line(), line);
        if (c.exit_code < 0) {
            const auto web = server.next_line();
            ASSERT_TRUE(web) << server.error_output_after(std::chrono::seconds(1));
            EXPECT_EQ(web->rfind("Interfaccia web su http://127.0.0.1:", 0), 0u) << *web;
            // A running server does not end by itself, so the wait below must not be reached.
            continue;
        }
        EXPECT_EQ(server.wait(), c.exit_code);
        // Nothing may follow the summary lines already read; in particular a refused start prints
        // no web line.
        EXPECT_EQ(server.rest_of_output(), "");
        EXPECT_EQ(server.error_output(), c.error);
    }
}

TEST(ProgramDemo, TokenLineAndAPortInUse) {
    ProgramProcess first(kProgram, {"--demo", "5", "--web", "127.0.0.1:0"}, {"NUV_TOKEN=s3cret"});
    // Passes over the two summary lines, so that the next one read is the web line.
    first.next_line();
    first.next_line();
    const auto web = first.next_line();
    ASSERT_TRUE(web);
    EXPECT_TRUE(web->ends_with("/ (con token)")) << *web;
    // Cut at the suffix, so that the port is the last thing in the text.
    const std::uint16_t port = port_of(web->substr(0, web->find("/ (con token)")));
    // The request carries no token. Only the status and the space after it are compared, not the
    // body.
    EXPECT_EQ(http_get(port, "/api/info").substr(0, 4), "401 ");

    const std::string address = "127.0.0.1:" + std::to_string(port);
    // The first server is still alive here and holds the port. A failed listen ends with 1, while
    // bad arguments and refusals end with 2.
    ProgramProcess second(kProgram, {"--demo", "5", "--web", address});
    EXPECT_EQ(second.wait(), 1);
    // Only the start is compared, since the rest is the reason for the failure.
    EXPECT_EQ(second.error_output().rfind("server web su " + address + ": ", 0), 0u) << second.error_output();
    // The summary is printed before the port is opened, and the web line only after that succeeds.
    EXPECT_EQ(second.rest_of_output(), "Catalogo: dimostrazione con 5 canzoni\n"
                                       "Viste: in memoria (--views per salvarle in una cartella)\n");
}

TEST(ProgramDemo, UsageVersionAndArgumentsThatAreNoText) {
    ProgramProcess version(kProgram, {"-V"});
    EXPECT_EQ(version.wait(), 0);
    EXPECT_EQ(version.rest_of_output(), "nuv-server 1.10.27.2 (27/10/2026 08:52)\n");

    ProgramProcess unknown(kProgram, {"--bogus"});
    EXPECT_EQ(unknown.wait(), 2);
    // The usage follows the error line, and only its beginning is fixed, so new options do not
    // break the test.
    EXPECT_EQ(unknown.error_output().rfind("argomento sconosciuto: --bogus\nnuv-server [--web", 0), 0u);

    // The byte FF never occurs in UTF-8. The message shows it as the replacement character U+FFFD,
    // which is EF BF BD, so the error output is itself valid text.
    ProgramProcess bytes(kProgram, {"--channel", "\xff"});
    EXPECT_EQ(bytes.wait(), 2);
    EXPECT_EQ(bytes.error_output(), "argomento non valido (non UTF-8): \xEF\xBF\xBD\n");
}

}  // namespace
}  // namespace nuv::testing
