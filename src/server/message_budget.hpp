#pragma once
// The bytes of the WebSocket messages being read or run. One message may hold 64 MiB while
// it arrives, and 1,024 connections may each hold one: 64 GiB that a few clients sending
// slowly could make the server take. Each connection charges the payload bytes of its data
// frames as they arrive (frame_watch.hpp), never what a header announces: a header that
// announces 16 MiB and is followed by nothing holds nothing. A connection gives a message's
// bytes back once the command it carries has been answered (until then its text's command
// waits for the engine), at once for a message that carries none, and all it holds when the
// connection ends. What a connection holds is counted in three parts, so that no few
// clients can take the room of the others:
//
// - The first kConnectionAllowance bytes (64 KiB) are its own, outside the pool: a small
//   command (a login, a click, a sheet's save: a few KiB at most) always comes through,
//   however full the pool is. The connection cap keeps these to 64 MiB (1,024 connections);
//   a connection not logged in, whose messages are 16 KiB at most, never needs more.
// - Beyond them, bytes are taken from the pool (WebLimits::message_budget_bytes, 256 MiB),
//   all connections together; bytes past it are refused, and their connection ends (1009).
// - and from the share of the user the connection logged in as
//   (WebLimits::user_message_bytes, 64 MiB: one message of the largest size): all the
//   connections of one user together take no more of the pool than that, so that whoever
//   logs in as one name, with as many connections as they like, leaves three quarters of the
//   pool to the others, and it takes four users sending the largest messages at once to
//   fill it. A connection on a catalog without users, where anyone is anyone, has no user
//   to count against.
//
// One connection alone holds at most the message being read (64 MiB) and 2 MiB of commands
// in flight (its limits, ws_session.cpp), and the budget at most the pool and the
// allowances, 320 MiB. A message that stops coming ends its connection (ws_session.cpp): no
// one keeps bytes of the pool by sending a byte now and then.
//
// Thread-safe: the connections' threads charge it under one lock.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace nuv::server {

inline constexpr std::size_t kConnectionAllowance = 64u << 10;

class MessageBudget {
public:
    MessageBudget(std::size_t pool, std::size_t user_share) : pool_(pool), user_share_(user_share) {}
    MessageBudget(const MessageBudget&) = delete;
    MessageBudget& operator=(const MessageBudget&) = delete;

    // Every byte held, the allowances' with the pool's.
    std::size_t held() const { return held_.load(std::memory_order_relaxed); }

private:
    friend class BudgetShare;

    // Takes the bytes from the pool and, for a connection with a user, from the user's
    // share, when both have room; false, taking nothing, otherwise.
    bool take_pooled(std::size_t bytes, const std::optional<std::string>& user);
    // Gives back bytes of the pool, `of_user` of them to the user's share.
    void give_back_pooled(std::size_t bytes, std::size_t of_user, const std::optional<std::string>& user);

    const std::size_t pool_;
    const std::size_t user_share_;
    std::mutex lock_;
    std::size_t pooled_ = 0;                               // under lock_
    std::unordered_map<std::string, std::size_t> users_;  // under lock_; users holding nothing leave it
    std::atomic<std::size_t> held_{0};
};

// One connection's part of the budget: what it took and has not given back, all of it given
// back when the connection ends. Used by the connection's own thread only.
class BudgetShare {
public:
    explicit BudgetShare(MessageBudget& budget) : budget_(budget) {}
    BudgetShare(const BudgetShare&) = delete;
    BudgetShare& operator=(const BudgetShare&) = delete;
    ~BudgetShare() { give_back(held_); }

    // The user the connection logged in as: what it takes of the pool from now on counts
    // against that user's share. The first call decides; the empty name (a catalog without
    // users) is no user.
    void belongs_to(const std::string& user);

    bool take(std::uint64_t bytes);
    // Gives back that many bytes, or what the share holds when that is less.
    void give_back(std::size_t bytes);

private:
    MessageBudget& budget_;
    std::size_t held_ = 0;     // everything the connection holds
    std::size_t pooled_ = 0;   // of it, past the allowance: taken from the pool
    std::size_t of_user_ = 0;  // of that, taken from the user's share
    std::optional<std::string> user_;
    bool decided_ = false;
};

}  // namespace nuv::server
