#include "server/connection_cap.hpp"
#include "server/request_reader.hpp"
#include "server/routes.hpp"
#include "server/web_server.hpp"
#include "server/web_state.hpp"
#include "server/ws_session.hpp"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <pthread.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/sendfile.h>

#include <csignal>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <limits>
#include <span>
#include <thread>

namespace nuv::server {

namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;

constexpr std::size_t kSendfileStep = 4u << 20;
// How long a closing connection reads on (and drops) what its client still sends.
constexpr std::chrono::seconds kLingerTime{2};
// How long accepting rests when the process is out of descriptors.
constexpr std::chrono::milliseconds kAcceptPause{100};

// Whether every page of the file's bytes from offset, length bytes, is in the page cache:
// then sending them cannot wait on the disk. Asks the kernel without reading anything.
bool in_page_cache(int fd, std::uint64_t offset, std::size_t length) {
    static const std::uint64_t page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    const std::uint64_t start = offset - offset % page;
    const std::size_t span = static_cast<std::size_t>(offset + length - start);
    std::array<unsigned char, kSendfileStep / 4096 + 2> pages{};
    if (span == 0 || (span + page - 1) / page > pages.size()) return false;
    void* mapped = ::mmap(nullptr, span, PROT_READ, MAP_SHARED, fd, static_cast<off_t>(start));
    if (mapped == MAP_FAILED) return false;
    const bool known = ::mincore(mapped, span, pages.data()) == 0;
    ::munmap(mapped, span);
    const auto count = static_cast<std::ptrdiff_t>((span + page - 1) / page);
    return known && std::all_of(pages.begin(), pages.begin() + count, [](unsigned char state) { return state & 1; });
}

// One HTTP connection: reads a request's header, routes it, reads its body when the route
// takes one, hands it to its route and writes the answer; then the next request, or the
// WebSocket session takes the connection over. What the client sends is read through the
// RequestReader, which answers for everything HTTP and the server's limits allow; a
// request it refuses gets its status line, then the connection ends. Every step runs on
// the connection's thread, the one thread that runs its io_context: that is the
// connection's strand.
class HttpSession : public std::enable_shared_from_this<HttpSession> {
public:
    HttpSession(tcp::socket&& socket, std::shared_ptr<WebState> state, net::io_context& io)
        : stream_(std::move(socket)), send_timer_(stream_.get_executor()), state_(std::move(state)), io_(io) {
        ++state_->connections;
    }
    HttpSession(const HttpSession&) = delete;
    HttpSession& operator=(const HttpSession&) = delete;
    ~HttpSession() { --state_->connections; }

    // Serves the connection, which holds `place` under the cap.
    void run(ConnectionCap::Place place) {
        place_ = std::move(place);
        net::dispatch(stream_.get_executor(), [self = shared_from_this()] {
            // A client that opens a connection and sends nothing, or its first header
            // byte by byte, loses it soon.
            self->stream_.expires_after(self->limits().first_request_timeout);
            self->read();
        });
    }

    // Another connection takes this one's place under the cap: its client has not logged
    // in. On the connection's strand.
    void give_way() { close(); }

private:
    using Step = RequestReader::Step;

    const WebLimits& limits() const { return state_->config.limits; }
    HttpRequest& request() { return reader_.request(); }

    void read() {
        const std::span<char> space = reader_.space();
        stream_.async_read_some(net::buffer(space.data(), space.size()),
                                [self = shared_from_this()](beast::error_code error, std::size_t count) {
                                    self->on_read(error, count);
                                });
    }

    void on_read(beast::error_code error, std::size_t count) {
        if (error && error != net::error::eof) return close();
        const bool begun = reader_.begun();
        const Step step = error ? reader_.ended() : reader_.received(count);
        // A later request's header has the header time-out from its first byte on.
        if (!begun && reader_.begun() && !first_request_) stream_.expires_after(limits().header_timeout);
        on_step(step);
    }

    void on_step(Step step) {
        switch (step) {
        case Step::More: return read();
        case Step::Header: return on_header();
        case Step::Request: return handle();
        case Step::Refused: return send(reader_.refusal());
        case Step::Ended: return close();
        }
    }

    void on_header() {
        head_ = request().method == "HEAD";
        keep_alive_ = reader_.keep_alive();
        // The body, when the route takes one, must come within the header time-out.
        stream_.expires_after(limits().header_timeout);
        routed_ = route_request(*state_, request());
        switch (routed_.route) {
        case Route::Answered: return send(std::move(routed_.answer));
        case Route::WebSocket: return upgrade();
        case Route::Command:
            if (auto refused = check_command_content_type(request())) return send(std::move(*refused));
            break;
        default: break;
        }
        on_step(reader_.read_body(body_limit(routed_.route)));
    }

    Respond responder() {
        return [self = shared_from_this()](HttpAnswer answer) {
            auto executor = self->stream_.get_executor();
            net::post(executor, [self = std::move(self), answer = std::move(answer)]() mutable {
                self->send(std::move(answer));
            });
        };
    }

    void handle() {
        // A whole request that carried the access token keeps the connection's place, from
        // before its answer is written: a client that reads the answer and opens its next
        // connection must find this one counted. Without a token configured, passing the
        // access check shows nothing of the client (anyone on the computer may), and
        // connections kept alive on such requests would lock the others out as idle ones
        // would; so would those on the web client's files and the refusals, which need none.
        vouch();
        switch (routed_.route) {
        case Route::Info: return send(get_info());
        case Route::Snapshot: return get_snapshot(state_, responder());
        case Route::Command: return post_command(state_, request(), responder());
        case Route::Image: return get_image(state_, routed_.pairs, responder());
        case Route::Media: return get_media(state_, routed_.pairs, request(), responder());
        case Route::Peaks: return get_peaks(state_, routed_.pairs, responder());
        default: return send(HttpAnswer{404, {}, {}, {}, false});
        }
    }

    // The request passed the access check: with a token configured, it carried it.
    void vouch() {
        if (state_->config.token) place_.logged_in();
    }

    void upgrade() {
        if (auto refused = check_ws_upgrade(request())) return send(std::move(*refused));
        stream_.expires_never();
        const bool ipv6 = stream_.socket().local_endpoint().address().is_v6();
        // The client's first frames may have come with the handshake.
        std::string unread = reader_.take_unread();
        beast::error_code error;
        const int fd = stream_.socket().release(error);
        if (error) return close();
        // With the token the connection keeps its place; the session's own limits last until
        // its client logs in on the WebSocket.
        vouch();
        start_ws_session(io_, state_,
                         WsHandover{fd, ipv6, std::move(request()), std::move(unread), std::move(place_)});
    }

    void send(HttpAnswer answer) {
        if (closed_) return;
        answer_ = std::move(answer);
        keep_alive_ = keep_alive_ && !answer_.close && reader_.complete();
        try {
            response_.emplace(static_cast<http::status>(answer_.status), reader_.version());
            for (const auto& [name, value] : answer_.headers) response_->insert(name, value);
            response_->keep_alive(keep_alive_);
            const std::uint64_t length = answer_.file ? answer_.file->length : answer_.body.size();
            if (!head_ && !answer_.file) response_->body() = std::move(answer_.body);
            response_->content_length(length);
            serializer_.emplace(*response_);
        } catch (const std::exception&) {
            // An answer Beast cannot hold (a field past its 64 KiB) ends the connection.
            return close();
        }
        stream_.expires_after(limits().idle_timeout);
        http::async_write(stream_, *serializer_, [self = shared_from_this()](beast::error_code error, std::size_t) {
            self->on_written(error);
        });
    }

    void on_written(beast::error_code error) {
        if (error) return close();
        if (answer_.file && !head_) {
            sent_ = 0;
            return send_file();
        }
        finish_answer();
    }

    // The file's bytes go from the page cache to the socket without passing through this
    // process. Bytes of a local file already in the page cache are sent from this thread; a
    // step that would read the disk or ask a file server runs on the blocking pool, so that
    // neither holds a connection thread.
    void send_file() {
        const FileBody& file = *answer_.file;
        beast::error_code ignored;
        stream_.socket().native_non_blocking(true, ignored);
        const int socket = stream_.socket().native_handle();
        for (;;) {
            if (sent_ == file.length) return finish_answer();
            const std::uint64_t offset = file.offset + sent_;
            const auto step = static_cast<std::size_t>(std::min<std::uint64_t>(file.length - sent_, kSendfileStep));
            if (!file.file->local() || !in_page_cache(file.file->fd(), offset, step)) break;
            auto at = static_cast<off_t>(offset);
            const ssize_t count = ::sendfile(socket, file.file->fd(), &at, step);
            if (count <= 0) return on_file_sent(count, count < 0 ? errno : 0);
            sent_ += static_cast<std::uint64_t>(count);
        }
        // The socket stays open while the pool writes to it: closing it meanwhile would let
        // its number go to a new connection, which would get this file's bytes.
        sending_on_pool_ = true;
        state_->post_blocking([self = shared_from_this(), socket, fd = file.file->fd(),
                               offset = static_cast<off_t>(file.offset + sent_),
                               step = static_cast<std::size_t>(
                                   std::min<std::uint64_t>(file.length - sent_, kSendfileStep))]() mutable {
            const ssize_t count = ::sendfile(socket, fd, &offset, step);
            const int error = count < 0 ? errno : 0;
            auto executor = self->stream_.get_executor();
            net::post(executor, [self = std::move(self), count, error] {
                self->sending_on_pool_ = false;
                if (self->close_after_pool_) return self->close();
                self->on_file_sent(count, error);
            });
        });
    }

    void on_file_sent(ssize_t count, int error) {
        if (count > 0) {
            sent_ += static_cast<std::uint64_t>(count);
            return send_file();
        }
        if (count < 0 && (error == EAGAIN || error == EINTR)) {
            // The client is slow: wait until it takes more, at most the idle time-out.
            send_timer_.expires_after(limits().idle_timeout);
            send_timer_.async_wait([self = shared_from_this()](beast::error_code timer_error) {
                if (!timer_error) self->close();
            });
            stream_.socket().async_wait(tcp::socket::wait_write,
                                        [self = shared_from_this()](beast::error_code wait_error) {
                                            self->send_timer_.cancel();
                                            if (wait_error) return self->close();
                                            self->send_file();
                                        });
            return;
        }
        // The file ended early (it shrank while sent) or the socket failed: the answer
        // cannot be completed, so the connection goes.
        close();
    }

    void finish_answer() {
        answer_ = HttpAnswer{};
        serializer_.reset();
        response_.reset();
        if (!keep_alive_) return linger();
        first_request_ = false;
        // The next request may be read already; else the idle time-out until its first byte.
        const Step step = reader_.next();
        stream_.expires_after(reader_.begun() ? limits().header_timeout : limits().idle_timeout);
        on_step(step);
    }

    // The answer is out and the connection ends. What the client still sends is read and
    // dropped for a moment before the close: closing with unread bytes resets the
    // connection, which can destroy the answer before the client has read it (a header
    // bomb's refusal comes while the client is still sending).
    void linger() {
        beast::error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
        reader_.take_unread();
        stream_.expires_after(kLingerTime);
        drain();
    }

    void drain() {
        const std::span<char> space = reader_.space();
        stream_.async_read_some(net::buffer(space.data(), space.size()),
                                [self = shared_from_this()](beast::error_code error, std::size_t) {
                                    if (error) return self->close();
                                    self->drain();
                                });
    }

    void close() {
        if (sending_on_pool_) {
            close_after_pool_ = true;
            return;
        }
        closed_ = true;
        beast::error_code ignored;
        send_timer_.cancel();
        stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
        stream_.close();
    }

    beast::tcp_stream stream_;
    net::steady_timer send_timer_;
    std::shared_ptr<WebState> state_;
    net::io_context& io_;
    ConnectionCap::Place place_;
    RequestReader reader_;
    Routed routed_;
    HttpAnswer answer_;
    std::optional<http::response<http::string_body>> response_;
    std::optional<http::response_serializer<http::string_body>> serializer_;
    std::uint64_t sent_ = 0;
    bool head_ = false;
    bool keep_alive_ = false;
    bool first_request_ = true;
    bool sending_on_pool_ = false;
    bool close_after_pool_ = false;
    bool closed_ = false;
};

// Runs a connection thread's io_context until the server stops. A handler that throws (a
// library's exception, memory running out) takes with it the handler's hold on its
// connection, which ends; the thread goes on serving the others.
void run_connections(net::io_context& io) {
    for (;;) {
        try {
            io.run();
            return;
        } catch (const std::exception& failure) {
            std::fprintf(stderr, "server web: connessione chiusa per un errore: %s\n", failure.what());
        } catch (...) {
            std::fprintf(stderr, "server web: connessione chiusa per un errore\n");
        }
    }
}

// Whether an accept failed for want of descriptors or kernel memory: the connection stays in
// the backlog and the next accept would fail at once again.
bool out_of_resources(const beast::error_code& error) {
    if (error.category() != boost::system::system_category()) return false;
    const int value = error.value();
    return value == EMFILE || value == ENFILE || value == ENOBUFS || value == ENOMEM;
}

// Accepts connections for ever and gives them to the connection threads in turn, each with
// its place under the cap (connection_cap.hpp): at the cap, or with as many connections not
// logged in as the cap less its reserve allows, the first of those is closed for the new
// one, so that connections that never log in cannot lock the others out; when every place
// is held by a connection that logged in, the new one is closed at once.
class Listener : public std::enable_shared_from_this<Listener> {
public:
    Listener(std::vector<net::io_context*> contexts, tcp::acceptor&& acceptor, std::shared_ptr<WebState> state,
             std::size_t max_connections, std::size_t login_reserve)
        : contexts_(std::move(contexts)),
          acceptor_(std::move(acceptor)),
          pause_(acceptor_.get_executor()),
          state_(std::move(state)),
          cap_(std::make_shared<ConnectionCap>(max_connections, login_reserve)) {}

    void accept() {
        next_ = (next_ + 1) % contexts_.size();
        acceptor_.async_accept(contexts_[next_]->get_executor(),
                               [self = shared_from_this()](beast::error_code error, tcp::socket socket) {
                                   self->on_accept(error, std::move(socket));
                               });
    }

    void stop() {
        net::post(acceptor_.get_executor(), [self = shared_from_this()] {
            beast::error_code ignored;
            self->acceptor_.close(ignored);
            self->pause_.cancel();
        });
    }

private:
    void on_accept(beast::error_code error, tcp::socket socket) {
        if (error == net::error::operation_aborted || !acceptor_.is_open()) return;
        if (out_of_resources(error)) {
            // A waiting connection gives its descriptor up, and accepting resumes after a
            // pause instead of spinning on the same failure.
            cap_->give_way_oldest();
            pause_.expires_after(kAcceptPause);
            pause_.async_wait([self = shared_from_this()](beast::error_code wait_error) {
                if (!wait_error) self->accept();
            });
            return;
        }
        if (!error) {
            beast::error_code ignored;
            socket.set_option(tcp::no_delay(true), ignored);
            net::io_context& io = *contexts_[next_];
            auto session = std::make_shared<HttpSession>(std::move(socket), state_, io);
            auto place = cap_->admit([weak = std::weak_ptr<HttpSession>(session), executor = io.get_executor()] {
                net::post(executor, [weak] {
                    if (auto giving_way = weak.lock()) giving_way->give_way();
                });
            });
            // Without a place the session ends here, and its socket is closed with it.
            if (place) session->run(std::move(*place));
        }
        accept();
    }

    std::vector<net::io_context*> contexts_;
    std::size_t next_ = 0;
    tcp::acceptor acceptor_;
    net::steady_timer pause_;
    std::shared_ptr<WebState> state_;
    std::shared_ptr<ConnectionCap> cap_;
};

// Every connection holds a descriptor, so the cap must bind before the process's descriptor
// limit does: past that limit no connection is accepted, not even one that would make an
// idle one give way. The soft limit is raised as far as the hard one allows (it is often
// 1,024, as high as the cap alone); what it still lacks comes off the cap, beside the
// descriptors the rest of the server keeps (files being sent, ffmpeg's pipes, the
// database's connections, the engine's files).
std::size_t fit_cap_to_descriptors(std::size_t max_connections) {
    constexpr rlim_t kOtherDescriptors = 256;
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return max_connections;
    const rlim_t wanted = static_cast<rlim_t>(max_connections) + kOtherDescriptors;
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < wanted) {
        limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? wanted : std::min(wanted, limit.rlim_max);
        if (::setrlimit(RLIMIT_NOFILE, &limit) != 0 || ::getrlimit(RLIMIT_NOFILE, &limit) != 0) return max_connections;
    }
    if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= wanted) return max_connections;
    return static_cast<std::size_t>(std::max<rlim_t>(limit.rlim_cur > 2 * kOtherDescriptors
                                                         ? limit.rlim_cur - kOtherDescriptors
                                                         : limit.rlim_cur / 2,
                                                     1));
}

}  // namespace

// Connection threads, each with an io_context of its own that no other thread runs: a
// connection stays on one thread, so its handlers never run at once and need no strand of
// their own, and a thread waits only in the kernel for its sockets, never for another thread. Half the
// processors, two to four: with a hundred busy clients most of their time is system calls,
// and four threads took the median round trip from 1.8 to 1.1 ms on eight processors.
std::size_t connection_threads() {
    return std::clamp<std::size_t>(std::thread::hardware_concurrency() / 2, 2, 4);
}

struct WebServer::Impl {
    std::vector<std::unique_ptr<net::io_context>> contexts;
    net::thread_pool pool;
    std::shared_ptr<WebState> state;
    std::shared_ptr<Listener> listener;
    std::vector<std::thread> threads;
    std::string local_address;
    std::uint16_t port = 0;
    bool stopped = false;

    explicit Impl(std::size_t pool_threads) : pool(pool_threads) {
        for (std::size_t i = connection_threads(); i > 0; --i) contexts.push_back(std::make_unique<net::io_context>(1));
    }
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;
    // The listener's context goes first: its pending accept holds a socket of the next.
    ~Impl() {
        stop();
        listener.reset();
        for (auto& io : contexts) io.reset();
    }

    void stop() {
        if (stopped) return;
        stopped = true;
        if (listener) listener->stop();
        for (auto& io : contexts) io->stop();
        for (std::thread& thread : threads)
            if (thread.joinable()) thread.join();
        pool.join();
    }
};

WebServer::WebServer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
WebServer::WebServer(WebServer&&) noexcept = default;
WebServer& WebServer::operator=(WebServer&&) noexcept = default;
WebServer::~WebServer() {
    if (impl_) impl_->stop();
}

std::string WebServer::local_address() const { return impl_->local_address; }
std::uint16_t WebServer::port() const { return impl_->port; }

WebStats WebServer::stats() const {
    const WebState& state = *impl_->state;
    return WebStats{state.connections.load(), state.ws_sessions.load(), state.queued_bytes.load(),
                    state.overflow_closes.load(), state.message_budget.held()};
}

void WebServer::stop() { impl_->stop(); }

Result<WebServer, std::string> start_web_server(engine::EngineHandle engine, WebServerConfig config) {
    // Files go out with sendfile(2), which has no MSG_NOSIGNAL: without this a client that
    // closes its connection in the middle of a file would end the whole process.
    std::signal(SIGPIPE, SIG_IGN);
    auto impl = std::make_unique<WebServer::Impl>(std::max<std::size_t>(config.limits.blocking_threads, 1));
    const WebAddress address = config.address;
    beast::error_code error;
    const auto ip = net::ip::make_address(address.host, error);
    if (error) return fail("server web su " + address.text() + ": " + error.message());
    const tcp::endpoint endpoint(ip, address.port);
    tcp::acceptor acceptor(*impl->contexts[0]);
    // The errors that starting meets most are told in Italian, as the user's other texts;
    // the rest as the system words them. The number stays, to look the error up.
    const auto refused = [&](const beast::error_code& failure) {
        namespace errc = boost::system::errc;
        std::string text = failure.message();
        if (failure == errc::address_in_use) text = "porta già in uso da un altro programma";
        else if (failure == errc::address_not_available) text = "indirizzo non presente su questo computer";
        else if (failure == errc::permission_denied) text = "permesso negato";
        return "server web su " + address.text() + ": " + text + " (os error " + std::to_string(failure.value()) + ")";
    };
    acceptor.open(endpoint.protocol(), error);
    if (!error) acceptor.set_option(net::socket_base::reuse_address(true), error);
    if (!error) acceptor.bind(endpoint, error);
    if (!error) acceptor.listen(128, error);
    if (error) return fail(refused(error));
    const tcp::endpoint bound = acceptor.local_endpoint(error);
    if (error) return fail(error.message() + " (os error " + std::to_string(error.value()) + ")");

    net::thread_pool* pool = &impl->pool;
    impl->state = std::make_shared<WebState>(std::move(engine), std::move(config),
                                             [pool](std::function<void()> work) {
                                                 net::post(*pool, [work = std::move(work)] {
                                                     // Work that throws loses its answer, and
                                                     // with it the connection that waits for it.
                                                     try {
                                                         work();
                                                     } catch (const std::exception&) {
                                                     }
                                                 });
                                             });
    impl->state->bound_port = bound.port();
    impl->port = bound.port();
    impl->local_address = WebAddress{address.host, bound.port(), address.ipv6}.text();
    std::vector<net::io_context*> contexts;
    for (auto& io : impl->contexts) contexts.push_back(io.get());
    const WebLimits& limits = impl->state->config.limits;
    const std::size_t cap = fit_cap_to_descriptors(limits.max_connections);
    const std::size_t reserve = cap * std::min<std::size_t>(limits.login_reserve_percent, 100) / 100;
    impl->listener = std::make_shared<Listener>(contexts, std::move(acceptor), impl->state, cap, reserve);
    impl->listener->accept();
    for (net::io_context* io : contexts) {
        impl->threads.emplace_back([io] {
            pthread_setname_np(pthread_self(), "nuv-web");
            // A thread without connections waits for the next one.
            const auto busy = net::make_work_guard(*io);
            run_connections(*io);
        });
    }
    return WebServer(std::move(impl));
}

}  // namespace nuv::server
