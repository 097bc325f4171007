#include "generate/params/validity_dates.hpp"

#include <cstdint>

namespace nuv::generate::params {

namespace {

// The number of the ASCII digits at [from, from + count); none when one is not a digit.
std::optional<int> digits_at(std::string_view text, std::size_t from, std::size_t count) {
    int value = 0;
    for (std::size_t i = from; i < from + count; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

std::optional<domain::Date> date_of(std::optional<int> year, std::optional<int> month, std::optional<int> day) {
    if (!year || !month || !day || *year < 1 || !domain::is_valid_date(*year, *month, *day)) return std::nullopt;
    return domain::Date{*year, static_cast<std::uint8_t>(*month), static_cast<std::uint8_t>(*day)};
}

bool is_continuation_byte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

std::optional<domain::Date> validity_date(std::string_view text) {
    // The catalog's compact form.
    if (text.size() == 8) return date_of(digits_at(text, 0, 4), digits_at(text, 4, 2), digits_at(text, 6, 2));
    // A DATE or DATETIME text; whatever follows the date must start a character of its own.
    if (text.size() < 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    if (text.size() > 10 && is_continuation_byte(text[10])) return std::nullopt;
    return date_of(digits_at(text, 0, 4), digits_at(text, 5, 2), digits_at(text, 8, 2));
}

std::optional<domain::Date> validity_date(const StoredRow& row, std::string_view column) {
    const auto found = row.find(column);
    return found ? validity_date(*found) : std::nullopt;
}

}  // namespace nuv::generate::params
