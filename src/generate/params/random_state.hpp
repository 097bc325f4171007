#pragma once
// The one random generator of a generation run. A run must be repeatable from its seed (the
// same catalog, seed, date and time give the same day, which is what makes a generated day
// explainable and testable), so nothing in the generator reads a clock or a random device:
// every draw comes from a RandomState the caller seeded and passes along.

#include <cstdint>

namespace nuv::generate {

// xorshift64*: the state moves by x ^= x >> 12; x ^= x << 25; x ^= x >> 27, and the value
// drawn is the new state times 0x2545F4914F6CDD1D, modulo 2^64. A zero state stays zero
// forever; the creation run seeds it with the lowest bit set.
class RandomState {
public:
    explicit RandomState(std::uint64_t seed) : state_(seed) {}

    // Advances the state one step and answers the drawn value.
    std::uint64_t next();

    // The state as it stands, to start another generator where this one left off.
    std::uint64_t state() const { return state_; }

private:
    std::uint64_t state_;
};

}  // namespace nuv::generate
