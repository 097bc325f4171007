// WebSocket sessions with a real client (nuv-ws's) against the real server: the snapshot
// first, replies by request id, reading errors, the handshake's refusals, an engine that
// is gone, the bounds a client cannot push past, and connections that leave nothing behind.

#include "engine/host/snapshot.hpp"
#include "server/frame_watch.hpp"
#include "server_fixture.hpp"
#include "ws_client.hpp"

#include <dirent.h>

#include <fstream>
#include <future>
#include <optional>
#include <set>
#include <thread>

// The freed memory of these tests must show in the process's size: ASan's quarantine would
// otherwise hold it for a while.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=8"; }

namespace nuv::testing {
namespace server_ws_test {

using tools::WsClient;

WsClient connect(RunningServer& running, const std::string& target = "/api/ws",
                 tools::WsConnectOptions options = {}) {
    auto client = WsClient::connect("127.0.0.1", running.port(), target, options);
    if (!client) throw std::runtime_error("connect: " + client.error());
    return std::move(*client);
}

// The options of a client whose socket takes little: what it does not read soon piles up
// on the server.
tools::WsConnectOptions small_buffer() {
    tools::WsConnectOptions options;
    options.receive_buffer_bytes = 4096;
    return options;
}

// The next message, or what ended the wait: 30 s unless told, since a sanitized server on a
// loaded machine took more than 10 s to answer what an idle one answers at once.
std::string receive(WsClient& client, std::chrono::seconds wait = std::chrono::seconds(30)) {
    auto message = client.receive(wait);
    if (!message) return "(" + message.error() + ")";
    return *message;
}

// A client past the snapshot whose first command, answered, made it a user (on a catalog
// without users any command does): it has the limits of a logged-in session.
WsClient connect_as_user(RunningServer& running, tools::WsConnectOptions options = {}) {
    WsClient client = connect(running, "/api/ws", options);
    EXPECT_EQ(receive(client).rfind(R"({"event":{"channels")", 0), 0u);
    EXPECT_TRUE(client.send(R"({"request_id":0,"command":{"cmd":"logout"}})"));
    EXPECT_EQ(receive(client), R"({"kind":"reply","request_id":0,"result":{"Ok":{"type":"done"}}})");
    return client;
}

TEST(ServerWebSocket, SnapshotFirstThenRepliesByRequestId) {
    RunningServer running;
    WsClient client = connect(running);
    EXPECT_EQ(receive(client),
              R"({"event":{"channels":[],"default_channel":"","engine_version":"0.1.0","login_required":false,)"
              R"("protocol_version":1,"tables":[{"caption":"Canzoni","group":"Archivi","name":"songs"}],)"
              R"("type":"snapshot"},"kind":"event","seq":0})");

    ASSERT_TRUE(client.send(R"({"request_id":7,"command":{"cmd":"tools_options"}})"));
    ASSERT_TRUE(client.send(R"([18446744073709551615,null,{"cmd":"logout"}])"));
    ASSERT_TRUE(client.send(R"({"command":{"cmd":"logout"},"request_id":7,"extra":[1,2]})"));
    std::multiset<std::string> replies;
    for (int i = 0; i < 3; ++i) replies.insert(receive(client));
    std::multiset<std::string> ids;
    for (const std::string& reply : replies) {
        EXPECT_EQ(reply.rfind(R"({"kind":"reply","request_id":)", 0), 0u) << reply;
        const auto start = reply.find(':', 16) + 1;
        ids.insert(reply.substr(start, reply.find(',', start) - start));
    }
    EXPECT_EQ(ids, (std::multiset<std::string>{"7", "7", "18446744073709551615"}));
    EXPECT_EQ(replies.count(R"({"kind":"reply","request_id":18446744073709551615,"result":{"Ok":{"type":"done"}}})"),
              1u);
}

TEST(ServerWebSocket, UnreadableMessagesAnswerAnErrorAndTheSessionGoesOn) {
    RunningServer running;
    WsClient client = connect(running);
    receive(client);  // the snapshot
    struct Case {
        std::string text;
        std::string message;
    };
    const std::vector<Case> cases{
        {"{}", "missing field `request_id` at line 1 column 2"},
        {R"({"request_id":1,"session":null})", "missing field `command` at line 1 column 31"},
        {"", "EOF while parsing a value at line 1 column 0"},
        {"x", "expected value at line 1 column 1"},
        {R"({"request_id":1,"command":{"cmd":"logout"}} x)", "trailing characters at line 1 column 45"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(client.send(c.text));
        EXPECT_EQ(receive(client), R"({"kind":"error","message":")" + c.message + R"("})") << c.text;
    }
    ASSERT_TRUE(client.send(R"({"request_id":2,"command":{"cmd":"logout"}})"));
    EXPECT_EQ(receive(client), R"({"kind":"reply","request_id":2,"result":{"Ok":{"type":"done"}}})");
}

TEST(ServerWebSocket, AMessageOfTooManyValuesIsRefusedAndTheSessionKept) {
    RunningServer running;
    WsClient client = connect_as_user(running);
    std::string message = R"({"request_id":1,"command":{"cmd":"logout","extra":[)";
    for (int i = 0; i < 1'000'001; ++i) message += i == 0 ? "0" : ",0";
    message += "]}}";
    ASSERT_TRUE(client.send(message));
    const std::string refused = receive(client);
    EXPECT_EQ(refused.rfind(R"({"kind":"error","message":"too many values in one message (at most 1000000) at line 1)", 0),
              0u)
        << refused.substr(0, 200);
    ASSERT_TRUE(client.send(R"({"request_id":2,"command":{"cmd":"logout"}})"));
    EXPECT_EQ(receive(client), R"({"kind":"reply","request_id":2,"result":{"Ok":{"type":"done"}}})");
}

TEST(ServerWebSocket, HandshakeRefusals) {
    RunningServer running(ServerOptions().with_token("t0k"));
    const std::string origin = "http://127.0.0.1:" + std::to_string(running.port());
    tools::WsConnectOptions evil;
    evil.headers = {{"Origin", "http://evil.example"}};
    auto foreign = WsClient::connect("127.0.0.1", running.port(), "/api/ws?token=t0k", evil);
    ASSERT_FALSE(foreign);
    EXPECT_EQ(foreign.error(), "upgrade refused: 403");
    auto no_token = WsClient::connect("127.0.0.1", running.port(), "/api/ws");
    ASSERT_FALSE(no_token);
    EXPECT_EQ(no_token.error(), "upgrade refused: 401");
    tools::WsConnectOptions same;
    same.headers = {{"Origin", origin}};
    WsClient same_origin = connect(running, "/api/ws?token=t0k", same);
    EXPECT_EQ(receive(same_origin).rfind(R"({"event":{"channels")", 0), 0u);

    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string body;
    };
    const std::vector<std::string> upgrade{"-H", "Connection: Upgrade", "-H", "Upgrade: websocket"};
    const std::vector<Case> cases{
        {{}, 400, "Connection header did not include 'upgrade'"},
        {{"-H", "Connection: keep-alive, Upgrade"}, 400, "`Upgrade` header did not include 'websocket'"},
        {upgrade, 400, "`Sec-WebSocket-Key` header missing"},
        {{"-H", "Sec-WebSocket-Key: x"}, 400, "`Sec-WebSocket-Version` header did not include '13'"},
        {{"-H", "Sec-WebSocket-Key;", "-H", "Sec-WebSocket-Version: 13"}, 400, "`Sec-WebSocket-Key` header is not valid"},
        {{"-H", "Sec-WebSocket-Key: x", "-H", "Sec-WebSocket-Version: 13"}, 400, "`Sec-WebSocket-Key` header is not valid"},
        {{"-H", "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==", "-H", "Sec-WebSocket-Version: 13", "-H",
          "Origin: http://evil.example"},
         403, "origine non consentita"},
        {{"-I"}, 405, ""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments{running.url("/api/ws?token=t0k")};
        if (c.arguments.size() > 1 && c.arguments[1].rfind("Sec-", 0) == 0)
            arguments.insert(arguments.end(), upgrade.begin(), upgrade.end());
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const HttpResult result = curl(arguments);
        EXPECT_EQ(result.status, c.status) << c.body;
        if (!c.body.empty()) {
            EXPECT_EQ(result.body, c.body);
        }
    }
    const HttpResult post = curl({running.url("/api/ws?token=t0k"), "-X", "POST"});
    EXPECT_EQ(post.status, 405);
    EXPECT_EQ(post.header("Allow"), "GET,HEAD");
}

TEST(ServerWebSocket, AnEngineThatIsGone) {
    RunningServer running;
    WsClient serving = connect(running);
    receive(serving);
    running.stop_engine();
    // The session ends without a Close message of its own.
    const auto ended = serving.receive(std::chrono::seconds(10));
    ASSERT_FALSE(ended);
    EXPECT_NE(ended.error(), "timeout");
    // A new connection gets one Close message without payload.
    WsClient late = connect(running);
    EXPECT_EQ(receive(late), "(closed 0)");
}

TEST(ServerWebSocket, CommandsPastTheInFlightCapWaitAndAllAreAnswered) {
    server::WebLimits limits;
    limits.commands_in_flight = 2;
    RunningServer running(ServerOptions().with_limits(limits));
    WsClient client = connect(running);
    receive(client);
    for (int id = 1; id <= 100; ++id)
        ASSERT_TRUE(client.send(R"({"request_id":)" + std::to_string(id) + R"(,"command":{"cmd":"logout"}})"));
    std::set<int> answered;
    for (int i = 0; i < 100; ++i) {
        const std::string reply = receive(client);
        ASSERT_EQ(reply.rfind(R"({"kind":"reply")", 0), 0u) << reply;
        answered.insert(std::atoi(reply.c_str() + reply.find(R"("request_id":)") + 13));
    }
    EXPECT_EQ(answered.size(), 100u);
    EXPECT_EQ(*answered.begin(), 1);
    EXPECT_EQ(*answered.rbegin(), 100);
}

std::size_t resident_kib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stoul(line.substr(6));
    return 0;
}

std::size_t thread_count() {
    std::size_t count = 0;
    DIR* tasks = ::opendir("/proc/self/task");
    while (const dirent* entry = ::readdir(tasks))
        if (entry->d_name[0] != '.') ++count;
    ::closedir(tasks);
    return count;
}

// An event as large as the text: a snapshot whose engine version it is (a table's notice names
// a table of the catalog, so its size is the name's).
engine::Event sized_event(const std::string& text) {
    auto snapshot = std::make_shared<engine::Snapshot>();
    snapshot->engine_version = text;
    return std::shared_ptr<const engine::Snapshot>(std::move(snapshot));
}

TEST(ServerWebSocket, AClientThatNeverReadsIsClosedAndMemoryLevelsOff) {
    server::WebLimits limits;
    limits.overflow_grace = std::chrono::milliseconds(500);
    RunningServer running(ServerOptions().with_limits(limits));
    // It reads nothing more: the events pile up on the server.
    WsClient stalled = connect_as_user(running, small_buffer());
    ASSERT_TRUE(eventually([&] { return running.server().stats().ws_sessions == 1; }));
    const std::string table(16 * 1024, 't');
    std::size_t peak_queued = 0;
    // 256 MiB of events, far past the session's 16 MiB.
    for (int batch = 0; batch < 64 && running.server().stats().overflow_closes == 0; ++batch) {
        running.on_engine([&](engine::Engine& engine) {
            for (int i = 0; i < 256; ++i) engine.pending_events.push_back(sized_event(table));
        });
        peak_queued = std::max(peak_queued, running.server().stats().queued_bytes);
    }
    EXPECT_TRUE(eventually([&] { return running.server().stats().overflow_closes == 1; }));
    EXPECT_TRUE(eventually([&] { return running.server().stats().ws_sessions == 0; }));
    EXPECT_EQ(running.server().stats().queued_bytes, 0u);
    EXPECT_LE(peak_queued, (16u << 20) + table.size() + 1024);
    // Memory levels off: 64 MiB more events reach no one and cost nothing. (Measured from
    // here: how far the engine ran ahead of the connection thread during the flood is a
    // matter of timing, and the heap keeps what it took then.)
    const std::size_t after_close = resident_kib();
    for (int batch = 0; batch < 16; ++batch)
        running.on_engine([&](engine::Engine& engine) {
            for (int i = 0; i < 256; ++i) engine.pending_events.push_back(sized_event(table));
        });
    EXPECT_LT(resident_kib(), after_close + 16 * 1024) << "grew from " << after_close << " KiB";
}

// Events in batches of 256 of 16 KiB on the engine thread, until the server closes a
// session for its queue; false when 256 MiB were not enough.
bool flood_until_overflow(RunningServer& running) {
    const std::string table(16 * 1024, 't');
    for (int batch = 0; batch < 64; ++batch) {
        if (running.server().stats().overflow_closes > 0) return true;
        running.on_engine([&](engine::Engine& engine) {
            for (int i = 0; i < 256; ++i) engine.pending_events.push_back(sized_event(table));
        });
    }
    return eventually([&] { return running.server().stats().overflow_closes > 0; });
}

TEST(ServerWebSocket, AClientThatFallsBehindGetsTheMessageInWritingThen1008) {
    server::WebLimits limits;
    limits.overflow_grace = std::chrono::seconds(60);
    RunningServer running(ServerOptions().with_limits(limits));
    WsClient slow = connect_as_user(running, small_buffer());
    ASSERT_TRUE(flood_until_overflow(running));
    // It reads again: what had reached its socket, whole messages only, then the Close.
    std::size_t events = 0;
    std::string last;
    for (;;) {
        last = receive(slow);
        if (last.find(R"("engine_version":"ttt)") == std::string::npos) break;
        ++events;
    }
    EXPECT_GT(events, 0u);
    EXPECT_EQ(last, "(closed 1008)");
    EXPECT_TRUE(eventually([&] { return running.server().stats().ws_sessions == 0; }));
    EXPECT_EQ(running.server().stats().queued_bytes, 0u);
}

TEST(ServerWebSocket, AMessageLargerThanTheQueueCapGoesOutWhole) {
    server::WebLimits limits;
    limits.session_queue_bytes = 64 * 1024;
    RunningServer running(ServerOptions().with_limits(limits));
    WsClient client = connect(running);
    ASSERT_EQ(receive(client).rfind(R"({"event":{"channels")", 0), 0u);
    const std::string table(256 * 1024, 't');
    running.on_engine([&](engine::Engine& engine) { engine.pending_events.push_back(sized_event(table)); });
    const std::string event = receive(client);
    EXPECT_EQ(event.rfind(R"({"event":{"channels")", 0), 0u) << event.substr(0, 80);
    EXPECT_NE(event.find(table), std::string::npos);
    EXPECT_EQ(running.server().stats().overflow_closes, 0u);
    // The session goes on.
    ASSERT_TRUE(client.send(R"({"request_id":7,"command":{"cmd":"logout"}})"));
    EXPECT_EQ(receive(client), R"({"kind":"reply","request_id":7,"result":{"Ok":{"type":"done"}}})");
}

// A message larger than the cap that comes while another is being written waits, goes out
// whole, and so does what comes after it; a second such message waiting while the client
// reads nothing is more than the session keeps: 1008 once the message in writing is out.
TEST(ServerWebSocket, AMessageLargerThanTheCapMayWaitBehindTheOneInWriting) {
    server::WebLimits limits;
    limits.session_queue_bytes = 64 * 1024;
    limits.overflow_grace = std::chrono::seconds(60);
    RunningServer running(ServerOptions().with_limits(limits));
    WsClient client = connect_as_user(running, small_buffer());
    // 8 MiB cannot all reach a client that reads nothing: that event stays in writing.
    const std::string in_writing(8u << 20, 'w');
    const std::string large(256 * 1024, 'l');
    const std::string small(1024, 's');
    const auto send_events = [&](std::vector<const std::string*> tables) {
        for (const std::string* table : tables)
            running.on_engine(
                [&](engine::Engine& engine) { engine.pending_events.push_back(sized_event(*table)); });
    };
    send_events({&in_writing, &large, &small});
    for (const std::string* table : {&in_writing, &large, &small}) {
        const std::string event = receive(client);
        EXPECT_NE(event.find(*table), std::string::npos) << event.substr(0, 80);
    }
    EXPECT_EQ(running.server().stats().overflow_closes, 0u);

    send_events({&in_writing, &large, &large});
    EXPECT_NE(receive(client).find(in_writing), std::string::npos);
    EXPECT_EQ(receive(client), "(closed 1008)");
    EXPECT_EQ(running.server().stats().overflow_closes, 1u);
}

// A logout command padded to exactly `size` bytes.
std::string padded_logout(std::size_t size, std::uint64_t id) {
    std::string text = R"({"request_id":)" + std::to_string(id) + R"(,"command":{"cmd":"logout"},"pad":")";
    const std::string end = R"("})";
    text.append(size - text.size() - end.size(), 'a');
    return text + end;
}

// A client's frame may carry at most 16 MiB and its message at most 64 MiB: at the limits
// the command is served, one byte past either the session ends.
TEST(ServerWebSocket, FramesAndMessagesPastTheirLimitsEndTheSession) {
    struct Case {
        std::string name;
        std::size_t message_bytes;
        std::optional<std::size_t> frame_bytes;  // unset: the message in one frame
        bool served;
    };
    const std::vector<Case> cases{
        {"one frame of 16 MiB", 16u << 20, std::nullopt, true},
        {"one frame of 16 MiB and a byte", (16u << 20) + 1, std::nullopt, false},
        {"64 MiB in frames of 1 MiB", 64u << 20, 1u << 20, true},
        {"64 MiB and a byte in frames of 1 MiB", (64u << 20) + 1, 1u << 20, false},
    };
    RunningServer running;
    // Messages of 64 MiB read by the sanitized server on a loaded machine took more than the
    // client's usual 10 s to send and 30 s to answer.
    const std::chrono::seconds wait(120);
    for (const Case& c : cases) {
        ASSERT_TRUE(eventually([&] { return running.server().stats().ws_sessions == 0; }, wait)) << c.name;
        tools::WsConnectOptions options;
        options.frame_bytes = c.frame_bytes;
        WsClient client = connect_as_user(running, options);
        // Refused, the send may fail halfway: the server stops reading.
        (void)client.send(padded_logout(c.message_bytes, 5), wait);
        const std::string answer = receive(client, wait);
        if (c.served) {
            EXPECT_EQ(answer, R"({"kind":"reply","request_id":5,"result":{"Ok":{"type":"done"}}})") << c.name;
        } else {
            EXPECT_EQ(answer.substr(0, 1), "(") << c.name << ": " << answer.substr(0, 80);
            // The server ended it, with the client still there.
            EXPECT_TRUE(eventually([&] { return running.server().stats().ws_sessions == 0; }, wait)) << c.name;
        }
    }
}

// The login of the catalog's user "mario", padded with a member the reader skips to
// exactly `size` bytes when one is given.
std::string login_message(std::uint64_t id, const std::string& password = "pw", std::size_t size = 0) {
    std::string text = R"({"request_id":)" + std::to_string(id) +
                       R"(,"command":{"cmd":"login","user":"mario","password":")" + password + R"("})";
    if (size == 0) return text + "}";
    text += R"(,"pad":")";
    const std::string end = R"("})";
    text.append(size - text.size() - end.size(), 'a');
    return text + end;
}

// Before its login a session may send messages of a login's size only: one of that size is
// read (here a login, answered), a byte more ends the session (with 1009, which the client
// may fail to answer: the server does not wait long); once logged in, it may send large ones.
TEST(ServerWebSocket, BeforeTheLoginOnlyMessagesOfALoginsSize) {
    RunningServer running(ServerOptions().with_users());
    struct Case {
        std::string name;
        bool logged_in;
        std::size_t bytes;
        std::string answer;
    };
    const std::vector<Case> cases{
        {"the bound before the login", false, server::kLoginMessageLimit, R"({"kind":"reply","request_id":5,"result":{"Ok")"},
        {"a byte past it", false, server::kLoginMessageLimit + 1, "("},
        {"1 MiB once logged in", true, 1u << 20, R"({"kind":"reply","request_id":5,"result":{"Ok")"},
    };
    for (const Case& c : cases) {
        WsClient client = connect(running);
        ASSERT_EQ(receive(client).rfind(R"({"event":{"channels")", 0), 0u) << c.name;
        if (c.logged_in) {
            ASSERT_TRUE(client.send(login_message(4)));
            ASSERT_EQ(receive(client).rfind(R"({"kind":"reply","request_id":4,"result":{"Ok")", 0), 0u) << c.name;
        }
        // Refused, the send may fail halfway: the server stops reading.
        (void)client.send(login_message(5, "pw", c.bytes));
        const std::string answer = receive(client);
        EXPECT_EQ(answer.substr(0, c.answer.size()), c.answer) << c.name << ": " << answer.substr(0, 200);
        EXPECT_TRUE(eventually([&] { return running.server().stats().ws_sessions == (c.answer == "(" ? 0u : 1u); }))
            << c.name;
    }
}

// Before its login a session's commands are read one at a time: while the engine is busy
// with the first, the others wait in the socket and hold nothing of the budget; all are
// answered once it is free.
TEST(ServerWebSocket, BeforeTheLoginOneCommandAtATime) {
    constexpr std::size_t kBytes = 8u << 10;
    RunningServer running(ServerOptions().with_users());
    WsClient client = connect(running);
    ASSERT_EQ(receive(client).rfind(R"({"event":{"channels")", 0), 0u);
    std::promise<void> release;
    std::thread busy([&] { running.on_engine([&](engine::Engine&) { release.get_future().wait(); }); });
    for (std::uint64_t id = 1; id <= 3; ++id) ASSERT_TRUE(client.send(login_message(id, "x", kBytes)));
    EXPECT_TRUE(eventually([&] { return running.server().stats().message_bytes >= kBytes; }));
    // The first is held, and at most a read's worth of the next.
    EXPECT_LT(running.server().stats().message_bytes, 2 * kBytes);
    release.set_value();
    busy.join();
    for (std::uint64_t id = 1; id <= 3; ++id)
        EXPECT_EQ(receive(client), R"({"kind":"reply","request_id":)" + std::to_string(id) +
                                       R"(,"result":{"Err":{"reason":"utente o password errati","type":"invalid"}}})");
}

// A session must log in within the login time-out of its upgrade: one that sends nothing
// and one whose login was refused are closed then, one that logged in is served on.
TEST(ServerWebSocket, ASessionThatDoesNotLogInInTimeIsClosed) {
    server::WebLimits limits;
    limits.login_timeout = std::chrono::seconds(1);
    RunningServer running(ServerOptions().with_users().with_limits(limits));
    WsClient user = connect(running);
    ASSERT_TRUE(user.send(login_message(2)));
    ASSERT_EQ(receive(user).rfind(R"({"event":{"channels")", 0), 0u);
    const std::string login = receive(user);
    ASSERT_EQ(login.rfind(R"({"kind":"reply","request_id":2,"result":{"Ok")", 0), 0u) << login;
    const std::string session = login.substr(login.find(R"("session":")") + 11, 32);
    WsClient refused = connect(running);
    ASSERT_TRUE(refused.send(login_message(1, "sbagliata")));
    WsClient silent = connect(running);
    ASSERT_EQ(receive(refused).rfind(R"({"event":{"channels")", 0), 0u);
    EXPECT_EQ(receive(refused),
              R"({"kind":"reply","request_id":1,"result":{"Err":{"reason":"utente o password errati","type":"invalid"}}})");
    ASSERT_EQ(receive(silent).rfind(R"({"event":{"channels")", 0), 0u);

    for (WsClient* client : {&silent, &refused}) {
        const auto ended = client->receive(std::chrono::seconds(10));
        ASSERT_FALSE(ended) << *ended;
        EXPECT_NE(ended.error(), "timeout");
    }
    ASSERT_TRUE(user.send(R"({"request_id":3,"session":")" + session + R"(","command":{"cmd":"logout"}})"));
    EXPECT_EQ(receive(user), R"({"kind":"reply","request_id":3,"result":{"Ok":{"type":"done"}}})");
    EXPECT_TRUE(eventually([&] { return running.server().stats().ws_sessions == 1; }));
}

// A browser opens its grids anew on every connection: those a connection opened close when
// it ends; a grid opened through the HTTP endpoint stays.
TEST(ServerWebSocket, AConnectionsGridsCloseWithIt) {
    RunningServer running;
    const auto open_grids = [&] {
        std::size_t count = 0;
        running.on_engine([&](engine::Engine& engine) { count = engine.open_grids.size(); });
        return count;
    };
    ASSERT_EQ(curl({running.url("/api/command"), "-H", "Content-Type: application/json", "--data-binary",
                    R"({"cmd":"open_grid","table":"songs"})"})
                  .status,
              200);
    {
        WsClient client = connect(running);
        receive(client);
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(client.send(R"({"request_id":1,"command":{"cmd":"open_grid","table":"songs"}})"));
            EXPECT_NE(receive(client).find(R"("type":"grid_opened")"), std::string::npos);
        }
        EXPECT_EQ(open_grids(), 4u);
        client.close();
    }
    EXPECT_TRUE(eventually([&] { return open_grids() == 1; }));
}

TEST(ServerWebSocket, ConnectionsLeaveNoThreadBehind) {
    RunningServer running;
    {
        WsClient warm = connect(running);
        receive(warm);
    }
    ASSERT_TRUE(eventually([&] { return running.server().stats().connections == 0; }));
    const std::size_t baseline = thread_count();
    for (int i = 0; i < 10'000; ++i) {
        WsClient client = connect(running);
        ASSERT_EQ(receive(client).rfind(R"({"event":)", 0), 0u) << i;
        client.close();
    }
    EXPECT_TRUE(eventually([&] { return running.server().stats().connections == 0; }));
    EXPECT_EQ(thread_count(), baseline);
}

}  // namespace server_ws_test
}  // namespace nuv::testing
