#pragma once
// The engine thread "nuv-host": the one thread that owns the Engine. Other threads reach it
// through an EngineHandle, which puts messages on an unbounded queue (a send never waits):
// a request with its own reply channel, a subscription to the change events, or stop. The
// thread takes every waiting message at once and serves them one at a time in the order
// they came; when none is waiting, it runs the tick every 250 milliseconds (a late tick is
// not made up). Whatever comes after a stop is dropped, its reply channel closed. The events of a request or tick are
// numbered and handed to every subscriber before the request's reply is sent. A command
// that answers later (core/deferred_reply.hpp) goes on in turns, each queued as one more
// message behind those waiting, and has its slow work run on worker threads, which queue
// the turn after it; on stop the workers are asked to stop and joined, no turn runs any
// more, and their requests' reply channels report closed.

#include "engine/core/engine.hpp"
#include "engine/core/messages.hpp"
#include "engine/core/one_shot.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <thread>

namespace nuv::engine {

// One subscriber of the change events. `deliver` takes each numbered event on the engine
// thread and answers false once the subscriber is gone, which the engine then forgets;
// `closed` (optional) is called when the engine stops with the subscriber still there.
struct EventSubscriber {
    std::function<bool(const SeqEvent& event)> deliver;
    std::function<void()> closed;
    // Optional: true once the subscriber is gone. The engine asks it whenever another
    // subscriber comes, so that subscribers that ended while no event came do not pile up.
    std::function<bool()> gone = nullptr;
};

class EngineQueue;

class EngineHandle {
public:
    explicit EngineHandle(std::shared_ptr<EngineQueue> queue);
    EngineHandle(const EngineHandle& other);
    EngineHandle& operator=(const EngineHandle& other);
    EngineHandle(EngineHandle&& other) noexcept;
    EngineHandle& operator=(EngineHandle&& other) noexcept;
    // The engine thread ends once every handle is gone.
    ~EngineHandle();

    // Queues the request; the reply comes on `reply`, or closed when the engine has stopped.
    void request(EngineRequest request, ReplySender reply) const;
    // The same, with a receiver to wait on.
    OneShotReceiver<EngineReply> request(EngineRequest request) const;
    // Registers a subscriber and waits for its first event, the snapshot (numbered with the
    // number of the last event sent); none when the engine has stopped.
    std::optional<SeqEvent> subscribe(EventSubscriber subscriber) const;
    // The same without waiting: the first event comes on `first` (dropped when the engine
    // has stopped), on the engine thread, before any later event reaches `deliver`.
    void subscribe(EventSubscriber subscriber, OneShotSender<SeqEvent> first) const;
    // The snapshot a new subscriber would get first, without subscribing (a client that
    // polls it leaves nothing behind); none when the engine has stopped.
    void snapshot(OneShotSender<SeqEvent> reply) const;
    // Runs `work` on the engine thread between two requests, then numbers the events it
    // queued and hands them to the subscribers; `done` is sent true once it ran (dropped
    // when the engine has stopped). For tests and developer tools that need to put the
    // engine into a state no command reaches yet (a pre-listening token, a burst of events).
    void run(std::function<void(Engine& engine)> work, OneShotSender<bool> done) const;
    // The WebSocket connection of that number (EngineRequest::connection) has ended: what was
    // opened through it and lives only for it (its grids) is closed, after the requests it
    // sent before, and the sessions left without a connection start their grace before their
    // tabs close (core/sessions.hpp, connection_ended).
    void connection_closed(std::uint64_t connection) const;
    void stop() const;

private:
    void release() noexcept;

    std::shared_ptr<EngineQueue> queue_;
};

struct EngineThreadOptions {
    // Called on the engine thread after every tick with the tick's time (for tests and
    // benchmarks that watch the tick).
    std::function<void(Clock::time_point)> on_tick;
    // Called on the worker thread of a command that answers later, before its work (for
    // tests and benchmarks that hold a worker to see the engine serve others meanwhile).
    std::function<void()> on_deferred_work;
    // Called on the engine thread before each turn of a command that answers later (for
    // tests that send requests between the turns).
    std::function<void()> on_deferred_turn;
};

struct EngineThread {
    EngineHandle handle;
    std::thread thread;  // joinable; ends after stop or when every handle is gone
};

// Starts "nuv-host", which builds the Engine from the start record and serves messages.
EngineThread start_engine_thread(StartConfig start, EngineThreadOptions options = {});

}  // namespace nuv::engine
