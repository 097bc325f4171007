#pragma once
// What keeps a database server that stopped answering (hung, stopped, cut off by the network)
// from holding every caller. The engine thread runs every catalog call, so one wait on such a
// server stops every user, also those whose commands need no database. A wait that runs out
// (connect, read or write time-out) trips the breaker of the connection's pool: from then on
// the pool refuses at once, while a thread of the breaker's own tries one connection after
// each pause, and lets calls through again as soon as the server answers it.
//
// A connection reports its time-outs through the breaker its ConnectOptions carry; the pool
// asks `refusal` before it hands a connection out. It may be used from several threads.

#include "db/db_error.hpp"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string_view>
#include <thread>

namespace nuv::db {

// The start of every text of a call that failed because the server did not answer; the
// catalog shows it as "database: il server non risponde (...)".
inline constexpr std::string_view kNoAnswer = "il server non risponde";

// The error of a wait on the server that ran out after `limit`: "il server non risponde
// (nessuna risposta in {} secondi)", with the client's error number.
DbError no_answer_error(std::chrono::seconds limit, unsigned code);

class Breaker {
public:
    using Clock = std::chrono::steady_clock;
    // One connection tried with the pool's time-outs: true when the server answered, also
    // with a refusal (only a wait that runs out keeps the breaker open).
    using Probe = std::function<bool()>;

    Breaker(Clock::duration pause, Probe probe);
    // Waits for a try in flight (at most the time-outs of one connection).
    ~Breaker();
    Breaker(const Breaker&) = delete;
    Breaker& operator=(const Breaker&) = delete;

    // A wait on the server ran out: calls are refused from now until a try after the pause
    // gets an answer.
    void trip();

    // The error to fail a call with at once while the server does not answer; none when
    // calls may go to the server. Without a thread for the tries (none could be started)
    // calls go through again once the pause is over.
    std::optional<DbError> refusal();

private:
    void try_after_pauses(std::stop_token stop);

    const Clock::duration pause_;
    const Probe probe_;

    std::mutex mutex_;
    std::condition_variable_any pause_end_;  // woken only by a stop
    bool open_ = false;
    Clock::time_point resume_at_{};  // the end of the pause; the next try starts then
    bool trying_ = false;            // the thread of the tries runs
    std::jthread tries_;             // last: stopped and joined before the rest goes
};

}  // namespace nuv::db
