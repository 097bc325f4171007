// Hostile and careless clients against the real server, over raw sockets: requests that
// break HTTP or the server's limits get their status line and lose only their own
// connection; idle connections cannot lock the others out; a WebSocket client's first
// frames may come in the handshake's own packet; messages held half-sent by many
// connections cannot take the server past the budget of all messages, and headers that
// announce large frames hold none of it; connections that never log in leave room for one
// that does.

#include "raw_connection.hpp"
#include "server/frame_watch.hpp"
#include "server/message_budget.hpp"
#include "server_fixture.hpp"
#include "ws_client.hpp"

#include <sys/resource.h>

#include <algorithm>
#include <filesystem>

namespace nuv::testing {
namespace server_hostile_test {

constexpr std::string_view kTooLarge = "intestazione troppo grande";
constexpr std::string_view kMalformed = "richiesta non valida";

// A chunked POST /api/command whose body is one command, then the trailer's lines.
std::string chunked_command(std::uint16_t port, const std::string& trailer) {
    return "POST /api/command HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
           "\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n"
           "10\r\n{\"cmd\":\"logout\"}\r\n0\r\n" +
           trailer + "\r\n";
}

// A request whose header is `fields` (lines ending in CRLF) after the Host.
std::string with_fields(std::uint16_t port, const std::string& start, const std::string& fields,
                        const std::string& body = {}) {
    return start + "\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n" + fields + "\r\n" + body;
}

TEST(ServerHostileClients, BrokenRequestsGetTheirStatusAndLoseOnlyTheirConnection) {
    RunningServer running;
    const std::uint16_t port = running.port();
    const std::string huge(65'534, 'a');
    struct Case {
        std::string name;
        std::string bytes;
        int status;
        std::string body;
    };
    const std::vector<Case> cases{
        // Beast keeps a field's length in 16 bits and throws for a longer one.
        {"trailer value of 65,534 bytes", chunked_command(port, "X-Pad: " + huge + "\r\n"), 431, std::string(kTooLarge)},
        {"trailer name of 65,534 bytes", chunked_command(port, huge + ": v\r\n"), 431, std::string(kTooLarge)},
        {"trailer of a GET", with_fields(port, "GET /api/info HTTP/1.1", "Transfer-Encoding: chunked\r\n",
                                         "0\r\nX-Pad: " + huge + "\r\n\r\n"),
         431, std::string(kTooLarge)},
        {"trailer of many small fields", chunked_command(port, [] {
             std::string lines;
             for (int i = 0; i < 3000; ++i) lines += "X-A: b\r\n";
             return lines;
         }()),
         431, std::string(kTooLarge)},
        {"header field over 16 KiB", with_fields(port, "GET /api/info HTTP/1.1", "X-Big: " + std::string(17'000, 'b') + "\r\n"),
         431, std::string(kTooLarge)},
        {"header of many fields", with_fields(port, "GET /api/info HTTP/1.1", [] {
             std::string lines;
             for (int i = 0; i < 3000; ++i) lines += "X-A: b\r\n";
             return lines;
         }()),
         431, std::string(kTooLarge)},
        {"target over 16 KiB", with_fields(port, "GET /" + std::string(17'000, 't') + " HTTP/1.1", ""), 431,
         std::string(kTooLarge)},
        {"chunk line over 16 KiB",
         with_fields(port, "POST /api/command HTTP/1.1", "Content-Type: application/json\r\nTransfer-Encoding: chunked\r\n",
                     "10;x=" + std::string(17'000, 'e') + "\r\n"),
         431, std::string(kTooLarge)},
        {"Content-Length and Transfer-Encoding",
         with_fields(port, "POST /api/command HTTP/1.1",
                     "Content-Type: application/json\r\nContent-Length: 16\r\nTransfer-Encoding: chunked\r\n",
                     "10\r\n{\"cmd\":\"logout\"}\r\n0\r\n\r\n"),
         400, std::string(kMalformed)},
        {"Transfer-Encoding and Content-Length",
         with_fields(port, "POST /api/command HTTP/1.1",
                     "Content-Type: application/json\r\nTransfer-Encoding: chunked\r\nContent-Length: 16\r\n",
                     "10\r\n{\"cmd\":\"logout\"}\r\n0\r\n\r\n"),
         400, std::string(kMalformed)},
        {"two lengths", with_fields(port, "POST /api/command HTTP/1.1",
                                    "Content-Type: application/json\r\nContent-Length: 16\r\nContent-Length: 17\r\n",
                                    "{\"cmd\":\"logout\"}"),
         400, std::string(kMalformed)},
        // Without chunked last the body's end is unknown: its bytes must not pass for the
        // next request.
        {"a transfer coding other than chunked",
         with_fields(port, "POST /api/command HTTP/1.1", "Content-Type: application/json\r\nTransfer-Encoding: gzip\r\n",
                     "GET /api/info HTTP/1.1\r\n\r\n"),
         400, std::string(kMalformed)},
        {"chunked not last",
         with_fields(port, "POST /api/command HTTP/1.1",
                     "Content-Type: application/json\r\nTransfer-Encoding: chunked, gzip\r\n", "0\r\n\r\n"),
         400, std::string(kMalformed)},
        {"bad chunk size",
         with_fields(port, "POST /api/command HTTP/1.1", "Content-Type: application/json\r\nTransfer-Encoding: chunked\r\n",
                     "zz\r\n{\"cmd\":\"logout\"}\r\n0\r\n\r\n"),
         400, "Failed to buffer the request body: bad chunk"},
        {"chunk longer than its size",
         with_fields(port, "POST /api/command HTTP/1.1", "Content-Type: application/json\r\nTransfer-Encoding: chunked\r\n",
                     "2\r\n{\"cmd\":\"logout\"}\r\n0\r\n\r\n"),
         400, "Failed to buffer the request body: bad chunk"},
        {"no request line", "\r\n\r\n\r\n", 400, std::string(kMalformed)},
        {"HTTP/1.2", with_fields(port, "GET /api/info HTTP/1.2", ""), 400, std::string(kMalformed)},
        {"space in a field name", with_fields(port, "GET /api/info HTTP/1.1", "Bad Name: x\r\n"), 400,
         std::string(kMalformed)},
        {"NUL in a field value", with_fields(port, "GET /api/info HTTP/1.1", std::string("X-A: a\0b\r\n", 10)), 400,
         std::string(kMalformed)},
    };
    for (const Case& c : cases) {
        RawConnection client(port);
        // The server may stop reading before the last byte: what it answers counts.
        (void)client.send(c.bytes);
        const RawAnswer answer = client.answer();
        EXPECT_EQ(answer.status, c.status) << c.name << ": " << answer.head;
        EXPECT_EQ(answer.body, c.body) << c.name;
        EXPECT_NE(answer.head.find("Connection: close"), std::string::npos) << c.name << ": " << answer.head;
        EXPECT_TRUE(client.closed_within(std::chrono::seconds(5))) << c.name;
        // The server goes on serving.
        RawConnection next(port);
        ASSERT_TRUE(next.send(get_request(port)));
        EXPECT_EQ(next.answer().status, 200) << "after " << c.name;
    }
}

TEST(ServerHostileClients, AHeaderCutShortIsAnswered) {
    RunningServer running;
    RawConnection client(running.port());
    ASSERT_TRUE(client.send("GET /api/info HTTP/1.1\r\nHo"));
    ::shutdown(client.fd(), SHUT_WR);
    const RawAnswer answer = client.answer();
    EXPECT_EQ(answer.status, 400) << answer.head;
    EXPECT_EQ(answer.body, kMalformed);
    // A connection that ends before a request's first byte gets nothing.
    RawConnection silent(running.port());
    ::shutdown(silent.fd(), SHUT_WR);
    EXPECT_TRUE(silent.closed_within(std::chrono::seconds(5)));
    EXPECT_EQ(silent.unread(), "");
}

// Raises the process's soft descriptor limit to its hard one, which must leave room for
// `needed`.
void raise_descriptor_limit(std::size_t needed) {
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    ASSERT_GE(limit.rlim_max, static_cast<rlim_t>(needed)) << "descriptor limit too low for this test";
    limit.rlim_cur = limit.rlim_max;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
}

// More idle connections than the cap: each new one takes the place of the one that has
// waited longest for its first request, so a real client is served at once.
TEST(ServerHostileClients, IdleConnectionsCannotLockOthersOut) {
    constexpr std::size_t kIdle = 1100;
    // The test holds both ends of every connection.
    raise_descriptor_limit(2 * kIdle + 256);
    if (::testing::Test::HasFatalFailure()) return;

    RunningServer running;
    ASSERT_EQ(server::WebLimits{}.max_connections, 1024u);
    // Not logged in, they hold the cap less its reserve at most.
    const std::size_t not_logged_in = 1024u * (100 - server::WebLimits{}.login_reserve_percent) / 100;
    std::vector<RawConnection> idle;
    idle.reserve(kIdle);
    for (std::size_t i = 0; i < kIdle; ++i) {
        // Paced to the server's accepting: past the listen backlog a connection would wait
        // a second for the kernel to try again.
        if (i % 64 == 0) {
            ASSERT_TRUE(eventually(
                [&] { return running.server().stats().connections + 64 >= std::min<std::size_t>(i, not_logged_in); }));
        }
        idle.emplace_back(running.port());
    }

    const auto start = std::chrono::steady_clock::now();
    RawConnection client(running.port());
    ASSERT_TRUE(client.send(get_request(running.port())));
    const RawAnswer answer = client.answer(std::chrono::seconds(2));
    EXPECT_EQ(answer.status, 200);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    // The oldest gave way; the newest idle ones still wait.
    EXPECT_TRUE(idle.front().closed_within(std::chrono::seconds(5)));
    EXPECT_FALSE(idle.back().closed_within(std::chrono::milliseconds(0)));
    // Those that gave way are closed on their own threads.
    EXPECT_TRUE(eventually([&] { return running.server().stats().connections <= not_logged_in; }));
}

// The process's open descriptors (the one that lists them apart).
std::size_t open_descriptors() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
    return count - 1;
}

// The server makes the descriptor limit room for its cap; and when the process runs out of
// descriptors anyway, the connection waiting longest gives its own up for the newcomer
// instead of the server spinning on a failing accept.
TEST(ServerHostileClients, OutOfDescriptorsAWaitingConnectionGivesWay) {
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    ASSERT_GE(saved.rlim_max, rlim_t{1280}) << "descriptor limit too low for this test";
    rlimit low = saved;
    low.rlim_cur = 512;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    {
        RunningServer running;
        rlimit raised{};
        ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &raised), 0);
        EXPECT_GE(raised.rlim_cur, rlim_t{1024 + 256});

        // Each connection thread sets up its polling at its first connection.
        for (int i = 0; i < 8; ++i) {
            RawConnection warm(running.port());
            ASSERT_TRUE(warm.send(get_request(running.port())));
            ASSERT_EQ(warm.answer().status, 200);
        }
        ASSERT_TRUE(eventually([&] { return running.server().stats().connections == 0; }));
        // Room for 20 idle connections (both their ends are this process's) and one more
        // client socket, but not for its server side.
        low.rlim_cur = open_descriptors() + 41;
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
        std::vector<RawConnection> idle;
        idle.reserve(20);
        for (int i = 0; i < 20; ++i) idle.emplace_back(running.port());
        ASSERT_TRUE(eventually([&] { return running.server().stats().connections == 20; }));
        RawConnection client(running.port());
        ASSERT_TRUE(client.send(get_request(running.port())));
        EXPECT_EQ(client.answer(std::chrono::seconds(2)).status, 200);
        EXPECT_TRUE(idle.front().closed_within(std::chrono::seconds(5)));
    }
    ::setrlimit(RLIMIT_NOFILE, &saved);
}

// Connections that showed the access token (kept alive, WebSocket sessions) keep their
// places: a waiting one gives way, so does one kept alive on a request that needs no token,
// and with none of those left a new connection is closed at once.
TEST(ServerHostileClients, ConnectionsThatShowedTheTokenKeepTheirPlaces) {
    server::WebLimits limits;
    limits.max_connections = 4;
    RunningServer running(
        ServerOptions().with_limits(limits).with_token("t0k").with_file({"/grid.js", "text/javascript", "var g;"}));
    const std::uint16_t port = running.port();
    RawConnection kept(port);
    ASSERT_TRUE(kept.send(get_request(port, "/api/info?token=t0k")));
    ASSERT_EQ(kept.answer().status, 200);
    auto session = tools::WsClient::connect("127.0.0.1", port, "/api/ws?token=t0k");
    ASSERT_TRUE(session) << session.error();
    ASSERT_EQ(session->receive(std::chrono::seconds(10)).value_or("").rfind(R"({"event":)", 0), 0u);
    RawConnection without_token(port);
    for (const std::string_view target : {"/grid.js", "/api/info"}) {
        ASSERT_TRUE(without_token.send(get_request(port, target)));
        ASSERT_NE(without_token.answer().status, 0) << target;
    }
    RawConnection waiting(port);
    ASSERT_TRUE(eventually([&] { return running.server().stats().connections == 4; }));

    std::vector<RawConnection> newcomers;
    for (RawConnection* giving_way : {&without_token, &waiting}) {
        newcomers.emplace_back(port);
        EXPECT_TRUE(giving_way->closed_within(std::chrono::seconds(5)));
        ASSERT_TRUE(newcomers.back().send(get_request(port, "/api/info?token=t0k")));
        EXPECT_EQ(newcomers.back().answer().status, 200);
    }

    // Every place is held by a connection that completed a request.
    RawConnection refused(port);
    EXPECT_TRUE(refused.closed_within(std::chrono::seconds(5)));
    EXPECT_EQ(refused.unread(), "");
    for (RawConnection* connection : {&kept, &newcomers[0], &newcomers[1]}) {
        ASSERT_TRUE(connection->send(get_request(port, "/api/info?token=t0k")));
        EXPECT_EQ(connection->answer().status, 200);
    }
    ASSERT_TRUE(session->send(R"({"request_id":3,"command":{"cmd":"logout"}})"));
    EXPECT_EQ(session->receive(std::chrono::seconds(10)).value_or(""),
              R"({"kind":"reply","request_id":3,"result":{"Ok":{"type":"done"}}})");
}

// Without a token configured, a request shows nothing of its client (anyone on the computer
// may send one): a connection kept alive after it gives way at the cap as an idle one does.
TEST(ServerHostileClients, WithoutATokenConnectionsKeptAliveGiveWay) {
    server::WebLimits limits;
    limits.max_connections = 4;
    limits.login_reserve_percent = 0;
    RunningServer running(ServerOptions().with_limits(limits));
    const std::uint16_t port = running.port();
    std::vector<RawConnection> kept;
    for (int i = 0; i < 4; ++i) {
        kept.emplace_back(port);
        ASSERT_TRUE(kept.back().send(get_request(port)));
        ASSERT_EQ(kept.back().answer().status, 200);
    }
    RawConnection newcomer(port);
    ASSERT_TRUE(newcomer.send(get_request(port)));
    EXPECT_EQ(newcomer.answer().status, 200);
    EXPECT_TRUE(kept.front().closed_within(std::chrono::seconds(5)));
    EXPECT_FALSE(kept.back().closed_within(std::chrono::milliseconds(0)));
}

// A new connection has a short time for its first request; a kept-alive one waits the idle
// time-out for the next and then has the header time-out for the rest of its header.
TEST(ServerHostileClients, TheFirstRequestHasAShorterTimeOut) {
    server::WebLimits limits;
    limits.first_request_timeout = std::chrono::milliseconds(300);
    limits.header_timeout = std::chrono::milliseconds(2000);
    limits.idle_timeout = std::chrono::milliseconds(2000);
    RunningServer running(ServerOptions().with_limits(limits));
    ASSERT_LT(server::WebLimits{}.first_request_timeout, server::WebLimits{}.header_timeout);

    RawConnection silent(running.port());
    RawConnection kept(running.port());
    ASSERT_TRUE(kept.send(get_request(running.port())));
    ASSERT_EQ(kept.answer().status, 200);
    ASSERT_TRUE(kept.send("GET /api/info HTTP/1.1\r\n"));
    EXPECT_TRUE(silent.closed_within(std::chrono::seconds(5)));
    EXPECT_FALSE(kept.closed_within(std::chrono::milliseconds(700)));
    EXPECT_TRUE(kept.closed_within(std::chrono::seconds(10)));
}

// A masked text frame as a client sends it.
std::string client_frame(std::string_view text) {
    std::string frame{'\x81'};
    if (text.size() < 126) {
        frame += static_cast<char>(0x80 | text.size());
    } else if (text.size() <= 0xffff) {
        frame += '\xfe';
        frame += static_cast<char>(text.size() >> 8);
        frame += static_cast<char>(text.size() & 0xff);
    } else {
        frame += '\xff';
        for (int shift = 56; shift >= 0; shift -= 8) frame += static_cast<char>((text.size() >> shift) & 0xff);
    }
    const std::string mask = "\x11\x22\x33\x44";
    frame += mask;
    for (std::size_t i = 0; i < text.size(); ++i) frame += static_cast<char>(text[i] ^ mask[i % 4]);
    return frame;
}

// The text of the next whole server frame at the front of `bytes`, taken out, with its
// opcode when asked for; none while the frame is incomplete.
std::optional<std::string> take_server_frame(std::string& bytes, unsigned* opcode = nullptr) {
    if (bytes.size() < 2) return std::nullopt;
    if (opcode) *opcode = static_cast<unsigned char>(bytes[0]) & 0x0fu;
    std::size_t length = static_cast<unsigned char>(bytes[1]) & 0x7f;
    std::size_t at = 2;
    if (length >= 126) {
        const std::size_t width = length == 126 ? 2 : 8;
        if (bytes.size() < 2 + width) return std::nullopt;
        length = 0;
        for (std::size_t i = 0; i < width; ++i) length = length << 8 | static_cast<unsigned char>(bytes[2 + i]);
        at += width;
    }
    if (bytes.size() < at + length) return std::nullopt;
    std::string text = bytes.substr(at, length);
    bytes.erase(0, at + length);
    return text;
}

TEST(ServerHostileClients, FramesInTheHandshakesPacketAreRead) {
    RunningServer running;
    RawConnection client(running.port());
    const std::string handshake = with_fields(running.port(), "GET /api/ws HTTP/1.1",
                                              "Connection: Upgrade\r\nUpgrade: websocket\r\nSec-WebSocket-Version: 13\r\n"
                                              "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n");
    ASSERT_TRUE(client.send(handshake + client_frame(R"({"request_id":9,"command":{"cmd":"logout"}})") +
                            client_frame(R"({"request_id":10,"command":{"cmd":"logout"}})")));
    const RawAnswer upgraded = client.answer();
    ASSERT_EQ(upgraded.status, 101) << upgraded.head;

    std::vector<std::string> replies;
    const auto both_replies = [&](std::string& bytes) {
        while (auto text = take_server_frame(bytes))
            if (text->find(R"("kind":"reply")") != std::string::npos) replies.push_back(*text);
        return replies.size() == 2;
    };
    EXPECT_TRUE(client.read_until(both_replies, std::chrono::seconds(10)));
    std::sort(replies.begin(), replies.end());
    EXPECT_EQ(replies, (std::vector<std::string>{
                           R"({"kind":"reply","request_id":10,"result":{"Ok":{"type":"done"}}})",
                           R"({"kind":"reply","request_id":9,"result":{"Ok":{"type":"done"}}})",
                       }));
}

// A WebSocket connection after its handshake, with what came after the 101 left unread.
RawConnection upgraded(RunningServer& running) {
    RawConnection client(running.port());
    EXPECT_TRUE(client.send(with_fields(running.port(), "GET /api/ws HTTP/1.1",
                                        "Connection: Upgrade\r\nUpgrade: websocket\r\nSec-WebSocket-Version: 13\r\n"
                                        "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n")));
    EXPECT_EQ(client.answer().status, 101);
    return client;
}

// A logout command of exactly `size` bytes.
std::string padded_logout(std::size_t size, std::uint64_t id) {
    std::string text = R"({"request_id":)" + std::to_string(id) + R"(,"command":{"cmd":"logout"},"pad":")";
    text.append(size - text.size() - 2, 'a');
    return text + R"("})";
}

// The payload of the first server frame of that opcode to come that holds `part`, the
// frames before it set aside; none when the connection ends or 10 s pass first.
std::optional<std::string> next_frame_of(RawConnection& client, unsigned wanted, std::string_view part = {}) {
    std::optional<std::string> found;
    client.read_until(
        [&](std::string& bytes) {
            unsigned opcode = 0;
            while (!found)
                if (auto payload = take_server_frame(bytes, &opcode); !payload) break;
                else if (opcode == wanted && payload->find(part) != std::string::npos) found = std::move(*payload);
            return found.has_value();
        },
        std::chrono::seconds(10));
    return found;
}

// A WebSocket connection after its handshake and its first command, answered as a user's:
// the login of the catalog's user "mario" when it has users, any command when it has none.
RawConnection logged_in(RunningServer& running, bool users = false) {
    RawConnection client = upgraded(running);
    const std::string command =
        users ? R"({"cmd":"login","user":"mario","password":"pw"})" : R"({"cmd":"logout"})";
    EXPECT_TRUE(client.send(client_frame(R"({"request_id":0,"command":)" + command + "}")));
    EXPECT_TRUE(next_frame_of(client, 0x1, R"({"kind":"reply","request_id":0,"result":{"Ok")"));
    return client;
}

// A WebSocket connection logged in as that user, and the session its login gave.
RawConnection logged_in_as(RunningServer& running, const std::string& user, const std::string& password,
                           std::string* session = nullptr) {
    RawConnection client = upgraded(running);
    EXPECT_TRUE(client.send(client_frame(R"({"request_id":0,"command":{"cmd":"login","user":")" + user +
                                         R"(","password":")" + password + R"("}})")));
    const std::optional<std::string> reply = next_frame_of(client, 0x1, R"({"kind":"reply","request_id":0,"result":{"Ok")");
    EXPECT_TRUE(reply) << user;
    if (reply && session) *session = reply->substr(reply->find(R"("session":")") + 11, 32);
    return client;
}

// The header of a masked text frame announcing `length` bytes, in its 64-bit form.
std::string announcing(std::uint64_t length) {
    std::string header{'\x81', '\xff'};
    for (int shift = 56; shift >= 0; shift -= 8) header += static_cast<char>((length >> shift) & 0xff);
    return header + "\x11\x22\x33\x44";
}

// The messages being read or run take at most the budget, all connections together (beyond
// each connection's own first 64 KiB), and what they take is the bytes that came, not those
// a header announced: a message announced whole takes its first bytes, and one as large as
// the rest of the budget passes beside it. Bytes the budget has no room for end their
// connection while the others and /api/info go on. What a connection holds goes back once
// its command is answered or it ends, and a later connection sends a message as large as the
// whole budget. (On a catalog without users no user's share applies, and the messages may
// stall here as long as the test takes: their end is another test's.)
TEST(ServerHostileClients, MessagesPastTheBudgetOfAllConnectionsEndTheirConnection) {
    constexpr std::size_t kMiB = 1u << 20;
    constexpr std::size_t kSent = 4096;
    server::WebLimits limits;
    limits.message_budget_bytes = 4 * kMiB;
    limits.message_progress_window = std::chrono::hours(1);
    RunningServer running(ServerOptions().with_limits(limits));
    const auto held = [&] { return running.server().stats().message_bytes; };

    // Four connections each send the header and the first bytes of a message of 1 MiB.
    std::vector<RawConnection> holding;
    std::vector<std::string> rests;
    for (std::uint64_t id = 1; id <= 4; ++id) {
        const std::string frame = client_frame(padded_logout(kMiB, id));
        holding.push_back(logged_in(running));
        ASSERT_TRUE(holding.back().send(frame.substr(0, kSent)));
        rests.push_back(frame.substr(kSent));
    }
    // Each holds the payload that came: the bytes sent less the frame's header (14 bytes).
    ASSERT_TRUE(eventually([&] { return held() == 4 * (kSent - 14); })) << held();
    RawConnection beside = logged_in(running);
    ASSERT_TRUE(beside.send(client_frame(padded_logout(4 * kMiB - 4 * (kSent - 14), 5))));
    const std::optional<std::string> served = next_frame_of(beside, 0x1, R"("kind":"reply")");
    ASSERT_TRUE(served);
    EXPECT_EQ(*served, R"({"kind":"reply","request_id":5,"result":{"Ok":{"type":"done"}}})");
    EXPECT_TRUE(eventually([&] { return held() == 4 * (kSent - 14); })) << held();

    // The four send all but the last byte of their messages: the budget is full but for their
    // own bytes' worth.
    RawConnection refused = logged_in(running);
    for (std::size_t i = 0; i < holding.size(); ++i) {
        ASSERT_TRUE(holding[i].send(rests[i].substr(0, rests[i].size() - 1)));
        rests[i] = rests[i].substr(rests[i].size() - 1);
    }
    ASSERT_TRUE(eventually([&] { return held() == 4 * (kMiB - 1); })) << held();
    // A sixth's bytes past its own have no room: its connection ends; the others stay and the
    // server answers.
    (void)refused.send(client_frame(padded_logout(kMiB, 6)));
    EXPECT_TRUE(refused.closed_within(std::chrono::seconds(10)));
    RawConnection info(running.port());
    ASSERT_TRUE(info.send(get_request(running.port())));
    EXPECT_EQ(info.answer().status, 200);
    EXPECT_TRUE(eventually([&] { return held() == 4 * (kMiB - 1); })) << held();

    // The first ends its message: answered, and its megabyte goes back.
    ASSERT_TRUE(holding[0].send(rests[0]));
    const std::optional<std::string> reply = next_frame_of(holding[0], 0x1, R"("kind":"reply")");
    ASSERT_TRUE(reply);
    EXPECT_EQ(*reply, R"({"kind":"reply","request_id":1,"result":{"Ok":{"type":"done"}}})");
    EXPECT_TRUE(eventually([&] { return held() == 3 * (kMiB - 1); })) << held();
    // The others end without theirs: everything is back.
    holding.clear();
    EXPECT_TRUE(eventually([&] { return held() == 0; })) << held();

    RawConnection whole = logged_in(running);
    ASSERT_TRUE(whole.send(client_frame(padded_logout(4 * kMiB, 7))));
    const std::optional<std::string> answer = next_frame_of(whole, 0x1, R"("kind":"reply")");
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, R"({"kind":"reply","request_id":7,"result":{"Ok":{"type":"done"}}})");
}

// Sixteen logged-in clients that each announce a frame of 16 MiB and send nothing of it hold
// nothing of the budget; sixteen that have not logged in may not announce one; and 1,100
// connections that never log in (WebSocket sessions, silent sockets, connections kept alive
// after a request) hold at most the cap less its reserve. Then a fresh client gets its
// snapshot and logs in, each within 5 s, and the sixteen keep their places.
TEST(ServerHostileClients, AnnouncedFramesAndIdleConnectionsLeaveRoomForALogin) {
    constexpr std::size_t kIdle = 1100;
    raise_descriptor_limit(2 * (kIdle + 32) + 256);
    if (::testing::Test::HasFatalFailure()) return;
    // The announced frames may stall as long as the test takes: their end is another test's.
    server::WebLimits limits;
    limits.message_progress_window = std::chrono::hours(1);
    RunningServer running(ServerOptions().with_users().with_limits(limits));
    const std::uint16_t port = running.port();
    ASSERT_EQ(server::WebLimits{}.max_connections, 1024u);
    ASSERT_EQ(server::WebLimits{}.message_budget_bytes, 16 * server::kFrameLimit);

    std::vector<RawConnection> announced;
    for (int i = 0; i < 16; ++i) {
        announced.push_back(logged_in(running, true));
        ASSERT_TRUE(announced.back().send(announcing(server::kFrameLimit)));
    }
    for (int i = 0; i < 16; ++i) {
        RawConnection anonymous = upgraded(running);
        ASSERT_TRUE(anonymous.send(announcing(server::kFrameLimit)));
        const std::optional<std::string> close = next_frame_of(anonymous, 0x8);
        ASSERT_TRUE(close) << i;
        EXPECT_EQ(close->substr(0, 2), "\x03\xf1");
    }
    std::vector<RawConnection> idle;
    idle.reserve(kIdle);
    for (std::size_t i = 0; i < kIdle; ++i) {
        // Mostly WebSocket sessions: more of them than the cap would hold if an upgrade kept
        // its place, as would the sixteen's and those kept alive after a request.
        if (i % 25 == 0) {
            idle.emplace_back(port);
        } else if (i % 25 != 1) {
            idle.push_back(upgraded(running));
        } else {
            RawConnection kept(port);
            ASSERT_TRUE(kept.send(get_request(port)));
            ASSERT_EQ(kept.answer().status, 200) << i;
            idle.push_back(std::move(kept));
        }
    }
    EXPECT_EQ(running.server().stats().message_bytes, 0u);

    tools::WsConnectOptions options;
    options.timeout = std::chrono::seconds(5);
    auto fresh = tools::WsClient::connect("127.0.0.1", port, "/api/ws", options);
    ASSERT_TRUE(fresh) << fresh.error();
    const auto snapshot = fresh->receive(std::chrono::seconds(5));
    ASSERT_TRUE(snapshot) << snapshot.error();
    EXPECT_EQ(snapshot->rfind(R"({"event":{"channels")", 0), 0u);
    ASSERT_TRUE(fresh->send(R"({"request_id":1,"command":{"cmd":"login","user":"mario","password":"pw"}})"));
    const auto login = fresh->receive(std::chrono::seconds(5));
    ASSERT_TRUE(login) << login.error();
    EXPECT_EQ(login->rfind(R"({"kind":"reply","request_id":1,"result":{"Ok")", 0), 0u) << *login;

    for (RawConnection& connection : announced) EXPECT_FALSE(connection.closed_within(std::chrono::milliseconds(0)));
    const std::size_t not_logged_in = 1024u * (100 - server::WebLimits{}.login_reserve_percent) / 100;
    EXPECT_TRUE(eventually([&] { return running.server().stats().connections <= not_logged_in + 17; }));
}

// Four connections logged in as one user ("ospite") each start a large message and stop
// sending it, and three other users' connections each hold a message's worth: ospite's
// connections together hold no more than a user's share, so the others' large messages
// still have room beside them; once the pool is full, large messages are refused, but every
// small one comes through: a new client's login and the command of a manager logged in
// before. What they held goes back as they end.
TEST(ServerHostileClients, AFewLoggedInClientsCannotLockTheOthersOut) {
    constexpr std::size_t kKiB = 1u << 10;
    constexpr std::size_t kMiB = 1u << 20;
    constexpr std::size_t kOwn = server::kConnectionAllowance;
    constexpr std::size_t kHeader = 14;  // of a masked frame of more than 64 KiB
    server::WebLimits limits;
    limits.message_budget_bytes = 4 * kMiB;
    limits.user_message_bytes = kMiB;
    limits.message_progress_window = std::chrono::hours(1);  // stalled messages are another test's
    RunningServer running(
        ServerOptions().with_user("ospite", "o").with_user("regia", "r").with_user("tecnico", "t").with_limits(limits));
    const auto held = [&] { return running.server().stats().message_bytes; };
    std::string session;
    RawConnection manager = logged_in_as(running, "mario", "pw", &session);
    // The first `payload` bytes of a message of 4 MiB.
    const std::string message = client_frame(padded_logout(4 * kMiB, 9));
    const auto start = [&](RawConnection& connection, std::size_t payload) {
        return connection.send(std::string_view(message).substr(0, kHeader + payload));
    };

    std::vector<RawConnection> ospite;
    for (int i = 0; i < 4; ++i) ospite.push_back(logged_in_as(running, "ospite", "o"));
    ASSERT_TRUE(start(ospite[0], kOwn + kMiB));
    for (int i = 1; i < 4; ++i) ASSERT_TRUE(start(ospite[i], kOwn));
    ASSERT_TRUE(eventually([&] { return held() == 4 * kOwn + kMiB; })) << held();
    // Her share is full: a byte more of hers, past her own bytes, ends its connection.
    (void)ospite[1].send(std::string_view(message).substr(kHeader + kOwn, 4 * kKiB));
    EXPECT_TRUE(ospite[1].closed_within(std::chrono::seconds(10)));
    EXPECT_TRUE(eventually([&] { return held() == 3 * kOwn + kMiB; })) << held();

    // Another's large message has room beside hers.
    std::vector<RawConnection> others;
    others.push_back(logged_in_as(running, "regia", "r"));
    ASSERT_TRUE(others[0].send(client_frame(padded_logout(kOwn + kMiB, 5))));
    const std::optional<std::string> served = next_frame_of(others[0], 0x1, R"("kind":"reply")");
    ASSERT_TRUE(served);
    // A logout without its session: the gate's answer, to a message read whole.
    EXPECT_EQ(*served, R"({"kind":"reply","request_id":5,"result":{"Err":{"type":"login_required"}}})");

    // Three users' messages under way beside hers fill the pool.
    others.push_back(logged_in_as(running, "tecnico", "t"));
    others.push_back(logged_in_as(running, "mario", "pw"));
    for (RawConnection& connection : others) ASSERT_TRUE(start(connection, kOwn + kMiB));
    ASSERT_TRUE(eventually([&] { return held() == 6 * kOwn + 4 * kMiB; })) << held();

    // A new client logs in, and the manager's command is answered.
    RawConnection newcomer = logged_in_as(running, "ospite", "o");
    ASSERT_TRUE(manager.send(
        client_frame(R"({"request_id":3,"session":")" + session + R"(","command":{"cmd":"tools_options"}})")));
    const std::optional<std::string> answered = next_frame_of(manager, 0x1, R"("kind":"reply")");
    ASSERT_TRUE(answered);
    EXPECT_EQ(answered->rfind(R"({"kind":"reply","request_id":3,"result":{"Ok")", 0), 0u) << *answered;
    // A large message has no room: its connection ends.
    (void)newcomer.send(client_frame(padded_logout(kOwn + kKiB, 6)));
    EXPECT_TRUE(newcomer.closed_within(std::chrono::seconds(10)));

    ospite.clear();
    others.clear();
    EXPECT_TRUE(eventually([&] { return held() == 0; })) << held();
}

// A message being read must keep coming: one that stops, and one that comes a byte now and
// then, end their connection within a window or two, and what they held goes back; one sent
// steadily is served, and a connection with no message under way stays however long it
// waits.
TEST(ServerHostileClients, AMessageThatStopsComingEndsItsConnection) {
    using namespace std::chrono_literals;
    constexpr std::size_t kKiB = 1u << 10;
    constexpr std::size_t kMiB = 1u << 20;
    server::WebLimits limits;
    limits.message_progress_window = 1s;
    limits.message_min_progress = 16 * kKiB;
    RunningServer running(ServerOptions().with_users().with_limits(limits));
    const auto held = [&] { return running.server().stats().message_bytes; };
    const std::string message = client_frame(padded_logout(kMiB, 7));

    RawConnection idle = logged_in(running, true);
    RawConnection stalled = logged_in(running, true);
    ASSERT_TRUE(stalled.send(std::string_view(message).substr(0, 14 + 100 * kKiB)));
    RawConnection trickling = logged_in(running, true);
    ASSERT_TRUE(trickling.send(std::string_view(message).substr(0, 14 + kKiB)));
    std::size_t trickled = 14 + kKiB;
    const auto limit = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < limit && trickling.send(std::string_view(message).substr(trickled++, 1)) &&
           !trickling.closed_within(100ms)) {
    }
    EXPECT_TRUE(trickling.closed_within(0ms)) << trickled - 14 << " bytes trickled";
    EXPECT_TRUE(stalled.closed_within(30s));
    EXPECT_TRUE(eventually([&] { return held() == 0; })) << held();

    // 64 KiB every 50 ms: far above the minimum.
    RawConnection steady = logged_in(running, true);
    for (std::size_t sent = 0; sent < message.size(); sent += 64 * kKiB) {
        ASSERT_TRUE(steady.send(std::string_view(message).substr(sent, 64 * kKiB)));
        std::this_thread::sleep_for(50ms);
    }
    const std::optional<std::string> served = next_frame_of(steady, 0x1, R"("kind":"reply")");
    ASSERT_TRUE(served);
    EXPECT_EQ(*served, R"({"kind":"reply","request_id":7,"result":{"Err":{"type":"login_required"}}})");
    EXPECT_FALSE(idle.closed_within(0ms));
    EXPECT_FALSE(steady.closed_within(2500ms));
}

}  // namespace server_hostile_test
}  // namespace nuv::testing
