// The web server under load, each figure beside its baseline in the same run:
//   media:   wrk on the first 4 MiB of a 100 MB file through /api/media (a pre-listening
//            token, one byte range per request), next to nginx serving the same file and
//            range from another loopback port, in alternating rounds; bytes per second and
//            their ratio;
//   ws:      round trips of a trivial command ("logout" without session) over WebSocket
//            with 1, 10 and 100 clients at once, each sending its next command when the
//            reply has come, the clients run asynchronously on two threads; median and
//            99th percentile in microseconds, the server's processor time per round trip
//            (connection threads and engine thread) and how busy the client threads were;
//   fan-out: 500 connected clients on two threads; the time from an event's making on the
//            engine thread to its arrival at the last client, median, 99th percentile and
//            largest over 200 events, 20 ms apart.
// Arguments: the parts to run (media, ws, fanout), all without any.
// Figures only: nothing here passes or fails. Needs wrk and nginx (scripts/bench installs
// them); the media figures are skipped without them.

#include "catalog/memory/memory_catalog.hpp"
#include "config/open_folder.hpp"
#include "engine/host/engine_thread.hpp"
#include "engine/play/commands.hpp"
#include "engine/site/process_runner.hpp"
#include "server/web_server.hpp"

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

#include <time.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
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
    nuv::engine::run_program({wrk, "-t2", "-c16", "-d3s", "-H", "Range: bytes=0-4194303", url}, std::chrono::seconds(60),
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

// A loopback port nobody listens on now (asked of the kernel, then let go) for nginx: the
// port after the server's may be some connection's.
int free_port() {
    net::io_context io;
    tcp::acceptor probe(io, tcp::endpoint(net::ip::make_address("127.0.0.1"), 0));
    return probe.local_endpoint().port();
}

void media_figures(nuv::server::WebServer& server, const std::string& token, const fs::path& folder) {
    const std::string wrk = find_program("wrk");
    const std::string nginx = find_program("nginx");
    if (wrk.empty() || nginx.empty()) {
        std::cout << "media: skipped (wrk or nginx missing)\n";
        return;
    }
    const int nginx_port = free_port();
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
    if (*std::min_element(theirs.begin(), theirs.end()) <= 0) {
        std::cout << "media: nginx served nothing; its log:\n" << std::ifstream(folder / "nginx-error.log").rdbuf();
        return;
    }
    const double mib = 1024.0 * 1024;
    std::printf("media  /api/media %8.1f MiB/s   nginx %8.1f MiB/s   ratio %.2f (median of %d rounds; %.2f to %.2f)\n",
                percentile(ours, 0.5) / mib, percentile(theirs, 0.5) / mib, percentile(ratios, 0.5), kRounds,
                *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()));
}

// Processor time of this process's threads of one name ("nuv-web", "nuv-host"), in
// seconds, from the scheduler's own account (nanoseconds, not clock ticks).
double threads_cpu_seconds(const std::string& name) {
    double seconds = 0;
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
        std::string comm;
        std::getline(std::ifstream(task.path() / "comm"), comm);
        if (comm != name) continue;
        double nanoseconds = 0;
        std::ifstream(task.path() / "schedstat") >> nanoseconds;
        seconds += nanoseconds / 1e9;
    }
    return seconds;
}

double this_thread_cpu_seconds() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

using ClientSocket = net::basic_stream_socket<tcp, net::io_context::executor_type>;

// Connects a client to the server's /api/ws, reads the snapshot that comes first and logs
// in (on this catalog without users any command does: a session that never logs in is
// closed within seconds); false when any step failed.
bool open_session(websocket::stream<ClientSocket>& ws, beast::flat_buffer& buffer, std::uint16_t port) {
    beast::error_code error;
    ws.next_layer().connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port), error);
    if (!error) ws.next_layer().set_option(tcp::no_delay(true), error);
    if (!error) ws.handshake("127.0.0.1:" + std::to_string(port), "/api/ws", error);
    if (!error) ws.read(buffer, error);
    buffer.consume(buffer.size());
    const std::string login = R"({"request_id":0,"command":{"cmd":"logout"}})";
    if (!error) ws.write(net::buffer(login), error);
    if (!error) ws.read(buffer, error);
    buffer.consume(buffer.size());
    return !error;
}

// A thread that sleeps a millisecond at a time and notes each time it overslept by more
// than 2 ms: when the whole machine stops (a virtual machine whose processors the host
// takes away; on the machine these figures were first taken an idle machine overslept up
// to 70 ms), every thread stops alike, and a figure that moved with it is the machine's,
// not the server's.
class StallWatch {
public:
    struct Stall {
        Clock::time_point from;
        Clock::time_point to;
    };

    StallWatch()
        : thread_([this] {
              while (!done_.load()) {
                  const auto before = Clock::now();
                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
                  const auto after = Clock::now();
                  if (after - before > std::chrono::milliseconds(3)) {
                      const std::lock_guard lock(mutex_);
                      stalls_.push_back(Stall{before + std::chrono::milliseconds(1), after});
                  }
              }
          }) {}
    StallWatch(const StallWatch&) = delete;
    StallWatch& operator=(const StallWatch&) = delete;
    ~StallWatch() {
        done_ = true;
        thread_.join();
    }

    // The longest stall so far, in milliseconds.
    double longest_ms() {
        const std::lock_guard lock(mutex_);
        double longest = 0;
        for (const Stall& stall : stalls_)
            longest = std::max(longest, std::chrono::duration<double, std::milli>(stall.to - stall.from).count());
        return longest;
    }

    // Whether a stall overlapped the time from `from` to `to`.
    bool touched(Clock::time_point from, Clock::time_point to) {
        const std::lock_guard lock(mutex_);
        return std::any_of(stalls_.begin(), stalls_.end(),
                           [&](const Stall& stall) { return stall.from < to && from < stall.to; });
    }

private:
    std::atomic<bool> done_{false};
    std::mutex mutex_;
    std::vector<Stall> stalls_;
    std::thread thread_;
};

// One client of the round-trip figures: connected and past the snapshot before the clock
// starts, then each command sent when the reply to the one before has come. The clients
// run asynchronously on two threads: a hundred threads of their own would compete with the
// server for the processors, and one thread alone is saturated by a hundred clients, so
// that the figures would measure the client.
class RoundTripClient : public std::enable_shared_from_this<RoundTripClient> {
public:
    // When a round trip started and when its reply came.
    struct Trip {
        Clock::time_point sent;
        Clock::time_point answered;
    };

    RoundTripClient(net::io_context& io, int count, std::vector<Trip>& trips)
        : ws_(io.get_executor()), count_(count), trips_(trips) {}

    bool open(std::uint16_t port) { return open_session(ws_, buffer_, port); }

    void send_next() {
        if (sent_ == count_) {
            beast::error_code ignored;
            ws_.next_layer().shutdown(tcp::socket::shutdown_both, ignored);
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
            self->trips_.push_back(Trip{self->started_, Clock::now()});
            self->buffer_.consume(self->buffer_.size());
            self->send_next();
        });
    }

    websocket::stream<ClientSocket> ws_;
    beast::flat_buffer buffer_;
    std::string request_;
    int count_;
    int sent_ = 0;
    Clock::time_point started_;
    std::vector<Trip>& trips_;
};

void round_trip_figures(std::uint16_t port) {
    for (const int clients : {1, 10, 100}) {
        const int per_client = std::max(2000, 10'000 / clients);
        const int threads = std::min(clients, 2);
        std::vector<std::unique_ptr<net::io_context>> contexts;
        std::vector<std::vector<RoundTripClient::Trip>> trips(static_cast<std::size_t>(threads));
        for (auto& list : trips) list.reserve(static_cast<std::size_t>(clients * per_client));
        for (int t = 0; t < threads; ++t) contexts.push_back(std::make_unique<net::io_context>(1));
        std::vector<std::shared_ptr<RoundTripClient>> connected;
        for (int c = 0; c < clients; ++c) {
            const auto t = static_cast<std::size_t>(c % threads);
            auto client = std::make_shared<RoundTripClient>(*contexts[t], per_client, trips[t]);
            if (client->open(port)) connected.push_back(std::move(client));
        }
        StallWatch stalls;
        const double web_before = threads_cpu_seconds("nuv-web");
        const double engine_before = threads_cpu_seconds("nuv-host");
        const auto started = Clock::now();
        for (const auto& client : connected) client->send_next();
        connected.clear();
        std::vector<double> client_cpu(static_cast<std::size_t>(threads));
        std::vector<std::thread> runners;
        for (int t = 0; t < threads; ++t)
            runners.emplace_back([&, t] {
                const double before = this_thread_cpu_seconds();
                contexts[static_cast<std::size_t>(t)]->run();
                client_cpu[static_cast<std::size_t>(t)] = this_thread_cpu_seconds() - before;
            });
        for (auto& runner : runners) runner.join();
        const double wall = std::chrono::duration<double>(Clock::now() - started).count();
        const double web = threads_cpu_seconds("nuv-web") - web_before;
        const double engine = threads_cpu_seconds("nuv-host") - engine_before;
        std::vector<double> all;
        std::vector<double> untouched;  // of the round trips during which the machine did not stall
        for (const auto& list : trips)
            for (const RoundTripClient::Trip& trip : list) {
                all.push_back(std::chrono::duration<double, std::micro>(trip.answered - trip.sent).count());
                if (!stalls.touched(trip.sent, trip.answered)) untouched.push_back(all.back());
            }
        const double count = static_cast<double>(std::max<std::size_t>(all.size(), 1));
        std::printf("ws     %3d clients  round trip p50 %7.1f us  p99 %7.1f us  (%zu round trips); server cpu per "
                    "round trip: web %.1f us, engine %.1f us; client threads %.0f%% busy; machine stalls up to %.1f ms; "
                    "the %zu round trips no stall touched: p99 %7.1f us\n",
                    clients, percentile(all, 0.5), percentile(all, 0.99), all.size(), web / count * 1e6,
                    engine / count * 1e6,
                    100.0 * *std::max_element(client_cpu.begin(), client_cpu.end()) / std::max(wall, 1e-9),
                    stalls.longest_ms(), untouched.size(), percentile(untouched, 0.99));
    }
}

// One listener of the fan-out figures: connected and past the snapshot before the events
// start, then the arrival time of each event message it reads. The listeners run
// asynchronously on two threads, like the round-trip clients: five hundred threads of their
// own would measure how the kernel schedules them.
class EventListener : public std::enable_shared_from_this<EventListener> {
public:
    EventListener(net::io_context& io, std::vector<Clock::time_point>& arrivals)
        : ws_(io.get_executor()), arrivals_(arrivals) {}

    bool open(std::uint16_t port) { return open_session(ws_, buffer_, port); }

    void read_next() {
        if (received_ == arrivals_.size()) {
            beast::error_code ignored;
            ws_.next_layer().shutdown(tcp::socket::shutdown_both, ignored);
            return;
        }
        ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code error, std::size_t) {
            if (error) return;
            self->arrivals_[self->received_++] = Clock::now();
            self->buffer_.consume(self->buffer_.size());
            self->read_next();
        });
    }

private:
    websocket::stream<ClientSocket> ws_;
    beast::flat_buffer buffer_;
    std::vector<Clock::time_point>& arrivals_;
    std::size_t received_ = 0;
};

void fan_out_figures(std::uint16_t port, const nuv::engine::EngineHandle& engine) {
    constexpr int kClients = 500;
    constexpr int kEvents = 200;
    constexpr int kThreads = 2;
    std::vector<std::vector<Clock::time_point>> arrivals(kClients, std::vector<Clock::time_point>(kEvents));
    std::vector<std::unique_ptr<net::io_context>> contexts;
    for (int t = 0; t < kThreads; ++t) contexts.push_back(std::make_unique<net::io_context>(1));
    int connected = 0;
    for (int c = 0; c < kClients; ++c) {
        auto listener = std::make_shared<EventListener>(*contexts[static_cast<std::size_t>(c % kThreads)],
                                                        arrivals[static_cast<std::size_t>(c)]);
        if (!listener->open(port)) continue;
        listener->read_next();
        ++connected;
    }
    std::vector<std::thread> runners;
    for (auto& io : contexts) runners.emplace_back([&io] { io->run(); });
    std::vector<Clock::time_point> made(kEvents);
    StallWatch stalls;
    for (int e = 0; e < kEvents; ++e) {
        nuv::engine::OneShotReceiver<bool> done;
        engine.run(
            [&made, e](nuv::engine::Engine& state) {
                made[static_cast<std::size_t>(e)] = Clock::now();
                state.pending_events.emplace_back(nuv::engine::TableChanged{"songs"});
            },
            done.sender());
        done.wait();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    for (auto& runner : runners) runner.join();
    std::vector<double> last;
    std::vector<double> last_untouched;  // of the events during which the machine did not stall
    std::vector<double> each;
    for (int e = 0; e < kEvents; ++e) {
        const Clock::time_point from = made[static_cast<std::size_t>(e)];
        Clock::time_point to = from;
        for (const auto& client : arrivals) {
            const Clock::time_point arrived = client[static_cast<std::size_t>(e)];
            each.push_back(std::chrono::duration<double, std::milli>(arrived - from).count());
            to = std::max(to, arrived);
        }
        last.push_back(std::chrono::duration<double, std::milli>(to - from).count());
        if (!stalls.touched(from, to)) last_untouched.push_back(last.back());
    }
    std::printf("fanout %d clients  to the last client p50 %6.2f ms  p99 %6.2f ms  max %6.2f ms (%d events); any client "
                "p50 %6.2f ms; machine stalls up to %.1f ms; the %zu events no stall touched: p50 %6.2f ms  max %6.2f ms\n",
                connected, percentile(last, 0.5), percentile(last, 0.99), percentile(last, 1.0), kEvents,
                percentile(each, 0.5),
                stalls.longest_ms(), last_untouched.size(), percentile(last_untouched, 0.5),
                percentile(last_untouched, 1.0));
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
    // The token holds the file opened beneath its folder, as "play" makes it.
    std::shared_ptr<const nuv::config::OpenedFile> opened;
    if (auto media_folder = nuv::config::OpenFolder::open_root(folder))
        if (auto file = media_folder->open_file("media.mp3"); file && *file)
            opened = std::make_shared<const nuv::config::OpenedFile>(std::move(**file));
    std::string token;
    nuv::engine::OneShotReceiver<bool> seeded;
    engine.handle.run([&](nuv::engine::Engine& state) {
        token = nuv::engine::register_play_token(state, std::nullopt, (folder / "media.mp3").string(), opened);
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
