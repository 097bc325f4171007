#include "server/message_budget.hpp"

#include <algorithm>

namespace nuv::server {

bool MessageBudget::take(std::uint64_t bytes) {
    std::size_t held = held_.load(std::memory_order_relaxed);
    do {
        if (bytes > limit_ - held) return false;
    } while (!held_.compare_exchange_weak(held, held + static_cast<std::size_t>(bytes), std::memory_order_relaxed));
    return true;
}

void MessageBudget::give_back(std::size_t bytes) { held_.fetch_sub(bytes, std::memory_order_relaxed); }

bool BudgetShare::take(std::uint64_t bytes) {
    if (!budget_.take(bytes)) return false;
    taken_ += static_cast<std::size_t>(bytes);
    return true;
}

void BudgetShare::give_back(std::size_t bytes) {
    bytes = std::min(bytes, taken_);
    taken_ -= bytes;
    budget_.give_back(bytes);
}

}  // namespace nuv::server
