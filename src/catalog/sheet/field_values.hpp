#pragma once
// A sheet field's value on its two roads: from the element's stored columns to the JSON
// value the browser shows (format_value), and from the JSON value the browser sends back to
// the column values to store, or the Italian message that says what is wrong with it
// (validate_field). Also the codes in which the flag-like fields are stored. Pure: nothing
// here reads the database.

#include "catalog/elements/element_records.hpp"
#include "catalog/sheet/fields.hpp"
#include "domain/json_value.hpp"
#include "domain/length.hpp"
#include "domain/result.hpp"
#include "domain/value.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::catalog::sheet {

// A sheet rule's outcome: its value, or the message shown to the user.
template <class T>
using SheetResult = Result<T, std::string>;

// The stored value as an integer: its integer reading, else its number truncated toward
// zero (saturated, not-a-number 0), else 0.
std::int64_t integer_of(const domain::Value& value);

// Months: bit m+1 for month m (January is 0); bit 0 is never used, so twelve months are 8190.
std::int64_t months_code(const std::array<bool, 12>& months);
std::array<bool, 12> months_of(std::int64_t code);

// A month or hour column left blank (NULL, or a text of blanks) enables every month or hour,
// as generation and insertion read it: the code it stands for, 8190 for ValidMonths and
// 16777215 for each of ValidHoursWeekly1 to ValidHoursWeekly7 (names in any case); none for
// any other column.
std::optional<std::int64_t> blank_validity_code(std::string_view column);

// A stored value as the sheet shows it and compares an edit with it: a blank month or hour
// column as the code of all of them, any other value and column as stored. A sheet saved
// without touching its validity then finds it unchanged and keeps it blank.
domain::Value validity_as_read(std::string_view column, const domain::Value& stored);

// A volume column holds one level in decibels, or, when the two channels differ, the code
// 1,000,000 + (100,000 if left > 0) + |left| * 1000 + (100 if right > 0) + |right|:
// left -6 and right -3 are 1,006,003.
struct VolumeLevels {
    std::int64_t left = 0;
    std::int64_t right = 0;

    friend bool operator==(const VolumeLevels&, const VolumeLevels&) = default;
};
std::int64_t volume_code(VolumeLevels levels);
VolumeLevels volume_levels(std::int64_t code);
inline constexpr std::int64_t kMinVolume = -90;
inline constexpr std::int64_t kMaxVolume = 30;

// Property ids as stored: ascending, each once, joined with "," ("3,7"; "" for none).
std::string props_text(std::vector<std::int64_t> ids);

// The form "%Y-%m-%d" (a four-digit year, a month and a day of one or two digits) as a
// valid date; none otherwise.
std::optional<domain::Date> parse_sheet_date(std::string_view text);

// 215400 milliseconds (3 minutes 35.4 seconds) in the notation of the format: the example
// the length messages show.
std::string length_example(domain::LengthFormat format);

// The JSON value a sheet shows for the field, from the element's values by lower-case
// column name (a column that is not there reads as NULL). Never fails: what cannot be read
// shows as the kind's empty form.
domain::JsonValue format_value(const Field& field, const ColumnValues& values, domain::LengthFormat format);

// The column values to store for what the client sent, or the message whose first
// placeholder is the label: "{}: valore non valido", "{}: numero non valido",
// "{}: deve essere tra {} e {}", "{}: deve essere tra -90 e 30",
// "{}: il formato deve essere come {}", "{}: data non valida", "{}: campo di sola lettura".
// An hours field fills the seven columns ValidHoursWeekly1 to ValidHoursWeekly7; every other
// kind its own column.
SheetResult<std::vector<FieldValue>> validate_field(const Field& field, std::string_view label,
                                                    const domain::JsonValue& value, domain::LengthFormat format);

}  // namespace nuv::catalog::sheet
