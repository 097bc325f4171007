// The web client as the program carries it: every route answers the bytes of its file under
// web/ with its content type and "no-cache", the index page with its version filled in, and
// without the access token even when one is configured.

#include "server/web_client.hpp"
#include "server_fixture.hpp"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace nuv::testing {
namespace web_client_test {

std::string read_web_file(const std::string& name) {
    std::ifstream in(std::filesystem::path(NUV_WEB_DIR) / name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::size_t occurrences(const std::string& text, const std::string& piece) {
    std::size_t n = 0;
    for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size())) ++n;
    return n;
}

TEST(WebClient, EveryFileIsServedAsStoredWithItsHeaders) {
    const auto& files = server::web_client_files();
    ASSERT_EQ(files.size(), 25u);
    EXPECT_EQ(files.front().path, "/");
    EXPECT_EQ(files.back().path, "/style.css");
    // The program's own file list, served by a server with a token: the files ask for none.
    RunningServer served([&] {
        ServerOptions options;
        options.with_token("s3cr+t");
        options.files = files;
        return options;
    }());
    for (const server::StaticFile& file : files) {
        const std::string path(file.path);
        const std::string name = path == "/" ? "index.html" : path.substr(1);
        // The table script is the server's own, written from its table of tables.
        const std::string stored = path == "/tables.js" ? server::table_traits_script() : read_web_file(name);
        const std::string expected =
            path == "/" ? server::index_page(stored, server::kProgramVersion, server::kProgramVersionDate) : stored;
        for (const std::string& target : {path, path + "?v=1.10.27.2&x=%zz"}) {
            const HttpResult result = curl({served.url(target)});
            EXPECT_EQ(result.status, 200) << target;
            EXPECT_EQ(result.body, expected) << target;
            EXPECT_EQ(result.header("Cache-Control"), "no-cache") << target;
            const std::string type = name.ends_with(".js")    ? "text/javascript; charset=utf-8"
                                     : name.ends_with(".css") ? "text/css; charset=utf-8"
                                                              : "text/html; charset=utf-8";
            EXPECT_EQ(result.header("Content-Type"), type) << target;
        }
    }
    EXPECT_EQ(curl({served.url("/api/info")}).status, 401);
    for (const char* target : {"/index.html", "/favicon.ico", "/web/app.js", "/App.js"})
        EXPECT_EQ(curl({served.url(target)}).status, 404) << target;
}

TEST(WebClient, IndexPageCarriesTheVersionAndNoPlaceholder) {
    const std::string page = std::string(server::web_client_files().front().body);
    EXPECT_EQ(page.find("__NUV_VERSION"), std::string::npos);
    EXPECT_EQ(occurrences(page, std::string(server::kProgramVersion)), 25u);
    EXPECT_EQ(occurrences(page, std::string(server::kProgramVersionDate)), 1u);
    EXPECT_NE(page.find(">v 1.10.27.2 27/10/2026 08:52<"), std::string::npos);
    // The scripts in their order, the shell last and the player just before it.
    const std::vector<std::string> scripts{"tables", "grid", "sheet", "events", "multi", "rulesets", "import", "ftree",
                                           "packets", "devmgr", "playlist", "compose", "notes", "clock",
                                           "template", "sched", "gendialog", "printdialog", "logs", "database", "setup",
                                           "player", "app"};
    std::size_t at = 0;
    for (const std::string& script : scripts) {
        const std::size_t found = page.find("<script src=\"" + script + ".js?v=1.10.27.2\"></script>", at);
        ASSERT_NE(found, std::string::npos) << script;
        at = found + 1;
    }
    EXPECT_EQ(occurrences(page, "<script"), 23u);
}

TEST(WebClient, IndexPagePlaceholders) {
    struct Case {
        std::string stored;
        std::string page;
    };
    const std::vector<Case> cases{
        {"__NUV_VERSION__", "V"},
        {"__NUV_VERSION_DATE__", "D"},
        {"__NUV_VERSION____NUV_VERSION_DATE__", "VD"},
        {"a__NUV_VERSION__b__NUV_VERSION__", "aVbV"},
        {"__NUV_VERSION_", "__NUV_VERSION_"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(server::index_page(c.stored, "V", "D"), c.page) << c.stored;
}

}  // namespace web_client_test
}  // namespace nuv::testing
