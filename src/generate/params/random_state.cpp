/*
 * Steps the state and returns it scrambled by a multiplication that state_ itself never receives.
 */
#include "generate/params/random_state.hpp"

namespace nuv::generate {

std::uint64_t RandomState::next() {
    std::uint64_t x = state_;
    x ^= x >> 12;
    x ^= x << 25;
    x ^= x >> 27;
    state_ = x;
    return x * 0x2545F4914F6CDD1DULL;
}

}  // namespace nuv::generate
