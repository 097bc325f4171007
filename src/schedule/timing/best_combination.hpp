#pragma once
// The best combination of suspended groups to drop when a schedule reaches a stop set after
// its window (correction modes 6 and 7). Every subset of the first 24 groups is a candidate,
// 16,777,216 of them; the search answers in a few thousand steps by meeting in the middle
// instead of summing each subset, with the same winner and the same tie rule.

#include <cstdint>
#include <span>

namespace nuv::schedule::runtime {

// The groups that most subsets can reach; later groups are never dropped.
inline constexpr std::size_t best_combination_groups = 24;

// The winning subset of the first min(lengths.size(), 24) groups as a mask whose set bits are
// the groups KEPT (bit k for group k); a cleared bit drops the group, taking its length off
// both latenesses. `late_start` and `late_end` are the running time minus the window start and
// end (late_end > 0, late_start >= late_end when the search runs), lengths at least 0.
//
// A subset dropping D lands when late_end <= D <= late_start; the landing subset that drops
// most wins. When none lands, mode 6 takes the subset that drops most without arriving before
// the window start; mode 7 the one that arrives before it by the least, or failing any, as
// mode 6. Ties go to the smallest mask. Sums saturate at the 64-bit limit. When no subset
// qualifies (never with the latenesses above), every group is kept.
std::uint32_t best_combination(std::span<const std::int64_t> lengths, std::int64_t late_start,
                               std::int64_t late_end, std::int64_t mode);

}  // namespace nuv::schedule::runtime
