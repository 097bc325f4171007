// The best combination of suspended groups to drop: the fast search against a plain walk of
// every subset, on many random small days, ties and saturated sums included.
#include "schedule/timing/best_combination.hpp"

#include "domain/saturating.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <random>
#include <vector>

namespace nuv::schedule {
namespace {

constexpr std::int64_t max64 = std::numeric_limits<std::int64_t>::max();

// Every mask in order, each summed again: slow, and plainly the rule.
std::uint32_t plain_walk(const std::vector<std::int64_t>& lengths, std::int64_t late_start, std::int64_t late_end,
                         std::int64_t mode) {
    const std::size_t count = std::min<std::size_t>(lengths.size(), 24);
    const std::uint32_t masks = std::uint32_t{1} << count;
    struct Best {
        std::int64_t r;
        std::uint32_t mask;
    };
    std::optional<Best> landing, smallest_on_time, largest_early;
    for (std::uint32_t mask = 0; mask < masks; ++mask) {
        std::int64_t dropped = 0;
        for (std::size_t g = 0; g < count; ++g)
            if (((mask >> g) & 1U) == 0) dropped = domain::sat_add(dropped, lengths[g]);
        const std::int64_t r = domain::sat_sub(late_start, dropped);
        if (r >= 0 && domain::sat_sub(late_end, dropped) <= 0 && (!landing || r < landing->r)) landing = Best{r, mask};
        if (r >= 0 && (!smallest_on_time || r < smallest_on_time->r)) smallest_on_time = Best{r, mask};
        if (r < 0 && (!largest_early || r > largest_early->r)) largest_early = Best{r, mask};
    }
    if (landing) return landing->mask;
    if (mode == 7 && largest_early) return largest_early->mask;
    if (smallest_on_time) return smallest_on_time->mask;
    return masks - 1;
}

TEST(BestCombination, SameWinnerAsThePlainWalk) {
    std::mt19937_64 random(20240611);
    const auto below = [&](std::uint64_t n) { return static_cast<std::int64_t>(random() % n); };
    for (int round = 0; round < 3000; ++round) {
        const std::size_t count = static_cast<std::size_t>(below(13));
        std::vector<std::int64_t> lengths(count);
        // Few distinct lengths, so that many subsets tie; sometimes lengths near the limit.
        const bool huge = round % 10 == 0;
        for (auto& length : lengths)
            length = huge ? max64 / (1 + below(3)) - below(2) : 10'000 * below(12);
        const std::int64_t late_end = huge ? 1 + below(max64 / 2) : 1 + 10'000 * below(40);
        const std::int64_t window = huge && below(2) == 0 ? max64 - late_end : 10'000 * below(40) + below(2);
        const std::int64_t late_start = late_end + window;
        const std::int64_t mode = 6 + below(2);
        ASSERT_EQ(runtime::best_combination(lengths, late_start, late_end, mode),
                  plain_walk(lengths, late_start, late_end, mode))
            << "round " << round << " groups " << count << " mode " << mode;
    }
}

TEST(BestCombination, TiesGoToTheSmallestMask) {
    const struct {
        std::vector<std::int64_t> lengths;
        std::int64_t late_start, late_end, mode;
        std::uint32_t kept;
    } cases[] = {
        // Dropping groups 0 and 2 or 1 and 2 both land at 350: keeping group 0 is mask 1.
        {{100, 100, 250}, 360, 60, 6, 0b001},
        // Nothing lands: mode 6 drops nothing, mode 7 arrives early by the least.
        {{400}, 360, 60, 6, 0b1},
        {{400, 500}, 360, 60, 7, 0b10},
        {{}, 360, 60, 6, 0},
        // Saturated sums tie at the limit: the first subset, which drops all.
        {{max64, 7, max64}, max64, 1, 6, 0},
        {{max64 - 1, max64 - 1, 5}, max64 - 2, max64 - 2, 7, 0b101},
    };
    for (const auto& c : cases)
        EXPECT_EQ(runtime::best_combination(c.lengths, c.late_start, c.late_end, c.mode), c.kept);
}

}  // namespace
}  // namespace nuv::schedule
