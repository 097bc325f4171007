#pragma once
// Signed 64-bit arithmetic that stops at the limits instead of wrapping. Stored marks and
// lengths are read with saturation (a mark of 1e30 reads as the largest value), so every sum
// of such numbers must saturate too: a wrapped sum turns a late schedule into an early one.

#include <cstdint>
#include <limits>

namespace nuv::domain {

constexpr std::int64_t sat_add(std::int64_t a, std::int64_t b) {
    std::int64_t r = 0;
    if (!__builtin_add_overflow(a, b, &r)) return r;
    return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

constexpr std::int64_t sat_sub(std::int64_t a, std::int64_t b) {
    std::int64_t r = 0;
    if (!__builtin_sub_overflow(a, b, &r)) return r;
    return b < 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

constexpr std::int64_t sat_mul(std::int64_t a, std::int64_t b) {
    std::int64_t r = 0;
    if (!__builtin_mul_overflow(a, b, &r)) return r;
    return (a < 0) != (b < 0) ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
}

constexpr std::int64_t sat_neg(std::int64_t a) { return sat_sub(0, a); }

constexpr std::int64_t sat_abs(std::int64_t a) { return a < 0 ? sat_neg(a) : a; }

// A double truncated toward zero into the signed 64-bit range; not-a-number gives 0.
constexpr std::int64_t saturating_trunc(double value) {
    if (value != value) return 0;
    // 2^63 is exactly representable; anything at or above it does not fit.
    if (value >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
    if (value <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(value);
}

}  // namespace nuv::domain
