/*
 * Gives blocking calls with time limits on top of Beast's asynchronous WebSocket operations. Each
 * call starts an operation whose handler sets a flag, then runs the io context on the caller's own
 * thread until the flag is set or the time is up; between calls nothing progresses. A read may
 * stay pending from one receive to the next, and its handler can then run inside a send, so its
 * outcome is kept in Impl rather than on the stack.
 */
#include "ws_client.hpp"

#include <algorithm>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

namespace nuv::tools {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
namespace websocket = beast::websocket;
using tcp = net::ip::tcp;

// Pending handlers point into this object, which stays at one heap address while the WsClient that
// owns it is moved. The io context is declared before the stream that uses it, so it is destroyed
// after it.
struct WsClient::Impl {
    net::io_context io;
    websocket::stream<beast::tcp_stream> ws{io};
    beast::flat_buffer buffer;
    // A read that outlived the wait of receive() stays pending: cancelling a WebSocket read
    // ends the whole stream, so a quiet moment would leave the client unable to go on.
    bool reading = false;
    bool read_done = false;
    beast::error_code read_error;

    // Runs the io context until `done` or the time is up; then cancels what is pending.
    bool run_until(const bool& done, std::chrono::milliseconds timeout) {
        if (wait_for(done, timeout)) return true;
        // The cancelled handlers still write to the caller's local variables, so the context runs
        // until they have all been called before this returns. A pending read is cancelled along
        // with the rest.
        beast::get_lowest_layer(ws).cancel();
        io.restart();
        io.run();
        return false;
    }

    // Runs the io context until `done` or the time is up, cancelling nothing.
    bool wait_for(const bool& done, std::chrono::milliseconds timeout) {
        // A context that ran out of work counts as stopped and would run no handler until
        // restarted.
        io.restart();
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!done && std::chrono::steady_clock::now() < deadline) io.run_one_until(deadline);
        return done;
    }
};

// The constructor, moves and destructor are defined here because unique_ptr needs the complete
// Impl to delete it.
WsClient::WsClient(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
WsClient::WsClient(WsClient&&) noexcept = default;
WsClient& WsClient::operator=(WsClient&&) noexcept = default;
WsClient::~WsClient() = default;

Result<WsClient, std::string> WsClient::connect(const std::string& host, std::uint16_t port, const std::string& target,
                                                const WsConnectOptions& options) {
    auto impl = std::make_unique<Impl>();
    beast::error_code error;
    const auto address = net::ip::make_address(host, error);
    if (error) return fail("address: " + error.message());
    auto& socket = beast::get_lowest_layer(impl->ws).socket();
    const tcp::endpoint endpoint(address, port);
    // Opened by hand, so that the receive buffer can be set before connecting, when TCP settles
    // its window scaling.
    socket.open(endpoint.protocol(), error);
    if (error) return fail("open: " + error.message());
    if (options.receive_buffer_bytes) socket.set_option(net::socket_base::receive_buffer_size(*options.receive_buffer_bytes));
    socket.connect(endpoint, error);
    if (error) return fail("connect: " + error.message());
    // The decorator runs when the upgrade request is built, so it must be set before the
    // handshake. Since set replaces a field, the last of two headers with one name wins.
    impl->ws.set_option(websocket::stream_base::decorator([headers = options.headers](websocket::request_type& request) {
        for (const auto& [name, value] : headers) request.set(name, value);
    }));
    // 256u << 20 is 268,435,456 bytes (256 MiB); a longer message makes the read fail.
    impl->ws.read_message_max(256u << 20);
    // With frame_bytes at 1000, a message of 2500 bytes leaves in frames of 1000, 1000 and 500.
    impl->ws.auto_fragment(options.frame_bytes.has_value());
    if (options.frame_bytes) impl->ws.write_buffer_bytes(*options.frame_bytes);
    websocket::response_type response;
    bool done = false;
    impl->ws.async_handshake(response, host + ":" + std::to_string(port), target, [&](beast::error_code e) {
        error = e;
        done = true;
    });
    if (!impl->run_until(done, options.timeout)) return fail(std::string("timeout"));
    if (error) {
        if (response.result_int() != 0 && response.result_int() != 101)
            return fail("upgrade refused: " + std::to_string(response.result_int()));
        return fail("handshake: " + error.message());
    }
    return WsClient(std::move(impl));
}

Result<void, std::string> WsClient::send(std::string_view text, std::chrono::milliseconds timeout) {
    beast::error_code error;
    bool done = false;
    impl_->ws.text(true);
    // The write reads straight from the caller's text, which holds because run_until returns only
    // after the handler has run, on a timeout too.
    impl_->ws.async_write(net::buffer(text.data(), text.size()), [&](beast::error_code e, std::size_t) {
        error = e;
        done = true;
    });
    if (!impl_->run_until(done, timeout)) return fail(std::string("timeout"));
    if (error) return fail(error.message());
    return {};
}

Result<std::string, std::string> WsClient::receive(std::chrono::milliseconds timeout) {
    Impl& impl = *impl_;
    // One deadline covers the whole call: if a binary message is dropped after 200 of 500 ms, 300
    // are left for the next.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // After a timeout the flag is still set, so the next call waits on the same read instead
        // of starting a second one, which the stream does not allow.
        if (!impl.reading) {
            impl.reading = true;
            impl.read_done = false;
            impl.ws.async_read(impl.buffer, [&impl](beast::error_code e, std::size_t) {
                impl.read_error = e;
                impl.read_done = true;
            });
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // With no time left the wait still reports a read that finished earlier, for example
        // during a send.
        if (!impl.wait_for(impl.read_done, std::max(left, std::chrono::milliseconds(0)))) return fail(std::string("timeout"));
        impl.reading = false;
        const beast::error_code error = impl.read_error;
        if (error == websocket::error::closed)
            return fail("closed " + std::to_string(static_cast<int>(impl.ws.reason().code)));
        if (error) return fail(error.message());
        std::string text = beast::buffers_to_string(impl.buffer.data());
        // Without this the next message would be appended to the one just returned.
        impl.buffer.consume(impl.buffer.size());
        if (impl.ws.got_text()) return text;
    }
}

void WsClient::close() {
    bool done = false;
    impl_->ws.async_close(websocket::close_code::normal, [&](beast::error_code) { done = true; });
    impl_->run_until(done, std::chrono::milliseconds(2'000));
}

}  // namespace nuv::tools
