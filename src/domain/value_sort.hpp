#pragma once
// Sorting cells in the order of Value::compare. That comparison is not a strict weak
// ordering, and std::sort may run past the ends of its range with such a comparator; a
// stable merge sort only ever asks the comparator about pairs and stays in bounds. Keys are
// computed once per cell so that a sort of n cells does not convert texts n log n times.

#include "domain/value.hpp"

#include <compare>
#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace nuv::domain {

struct ValueSortKey {
    enum class Class : std::uint8_t { Null, Text, DateTime, Other };
    Class value_class = Class::Null;
    bool has_number = false;
    double number = 0;
    DateTime date_time;
    std::string text;    // Value::to_text
    std::string folded;  // its full Unicode lower-case form
};

ValueSortKey make_sort_key(const Value& value);

// Gives exactly what Value::compare gives for the two values the keys were made from.
std::weak_ordering compare_sort_keys(const ValueSortKey& left, const ValueSortKey& right);

// The positions of the values in ascending order; equal values keep their order.
std::vector<std::size_t> stable_sorted_order(std::span<const Value> values);

}  // namespace nuv::domain
