#pragma once
// ValueSet: whether a cell compares equal, under Value::compare, to one of a list of values;
// the test of an Equals or In condition and of a query's kept ids against every row.
//
// Value::compare decides equality by the kinds of both sides (texts by their bytes, dates
// by their time, numbers and numeric texts by their numbers, anything else by its text
// form), so a plain hash of the values would miss equal pairs. A long list is indexed by
// the ways a value can be equal to a cell: its bytes as a text, its number, its text form,
// each kept apart by the kind of the value, so that a row costs a few hash lookups instead
// of one comparison per value. A short list is compared value by value.

#include "domain/date_time.hpp"
#include "domain/value.hpp"
#include "grid/cell_access.hpp"

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace nuv::grid {

// Value::compare (cell, value) == 0 with the common pairs (two integers, two texts)
// decided without converting them.
bool same_value(const domain::Value& cell, const domain::Value& value);

class ValueSet {
public:
    explicit ValueSet(std::span<const domain::Value> values);

    ValueSet(const ValueSet&) = delete;
    ValueSet& operator=(const ValueSet&) = delete;

    bool empty() const { return values_.empty(); }
    // Whether some value of the list compares equal to the cell; `text` formats cells.
    bool contains(const domain::Value& cell, CellText& text) const;

    // The lists up to this length are compared value by value.
    static constexpr std::size_t kIndexFrom = 8;

private:
    // The numbers of some values, where a not-a-number value equals every number.
    struct Numbers {
        std::unordered_set<double> finite;
        std::size_t count = 0;
        bool has_nan = false;
        void add(double number);
        bool equal_to(double number) const;
    };
    using TextSet = std::unordered_set<std::string_view>;

    bool contains_indexed(const domain::Value& cell, CellText& text) const;

    std::vector<domain::Value> values_;
    bool indexed_ = false;
    bool has_null_ = false;
    std::vector<std::string> texts_;  // the text forms the sets below view
    TextSet text_values_;             // the bytes of the Text values
    Numbers numbers_of_texts_;        // the numbers of the Text values that read as one
    Numbers numbers_of_others_;       // the numbers of Bool, Int and Float values
    TextSet other_numbers_text_;      // the text forms of Bool, Int and Float values
    TextSet dates_text_;              // the text forms of DateTime values
    TextSet texts_without_number_;    // the Text values that do not read as a number
    std::vector<domain::DateTime> dates_;  // sorted
};

}  // namespace nuv::grid
