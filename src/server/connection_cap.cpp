#include "server/connection_cap.hpp"

#include <utility>

namespace nuv::server {

ConnectionCap::Place::Place(Place&& other) noexcept
    : cap_(std::move(other.cap_)), id_(std::exchange(other.id_, 0)) {}

ConnectionCap::Place& ConnectionCap::Place::operator=(Place&& other) noexcept {
    if (this != &other) {
        release();
        cap_ = std::move(other.cap_);
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

ConnectionCap::Place::~Place() { release(); }

void ConnectionCap::Place::completed() {
    if (cap_) cap_->complete(id_);
}

void ConnectionCap::Place::release() {
    if (cap_) cap_->release(id_);
    cap_.reset();
}

std::optional<ConnectionCap::Place> ConnectionCap::admit(GiveWay give_way) {
    if (!give_way) give_way = [] {};
    GiveWay evicted;
    std::uint64_t id = 0;
    {
        const std::lock_guard lock(mutex_);
        if (waiting_.size() + completed_.size() >= limit_) {
            evicted = take_oldest();
            if (!evicted) return std::nullopt;
        }
        id = next_id_++;
        waiting_.emplace(id, std::move(give_way));
    }
    if (evicted) evicted();
    return Place(shared_from_this(), id);
}

bool ConnectionCap::give_way_oldest() {
    GiveWay evicted;
    {
        const std::lock_guard lock(mutex_);
        evicted = take_oldest();
    }
    if (!evicted) return false;
    evicted();
    return true;
}

ConnectionCap::GiveWay ConnectionCap::take_oldest() {
    if (waiting_.empty()) return {};
    GiveWay oldest = std::move(waiting_.begin()->second);
    waiting_.erase(waiting_.begin());
    return oldest;
}

std::size_t ConnectionCap::held() const {
    const std::lock_guard lock(mutex_);
    return waiting_.size() + completed_.size();
}

std::size_t ConnectionCap::waiting() const {
    const std::lock_guard lock(mutex_);
    return waiting_.size();
}

void ConnectionCap::complete(std::uint64_t id) {
    const std::lock_guard lock(mutex_);
    // A connection that gave way meanwhile holds no place any more.
    if (waiting_.erase(id) > 0) completed_.insert(id);
}

void ConnectionCap::release(std::uint64_t id) {
    const std::lock_guard lock(mutex_);
    if (waiting_.erase(id) == 0) completed_.erase(id);
}

}  // namespace nuv::server
