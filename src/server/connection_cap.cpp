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

void ConnectionCap::Place::logged_in() {
    if (cap_) cap_->log_in(id_);
}

bool ConnectionCap::Place::hand_over(GiveWay give_way) {
    return cap_ && cap_->replace_give_way(id_, std::move(give_way));
}

void ConnectionCap::Place::release() {
    if (cap_) cap_->release(id_);
    cap_.reset();
}

ConnectionCap::ConnectionCap(std::size_t limit, std::size_t reserve)
    : limit_(limit), unknown_limit_(limit > reserve ? limit - reserve : 1) {}

std::optional<ConnectionCap::Place> ConnectionCap::admit(GiveWay give_way) {
    if (!give_way) give_way = [] {};
    GiveWay evicted;
    std::uint64_t id = 0;
    {
        const std::lock_guard lock(mutex_);
        if (unknown_.size() + logged_in_.size() >= limit_ || unknown_.size() >= unknown_limit_) {
            evicted = take_oldest();
            if (!evicted) return std::nullopt;
        }
        id = next_id_++;
        unknown_.emplace(id, std::move(give_way));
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
    if (unknown_.empty()) return {};
    GiveWay oldest = std::move(unknown_.begin()->second);
    unknown_.erase(unknown_.begin());
    return oldest;
}

std::size_t ConnectionCap::held() const {
    const std::lock_guard lock(mutex_);
    return unknown_.size() + logged_in_.size();
}

std::size_t ConnectionCap::not_logged_in() const {
    const std::lock_guard lock(mutex_);
    return unknown_.size();
}

void ConnectionCap::log_in(std::uint64_t id) {
    const std::lock_guard lock(mutex_);
    // A connection that gave way meanwhile holds no place any more.
    if (unknown_.erase(id) > 0) logged_in_.insert(id);
}

bool ConnectionCap::replace_give_way(std::uint64_t id, GiveWay give_way) {
    const std::lock_guard lock(mutex_);
    if (logged_in_.contains(id)) return true;
    const auto found = unknown_.find(id);
    if (found == unknown_.end()) return false;
    found->second = std::move(give_way);
    return true;
}

void ConnectionCap::release(std::uint64_t id) {
    const std::lock_guard lock(mutex_);
    if (unknown_.erase(id) == 0) logged_in_.erase(id);
}

}  // namespace nuv::server
