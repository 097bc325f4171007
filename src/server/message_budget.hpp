#pragma once
// The bytes of the WebSocket messages being read or run, all connections together. One
// message may hold 64 MiB while it arrives, and 1,024 connections may each hold one: 64 GiB
// that a few clients sending slowly could make the server take. Each connection charges
// the payload bytes of its data frames as they arrive (frame_watch.hpp), never what a
// header announces: a header that announces 16 MiB and is followed by nothing holds
// nothing, so clients that announce much and send little cannot fill the budget. A
// connection gives a message's bytes back once the command it carries has been answered
// (until then its text's command waits for the engine), at once for a message that carries
// none, and all it holds when the connection ends; bytes that would take the total past the
// budget are refused, and their connection ends. Thread-safe: one atomic counter, charged
// from every connection thread.

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace nuv::server {

class MessageBudget {
public:
    explicit MessageBudget(std::size_t limit) : limit_(limit) {}
    MessageBudget(const MessageBudget&) = delete;
    MessageBudget& operator=(const MessageBudget&) = delete;

    // Takes the bytes when the total stays within the limit; false, taking nothing, otherwise.
    bool take(std::uint64_t bytes);
    // Gives back bytes taken before.
    void give_back(std::size_t bytes);

    std::size_t held() const { return held_.load(std::memory_order_relaxed); }

private:
    const std::size_t limit_;
    std::atomic<std::size_t> held_{0};
};

// One connection's part of the budget: what it took and has not given back, all of it given
// back when the connection ends. Used by the connection's own thread only.
class BudgetShare {
public:
    explicit BudgetShare(MessageBudget& budget) : budget_(budget) {}
    BudgetShare(const BudgetShare&) = delete;
    BudgetShare& operator=(const BudgetShare&) = delete;
    ~BudgetShare() { budget_.give_back(taken_); }

    bool take(std::uint64_t bytes);
    // Gives back that many bytes, or what the share holds when that is less.
    void give_back(std::size_t bytes);

private:
    MessageBudget& budget_;
    std::size_t taken_ = 0;
};

}  // namespace nuv::server
