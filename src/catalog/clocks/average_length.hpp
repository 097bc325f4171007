#pragma once
// The average length of the elements a filter or a time-signal category stands for, as a
// clock shows and counts it: whole seconds.

#include <cstdint>

namespace nuv::catalog::clocks {

// sum / count in milliseconds, rounded half to even to a whole millisecond and then to a
// whole second (half to even again): 7500 over 2 is 4000, 5000 over 2 is 2000, 22999 over 2
// is 12000 (11499.5 rounds to 11500 first). 0 for a count of 0 or below; every step
// saturates at the 64-bit limits.
std::int64_t average_length(std::int64_t sum, std::int64_t count);

}  // namespace nuv::catalog::clocks
