/*
 * Computes the sorted order of a list of values without moving them. Each value is first turned
 * into a key holding its class, number and lower-cased text, and the comparison then works on keys
 * alone. The rules follow Value::compare step by step and have to stay in line with it.
 */
#include "domain/value_sort.hpp"

#include "domain/text.hpp"

#include <algorithm>
#include <numeric>

namespace nuv::domain {

// Parsing and case mapping happen here once per value, instead of at each of the many comparisons
// of a sort.
ValueSortKey make_sort_key(const Value& value) {
    ValueSortKey key;
    switch (value.kind()) {
    case Value::Kind::Null: return key;
    case Value::Kind::Text: key.value_class = ValueSortKey::Class::Text; break;
    case Value::Kind::DateTime:
        key.value_class = ValueSortKey::Class::DateTime;
        key.date_time = *value.if_date_time();
        break;
    default: key.value_class = ValueSortKey::Class::Other; break;
    }
    // Numeric texts get a number too, for comparison with cells that are not texts.
    if (auto number = value.as_f64()) {
        key.has_number = true;
        key.number = *number;
    }
    key.text = value.to_text();
    key.folded = to_lower_unicode(key.text);
    return key;
}

namespace {
// The counterpart of compare_text_ci: folded forms first, then the original bytes.
std::weak_ordering compare_folded(const ValueSortKey& left, const ValueSortKey& right) {
    if (auto folded = left.folded.compare(right.folded); folded != 0)
        return folded < 0 ? std::weak_ordering::less : std::weak_ordering::greater;
    const int raw = left.text.compare(right.text);
    return raw < 0 ? std::weak_ordering::less
                   : (raw > 0 ? std::weak_ordering::greater : std::weak_ordering::equivalent);
}
}  // namespace

std::weak_ordering compare_sort_keys(const ValueSortKey& left, const ValueSortKey& right) {
    using Class = ValueSortKey::Class;
    if (left.value_class == Class::Null)
        return right.value_class == Class::Null ? std::weak_ordering::equivalent
                                                : std::weak_ordering::less;
    if (right.value_class == Class::Null) return std::weak_ordering::greater;
    // Two texts must be caught before the number test below, or "10" and "9" would compare as
    // numbers.
    if (left.value_class == Class::Text && right.value_class == Class::Text)
        return compare_folded(left, right);
    if (left.value_class == Class::DateTime && right.value_class == Class::DateTime)
        return left.date_time <=> right.date_time;
    if (left.has_number && right.has_number) return compare_numbers(left.number, right.number);
    return compare_folded(left, right);
}

std::vector<std::size_t> stable_sorted_order(std::span<const Value> values) {
    std::vector<ValueSortKey> keys;
    keys.reserve(values.size());
    for (const Value& value : values) keys.push_back(make_sort_key(value));
    std::vector<std::size_t> order(values.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Indices are sorted, not keys. For 3, null, 1 the result is 1, 2, 0: the position in the
    // input of each value in sorted order.
    std::stable_sort(order.begin(), order.end(), [&keys](std::size_t a, std::size_t b) {
        return compare_sort_keys(keys[a], keys[b]) < 0;
    });
    return order;
}

}  // namespace nuv::domain
