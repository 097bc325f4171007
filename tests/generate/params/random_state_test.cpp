#include "generate/params/random_state.hpp"

#include <gtest/gtest.h>

#include <cstdint>

namespace nuv::generate {
namespace {

// Seed 1 worked by hand: x = 1; x ^= x >> 12 (1); x ^= x << 25 (0x2000001); x ^= x >> 27
// (0x2000001); value = 0x2000001 * 0x2545F4914F6CDD1D mod 2^64.
TEST(RandomState, OneStepFromSeedOne) {
    RandomState random(1);
    const std::uint64_t expected = 0x2000001ULL * 0x2545F4914F6CDD1DULL;
    EXPECT_EQ(random.next(), expected);
    EXPECT_EQ(random.state(), 0x2000001ULL);
}

// The state carries the sequence: a second generator started from the first one's state
// draws what the first would draw next.
TEST(RandomState, ContinuesFromItsState) {
    RandomState first(0x9E3779B97F4A7C15ULL);
    first.next();
    RandomState second(first.state());
    EXPECT_EQ(first.next(), second.next());
}

}  // namespace
}  // namespace nuv::generate
