#pragma once
// Value: the one cell type of the server. A grid cell, a field of a catalog row, the code
// of a column's fixed choice and an operand of a filter condition are all values.

#include "domain/date_time.hpp"

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace nuv::domain {

struct Null {
    friend bool operator==(Null, Null) = default;
};

class Value {
public:
    // The variants in their declared order; the index of the storage variant matches.
    enum class Kind : std::uint8_t { Null, Bool, Int, Float, DateTime, Text };
    using Storage = std::variant<Null, bool, std::int64_t, double, DateTime, std::string>;

    Value() = default;
    static Value null() { return Value(); }
    static Value boolean(bool b) { return Value(Storage(std::in_place_index<1>, b)); }
    static Value integer(std::int64_t i) { return Value(Storage(std::in_place_index<2>, i)); }
    static Value real(double d) { return Value(Storage(std::in_place_index<3>, d)); }
    static Value date_time(const DateTime& dt) {
        return Value(Storage(std::in_place_index<4>, dt));
    }
    static Value text(std::string s) {
        return Value(Storage(std::in_place_index<5>, std::move(s)));
    }

    Kind kind() const { return static_cast<Kind>(data_.index()); }
    bool is_null() const { return kind() == Kind::Null; }
    const Storage& data() const { return data_; }

    // The payload when the value is of that variant, else nullptr.
    const bool* if_bool() const { return std::get_if<bool>(&data_); }
    const std::int64_t* if_int() const { return std::get_if<std::int64_t>(&data_); }
    const double* if_float() const { return std::get_if<double>(&data_); }
    const DateTime* if_date_time() const { return std::get_if<DateTime>(&data_); }
    const std::string* if_text() const { return std::get_if<std::string>(&data_); }

    // Text form: Bool as "0"/"1", Float in the shortest positional digits that read back
    // exactly, DateTime as "%d/%m/%Y %H:%M:%S" (the fraction dropped), Null as "".
    std::string to_text() const;
    // Integer reading: texts must be a signed decimal integer after trimming.
    std::optional<std::int64_t> as_i64() const;
    // Number reading: texts are trimmed and a comma counts as the decimal point.
    std::optional<double> as_f64() const;

    // The order of the grids. Not a strict weak ordering (not-a-number equals every number,
    // and numeric texts compare numerically with numbers but textually with each other):
    // sort with value_sort.hpp, which tolerates that, never with std::sort.
    static std::weak_ordering compare(const Value& left, const Value& right);

    // Structural equality: same variant and same payload (not the grid order).
    friend bool operator==(const Value&, const Value&) = default;

private:
    explicit Value(Storage data) : data_(std::move(data)) {}
    Storage data_;
};

// Texts ordered by their full Unicode lower-case forms, then by their bytes; only identical
// texts are equal.
std::strong_ordering compare_text_ci(std::string_view left, std::string_view right);

// Whether a cell shows the fixed choice whose code is given: blank cells match blank or
// zero codes, numbers match numerically, anything else by text with ASCII case folded.
bool value_matches(const Value& code, const Value& cell);

// A record id as a grid's cell holds it: an integer value, or a text that is, trimmed, a
// whole decimal number of the signed 64-bit range. A flag or a fraction is no id.
std::optional<std::int64_t> record_id(const Value& cell);

// Readings of bare texts, shared with Value's readings and the other text readers.
// A signed decimal integer (one optional '+' or '-', then ASCII digits) in the 64-bit range;
// the text is not trimmed.
std::optional<std::int64_t> parse_i64_exact(std::string_view text);
// The number reading of texts described at Value::as_f64 (trimmed, comma as point).
std::optional<double> parse_f64_lenient(std::string_view text);
// Shortest positional digits of a double ("NaN", "inf", "-inf" for the non-finite).
std::string format_f64(double value);
// "%d/%m/%Y %H:%M:%S".
std::string format_date_time(const DateTime& value);
// Numeric order of the grids: not-a-number is equal to every number.
std::weak_ordering compare_numbers(double left, double right);

}  // namespace nuv::domain
