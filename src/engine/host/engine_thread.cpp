#include "engine/host/engine_thread.hpp"

#include "engine/core/change_events.hpp"
#include "engine/host/gate.hpp"
#include "engine/host/snapshot.hpp"
#include "engine/core/sessions.hpp"
#include "engine/host/tick.hpp"
#include "engine/imports/import_job.hpp"

#include <pthread.h>

#include <atomic>
#include <map>
#include <thread>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>
#include <variant>
#include <vector>

namespace nuv::engine {

// The messages of the engine's queue. Not in an unnamed namespace: EngineQueue, declared in
// the header, holds them.
namespace engine_messages {

struct RequestMessage {
    EngineRequest request;
    ReplySender reply;
};
struct SubscribeMessage {
    EventSubscriber subscriber;
    OneShotSender<SeqEvent> first;
};
struct SnapshotMessage {
    OneShotSender<SeqEvent> reply;
};
struct RunMessage {
    std::function<void(Engine&)> work;
    OneShotSender<bool> done;
};
// A turn of a command that answers later, queued by the turn before it or by its worker.
struct TurnMessage {
    std::uint64_t worker = 0;  // the worker that queued it, joined once it has run; 0: none
    EngineTurn turn;
    ReplySender reply;
    std::uint64_t request_id = 0;
    std::optional<std::string> signed_in;  // as the gate found the request
};
struct ConnectionClosedMessage {
    std::uint64_t connection = 0;
};
struct StopMessage {};

using EngineMessage =
    std::variant<RequestMessage, SubscribeMessage, SnapshotMessage, RunMessage, TurnMessage, ConnectionClosedMessage,
                 StopMessage>;

}  // namespace engine_messages

using namespace engine_messages;

class EngineQueue {
public:
    void add_sender() {
        const std::lock_guard lock(mutex_);
        ++senders_;
    }
    void remove_sender() {
        const std::lock_guard lock(mutex_);
        if (--senders_ == 0) ready_.notify_all();
    }

    void push(EngineMessage message) {
        bool wake = false;
        {
            const std::lock_guard lock(mutex_);
            // Once the engine has stopped the message is dropped on return, outside the
            // lock, and its reply channel reports closed.
            if (!closed_) {
                messages_.push_back(std::move(message));
                wake = std::exchange(waiting_, false);
            }
        }
        // Woken outside the lock, and only when the engine waits: the engine finds the
        // mutex free, and senders to a busy engine make no system call at all.
        if (wake) ready_.notify_one();
    }

    enum class Wait { Messages, Timeout, Disconnected };

    // Takes every waiting message at once, so that senders and the engine meet on the
    // mutex once per batch rather than once per message. Waiting messages are always
    // taken before the wait can time out.
    Wait take_until(Clock::time_point deadline, std::deque<EngineMessage>& out) {
        std::unique_lock lock(mutex_);
        while (messages_.empty() && senders_ != 0) {
            waiting_ = true;
            if (ready_.wait_until(lock, deadline) == std::cv_status::timeout) break;
        }
        waiting_ = false;
        if (!messages_.empty()) {
            out.swap(messages_);
            return Wait::Messages;
        }
        return senders_ == 0 ? Wait::Disconnected : Wait::Timeout;
    }

    // From now on messages are dropped; the ones still queued are dropped by the caller.
    std::deque<EngineMessage> close() {
        const std::lock_guard lock(mutex_);
        closed_ = true;
        return std::exchange(messages_, {});
    }

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<EngineMessage> messages_;
    std::size_t senders_ = 0;
    bool waiting_ = false;  // the engine waits on ready_
    bool closed_ = false;
};

namespace {

void broadcast_events(std::vector<EventSubscriber>& subscribers, const std::vector<SeqEvent>& events) {
    if (events.empty()) return;
    std::erase_if(subscribers, [&](const EventSubscriber& subscriber) {
        for (const SeqEvent& event : events)
            if (!subscriber.deliver(event)) return true;
        return false;
    });
}

// What the engine thread keeps beside the engine: the subscribers and the workers of the
// commands that answer later, by number.
struct Host {
    std::shared_ptr<EngineQueue> queue;
    const EngineThreadOptions& options;
    std::vector<EventSubscriber> subscribers;
    std::map<std::uint64_t, std::jthread> workers;
    std::uint64_t next_worker = 1;
};

// Where a command that answers later goes on: its reply is sent, its next turn queued behind
// the messages waiting, or its work handed to a worker of its own, which queues the turn
// it gives.
void follow(Host& host, DeferredStep step, ReplySender reply, std::uint64_t request_id,
            std::optional<std::string> signed_in) {
    if (auto* result = std::get_if<protocol::ResultHandle>(&step.next)) {
        reply.send(EngineReply{std::move(*result), request_id, signed_in});
    } else if (auto* turn = std::get_if<EngineTurn>(&step.next)) {
        host.queue->push(TurnMessage{0, std::move(*turn), std::move(reply), request_id, signed_in});
    } else {
        const std::uint64_t number = host.next_worker++;
        host.workers.emplace(
            number, std::jthread([number, work = std::get<WorkerJob>(std::move(step.next)), reply = std::move(reply),
                                  request_id, signed_in, queue = host.queue,
                                  hold = host.options.on_deferred_work](std::stop_token stop) mutable {
                if (hold) hold();
                EngineTurn turn = work(stop);
                // Dropped once the engine has stopped: the reply channel then reports closed.
                queue->push(TurnMessage{number, std::move(turn), std::move(reply), request_id, signed_in});
            }));
    }
}

// Serves one message; false once it asks the engine to stop.
bool serve(Engine& engine, Host& host, EngineMessage& message) {
    std::vector<EventSubscriber>& subscribers = host.subscribers;
    if (auto* request = std::get_if<RequestMessage>(&message)) {
        engine.now = Clock::now();
        HandledRequest handled = handle_request(engine, std::move(request->request));
        broadcast_events(subscribers, handled.events);
        if (handled.deferred) {
            follow(host, std::move(handled.deferred->first), std::move(request->reply), handled.reply.request_id,
                   handled.reply.signed_in);
        } else {
            request->reply.send(std::move(handled.reply));
        }
        reload_changed_grids(engine);
    } else if (auto* turn = std::get_if<TurnMessage>(&message)) {
        engine.now = Clock::now();
        reload_changed_grids(engine);
        if (host.options.on_deferred_turn) host.options.on_deferred_turn();
        DeferredStep next = turn->turn(engine);
        broadcast_events(subscribers, number_pending_events(engine));
        follow(host, std::move(next), std::move(turn->reply), turn->request_id, turn->signed_in);
        reload_changed_grids(engine);
        // Its last step was to queue this message: the join is at most that step's end.
        if (turn->worker != 0) host.workers.erase(turn->worker);
    } else if (auto* subscribe = std::get_if<SubscribeMessage>(&message)) {
        SeqEvent first{std::make_shared<const Snapshot>(snapshot(engine)), engine.event_seq};
        std::erase_if(subscribers, [](const EventSubscriber& known) { return known.gone && known.gone(); });
        subscribers.push_back(std::move(subscribe->subscriber));
        subscribe->first.send(std::move(first));
    } else if (auto* asked = std::get_if<SnapshotMessage>(&message)) {
        asked->reply.send(SeqEvent{std::make_shared<const Snapshot>(snapshot(engine)), engine.event_seq});
    } else if (const auto* closed = std::get_if<ConnectionClosedMessage>(&message)) {
        engine.now = Clock::now();
        connection_ended(engine, closed->connection);
    } else if (auto* run = std::get_if<RunMessage>(&message)) {
        engine.now = Clock::now();
        run->work(engine);
        broadcast_events(subscribers, number_pending_events(engine));
        run->done.send(true);
        reload_changed_grids(engine);
    } else {
        return false;
    }
    return true;
}

void engine_thread_main(std::shared_ptr<EngineQueue> queue, StartConfig start, EngineThreadOptions options) {
    Engine engine(std::move(start), Clock::now());
    engine.answers_later = true;
    // One turn of the job slot asked for at a time: a turn already queued serves every caller
    // that asks meanwhile, so a job that asks after each of its slices never piles them up.
    auto wake_queued = std::make_shared<std::atomic<bool>>(false);
    engine.wake_job = [queue, wake_queued] {
        if (wake_queued->exchange(true)) return;
        queue->push(RunMessage{[wake_queued](Engine& woken) {
                                   wake_queued->store(false);
                                   poll_import_job(woken);
                               },
                               {}});
    };
    Host host{queue, options, {}, {}, 1};
    std::vector<EventSubscriber>& subscribers = host.subscribers;
    Clock::time_point next_tick = Clock::now();
    std::deque<EngineMessage> batch;
    bool serving = true;

    while (serving) {
        const EngineQueue::Wait waited = queue->take_until(next_tick, batch);
        if (waited == EngineQueue::Wait::Disconnected) break;
        if (waited == EngineQueue::Wait::Timeout) {
            next_tick += kTickInterval;
            const Clock::time_point now = Clock::now();
            if (next_tick < now) next_tick = now + kTickInterval;
            engine.now = now;
            broadcast_events(subscribers, tick(engine));
            reload_changed_grids(engine);
            if (options.on_tick) options.on_tick(now);
            continue;
        }
        // One message at a time, in the order they came.
        for (; serving && !batch.empty(); batch.pop_front()) serving = serve(engine, host, batch.front());
    }

    // Whatever came after a stop is dropped after the queue has closed: its reply channels
    // report closed.
    std::deque<EngineMessage> dropped = queue->close();
    dropped.clear();
    // The workers still running are asked to stop and joined; what they queue is dropped.
    for (auto& [number, worker] : host.workers) worker.request_stop();
    host.workers.clear();
    batch.clear();
    for (EventSubscriber& subscriber : subscribers)
        if (subscriber.closed) subscriber.closed();
    subscribers.clear();
}

}  // namespace

EngineHandle::EngineHandle(std::shared_ptr<EngineQueue> queue) : queue_(std::move(queue)) {
    if (queue_) queue_->add_sender();
}
EngineHandle::EngineHandle(const EngineHandle& other) : EngineHandle(other.queue_) {}
EngineHandle& EngineHandle::operator=(const EngineHandle& other) {
    if (this != &other) {
        release();
        queue_ = other.queue_;
        if (queue_) queue_->add_sender();
    }
    return *this;
}
EngineHandle::EngineHandle(EngineHandle&& other) noexcept : queue_(std::move(other.queue_)) {}
EngineHandle& EngineHandle::operator=(EngineHandle&& other) noexcept {
    if (this != &other) {
        release();
        queue_ = std::move(other.queue_);
    }
    return *this;
}
EngineHandle::~EngineHandle() { release(); }

void EngineHandle::release() noexcept {
    if (queue_) queue_->remove_sender();
    queue_.reset();
}

void EngineHandle::request(EngineRequest request, ReplySender reply) const {
    queue_->push(RequestMessage{std::move(request), std::move(reply)});
}

OneShotReceiver<EngineReply> EngineHandle::request(EngineRequest request) const {
    OneShotReceiver<EngineReply> receiver;
    this->request(std::move(request), receiver.sender());
    return receiver;
}

std::optional<SeqEvent> EngineHandle::subscribe(EventSubscriber subscriber) const {
    OneShotReceiver<SeqEvent> first;
    queue_->push(SubscribeMessage{std::move(subscriber), first.sender()});
    return first.wait();
}

void EngineHandle::subscribe(EventSubscriber subscriber, OneShotSender<SeqEvent> first) const {
    queue_->push(SubscribeMessage{std::move(subscriber), std::move(first)});
}

void EngineHandle::snapshot(OneShotSender<SeqEvent> reply) const { queue_->push(SnapshotMessage{std::move(reply)}); }

void EngineHandle::run(std::function<void(Engine& engine)> work, OneShotSender<bool> done) const {
    queue_->push(RunMessage{std::move(work), std::move(done)});
}

void EngineHandle::connection_closed(std::uint64_t connection) const {
    queue_->push(ConnectionClosedMessage{connection});
}

void EngineHandle::stop() const { queue_->push(StopMessage{}); }

EngineThread start_engine_thread(StartConfig start, EngineThreadOptions options) {
    auto queue = std::make_shared<EngineQueue>();
    EngineThread started{EngineHandle(queue), {}};
    started.thread = std::thread(engine_thread_main, queue, std::move(start), std::move(options));
    pthread_setname_np(started.thread.native_handle(), "nuv-host");
    return started;
}

}  // namespace nuv::engine
