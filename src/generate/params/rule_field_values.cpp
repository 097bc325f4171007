/*
 * Reads a field of an element row as text, mostly by turning its code into a column name. String,
 * National, FilterField and Length take paths of their own. The column names are built on first
 * use and shared by later calls.
 */
#include "generate/params/rule_field_values.hpp"

#include "domain/saturating.hpp"
#include "domain/text.hpp"

#include <array>
#include <string_view>

namespace nuv::generate::rules {

namespace {

constexpr std::size_t kFieldCount = static_cast<std::size_t>(RuleFieldCode::Id) + 1;

// The column a field is stored in: its name in lower case ("title", "groupname").
const std::string& field_column(RuleFieldCode code) {
    // Filled on the first call and kept until the program ends, so the reference returned stays
    // valid. The index below is unchecked: the code must not lie beyond Id.
    static const std::array<std::string, kFieldCount> columns = [] {
        std::array<std::string, kFieldCount> names;
        for (std::size_t i = 0; i < kFieldCount; ++i) names[i] = domain::ascii_lower(field_name(static_cast<RuleFieldCode>(i)));
        return names;
    }();
    return columns[static_cast<std::size_t>(code)];
}

// The column of STRINGn ("string1" to "string20"), named once: the checks read it for every
// candidate they try.
std::string string_column(std::uint8_t number) {
    constexpr std::uint8_t kStrings = 20;
    // Slot 0 stays empty so that the number is itself the index.
    static const std::array<std::string, kStrings + 1> columns = [] {
        std::array<std::string, kStrings + 1> names;
        for (std::uint8_t n = 1; n <= kStrings; ++n) names[n] = field_column(RuleFieldCode::String) + std::to_string(n);
        return names;
    }();
    if (number >= 1 && number <= kStrings) return columns[number];
    // A number outside 1 to 20 still gets a name, such as "string0", instead of an index outside
    // the table.
    return field_column(RuleFieldCode::String) + std::to_string(number);
}

constexpr std::int64_t kIgnoreMarkOut = 1;
constexpr std::int64_t kIgnoreMarkIn = 2;

}  // namespace

std::int64_t element_length(const StoredRow& row) {
    const std::int64_t ignore = row_int(row, "ignoremark");
    const std::int64_t markout = row_int(row, "markout");
    // With duration 200000, markout 180000 and markin 5000, an ignoremark of 0 gives 175000, 1
    // gives 195000, 2 gives 180000 and 3 gives 200000. A markin beyond the end gives a negative
    // length.
    const std::int64_t end = markout != 0 && (ignore & kIgnoreMarkOut) == 0 ? markout : row_int(row, "duration");
    return (ignore & kIgnoreMarkIn) == 0 ? domain::sat_sub(end, row_int(row, "markin")) : end;
}

std::string_view own_column_text(const StoredRow& row, RuleFieldCode code) { return row.text(field_column(code)); }

std::string rule_field_value(const StoredRow& row, RuleFieldCode code, std::uint8_t string_number) {
    switch (code) {
    case RuleFieldCode::String: return row_text(row, string_column(string_number));
    case RuleFieldCode::National: return row_int(row, "national") != 0 ? "1" : "0";
    case RuleFieldCode::FilterField: return {};
    case RuleFieldCode::Length: return std::to_string(element_length(row));
    default: return row_text(row, field_column(code));
    }
}

}  // namespace nuv::generate::rules
