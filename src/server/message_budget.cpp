/*
 * Keeps count of the message bytes that connections hold. BudgetShare works out how much of its
 * connection's total lies past the allowance and passes only the change to MessageBudget, which
 * checks pool and user share under one lock. A refused take changes nothing on either side. The
 * counter behind held() is kept outside that lock, and no decision here rests on it.
 */
#include "server/message_budget.hpp"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace nuv::server {

bool MessageBudget::take_pooled(std::size_t bytes, const std::optional<std::string>& user) {
    const std::lock_guard guard(lock_);
    // Subtracting instead of adding avoids overflow; pooled_ never exceeds pool_.
    if (bytes > pool_ - pooled_) return false;
    if (user) {
        const auto [found, added] = users_.try_emplace(*user, 0);
        if (bytes > user_share_ - std::min(found->second, user_share_)) {
            // Drops the entry just made, so that refused users do not pile up in the map.
            if (added) users_.erase(found);
            return false;
        }
        found->second += bytes;
    }
    pooled_ += bytes;
    return true;
}

void MessageBudget::give_back_pooled(std::size_t bytes, std::size_t of_user, const std::optional<std::string>& user) {
    const std::lock_guard guard(lock_);
    pooled_ -= bytes;
    if (!user || of_user == 0) return;
    const auto found = users_.find(*user);
    if (found == users_.end()) return;
    found->second -= std::min(of_user, found->second);
    if (found->second == 0) users_.erase(found);
}

void BudgetShare::belongs_to(const std::string& user) {
    if (std::exchange(decided_, true)) return;
    if (!user.empty()) user_ = user;
}

bool BudgetShare::take(std::uint64_t bytes) {
    if (bytes > SIZE_MAX - held_) return false;
    const std::size_t held = held_ + static_cast<std::size_t>(bytes);
    const std::size_t pooled = held > kConnectionAllowance ? held - kConnectionAllowance : 0;
    // Holding 60 KiB and taking 10 makes 70: pooled goes from 0 to 6 KiB, so the pool is asked for
    // 6.
    const std::size_t more = pooled - pooled_;
    if (more > 0 && !budget_.take_pooled(more, user_)) return false;
    if (user_) of_user_ += more;
    held_ = held;
    pooled_ = pooled;
    budget_.held_.fetch_add(static_cast<std::size_t>(bytes), std::memory_order_relaxed);
    return true;
}

void BudgetShare::give_back(std::size_t bytes) {
    bytes = std::min(bytes, held_);
    const std::size_t held = held_ - bytes;
    const std::size_t pooled = held > kConnectionAllowance ? held - kConnectionAllowance : 0;
    const std::size_t fewer = pooled_ - pooled;
    // Bytes pooled before belongs_to named a user were never charged to that user, so the share
    // gets back no more than of_user_.
    const std::size_t of_user = std::min(fewer, of_user_);
    if (fewer > 0) budget_.give_back_pooled(fewer, of_user, user_);
    of_user_ -= of_user;
    held_ = held;
    pooled_ = pooled;
    budget_.held_.fetch_sub(bytes, std::memory_order_relaxed);
}

}  // namespace nuv::server
