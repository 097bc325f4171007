// The HTTP routes through a real client (curl) against the real server: statuses, headers
// and texts of the files, the token check, info and snapshot, the command endpoint and the
// image route, the host checks and the connection limits.

#include "server_fixture.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

namespace nuv::testing {
namespace server_routes_test {

// Each test starts its own RunningServer, sends it requests and compares what comes back with
// literal statuses, texts and headers. Where a test has a table of Case rows, the rows run in
// order against that one server, so state such as the request counter carries over from row to
// row. Tests that call stop_engine() do it near their end: the web server stays up without its
// engine, and the last requests show which answers still work and which turn into 503. The final
// test leaves curl aside and holds raw sockets through connect_raw and closed_within, because it
// needs clients that connect and then stay silent.
const std::string kJson = "Content-Type: application/json";

TEST(ServerRoutes, WebClientFilesAndUnknownPaths) {
    RunningServer running(ServerOptions().with_file({"/grid.js", "text/javascript; charset=utf-8", "var g;"}));
    const HttpResult script = curl({running.url("/grid.js")});
    EXPECT_EQ(script.status, 200);
    EXPECT_EQ(script.header("Content-Type"), "text/javascript; charset=utf-8");
    EXPECT_EQ(script.header("Cache-Control"), "no-cache");
    EXPECT_EQ(script.body, "var g;");
    // With -I curl sends HEAD, so the length must be announced although no body follows: "var g;"
    // is 6 bytes.
    const HttpResult head = curl({"-I", running.url("/grid.js")});
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(head.header("Content-Length"), "6");
    EXPECT_EQ(curl({running.url("/index.html")}).status, 404);
    EXPECT_EQ(curl({running.url("/api/nothing")}).status, 404);
}

TEST(ServerRoutes, AccessToken) {
    RunningServer running(ServerOptions().with_token("s3cr+t"));
    struct Case {
        std::vector<std::string> arguments;  // the target first
        int status;
        std::string body;
    };
    const std::string refused = "token mancante o errato";
    // The token contains a plus sign on purpose. In a query string a bare + decodes to a space, so
    // only %2B matches, while the Authorization header is compared without decoding. The rows also
    // fix the order of the checks: an unknown path is 404 even without a token, a repeated key is
    // 400 before any token is judged, and POST gets 405 only once the token is right. A correct
    // token in the query is enough even beside a wrong Bearer header.
    const std::vector<Case> cases{
        {{"/api/info"}, 401, refused},
        {{"/api/info?token=s3cr%2Bt"}, 200, ""},
        {{"/api/info?a=1&token=s3cr%2Bt&b=2"}, 200, ""},
        {{"/api/info?token=s3cr%2B"}, 401, refused},
        {{"/api/info?TOKEN=s3cr%2Bt"}, 401, refused},
        {{"/api/info?token=s3cr+t"}, 401, refused},
        {{"/api/info", "-H", "Authorization: Bearer s3cr+t"}, 200, ""},
        {{"/api/info", "-H", "Authorization: bearer s3cr+t"}, 401, refused},
        {{"/api/info?token=s3cr%2Bt", "-H", "Authorization: Bearer wrong"}, 200, ""},
        {{"/api/info?token=a&token=b&token=c"}, 400, "Failed to deserialize query string: duplicate field `token`"},
        {{"/api/info", "-X", "POST"}, 401, refused},
        {{"/api/info?token=s3cr%2Bt", "-X", "POST"}, 405, ""},
        {{"/api/nothing"}, 404, ""},
    };
    for (const Case& c : cases) {
        // The row is const, so its arguments are copied before the path in front is replaced with
        // the full URL.
        std::vector<std::string> arguments = c.arguments;
        arguments[0] = running.url(arguments[0]);
        const HttpResult result = curl(arguments);
        EXPECT_EQ(result.status, c.status) << c.arguments[0];
        // An empty body in a row means "not compared", not "must be empty": the 200 rows return
        // real JSON.
        if (!c.body.empty()) {
            EXPECT_EQ(result.body, c.body) << c.arguments[0];
        }
        if (c.status == 401) {
            EXPECT_EQ(result.header("Content-Type"), "text/plain; charset=utf-8");
        }
        if (c.status == 405) {
            EXPECT_EQ(result.header("Allow"), "GET,HEAD");
        }
    }
}

TEST(ServerRoutes, WithoutTokenARepeatedKeyIsStillRefused) {
    RunningServer running;
    const HttpResult result = curl({running.url("/api/info?token=a&token=b")});
    EXPECT_EQ(result.status, 400);
    EXPECT_EQ(result.body, "Failed to deserialize query string: duplicate field `token`");
}

TEST(ServerRoutes, InfoAndSnapshot) {
    RunningServer running(ServerOptions().with_users());
    const HttpResult info = curl({running.url("/api/info")});
    EXPECT_EQ(info.status, 200);
    EXPECT_EQ(info.header("Content-Type"), "application/json");
    EXPECT_EQ(info.body, R"({"engine":"0.1.0","version":"1.10.27.2","version_date":"27/10/2026 08:52"})");

    const HttpResult snapshot = curl({running.url("/api/snapshot")});
    EXPECT_EQ(snapshot.status, 200);
    EXPECT_EQ(snapshot.header("Content-Type"), "application/json");
    // rfind with position 0 can match only at index 0, so this tests the beginning of the body
    // without searching the rest of it.
    EXPECT_EQ(snapshot.body.rfind(R"({"protocol_version":1,"engine_version":"0.1.0","tables":[{"name":"songs","caption":"Canzoni","group":"Archivi"})", 0), 0u)
        << snapshot.body;
    EXPECT_NE(snapshot.body.find(R"("login_required":true,"channels":[)"), std::string::npos) << snapshot.body;

    // The snapshot needs the engine and turns into 503, while info is answered without it, with
    // the same text as before.
    running.stop_engine();
    const HttpResult stopped = curl({running.url("/api/snapshot")});
    EXPECT_EQ(stopped.status, 503);
    EXPECT_EQ(stopped.body, "motore fermo");
    EXPECT_EQ(curl({running.url("/api/info")}).body, info.body);
}

TEST(ServerRoutes, CommandEndpoint) {
    RunningServer running(ServerOptions().with_users());
    const std::string url = running.url("/api/command");
    const std::string logout = R"({"cmd":"logout"})";
    struct Case {
        std::vector<std::string> headers;
        std::string body;
        int status;
        std::string text;  // the body, or its beginning for JSON answers
    };
    const std::string id = R"({"request_id":)";
    // Order matters here. The first eight rows are refused before a request id is taken, so the
    // first accepted row gets 281474976710656 and the next four count up by one; a new accepted
    // row in between shifts the ids after it. Columns in the error texts count bytes of the body:
    // the logout command is 16 long, so the "x" after the space is column 18, and both date errors
    // are reported at the closing brace, column 55. The header written "x-nuv-session;" is curl's
    // form for a header with an empty value, which is treated like no session.
    const std::vector<Case> cases{
        {{}, logout, 415, "Expected request with `Content-Type: application/json`"},
        {{"Content-Type: text/plain"}, logout, 415, "Expected request with `Content-Type: application/json`"},
        {{kJson}, "", 400, "Failed to parse the request body as JSON: EOF while parsing a value at line 1 column 0"},
        {{kJson}, logout + " x", 400, "Failed to parse the request body as JSON: trailing characters at line 1 column 18"},
        {{kJson}, "{}", 422, "Failed to deserialize the JSON body into the target type: missing field `cmd` at line 1 column 2"},
        {{kJson}, R"({"cmd":"fly"})", 422, "Failed to deserialize the JSON body into the target type: unknown variant `fly`, expected one of"},
        // A date that is no date is a value that does not fit, not malformed JSON.
        {{kJson}, R"({"cmd":"log_days","source":"velmo","date":"2023-02-29"})", 422,
         "Failed to deserialize the JSON body into the target type: input is out of range at line 1 column 55"},
        {{kJson}, R"({"cmd":"log_days","source":"velmo","date":"2023-02-2x"})", 422,
         "Failed to deserialize the JSON body into the target type: trailing input at line 1 column 55"},
        // Without a session, on a catalog with users: login is required (the first request id).
        {{kJson}, logout + " \n", 200, R"({"request_id":281474976710656,"result":{"Err":{"type":"login_required"}}})"},
        {{"Content-Type: application/json; charset=utf-8"}, logout, 200, id + "281474976710657,"},
        {{"Content-Type: application/vnd.nuv+json"}, logout, 200, id + "281474976710658,"},
        {{kJson, "x-nuv-session;"}, logout, 200, id + "281474976710659,\"result\":{\"Err\":{\"type\":\"login_required\"}}}"},
        {{kJson}, R"({"cmd":"image","grid":1,"id":1,"column":"c"})", 200, id + "281474976710660,\"result\":{\"Err\":{\"type\":\"login_required\"}}}"},
    };
    for (const Case& c : cases) {
        // With --data-binary curl adds a form Content-Type of its own unless a -H replaces it, so
        // the row without headers tests a wrong type, not an absent one.
        std::vector<std::string> arguments{url, "-X", "POST", "--data-binary", c.body};
        for (const std::string& header : c.headers) arguments.insert(arguments.end(), {"-H", header});
        const HttpResult result = curl(arguments);
        EXPECT_EQ(result.status, c.status) << c.body;
        // Only the beginning is compared, as long as the expected text. A shorter body is clipped
        // by substr and simply fails the comparison.
        EXPECT_EQ(result.body.substr(0, c.text.size()), c.text) << c.body;
        EXPECT_EQ(result.header("Content-Type"), c.status == 200 ? "application/json" : "text/plain; charset=utf-8");
    }
}

TEST(ServerRoutes, CommandBodyLimitAndSessions) {
    RunningServer running(ServerOptions().with_users());
    const std::string url = running.url("/api/command");
    const testing::TempFolder folder;
    // Exactly 2 MiB is read; one byte more is refused.
    std::string body = R"({"cmd":"logout"})";
    // The padding is spaces, which JSON allows after the value, so the 2,097,152-byte body is
    // still a valid logout command and any refusal can only come from its size.
    body.resize(2u << 20, ' ');
    const auto exact = folder.write("exact", body);
    const auto over = folder.write("over", body + " ");
    // The @ makes curl read the body from the file; 2 MiB would not fit in a single command-line
    // argument on Linux.
    const HttpResult read = curl({url, "-H", kJson, "--data-binary", "@" + exact.string()});
    EXPECT_EQ(read.status, 200) << read.exit_code;
    const HttpResult refused = curl({url, "-H", kJson, "--data-binary", "@" + over.string()});
    EXPECT_EQ(refused.status, 413);
    EXPECT_EQ(refused.body, "Failed to buffer the request body: length limit exceeded");

    const HttpResult login =
        curl({url, "-H", kJson, "--data-binary", R"({"cmd":"login","user":"mario","password":"pw"})"});
    ASSERT_EQ(login.status, 200);
    const auto at = login.body.find(R"("session":")");
    ASSERT_NE(at, std::string::npos) << login.body;
    // The searched text "session":" is 11 characters long with its quotes, so the session's 32
    // characters start at at + 11.
    const std::string session = login.body.substr(at + 11, 32);
    const HttpResult tools =
        curl({url, "-H", kJson, "-H", "x-nuv-session: " + session, "--data-binary", R"({"cmd":"tools_options"})"});
    EXPECT_NE(tools.body.find(R"("Ok":{"type":"tools_options")"), std::string::npos) << tools.body;

    running.stop_engine();
    const HttpResult stopped = curl({url, "-H", kJson, "--data-binary", R"({"cmd":"logout"})"});
    EXPECT_EQ(stopped.status, 503);
    EXPECT_EQ(stopped.body, "motore fermo");
    // The body is checked before the engine is asked, so a command without cmd is still 422 with
    // the engine stopped.
    EXPECT_EQ(curl({url, "-H", kJson, "--data-binary", "{}"}).status, 422);
}

TEST(ServerRoutes, ImageRoute) {
    RunningServer running;
    struct Case {
        std::string query;
        int status;
        std::string body;
    };
    const std::string bad = "Failed to deserialize query string: ";
    // The id may be a bare number or a quoted string: 42 and %2242%22 both reach the engine. A
    // bare word, an array (%5B1%5D is [1]) and two values (1%201 is "1 1") are refused first. When
    // both grid and id are absent, grid is the one reported. The grid 18446744073709551615 is the
    // largest unsigned 64-bit value and must come back unchanged.
    const std::vector<Case> cases{
        {"grid=1&column=c&session=s", 400, bad + "missing field `id`"},
        {"column=c", 400, bad + "missing field `grid`"},
        {"grid=x&id=1&column=c", 400, bad + "invalid digit found in string"},
        {"grid=1&id=abc&column=c", 400, "id non valido"},
        {"grid=1&id=%5B1%5D&column=c", 400, "id non valido"},
        {"grid=1&id=1%201&column=c", 400, "id non valido"},
        // The engine's refusal reaches the client as its debug text.
        {"grid=1&id=42&column=c", 404, "UnknownGrid { grid: 1 }"},
        {"grid=18446744073709551615&id=%2242%22&column=c", 404, "UnknownGrid { grid: 18446744073709551615 }"},
        {"grid=1&id=42&column=c&session=unknown", 404, "LoginRequired"},
    };
    for (const Case& c : cases) {
        const HttpResult result = curl({running.url("/api/image?" + c.query)});
        EXPECT_EQ(result.status, c.status) << c.query;
        EXPECT_EQ(result.body, c.body) << c.query;
    }
    // A complete query now fails for want of the engine, but one without id is still refused as
    // 400, since the query is read first.
    running.stop_engine();
    EXPECT_EQ(curl({running.url("/api/image?grid=1&id=42&column=c")}).status, 503);
    EXPECT_EQ(curl({running.url("/api/image?grid=1&column=c")}).status, 400);
}

TEST(ServerRoutes, ForeignHostsAndHttp2) {
    RunningServer running;
    // Only the Host header changes; curl still connects to the address in the URL, so the 403
    // depends on the header alone.
    const HttpResult rebound = curl({running.url("/api/info"), "-H", "Host: evil.example:" + std::to_string(running.port())});
    EXPECT_EQ(rebound.status, 403);
    EXPECT_EQ(rebound.body, "host non consentito");
    EXPECT_EQ(curl({running.url("/api/info"), "-H", "Host: localhost:" + std::to_string(running.port())}).status, 200);

    // Prior knowledge makes curl speak HTTP/2 from the first byte, with no upgrade request. It
    // gets no usable answer, hence a failing exit code and status 0.
    const HttpResult http2 = curl({"--http2-prior-knowledge", running.url("/api/info")});
    EXPECT_NE(http2.exit_code, 0);
    EXPECT_EQ(http2.status, 0);
    // The server goes on serving HTTP/1.1.
    EXPECT_EQ(curl({running.url("/api/info")}).status, 200);
}

TEST(ServerRoutes, APortInUseIsRefused) {
    RunningServer running;
    server::WebServerConfig config;
    config.address = server::WebAddress{"127.0.0.1", running.port(), false};
    engine::StartConfig start;
    start.catalog = std::make_unique<catalog::memory::MemoryCatalog>(std::vector<catalog::memory::MemoryTable>{});
    // start_web_server needs an engine handle, so the second server gets a separate engine with an
    // empty catalog.
    engine::EngineThread second = engine::start_engine_thread(std::move(start));
    auto refused = server::start_web_server(second.handle, std::move(config));
    // The second engine is stopped and joined before the assertions, because a failing
    // ASSERT_FALSE returns from the test at once and would skip the cleanup.
    second.handle.stop();
    second.thread.join();
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "server web su 127.0.0.1:" + std::to_string(running.port()) +
                                   ": porta già in uso da un altro programma (os error 98)");
    EXPECT_EQ(curl({running.url("/api/info")}).status, 200);
}

// A raw TCP connection to the server.
int connect_raw(std::uint16_t port) {
    // The caller owns the descriptor and must close it. SOCK_CLOEXEC keeps it out of programs
    // started meanwhile, whose inherited copy would hold the connection open after that close.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // ADD_FAILURE records the failure but does not return, so the descriptor still reaches the
    // caller.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) ADD_FAILURE() << "connect";
    return fd;
}

// Whether the server closed the connection within the time.
bool closed_within(int fd, int milliseconds) {
    pollfd watched{fd, POLLIN, 0};
    // A timeout (0) and a poll error (-1) both count as "not closed".
    if (::poll(&watched, 1, milliseconds) <= 0) return false;
    char byte;
    // Poll also wakes when the peer closes, and recv then returns 0. Received data or a reset
    // gives false. The end of the stream is not used up by reading it, so asking again about the
    // same closed socket gives true again.
    return ::recv(fd, &byte, 1, 0) == 0;
}

TEST(ServerRoutes, SlowAndIdleClientsLoseTheirConnections) {
    server::WebLimits limits;
    limits.first_request_timeout = std::chrono::milliseconds(300);
    limits.header_timeout = std::chrono::milliseconds(300);
    limits.idle_timeout = std::chrono::milliseconds(300);
    limits.max_connections = 3;
    RunningServer running(ServerOptions().with_limits(limits));

    // Half a header, never finished.
    const int slow = connect_raw(running.port());
    // These 24 bytes are the request line with its line break; without the blank line that ends a
    // header the server keeps waiting until its 300 ms limit.
    ASSERT_EQ(::send(slow, "GET /api/info HTTP/1.1\r\n", 24, 0), 24);
    EXPECT_TRUE(closed_within(slow, 5000));
    ::close(slow);

    // Past the connection cap the connection that has waited longest for its first request
    // gives way to the new one.
    std::vector<int> held;
    // Three silent connections fill max_connections, and the fourth goes over it. The first in the
    // list is the oldest.
    for (int i = 0; i < 3; ++i) held.push_back(connect_raw(running.port()));
    held.push_back(connect_raw(running.port()));
    // The wait of 250 ms is shorter than the 300 ms first-request limit, so a close seen here
    // comes from the cap and not from the timeout. Raising it above 300 would make the check pass
    // for the wrong reason.
    EXPECT_TRUE(closed_within(held.front(), 250));
    // The others time out, and the server serves again.
    for (const int fd : held) {
        // The front connection is checked a second time here, which works because its end of
        // stream stays readable.
        EXPECT_TRUE(closed_within(fd, 5000));
        ::close(fd);
    }
    // The server's count may fall a little after the clients see the close, so it gets up to 50 x
    // 20 ms, one second, to reach zero before the last request.
    for (int i = 0; i < 50 && running.server().stats().connections > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(curl({running.url("/api/info")}).status, 200);
}

}  // namespace server_routes_test
}  // namespace nuv::testing
