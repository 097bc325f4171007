#include "grid/value_set.hpp"

#include <algorithm>
#include <cmath>

namespace nuv::grid {

using domain::Value;

bool same_value(const Value& cell, const Value& value) {
    // Value::compare compares integers through their doubles, so 2^53 + 1 equals 2^53.
    if (cell.kind() == Value::Kind::Int && value.kind() == Value::Kind::Int)
        return static_cast<double>(*cell.if_int()) == static_cast<double>(*value.if_int());
    // Two texts are equal only when their bytes are (their lower-case forms decide only
    // the order).
    if (cell.kind() == Value::Kind::Text && value.kind() == Value::Kind::Text) return *cell.if_text() == *value.if_text();
    return Value::compare(cell, value) == 0;
}

void ValueSet::Numbers::add(double number) {
    ++count;
    if (std::isnan(number)) has_nan = true;
    else finite.insert(number);  // 0.0 and -0.0 hash and compare alike
}

bool ValueSet::Numbers::equal_to(double number) const {
    if (count == 0) return false;
    if (has_nan || std::isnan(number)) return true;
    return finite.contains(number);
}

ValueSet::ValueSet(std::span<const Value> values) : values_(values.begin(), values.end()) {
    if (values_.size() <= kIndexFrom) return;
    indexed_ = true;
    // The text forms first: the sets view them, so the list must not move afterwards.
    texts_.reserve(values_.size());
    for (const Value& value : values_) texts_.push_back(value.to_text());
    for (std::size_t i = 0; i < values_.size(); ++i) {
        const Value& value = values_[i];
        const std::string_view text = texts_[i];
        switch (value.kind()) {
        case Value::Kind::Null: has_null_ = true; break;
        case Value::Kind::Text:
            text_values_.insert(text);
            if (const auto number = value.as_f64()) numbers_of_texts_.add(*number);
            else texts_without_number_.insert(text);
            break;
        case Value::Kind::DateTime:
            dates_.push_back(*value.if_date_time());
            dates_text_.insert(text);
            break;
        case Value::Kind::Bool:
        case Value::Kind::Int:
        case Value::Kind::Float:
            numbers_of_others_.add(*value.as_f64());
            other_numbers_text_.insert(text);
            break;
        }
    }
    std::sort(dates_.begin(), dates_.end());
}

bool ValueSet::contains(const Value& cell, CellText& text) const {
    if (indexed_) return contains_indexed(cell, text);
    return std::any_of(values_.begin(), values_.end(), [&cell](const Value& value) { return same_value(cell, value); });
}

// Value::compare (cell, value) is equal when: both are Null; both are Text with the same
// bytes; both are DateTime at the same time; both read as numbers (a Text that reads as one,
// Bool, Int, Float) with equal numbers, and not both Text; otherwise when their text forms
// are the same. Each case below gathers the values a cell of that kind can equal.
bool ValueSet::contains_indexed(const Value& cell, CellText& text) const {
    const auto has = [](const TextSet& set, std::string_view key) { return !set.empty() && set.contains(key); };
    switch (cell.kind()) {
    case Value::Kind::Null: return has_null_;
    case Value::Kind::Text: {
        const std::string_view bytes = *cell.if_text();
        if (has(text_values_, bytes) || has(dates_text_, bytes)) return true;
        if (numbers_of_others_.count == 0) return false;
        if (const auto number = cell.as_f64()) return numbers_of_others_.equal_to(*number);
        return has(other_numbers_text_, bytes);
    }
    case Value::Kind::DateTime: {
        if (std::binary_search(dates_.begin(), dates_.end(), *cell.if_date_time())) return true;
        if (other_numbers_text_.empty() && text_values_.empty()) return false;
        const std::string_view form = text(cell);
        return has(other_numbers_text_, form) || has(text_values_, form);
    }
    case Value::Kind::Bool:
    case Value::Kind::Int:
    case Value::Kind::Float: {
        const double number = *cell.as_f64();
        if (numbers_of_others_.equal_to(number) || numbers_of_texts_.equal_to(number)) return true;
        if (texts_without_number_.empty() && dates_text_.empty()) return false;
        const std::string_view form = text(cell);
        return has(texts_without_number_, form) || has(dates_text_, form);
    }
    }
    return false;
}

}  // namespace nuv::grid
