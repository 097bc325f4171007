#include "schedule/timing/best_combination.hpp"

#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

namespace nuv::schedule::runtime {

namespace {

// Sums of up to 24 lengths of up to 2^63 each are exact in 128 bits; a subset's dropped
// length is that sum saturated at the 64-bit limit, as a running saturating sum would give.
__extension__ typedef __int128 Wide;

constexpr Wide saturation = std::numeric_limits<std::int64_t>::max();

// The dropped length of every mask of one half, bit j standing for group `from + j`.
std::vector<Wide> dropped_sums(std::span<const std::int64_t> lengths, std::size_t from, std::size_t bits) {
    std::vector<Wide> kept(std::size_t{1} << bits, 0);
    Wide total = 0;
    for (std::size_t j = 0; j < bits; ++j) total += std::max<std::int64_t>(0, lengths[from + j]);
    for (std::size_t mask = 1; mask < kept.size(); ++mask) {
        const auto low_bit = static_cast<std::size_t>(__builtin_ctzll(mask));
        kept[mask] = kept[mask & (mask - 1)] + std::max<std::int64_t>(0, lengths[from + low_bit]);
    }
    for (Wide& sum : kept) sum = total - sum;
    return kept;
}

struct Low {
    Wide dropped;
    std::uint32_t mask;
};

struct Candidate {
    Wide dropped;  // saturated
    std::uint32_t mask;
};

// The low halves sorted by dropped length, then mask; for each position the smallest mask
// from there to the end (ties of a saturated sum span several lengths).
class LowHalves {
public:
    explicit LowHalves(const std::vector<Wide>& dropped) {
        lows_.reserve(dropped.size());
        for (std::uint32_t mask = 0; mask < dropped.size(); ++mask) lows_.push_back({dropped[mask], mask});
        std::sort(lows_.begin(), lows_.end(), [](const Low& a, const Low& b) {
            return a.dropped != b.dropped ? a.dropped < b.dropped : a.mask < b.mask;
        });
        suffix_min_.resize(lows_.size());
        std::uint32_t smallest = std::numeric_limits<std::uint32_t>::max();
        for (std::size_t k = lows_.size(); k-- > 0;) suffix_min_[k] = smallest = std::min(smallest, lows_[k].mask);
    }

    // First position whose dropped length is above `value`, or at least `value`.
    std::size_t above(Wide value) const {
        return static_cast<std::size_t>(
            std::upper_bound(lows_.begin(), lows_.end(), value, [](Wide v, const Low& l) { return v < l.dropped; }) -
            lows_.begin());
    }
    std::size_t at_least(Wide value) const {
        return static_cast<std::size_t>(
            std::lower_bound(lows_.begin(), lows_.end(), value, [](const Low& l, Wide v) { return l.dropped < v; }) -
            lows_.begin());
    }

    // The smallest mask among the positions from `k` whose total with `high` saturates like
    // (or equals) that of position k; positions are sorted, so they run from k on.
    Candidate tie_from(std::size_t k, Wide high) const {
        const Wide total = lows_[k].dropped + high;
        if (total >= saturation) return {saturation, suffix_min_[k]};
        return {total, lows_[k].mask};
    }

    // Most dropped total not above `limit` with `high` added; the smallest mask among ties.
    std::optional<Candidate> most_up_to(Wide limit, Wide high) const {
        if (limit >= saturation) {
            // Every subset qualifies; saturated totals all tie at the limit.
            const Wide top = lows_.back().dropped + high;
            if (top >= saturation) return tie_from(at_least(saturation - high), high);
            return tie_from(at_least(lows_.back().dropped), high);
        }
        const std::size_t end = above(limit - high);
        if (end == 0) return std::nullopt;
        return tie_from(at_least(lows_[end - 1].dropped), high);
    }

    // Least dropped total above `limit` with `high` added; the smallest mask among ties.
    std::optional<Candidate> least_above(Wide limit, Wide high) const {
        if (limit >= saturation) return std::nullopt;
        const std::size_t k = above(limit - high);
        if (k == lows_.size()) return std::nullopt;
        return tie_from(k, high);
    }

private:
    std::vector<Low> lows_;
    std::vector<std::uint32_t> suffix_min_;
};

}  // namespace

std::uint32_t best_combination(std::span<const std::int64_t> lengths, std::int64_t late_start,
                               std::int64_t late_end, std::int64_t mode) {
    const std::size_t count = std::min(lengths.size(), best_combination_groups);
    const std::uint32_t keep_all = (std::uint32_t{1} << count) - 1;
    if (mode != 6 && mode != 7) return keep_all;
    const std::size_t low_bits = count / 2;
    const std::size_t high_bits = count - low_bits;
    const LowHalves lows(dropped_sums(lengths, 0, low_bits));
    const std::vector<Wide> highs = dropped_sums(lengths, low_bits, high_bits);

    // Walking the high halves in ascending order and replacing only on a strict improvement
    // keeps the smallest mask among ties.
    std::optional<Candidate> most;  // most dropped without arriving before the window start
    std::optional<Candidate> least_early;  // least dropped that arrives before it
    for (std::uint32_t high = 0; high < highs.size(); ++high) {
        const auto with_high = [&](std::optional<Candidate> c) {
            if (c) c->mask |= high << low_bits;
            return c;
        };
        if (const auto c = with_high(lows.most_up_to(late_start, highs[high])); c && (!most || c->dropped > most->dropped))
            most = c;
        if (mode == 7) {
            if (const auto c = with_high(lows.least_above(late_start, highs[high]));
                c && (!least_early || c->dropped < least_early->dropped))
                least_early = c;
        }
    }
    if (most && (mode == 6 || most->dropped >= late_end)) return most->mask;
    if (least_early) return least_early->mask;
    if (most) return most->mask;
    return keep_all;
}

}  // namespace nuv::schedule::runtime
