#include "catalog/clocks/average_length.hpp"

#include "domain/saturating.hpp"

#include <cmath>

namespace nuv::catalog::clocks {

namespace {

// Rounded half to even whatever the floating-point environment says.
std::int64_t round_half_even(double value) {
    double rounded = std::round(value);  // halves away from zero
    if (std::fabs(value - std::trunc(value)) == 0.5) rounded = 2.0 * std::round(value / 2.0);
    return domain::saturating_trunc(rounded);
}

}  // namespace

std::int64_t average_length(std::int64_t sum, std::int64_t count) {
    if (count <= 0) return 0;
    const std::int64_t ms = round_half_even(static_cast<double>(sum) / static_cast<double>(count));
    return domain::sat_mul(round_half_even(static_cast<double>(ms) / 1000.0), 1000);
}

}  // namespace nuv::catalog::clocks
