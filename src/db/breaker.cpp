#include "db/breaker.hpp"

#include <fmt/format.h>

#include <pthread.h>

#include <string>
#include <system_error>
#include <utility>

namespace nuv::db {

DbError no_answer_error(std::chrono::seconds limit, unsigned code) {
    DbError error{fmt::format("{} (nessuna risposta in {} secondi)", kNoAnswer, limit.count()), {}, code};
    error.no_answer = true;
    return error;
}

Breaker::Breaker(Clock::duration pause, Probe probe) : pause_(pause), probe_(std::move(probe)) {}

// The thread of the tries goes first (declared last): asked to stop, it leaves its pause at
// once, and a try in flight ends within its time-outs.
Breaker::~Breaker() = default;

void Breaker::trip() {
    std::lock_guard lock(mutex_);
    open_ = true;
    resume_at_ = Clock::now() + pause_;
    if (trying_) return;
    // A thread that ended its tries has nothing left to do but return.
    if (tries_.joinable()) tries_.join();
    try {
        tries_ = std::jthread([this](std::stop_token stop) { try_after_pauses(std::move(stop)); });
        trying_ = true;
    } catch (const std::system_error&) {
        // No thread: refusal lets calls through once the pause is over.
    }
}

std::optional<DbError> Breaker::refusal() {
    std::lock_guard lock(mutex_);
    if (open_ && !trying_ && Clock::now() >= resume_at_) open_ = false;
    if (!open_) return std::nullopt;
    DbError error{fmt::format("{} (riprova tra qualche secondo)", kNoAnswer), {}, 0};
    error.no_answer = true;
    return error;
}

void Breaker::try_after_pauses(std::stop_token stop) {
    pthread_setname_np(pthread_self(), "nuv-db-retry");
    std::unique_lock lock(mutex_);
    while (!stop.stop_requested()) {
        // A trip during the pause moves its end: wait again until the end as it is now.
        if (Clock::now() < resume_at_) {
            pause_end_.wait_until(lock, stop, resume_at_, [] { return false; });
            continue;
        }
        lock.unlock();
        const bool answered = probe_();
        lock.lock();
        if (answered) {
            open_ = false;
            break;
        }
        resume_at_ = Clock::now() + pause_;
    }
    trying_ = false;
}

}  // namespace nuv::db
