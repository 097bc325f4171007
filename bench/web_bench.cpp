// The web server under load, each figure beside its baseline in the same run:
//   media:   wrk on the first 4 MiB of a 100 MB file through /api/media (a pre-listening
//            token, one byte range per request), next to nginx serving the same file and
//            range from another loopback port, in alternating rounds; bytes per second and
//            their ratio;
//   ws:      round trips of a trivial command ("logout" without session) over WebSocket
//            with 1, 10 and 100 clients at once, each sending its next command when the
//            reply has come, all of them on one client thread (asynchronous); median
//            and 99th percentile in microseconds;
//   fan-out: 500 connected clients; the time from an event's making on the engine thread
//            to its arrival at the last client, median and 99th percentile over 30 events.
// Arguments: the parts to run (media, ws, fanout), all without any.
// Figures only: nothing here passes or fails. Needs wrk and nginx (scripts/bench installs
// them); the media figures are skipped without them.

#include "catalog/memory/memory_catalog.hpp"
#include "engine/engine_thread.hpp"
#include "engine/handlers/play.hpp"
#include "engine/media/program_run.hpp"
#include "server/web_server.hpp"
#include "ws_client.hpp"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>
#include <vector>

extern char** environ;

namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = net::ip::tcp;

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

std::string find_program(const std::string& name) {
    for (const char* folder : {"/usr/sbin", "/usr/bin", "/usr/local/bin", "/sbin", "/bin"}) {
        const fs::path candidate = fs::path(folder) / name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
    return {};
}

double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<std::size_t>(values.size() * p))];
}

// wrk's "Transfer/sec" in bytes, and its requests per second.
std::pair<double, double> run_wrk(const std::string& wrk, const std::string& url) {
    std::string out;
    nuv::engine::media::run_program({wrk, "-t2", "-c16", "-d3s", "-H", "Range: bytes=0-4194303", url}, std::chrono::seconds(60),
                           [&](std::string_view piece) { out += piece; });
    double bytes = 0;
    double requests = 0;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string label;
        words >> label;
        if (label == "Requests/sec:") words >> requests;
        if (label == "Transfer/sec:") {
            std::string amount;
            words >> amount;
            double value = std::atof(amount.c_str());
            if (amount.find("GB") != std::string::npos) value *= 1024.0 * 1024 * 1024;
            else if (amount.find("MB") != std::string::npos) value *= 1024.0 * 1024;
            else if (amount.find("KB") != std::string::npos) value *= 1024.0;
            bytes = value;
        }
    }
    if (requests == 0) std::cerr << out;
    return {bytes, requests};
}

void media_figures(nuv::server::WebServer& server, const std::string& token, const fs::path& folder) {
    const std::string wrk = find_program("wrk");
    const std::string nginx = find_program("nginx");
    if (wrk.empty() || nginx.empty()) {
        std::cout << "media: skipped (wrk or nginx missing)\n";
        return;
    }
    const int nginx_port = server.port() + 1;
    const fs::path conf = folder / "nginx.conf";
    std::ofstream(conf) << "daemon off; worker_processes 2; pid " << (folder / "nginx.pid").string()
                        << "; error_log " << (folder / "nginx-error.log").string() << ";\n"
                        << "events { worker_connections 1024; }\n"
                        << "http { access_log off; sendfile on; tcp_nopush on; client_body_temp_path "
                        << folder.string() << "; proxy_temp_path " << folder.string()
                        << "; fastcgi_temp_path " << folder.string() << "; uwsgi_temp_path " << folder.string()
                        << "; scgi_temp_path " << folder.string() << ";\n"
                        << "  server { listen 127.0.0.1:" << nginx_port << "; root " << folder.string() << "; } }\n";
    std::vector<std::string> arguments{nginx, "-c", conf.string(), "-e", (folder / "nginx-error.log").string()};
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        std::cout << "media: nginx does not start\n";
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const std::string base = "http://127.0.0.1:";
    // Rounds of both in turn, so that a busy moment of the machine weighs on both alike;
    // the medians, and the median of the rounds' ratios.
    constexpr int kRounds = 5;
    std::vector<double> ours;
    std::vector<double> theirs;
    std::vector<double> ratios;
    for (int round = 0; round < kRounds; ++round) {
        ours.push_back(run_wrk(wrk, base + std::to_string(server.port()) + "/api/media?token=" + token).first);
        theirs.push_back(run_wrk(wrk, base + std::to_string(nginx_port) + "/media.mp3").first);
        ratios.push_back(theirs.back() > 0 ? ours.back() / theirs.back() : 0.0);
    }
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    const double mib = 1024.0 * 1024;
    std::printf("media  /api/media %8.1f MiB/s   nginx %8.1f MiB/s   ratio %.2f (median of %d rounds; %.2f to %.2f)\n",
                percentile(ours, 0.5) / mib, percentile(theirs, 0.5) / mib, percentile(ratios, 0.5), kRounds,
                *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()));
}

// One client of the round-trip figures: connected and past the snapshot before the clock
// starts, then each command sent when the reply to the one before has come, on the one
// thread that runs every client (so that the clients do not compete with the server for
// the processors as a hundred threads of their own would).
class RoundTripClient : public std::enable_shared_from_this<RoundTripClient> {
public:
    RoundTripClient(net::io_context& io, int count, std::vector<double>& micros)
        : ws_(io), count_(count), micros_(micros) {}

    bool open(std::uint16_t port) {
        beast::error_code error;
        ws_.next_layer().connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port), error);
        if (!error) ws_.handshake("127.0.0.1:" + std::to_string(port), "/api/ws", error);
        if (!error) ws_.read(buffer_, error);  // the snapshot
        buffer_.consume(buffer_.size());
        return !error;
    }

    void send_next() {
        if (sent_ == count_) {
            beast::error_code ignored;
            ws_.next_layer().socket().shutdown(tcp::socket::shutdown_both, ignored);
            return;
        }
        request_ = R"({"request_id":)" + std::to_string(sent_++) + R"(,"command":{"cmd":"logout"}})";
        started_ = Clock::now();
        ws_.async_write(net::buffer(request_), [self = shared_from_this()](beast::error_code error, std::size_t) {
            if (!error) self->read_reply();
        });
    }

private:
    void read_reply() {
        ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code error, std::size_t) {
            if (error) return;
            self->micros_.push_back(std::chrono::duration<double, std::micro>(Clock::now() - self->started_).count());
            self->buffer_.consume(self->buffer_.size());
            self->send_next();
        });
    }

    websocket::stream<beast::tcp_stream> ws_;
    beast::flat_buffer buffer_;
    std::string request_;
    int count_;
    int sent_ = 0;
    Clock::time_point started_;
    std::vector<double>& micros_;
};

void round_trip_figures(std::uint16_t port) {
    for (const int clients : {1, 10, 100}) {
        const int per_client = std::max(200, 4000 / clients);
        net::io_context io(1);
        std::vector<double> all;
        all.reserve(static_cast<std::size_t>(clients * per_client));
        std::vector<std::shared_ptr<RoundTripClient>> connected;
        for (int c = 0; c < clients; ++c) {
            auto client = std::make_shared<RoundTripClient>(io, per_client, all);
            if (client->open(port)) connected.push_back(std::move(client));
        }
        for (const auto& client : connected) client->send_next();
        connected.clear();
        io.run();
        std::printf("ws     %3d clients  round trip p50 %7.1f us  p99 %7.1f us  (%zu round trips)\n", clients,
                    percentile(all, 0.5), percentile(all, 0.99), all.size());
    }
}

void fan_out_figures(std::uint16_t port, const nuv::engine::EngineHandle& engine) {
    constexpr int kClients = 500;
    constexpr int kEvents = 30;
    std::vector<std::vector<Clock::time_point>> arrivals(kClients, std::vector<Clock::time_point>(kEvents));
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int c = 0; c < kClients; ++c) {
        threads.emplace_back([&, c] {
            auto client = nuv::tools::WsClient::connect("127.0.0.1", port, "/api/ws");
            if (!client || !client->receive()) return;
            ++ready;
            for (int e = 0; e < kEvents; ++e) {
                if (!client->receive(std::chrono::seconds(20))) return;
                arrivals[static_cast<std::size_t>(c)][static_cast<std::size_t>(e)] = Clock::now();
            }
        });
    }
    while (ready.load() < kClients) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::vector<Clock::time_point> made(kEvents);
    for (int e = 0; e < kEvents; ++e) {
        nuv::engine::OneShotReceiver<bool> done;
        engine.run(
            [&made, e](nuv::engine::Engine& state) {
                made[static_cast<std::size_t>(e)] = Clock::now();
                state.pending_events.push_back(nuv::engine::TableChanged{"songs"});
            },
            done.sender());
        done.wait();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    for (auto& thread : threads) thread.join();
    std::vector<double> last;
    std::vector<double> each;
    for (int e = 0; e < kEvents; ++e) {
        double slowest = 0;
        for (int c = 0; c < kClients; ++c) {
            const double ms = std::chrono::duration<double, std::milli>(
                                  arrivals[static_cast<std::size_t>(c)][static_cast<std::size_t>(e)] -
                                  made[static_cast<std::size_t>(e)])
                                  .count();
            each.push_back(ms);
            slowest = std::max(slowest, ms);
        }
        last.push_back(slowest);
    }
    std::printf("fanout %d clients  to the last client p50 %6.2f ms  p99 %6.2f ms; any client p50 %6.2f ms\n", kClients,
                percentile(last, 0.5), percentile(last, 0.99), percentile(each, 0.5));
}

}  // namespace

int main(int argc, char** argv) {
    // The parts to run ("media", "ws", "fanout"); all without arguments.
    const std::vector<std::string> parts(argv + 1, argv + argc);
    const auto wanted = [&](const std::string& part) {
        return parts.empty() || std::find(parts.begin(), parts.end(), part) != parts.end();
    };
    // 500 clients and their server sides take more descriptors than the default allows.
    rlimit files{};
    ::getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &files);

    char pattern[] = "/tmp/nuv-bench-web.XXXXXX";
    const fs::path folder = ::mkdtemp(pattern);
    {
        std::ofstream media(folder / "media.mp3", std::ios::binary);
        std::string block(1 << 20, '\0');
        for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 31);
        for (int i = 0; i < 100; ++i) media.write(block.data(), static_cast<std::streamsize>(block.size()));
    }

    nuv::engine::StartConfig start;
    start.catalog = std::make_unique<nuv::catalog::memory::MemoryCatalog>(std::vector<nuv::catalog::memory::MemoryTable>{});
    auto engine = nuv::engine::start_engine_thread(std::move(start));
    nuv::server::WebServerConfig config;
    config.address = nuv::server::WebAddress{"127.0.0.1", 0, false};
    auto server = nuv::server::start_web_server(engine.handle, std::move(config));
    if (!server) {
        std::cerr << server.error() << '\n';
        return 1;
    }
    std::string token;
    nuv::engine::OneShotReceiver<bool> seeded;
    engine.handle.run([&](nuv::engine::Engine& state) {
        token = nuv::engine::register_play_token(state, std::nullopt, (folder / "media.mp3").string());
    }, seeded.sender());
    seeded.wait();

    if (wanted("media")) media_figures(*server, token, folder);
    if (wanted("ws")) round_trip_figures(server->port());
    if (wanted("fanout")) fan_out_figures(server->port(), engine.handle);

    engine.handle.stop();
    engine.thread.join();
    server->stop();
    fs::remove_all(folder);
    return 0;
}
