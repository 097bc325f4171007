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
#include <sys/sendfile.h>

#include <csignal>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <limits>
#include <thread>

namespace nuv::server {

namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;

constexpr std::uint32_t kHeaderLimit = 16u << 10;
constexpr std::uint64_t kOtherBodyLimit = 64u << 10;  // bodies of the routes that take none
constexpr std::size_t kSendfileStep = 4u << 20;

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
// WebSocket session takes the connection over. Every step runs on the connection's thread,
// the one thread that runs its io_context: that is the connection's strand.
class HttpSession : public std::enable_shared_from_this<HttpSession> {
public:
    HttpSession(tcp::socket&& socket, std::shared_ptr<WebState> state, net::io_context& io)
        : stream_(std::move(socket)), send_timer_(stream_.get_executor()), state_(std::move(state)), io_(io) {
        ++state_->connections;
    }
    HttpSession(const HttpSession&) = delete;
    HttpSession& operator=(const HttpSession&) = delete;
    ~HttpSession() { --state_->connections; }

    void run() {
        net::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->read_header(); });
    }

private:
    void read_header() {
        parser_.emplace();
        parser_->header_limit(kHeaderLimit);
        // The route decides the body's limit once the header is read (read_body).
        parser_->body_limit(std::numeric_limits<std::uint64_t>::max());
        // A client that opens a connection and sends nothing, or a header byte by byte,
        // loses it; so does an idle kept-alive connection.
        const auto& limits = state_->config.limits;
        stream_.expires_after(first_request_ ? limits.header_timeout : limits.idle_timeout);
        http::async_read_header(stream_, buffer_, *parser_,
                                [self = shared_from_this()](beast::error_code error, std::size_t) {
                                    self->on_header(error);
                                });
    }

    void on_header(beast::error_code error) {
        if (error) return close();
        const auto& header = parser_->get();
        // HTTP/1.x only: the HTTP/2 preface ("PRI * HTTP/2.0") ends the connection.
        if (header.method_string() == "PRI" || (header.version() != 10 && header.version() != 11)) return close();
        stream_.expires_after(state_->config.limits.header_timeout);
        request_ = HttpRequest{};
        request_.method = std::string(header.method_string());
        request_.target = std::string(header.target());
        for (const auto& field : header) request_.headers.emplace_back(field.name_string(), field.value());
        head_ = request_.method == "HEAD";
        keep_alive_ = header.keep_alive();

        routed_ = route_request(*state_, request_);
        switch (routed_.route) {
        case Route::Answered: return send(std::move(routed_.answer));
        case Route::WebSocket: return upgrade();
        case Route::Command:
            if (auto refused = check_command_content_type(request_)) return send(std::move(*refused));
            return read_body(kCommandBodyLimit);
        default: return read_body(kOtherBodyLimit);
        }
    }

    void read_body(std::uint64_t limit) {
        if (parser_->is_done()) return handle();
        // The parser checks a declared length against its limit only while it reads the
        // header; a chunked body is checked as it comes.
        if (const auto declared = parser_->content_length(); declared && *declared > limit) return body_too_long();
        parser_->body_limit(limit);
        http::async_read(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code error, std::size_t) {
            self->on_body(error);
        });
    }

    void body_too_long() { send(command_body_too_long()); }

    void on_body(beast::error_code error) {
        if (error == http::error::body_limit) return body_too_long();
        if (error) return close();
        request_.body = std::move(parser_->get().body());
        handle();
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
        switch (routed_.route) {
        case Route::Info: return send(get_info());
        case Route::Snapshot: return get_snapshot(state_, responder());
        case Route::Command: return post_command(state_, request_, responder());
        case Route::Image: return get_image(state_, routed_.pairs, responder());
        case Route::Media: return get_media(state_, routed_.pairs, request_, responder());
        case Route::Peaks: return get_peaks(state_, routed_.pairs, responder());
        default: return send(HttpAnswer{404, {}, {}, {}, false});
        }
    }

    void upgrade() {
        if (auto refused = check_ws_upgrade(request_)) return send(std::move(*refused));
        stream_.expires_never();
        const bool ipv6 = stream_.socket().local_endpoint().address().is_v6();
        beast::error_code error;
        const int fd = stream_.socket().release(error);
        if (error) return close();
        start_ws_session(io_, state_, WsHandover{fd, ipv6, std::move(request_)});
    }

    void send(HttpAnswer answer) {
        answer_ = std::move(answer);
        keep_alive_ = keep_alive_ && !answer_.close && parser_->is_done();
        response_.emplace(static_cast<http::status>(answer_.status), parser_->get().version());
        for (const auto& [name, value] : answer_.headers) response_->insert(name, value);
        response_->keep_alive(keep_alive_);
        const std::uint64_t length = answer_.file ? answer_.file->length : answer_.body.size();
        if (!head_ && !answer_.file) response_->body() = std::move(answer_.body);
        response_->content_length(length);
        stream_.expires_after(state_->config.limits.idle_timeout);
        serializer_.emplace(*response_);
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
        state_->post_blocking([self = shared_from_this(), socket, fd = file.file->fd(),
                               offset = static_cast<off_t>(file.offset + sent_),
                               step = static_cast<std::size_t>(
                                   std::min<std::uint64_t>(file.length - sent_, kSendfileStep))]() mutable {
            const ssize_t count = ::sendfile(socket, fd, &offset, step);
            const int error = count < 0 ? errno : 0;
            auto executor = self->stream_.get_executor();
            net::post(executor, [self = std::move(self), count, error] { self->on_file_sent(count, error); });
        });
    }

    void on_file_sent(ssize_t count, int error) {
        if (count > 0) {
            sent_ += static_cast<std::uint64_t>(count);
            return send_file();
        }
        if (count < 0 && (error == EAGAIN || error == EINTR)) {
            // The client is slow: wait until it takes more, at most the idle time-out.
            send_timer_.expires_after(state_->config.limits.idle_timeout);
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
        if (!keep_alive_) return close();
        first_request_ = false;
        read_header();
    }

    void close() {
        beast::error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
        stream_.close();
    }

    beast::tcp_stream stream_;
    net::steady_timer send_timer_;
    beast::flat_buffer buffer_;
    std::shared_ptr<WebState> state_;
    net::io_context& io_;
    std::optional<http::request_parser<http::string_body>> parser_;
    HttpRequest request_;
    Routed routed_;
    HttpAnswer answer_;
    std::optional<http::response<http::string_body>> response_;
    std::optional<http::response_serializer<http::string_body>> serializer_;
    std::uint64_t sent_ = 0;
    bool head_ = false;
    bool keep_alive_ = false;
    bool first_request_ = true;
};

// Accepts connections for ever and gives them to the connection threads in turn; past the
// connection cap a new one is closed at once, so that held connections cannot grow without
// bound.
class Listener : public std::enable_shared_from_this<Listener> {
public:
    Listener(std::vector<net::io_context*> contexts, tcp::acceptor&& acceptor, std::shared_ptr<WebState> state)
        : contexts_(std::move(contexts)), acceptor_(std::move(acceptor)), state_(std::move(state)) {}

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
        });
    }

private:
    void on_accept(beast::error_code error, tcp::socket socket) {
        if (error == net::error::operation_aborted || !acceptor_.is_open()) return;
        if (!error) {
            if (state_->connections.load() >= state_->config.limits.max_connections) {
                beast::error_code ignored;
                socket.close(ignored);
            } else {
                beast::error_code ignored;
                socket.set_option(tcp::no_delay(true), ignored);
                std::make_shared<HttpSession>(std::move(socket), state_, *contexts_[next_])->run();
            }
        }
        accept();
    }

    std::vector<net::io_context*> contexts_;
    std::size_t next_ = 0;
    tcp::acceptor acceptor_;
    std::shared_ptr<WebState> state_;
};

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
                    state.overflow_closes.load()};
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
                                             [pool](std::function<void()> work) { net::post(*pool, std::move(work)); });
    impl->state->bound_port = bound.port();
    impl->port = bound.port();
    impl->local_address = WebAddress{address.host, bound.port(), address.ipv6}.text();
    std::vector<net::io_context*> contexts;
    for (auto& io : impl->contexts) contexts.push_back(io.get());
    impl->listener = std::make_shared<Listener>(contexts, std::move(acceptor), impl->state);
    impl->listener->accept();
    for (net::io_context* io : contexts) {
        impl->threads.emplace_back([io] {
            pthread_setname_np(pthread_self(), "nuv-web");
            // A thread without connections waits for the next one.
            const auto busy = net::make_work_guard(*io);
            io->run();
        });
    }
    return WebServer(std::move(impl));
}

}  // namespace nuv::server
