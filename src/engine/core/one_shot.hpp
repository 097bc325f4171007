#pragma once
// A one-shot channel: the sending end is called exactly once, with the value, or with none
// when it is dropped unsent (its message was dropped because the engine had stopped). The
// receiving side is a callback: a waiter that blocks (OneShotReceiver, for tests, benchmarks
// and the command line) or one that posts to an asynchronous session's strand.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace nuv::engine {

template <class T>
class OneShotSender {
public:
    using Deliver = std::function<void(std::optional<T>)>;

    OneShotSender() = default;
    explicit OneShotSender(Deliver deliver) : deliver_(std::move(deliver)) {}
    OneShotSender(OneShotSender&& other) noexcept : deliver_(std::exchange(other.deliver_, nullptr)) {}
    OneShotSender& operator=(OneShotSender&& other) noexcept {
        if (this != &other) {
            close();
            deliver_ = std::exchange(other.deliver_, nullptr);
        }
        return *this;
    }
    OneShotSender(const OneShotSender&) = delete;
    OneShotSender& operator=(const OneShotSender&) = delete;
    ~OneShotSender() { close(); }

    void send(T value) {
        if (Deliver deliver = std::exchange(deliver_, nullptr)) deliver(std::move(value));
    }

private:
    void close() noexcept {
        if (Deliver deliver = std::exchange(deliver_, nullptr)) deliver(std::nullopt);
    }

    Deliver deliver_;
};

// Waits on the calling thread for the one value of a sender it made.
template <class T>
class OneShotReceiver {
public:
    OneShotReceiver() : state_(std::make_shared<State>()) {}

    OneShotSender<T> sender() {
        return OneShotSender<T>([state = state_](std::optional<T> value) {
            const std::lock_guard lock(state->mutex);
            state->value = std::move(value);
            state->done = true;
            state->ready.notify_all();
        });
    }

    // The value, or none when the sender was dropped unsent.
    std::optional<T> wait() {
        std::unique_lock lock(state_->mutex);
        state_->ready.wait(lock, [&] { return state_->done; });
        return std::move(state_->value);
    }

    // As wait, but none also when nothing came within the time.
    std::optional<T> wait_for(std::chrono::milliseconds limit) {
        std::unique_lock lock(state_->mutex);
        if (!state_->ready.wait_for(lock, limit, [&] { return state_->done; })) return std::nullopt;
        return std::move(state_->value);
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable ready;
        std::optional<T> value;
        bool done = false;
    };
    std::shared_ptr<State> state_;
};

}  // namespace nuv::engine
