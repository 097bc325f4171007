#include "server/ws_session.hpp"

#include "server/frame_watch.hpp"
#include "server/message_budget.hpp"
#include "server/ws_messages.hpp"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <unistd.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace nuv::server {

namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
namespace websocket = beast::websocket;
using tcp = net::ip::tcp;

// The session's socket runs on its connection thread's io_context without type erasure:
// one thread runs each io_context, so its executor is the session's strand, and a post
// from the engine thread costs one queue operation instead of a strand's as well.
using Executor = net::io_context::executor_type;
using Socket = net::basic_stream_socket<tcp, Executor>;

constexpr std::size_t kMessageLimit = 64u << 20;  // one message, once logged in (before: kLoginMessageLimit)
constexpr std::size_t kBufferBytes = 128u << 10;

// The session's socket with its incoming frames watched (frame_watch.hpp) as the bytes come,
// before Beast reads them: a frame header that announces more than the frame limit is
// refused, and so are payload bytes the budget of the messages (message_budget.hpp) has no
// room for. The bytes the HTTP session had read past the upgrade request come first,
// watched the same way. Writes pass through.
class WatchedSocket {
public:
    using executor_type = Executor;
    using next_layer_type = Socket;

    WatchedSocket(Socket&& socket, std::string unread, MessageBudget& budget)
        : socket_(std::move(socket)),
          unread_(std::move(unread)),
          share_(std::make_unique<BudgetShare>(budget)),
          frames_(kFrameLimit, [share = share_.get()](std::uint64_t bytes) { return share->take(bytes); }) {}

    executor_type get_executor() noexcept { return socket_.get_executor(); }
    Socket& next_layer() noexcept { return socket_; }

    // Called at a frame header past the frame limit, after the read that brought it and
    // before Beast reads it. Bytes the budget has no room for fail their read instead
    // (websocket::error::message_too_big), and with it the stream: they may come in the
    // middle of a frame, where Beast has nothing to refuse.
    void on_too_long(std::function<void()> refuse) { too_long_ = std::move(refuse); }
    FrameWatch::Verdict refusal() const { return refusal_; }
    // A message's bytes go back to the budget (a message past a refusal may hold less).
    void give_back(std::size_t bytes) { share_->give_back(bytes); }
    // The user the client logged in as, whose share of the budget the connection draws on.
    void belongs_to(const std::string& user) { share_->belongs_to(user); }
    const FrameWatch& frames() const { return frames_; }

    template <class Buffers, class Handler>
    void async_read_some(const Buffers& buffers, Handler&& handler) {
        if (!unread_.empty()) {
            std::size_t count = net::buffer_copy(buffers, net::buffer(unread_));
            unread_.erase(0, count);
            beast::error_code error;
            watch(buffers, count, error);
            // A handler never runs inside the call that started its operation.
            net::post(socket_.get_executor(), beast::bind_front_handler(std::forward<Handler>(handler), error, count));
            return;
        }
        socket_.async_read_some(buffers, [this, buffers, handler = std::forward<Handler>(handler)](
                                             beast::error_code error, std::size_t count) mutable {
            if (!error) watch(buffers, count, error);
            handler(error, count);
        });
    }

    template <class Buffers, class Handler>
    void async_write_some(const Buffers& buffers, Handler&& handler) {
        socket_.async_write_some(buffers, std::forward<Handler>(handler));
    }

private:
    // Watches the `count` bytes read into the buffers; bytes without room make the read a
    // failed one that brought nothing.
    template <class Buffers>
    void watch(const Buffers& buffers, std::size_t& count, beast::error_code& error) {
        std::size_t left = count;
        for (auto it = net::buffer_sequence_begin(buffers); left > 0 && it != net::buffer_sequence_end(buffers); ++it) {
            const net::mutable_buffer buffer = *it;
            const std::size_t taken = std::min(left, buffer.size());
            const FrameWatch::Verdict verdict = frames_.take({static_cast<const unsigned char*>(buffer.data()), taken});
            if (verdict != FrameWatch::Verdict::Pass) {
                const bool first = std::exchange(refusal_, verdict) == FrameWatch::Verdict::Pass;
                if (verdict == FrameWatch::Verdict::NoRoom) {
                    error = websocket::error::message_too_big;
                    count = 0;
                } else if (first && too_long_) {
                    too_long_();
                }
                return;
            }
            left -= taken;
        }
    }

    Socket socket_;
    std::string unread_;
    std::unique_ptr<BudgetShare> share_;  // its address stays when Beast moves the socket in
    FrameWatch frames_;
    std::function<void()> too_long_;
    FrameWatch::Verdict refusal_ = FrameWatch::Verdict::Pass;
};

// How Beast ends the connection under the WebSocket (found by argument-dependent lookup):
// on the socket itself.
template <class Handler>
void async_teardown(beast::role_type role, WatchedSocket& socket, Handler&& handler) {
    websocket::async_teardown(role, socket.next_layer(), std::forward<Handler>(handler));
}

// One session: reads commands and hands them to the engine without waiting; writes the
// replies and the engine's events as they come, one message at a time, from a queue whose
// size is bounded. Everything runs on the session's strand (its connection thread); the
// engine's callbacks post to it.
//
// Until its client has logged in (the engine's first reply that ran as a user's,
// EngineReply::signed_in), a session costs its client nothing but a socket, so it is held
// short: its messages may hold kLoginMessageLimit bytes (past it: 1009), one command at a
// time is read, the session ends at login_timeout after the upgrade, and its place under
// the cap gives way to newcomers (connection_cap.hpp). Once logged in, the session has the
// full limits and keeps its place, and what it holds of the budget of the messages counts
// against the share of the user it logged in as (message_budget.hpp). Logged in or not, a
// message being read must keep coming (WebLimits::message_min_progress), or the connection
// ends.
class WsSession : public std::enable_shared_from_this<WsSession> {
public:
    WsSession(Socket&& socket, std::string unread, ConnectionCap::Place place, std::shared_ptr<WebState> state)
        : ws_(std::move(socket), std::move(unread), state->message_budget),
          overflow_timer_(ws_.get_executor()),
          login_timer_(ws_.get_executor()),
          progress_timer_(ws_.get_executor()),
          state_(std::move(state)),
          connection_(state_->next_connection.fetch_add(1)),
          place_(std::move(place)) {
        ++state_->connections;
        ++state_->ws_sessions;
        // A frame past the frame limit becomes, for Beast, a message past its limit (its
        // header is read with the limit at one byte): Beast closes the connection with 1009
        // ("message too big") once the message in writing is out, and reads none of the
        // frame's payload.
        ws_.next_layer().on_too_long([this] { ws_.read_message_max(1); });
    }
    WsSession(const WsSession&) = delete;
    WsSession& operator=(const WsSession&) = delete;
    ~WsSession() {
        // Gone only once every command it sent has been answered (each holds the session):
        // the engine closes what the connection opened after serving them.
        state_->engine.connection_closed(connection_);
        state_->queued_bytes -= queued_bytes_;
        --state_->ws_sessions;
        --state_->connections;
    }

    void start(http::request<http::empty_body> request) {
        // The connection gives way from the session now; when it gave way while being handed
        // over, the session ends here, and the socket with it.
        const bool placed = place_.hand_over([weak = weak_from_this(), strand = ws_.get_executor()] {
            net::post(strand, [weak] {
                if (auto self = weak.lock()) self->drop_connection();
            });
        });
        if (!placed) return;
        net::dispatch(ws_.get_executor(), [self = shared_from_this(), request = std::move(request)]() mutable {
            self->accept(std::move(request));
        });
    }

private:
    void accept(http::request<http::empty_body> request) {
        ws_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
        ws_.read_message_max(kLoginMessageLimit);
        ws_.write_buffer_bytes(kBufferBytes);
        ws_.auto_fragment(false);
        ws_.async_accept(request, [self = shared_from_this()](beast::error_code error) { self->on_accept(error); });
    }

    void on_accept(beast::error_code error) {
        if (error) return;
        wait_for_login(state_->config.limits.login_timeout);
        watch_progress();
        subscribe();
        // Reading starts at once: an unreadable message may be answered before the snapshot.
        read_message();
    }

    // The client did not log in in time: the session ends. A command already sent gets its
    // answer first (a login sent at the last moment), within one more overflow grace.
    void on_login_timeout() {
        if (logged_in_ || ending_) return;
        if (in_flight_ > 0 && !login_grace_) {
            login_grace_ = true;
            return wait_for_login(state_->config.limits.overflow_grace);
        }
        drop_connection();
    }

    // The timer does not hold the session: one that ended before goes at once.
    void wait_for_login(std::chrono::milliseconds time) {
        login_timer_.expires_after(time);
        login_timer_.async_wait([weak = weak_from_this()](beast::error_code error) {
            if (auto self = weak.lock(); self && !error) self->on_login_timeout();
        });
    }

    // A window of the check that a message being read keeps coming; the timer does not hold
    // the session.
    void watch_progress() {
        progress_timer_.expires_after(state_->config.limits.message_progress_window);
        progress_timer_.async_wait([weak = weak_from_this()](beast::error_code error) {
            if (auto self = weak.lock(); self && !error) self->check_progress();
        });
    }

    // A message read for the whole window past (the session reading all along: while it
    // pauses, the bytes waiting are not the client's delay) that brought less than the
    // minimum in it ends the connection, and with it what the connection holds.
    void check_progress() {
        if (ending_) return;
        const FrameWatch& frames = ws_.next_layer().frames();
        const bool judged = reading_ && frames.in_message();
        if (judged && judged_before_ &&
            frames.payload_seen() - seen_at_check_ < state_->config.limits.message_min_progress)
            return drop_connection();
        judged_before_ = judged;
        seen_at_check_ = frames.payload_seen();
        watch_progress();
    }

    // The engine ran one of the client's requests as that user's: the session has the full
    // limits from its next message on (reading pauses while a command runs before the
    // login, so none is being read), keeps its place under the cap and draws on the user's
    // share of the budget.
    void log_in(const std::string& user) {
        logged_in_ = true;
        login_timer_.cancel();
        place_.logged_in();
        ws_.next_layer().belongs_to(user);
        if (ws_.next_layer().refusal() == FrameWatch::Verdict::Pass) ws_.read_message_max(kMessageLimit);
    }

    void subscribe() {
        std::weak_ptr<WsSession> weak = weak_from_this();
        auto strand = ws_.get_executor();
        engine::EventSubscriber subscriber;
        subscriber.deliver = [weak, strand](const engine::SeqEvent& event) {
            auto self = weak.lock();
            if (!self) return false;
            net::post(strand, [self = std::move(self), event] { self->on_event(event); });
            return true;
        };
        subscriber.closed = [weak, strand] {
            if (auto self = weak.lock()) net::post(strand, [self = std::move(self)] { self->on_engine_closed(); });
        };
        subscriber.gone = [weak] { return weak.expired(); };
        state_->engine.subscribe(
            std::move(subscriber),
            engine::OneShotSender<engine::SeqEvent>([weak, strand](std::optional<engine::SeqEvent> first) {
                if (auto self = weak.lock())
                    net::post(strand, [self = std::move(self), first = std::move(first)]() mutable {
                        self->on_first_event(std::move(first));
                    });
            }));
    }

    void on_first_event(std::optional<engine::SeqEvent> first) {
        if (first) return queue_message(event_message(*first));
        // The engine is gone: one Close message without payload, then the end.
        ending_ = true;
        close_after_writes_ = true;
        if (!writing_) send_close(close_reason_);
    }

    void on_event(const engine::SeqEvent& event) {
        if (!ending_) queue_message(event_message(event));
    }

    // The engine stopped while serving: the session ends without a Close message of its own.
    void on_engine_closed() { drop_connection(); }

    void read_message() {
        if (ending_ || reading_) return;
        // Reading pauses while the engine has enough of this client's commands to run: one
        // before the login.
        if ((!logged_in_ && in_flight_ > 0) || in_flight_ >= state_->config.limits.commands_in_flight ||
            (in_flight_ > 0 && in_flight_bytes_ >= state_->config.limits.message_bytes_in_flight))
            return;
        reading_ = true;
        // A message whose reading starts (or resumes) has a whole window before it is judged.
        judged_before_ = false;
        ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code error, std::size_t) {
            self->on_read(error);
        });
    }

    void on_read(beast::error_code error) {
        reading_ = false;
        if (error) {
            // The client closed, the connection failed, or a message broke the limits.
            ending_ = true;
            // Bytes the budget had no room for failed the stream: the connection goes now.
            if (ws_.next_layer().refusal() == FrameWatch::Verdict::NoRoom) drop_connection();
            return;
        }
        const std::size_t size = buffer_.size();
        std::optional<protocol::HeldMessage> command;
        if (ws_.got_text()) {
            const auto data = buffer_.cdata();
            auto message = protocol::read_held_message(
                std::string_view(static_cast<const char*>(data.data()), data.size()));
            if (message) command = std::move(*message);
            else queue_message(error_message(message.error().message()));
        }
        buffer_.consume(size);
        // The room a large message took goes back to the heap rather than stay with the
        // connection for the rest of its life.
        if (buffer_.capacity() > kBufferBytes) buffer_.shrink_to_fit();
        // A command's bytes stay charged until it is answered; a message that carries none
        // gives them back now.
        if (command) send_command(std::move(*command), size);
        else ws_.next_layer().give_back(size);
        // A frame past the limit whose header came with the end of this message: its
        // refusal goes out now rather than at the next read.
        if (ws_.next_layer().refusal() != FrameWatch::Verdict::Pass)
            return close_after_writes(websocket::close_code::too_big);
        read_message();
    }

    // Ends the session with that close code once the messages queued are out; nothing more
    // is read or queued.
    void close_after_writes(websocket::close_code code) {
        ending_ = true;
        close_reason_ = websocket::close_reason(code);
        close_after_writes_ = true;
        if (!writing_) send_close(close_reason_);
    }

    void send_command(protocol::HeldMessage message, std::size_t size) {
        ++in_flight_;
        in_flight_bytes_ += size;
        // A command in flight keeps its session: while reading pauses, nothing else may.
        state_->engine.request(
            engine::EngineRequest{std::move(message.command), std::move(message.session), message.request_id,
                                  connection_},
            engine::ReplySender([self = shared_from_this(), size](std::optional<engine::EngineReply> reply) mutable {
                auto strand = self->ws_.get_executor();
                net::post(strand, [self = std::move(self), reply = std::move(reply), size]() mutable {
                    self->on_reply(std::move(reply), size);
                });
            }));
    }

    void on_reply(std::optional<engine::EngineReply> reply, std::size_t size) {
        --in_flight_;
        in_flight_bytes_ -= size;
        ws_.next_layer().give_back(size);
        if (reply && reply->signed_in && !logged_in_ && !ending_) log_in(*reply->signed_in);
        // A request the engine dropped gets no answer.
        if (reply && !ending_) queue_message(reply_message(*reply));
        read_message();
    }

    void queue_message(std::string text) {
        if (ending_) return;
        queued_bytes_ += text.size();
        state_->queued_bytes += text.size();
        queue_.push_back(std::move(text));
        // Nothing in writing: the queue was empty and this message goes out at once.
        if (!writing_) return write_next();
        count_waiting(queue_.back().size(), true);
        if (waiting_bytes_ > state_->config.limits.session_queue_bytes || waiting_large_ > 1) return overflow();
    }

    // The cap bounds what waits behind the message being written. A message larger than
    // the cap (the export of a large table) is counted apart: one such may wait, whatever
    // is being written when it comes, and goes out whole; a second one waiting means the
    // client does not keep up.
    void count_waiting(std::size_t size, bool added) {
        const bool large = size > state_->config.limits.session_queue_bytes;
        std::size_t& count = large ? waiting_large_ : waiting_bytes_;
        const std::size_t amount = large ? 1 : size;
        if (added) count += amount;
        else count -= amount;
    }

    // The client takes less than the server has for it: the session ends with 1008 rather
    // than keep an ever longer queue. What is queued goes at once; the message being written
    // goes out first, since a Close message cannot overtake it.
    void overflow() {
        ++state_->overflow_closes;
        ending_ = true;
        close_reason_ = websocket::close_reason(websocket::close_code::policy_error);
        while (queue_.size() > (writing_ ? 1u : 0u)) {
            state_->queued_bytes -= queue_.back().size();
            queued_bytes_ -= queue_.back().size();
            queue_.pop_back();
        }
        waiting_bytes_ = 0;
        waiting_large_ = 0;
        if (!writing_) return send_close(close_reason_);
        close_after_writes_ = true;
        // A client that reads nothing never lets that write finish: it loses the connection.
        overflow_timer_.expires_after(state_->config.limits.overflow_grace);
        overflow_timer_.async_wait([self = shared_from_this()](beast::error_code error) {
            if (!error) self->drop_connection();
        });
    }

    void write_next() {
        writing_ = true;
        ws_.text(true);
        ws_.async_write(net::buffer(queue_.front()), [self = shared_from_this()](beast::error_code error, std::size_t) {
            self->on_write(error);
        });
    }

    void on_write(beast::error_code error) {
        writing_ = false;
        state_->queued_bytes -= queue_.front().size();
        queued_bytes_ -= queue_.front().size();
        queue_.pop_front();
        if (error) {
            ending_ = true;
            return drop_connection();
        }
        if (close_after_writes_ && queue_.empty()) return send_close(close_reason_);
        if (queue_.empty()) return;
        count_waiting(queue_.front().size(), false);
        write_next();
    }

    void send_close(websocket::close_reason reason) {
        if (closing_) return;
        closing_ = true;
        ws_.async_close(reason, [self = shared_from_this()](beast::error_code) { self->drop_connection(); });
    }

    void drop_connection() {
        ending_ = true;
        overflow_timer_.cancel();
        login_timer_.cancel();
        progress_timer_.cancel();
        beast::error_code ignored;
        Socket& socket = ws_.next_layer().next_layer();
        socket.shutdown(tcp::socket::shutdown_both, ignored);
        socket.close(ignored);
    }

    using Timer =
        net::basic_waitable_timer<std::chrono::steady_clock, net::wait_traits<std::chrono::steady_clock>, Executor>;

    websocket::stream<WatchedSocket> ws_;
    Timer overflow_timer_;
    Timer login_timer_;
    Timer progress_timer_;
    beast::flat_buffer buffer_;
    std::shared_ptr<WebState> state_;
    const std::uint64_t connection_;  // the engine's number of this connection
    std::deque<std::string> queue_;
    std::size_t queued_bytes_ = 0;   // in the queue, the message in writing with the others
    std::size_t waiting_bytes_ = 0;  // behind the message in writing, of messages up to the cap
    std::size_t waiting_large_ = 0;  // behind the message in writing, messages over the cap
    std::size_t in_flight_ = 0;
    std::size_t in_flight_bytes_ = 0;
    bool reading_ = false;
    bool writing_ = false;
    bool ending_ = false;
    bool closing_ = false;
    bool close_after_writes_ = false;
    bool logged_in_ = false;
    bool login_grace_ = false;  // the login time-out waits once for a command in flight
    bool judged_before_ = false;    // a message was being read at the last progress check
    std::uint64_t seen_at_check_ = 0;  // payload bytes read by then
    websocket::close_reason close_reason_;  // of the Close message sent after the writes
    ConnectionCap::Place place_;
};

}  // namespace

void start_ws_session(net::io_context& io, std::shared_ptr<WebState> state, WsHandover handover) {
    Socket socket(io.get_executor());
    beast::error_code error;
    socket.assign(handover.ipv6 ? tcp::v6() : tcp::v4(), handover.fd, error);
    if (error) {
        ::close(handover.fd);
        return;
    }
    http::request<http::empty_body> request;
    request.method_string(handover.request.method);
    request.target(handover.request.target);
    request.version(11);
    for (const auto& [name, value] : handover.request.headers) request.insert(name, value);
    std::make_shared<WsSession>(std::move(socket), std::move(handover.unread), std::move(handover.place), std::move(state))
        ->start(std::move(request));
}

}  // namespace nuv::server
