/*
 * Builds timing items and runs them through compute_start_times. The song and note builders make a
 * base item; the modifiers take an item by value, set one field and return it, so calls can be
 * nested. The finished list then goes to computed, which returns it with the results filled in.
 */
#pragma once
// Small builders of timing items for the start-time suites.

#include "schedule/timing/start_times.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace nuv::schedule::timing_test {

// Milliseconds, with no wrap at midnight: hms(1, 2, 3) is 3,723,000 and hms(25, 0, 0) is
// 90,000,000.
constexpr std::int64_t hms(std::int64_t h, std::int64_t m, std::int64_t s) { return ((h * 60 + m) * 60 + s) * 1000; }

inline TimingItem song(std::int64_t length) {
    TimingItem item;
    item.table_element = "ch1_songs";
    item.title = "Canzone";
    item.duration = length;
    return item;
}

inline TimingItem note(std::string text) {
    TimingItem item;
    item.table_element = "NOTE";
    item.note = std::move(text);
    return item;
}

inline TimingItem suspended(TimingItem item) {
    item.suspended = true;
    return item;
}

inline TimingItem chained(TimingItem item) {
    item.chain = true;
    return item;
}

inline TimingItem with_mode(TimingItem item, std::uint8_t mode) {
    item.execution_mode = mode;
    return item;
}

inline std::vector<TimingItem> computed(std::vector<TimingItem> items, std::int64_t initial,
                                        TimeCorrection correction = {}) {
    runtime::compute_start_times(correction, items, 0, initial);
    return items;
}

}  // namespace nuv::schedule::timing_test
