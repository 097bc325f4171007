/*
 * Converts sheet values in both directions, with one switch over the field's kind for each:
 * format_value turns stored columns into JSON, and validate_field turns JSON into column values or
 * an error text. The two rely on paired encoders and decoders, such as flags_code with flags and
 * volume_code with volume_levels, so a change to one half of a pair needs the matching change in
 * the other. Blank validity columns take an extra step on the way out: the full mask replaces them
 * before their bits are read.
 */
#include "catalog/sheet/field_values.hpp"

#include "catalog/setup/json_text.hpp"
#include "catalog/sheet/json_reading.hpp"
#include "catalog/tables/number_list.hpp"
#include "domain/date_time.hpp"
#include "domain/text.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace nuv::catalog::sheet {

namespace {

using domain::JsonValue;
using domain::Value;
using Tag = FieldKind::Tag;

// Marks a two-channel volume. volume_levels takes anything up to and including this value as one
// plain level, which works because levels stay between -90 and 30.
constexpr std::int64_t kStereoBase = 1'000'000;
constexpr std::size_t kWeekDays = 7;
constexpr std::size_t kDayHours = 24;

std::string hours_column(std::size_t day) { return "ValidHoursWeekly" + std::to_string(day + 1); }

// The result refers either into the map or to one static null, so it must not outlive the map.
const Value& stored_value(const ColumnValues& values, std::string_view column) {
    static const Value kNull;
    const auto found = values.find(domain::ascii_lower(column));
    return found == values.end() ? kNull : found->second;
}

// Bits 1 to 12 set, 2^13 - 2; it has to agree with the first bit and count that Tag::Months uses
// below.
constexpr std::int64_t kEveryMonth = 8190;
constexpr std::int64_t kEveryHour = 16'777'215;

// A stored number is never blank, so 0 (no month or hour enabled) stays distinct from an empty
// column (all enabled).
bool blank(const Value& value) {
    if (value.is_null()) return true;
    const std::string* text = value.if_text();
    return text && domain::trim_white_space(*text).empty();
}

// Reads the bits upward from first_bit. Code 6 with first bit 1 has bits 1 and 2 set, so the first
// two flags are true: January and February.
JsonValue flags(std::int64_t code, std::size_t count, std::size_t first_bit) {
    JsonValue::Array items;
    items.reserve(count);
    for (std::size_t i = 0; i < count; ++i) items.push_back(JsonValue::boolean(((code >> (first_bit + i)) & 1) != 0));
    return JsonValue::array(std::move(items));
}

// The bits of the flags that are JSON true, from the first bit on; none when the value is
// not an array of exactly `count` elements.
std::optional<std::int64_t> flags_code(const JsonValue& value, std::size_t count, std::size_t first_bit) {
    const auto* items = value.if_array();
    if (!items || items->size() != count) return std::nullopt;
    std::int64_t code = 0;
    for (std::size_t i = 0; i < count; ++i)
        if (json_true(&(*items)[i])) code |= std::int64_t{1} << (first_bit + i);
    return code;
}

std::string not_a_number(std::string_view label) { return fmt::format("{}: numero non valido", label); }

// One volume level: an integer, or a text holding one, within the volume's range.
SheetResult<std::int64_t> volume_number(const JsonValue* value, std::string_view label) {
    // Stays empty for a missing value, a fraction, an unreadable text or an integer beyond 64
    // bits, so all of these end in the same message.
    std::optional<std::int64_t> level;
    if (value) {
        if (value->is_integer()) level = json_i64(*value);
        else if (const auto* text = value->if_string()) level = decimal_integer(*text);
    }
    if (!level) return fail(not_a_number(label));
    if (*level < kMinVolume || *level > kMaxVolume) return fail(fmt::format("{}: deve essere tra -90 e 30", label));
    return *level;
}

// Accepts a bare level or a list. A list of one gives both channels that level, an empty list
// fails as not a number, and elements past the second are ignored.
SheetResult<std::int64_t> volume_value(const Field& field, std::string_view label, const JsonValue& value) {
    const auto* items = value.if_array();
    if (!items) return volume_number(&value, label);
    const JsonValue* first = items->empty() ? nullptr : &items->front();
    const std::int64_t left = NUV_TRY(volume_number(first, label));
    const JsonValue* second = items->size() > 1 ? &(*items)[1] : first;
    const std::int64_t right = NUV_TRY(volume_number(second, label));
    // Equal levels are stored plainly: 0 and 0 encoded would be 1000000, which volume_levels reads
    // as a plain level. A mono field keeps the left level, though the right one had to be valid
    // too.
    if (!field.kind.stereo || left == right) return left;
    return volume_code({left, right});
}

// A blank text counts as 0 but still goes through the range check, so a field whose minimum is 1
// refuses it.
SheetResult<std::int64_t> int_value(const Field& field, std::string_view label, const JsonValue& value) {
    std::int64_t number = 0;
    if (const auto exact = json_i64(value)) {
        number = *exact;
    } else {
        const std::string text = json_text_form(value);
        if (!domain::trim_white_space(text).empty()) {
            const auto read = decimal_integer(text);
            if (!read) return fail(not_a_number(label));
            number = *read;
        }
    }
    if (number < field.kind.min || number > field.kind.max)
        return fail(fmt::format("{}: deve essere tra {} e {}", label, field.kind.min, field.kind.max));
    return number;
}

}  // namespace

std::int64_t integer_of(const Value& value) {
    if (const auto number = value.as_i64()) return *number;
    if (const auto real = value.as_f64()) {
        // These tests precede the cast because converting a double outside the integer's range is
        // undefined behaviour. The bound is 2^63, which a double holds exactly, while the largest
        // 64-bit integer would round up to it; hence >= at the top and < at the bottom.
        if (std::isnan(*real)) return 0;
        if (*real >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
        if (*real < -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
        return static_cast<std::int64_t>(*real);
    }
    return 0;
}

std::int64_t months_code(const std::array<bool, 12>& months) {
    std::int64_t code = 0;
    for (std::size_t m = 0; m < months.size(); ++m)
        if (months[m]) code |= std::int64_t{1} << (m + 1);
    return code;
}

std::array<bool, 12> months_of(std::int64_t code) {
    std::array<bool, 12> months{};
    for (std::size_t m = 0; m < months.size(); ++m) months[m] = ((code >> (m + 1)) & 1) != 0;
    return months;
}

std::optional<std::int64_t> blank_validity_code(std::string_view column) {
    if (domain::equals_ascii_ci(column, "ValidMonths")) return kEveryMonth;
    for (std::size_t day = 0; day < kWeekDays; ++day)
        if (domain::equals_ascii_ci(column, hours_column(day))) return kEveryHour;
    return std::nullopt;
}

Value validity_as_read(std::string_view column, const Value& stored) {
    if (!blank(stored)) return stored;
    if (const std::optional<std::int64_t> every = blank_validity_code(column)) return Value::integer(*every);
    return stored;
}

// Each channel takes three decimal digits: the hundreds digit marks a level above zero and the
// other two hold its size. Left 3 and right -6 give 1000000 + 100000 + 3000 + 6 = 1103006. The
// levels must already be within range, or the digits would run into each other.
std::int64_t volume_code(VolumeLevels levels) {
    const auto magnitude = [](std::int64_t level) { return level < 0 ? -level : level; };
    return kStereoBase + (levels.left > 0 ? 100'000 : 0) + magnitude(levels.left) * 1000 +
           (levels.right > 0 ? 100 : 0) + magnitude(levels.right);
}

// Undoes volume_code. For 1103006 the rest is 103006, so q is 103 and r is 6: q carries the
// positive mark and gives left 3, while r is under 100 and gives right -6. A plain level comes
// back for both channels.
VolumeLevels volume_levels(std::int64_t code) {
    if (code <= kStereoBase) return {code, code};
    const std::int64_t rest = code - kStereoBase;
    const std::int64_t q = rest / 1000;
    const std::int64_t r = rest - q * 1000;
    return {code < kStereoBase + 100'000 ? -q : q - 100, r < 100 ? -r : r - 100};
}

std::string props_text(std::vector<std::int64_t> ids) {
    // std::unique removes only neighbouring duplicates, so the sort has to come first: 7, 3, 7
    // becomes 3, 7, 7 and then "3,7".
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    std::string text;
    for (std::int64_t id : ids) {
        if (!text.empty()) text += ',';
        text += std::to_string(id);
    }
    return text;
}

// The length limits also keep the int from overflowing. "2024-2-5" passes, "24-02-05" fails on the
// length of the year, and "2024-02-30" fails in is_valid_date.
std::optional<domain::Date> parse_sheet_date(std::string_view text) {
    const auto digits = [](std::string_view part, std::size_t least, std::size_t most) -> std::optional<int> {
        if (part.size() < least || part.size() > most) return std::nullopt;
        int number = 0;
        for (char c : part) {
            if (c < '0' || c > '9') return std::nullopt;
            number = number * 10 + (c - '0');
        }
        return number;
    };
    const auto parts = domain::split_all(text, '-');
    if (parts.size() != 3) return std::nullopt;
    const auto year = digits(parts[0], 4, 4), month = digits(parts[1], 1, 2), day = digits(parts[2], 1, 2);
    if (!year || !month || !day || !domain::is_valid_date(*year, *month, *day)) return std::nullopt;
    return domain::Date{*year, static_cast<std::uint8_t>(*month), static_cast<std::uint8_t>(*day)};
}

std::string length_example(domain::LengthFormat format) {
    return domain::format_length(215'400, domain::LengthStyle{format});
}

JsonValue format_value(const Field& field, const ColumnValues& values, domain::LengthFormat format) {
    const Value& stored = stored_value(values, field.name);
    // Computed for every kind, text ones included, which works because integer_of gives 0 for what
    // it cannot read.
    const std::int64_t number = integer_of(stored);
    switch (field.kind.tag) {
    case Tag::Text:
    case Tag::Note:
    case Tag::Combo:
    case Tag::Info: return JsonValue::string(stored.to_text());
    case Tag::Select:
        if (is_text_coded(field.kind.options))
            return JsonValue::string(std::string(domain::trim_white_space(stored.to_text())));
        return JsonValue::integer(number);
    case Tag::Int: return JsonValue::integer(number);
    case Tag::Length: return JsonValue::string(domain::format_length(number, domain::LengthStyle{format}));
    case Tag::Bool: return JsonValue::boolean(number != 0);
    case Tag::Date:
        if (const auto* date = stored.if_date_time())
            return JsonValue::string(domain::format_date_time_pattern(*date, "%Y-%m-%d"));
        return JsonValue::null();
    case Tag::Stamp:
        if (const auto* stamp = stored.if_date_time())
            return JsonValue::string(domain::format_date_time_pattern(*stamp, "%d/%m/%Y %H:%M:%S"));
        return JsonValue::string("");
    // Goes through validity_as_read instead of using number, which is 0 for a blank column and
    // would show every month as off.
    case Tag::Months: return flags(integer_of(validity_as_read(field.name, stored)), 12, 1);
    case Tag::Hours: {
        JsonValue::Array days;
        for (std::size_t day = 0; day < kWeekDays; ++day) {
            const std::string column = hours_column(day);
            days.push_back(flags(integer_of(validity_as_read(column, stored_value(values, column))), kDayHours, 0));
        }
        return JsonValue::array(std::move(days));
    }
    case Tag::Volume: {
        const VolumeLevels levels = volume_levels(number);
        // A mono field whose column holds a two-channel code shows only its left level.
        if (!field.kind.stereo) return JsonValue::integer(levels.left);
        return JsonValue::array({JsonValue::integer(levels.left), JsonValue::integer(levels.right)});
    }
    case Tag::IgnoreMark: return flags(number, 2, 0);
    case Tag::Props: {
        JsonValue::Array ids;
        for (std::int64_t id : parse_signed_numbers(stored.to_text(), {})) ids.push_back(JsonValue::integer(id));
        return JsonValue::array(std::move(ids));
    }
    }
    return JsonValue::null();
}

SheetResult<std::vector<FieldValue>> validate_field(const Field& field, std::string_view label,
                                                    const JsonValue& value, domain::LengthFormat format) {
    const auto one = [&](Value stored) { return std::vector<FieldValue>{{field.name, std::move(stored)}}; };
    switch (field.kind.tag) {
    case Tag::Text:
    case Tag::Note:
    case Tag::Combo: return one(Value::text(json_text_form(value)));
    case Tag::Select: {
        const std::string text = json_text_form(value);
        if (is_text_coded(field.kind.options)) return one(Value::text(std::string(domain::trim_white_space(text))));
        // A number-coded option may arrive as a JSON integer or as a text holding one. Only the
        // form is checked here, not whether the option exists.
        auto code = json_i64(value);
        if (!code) code = decimal_integer(text);
        if (!code) return fail(invalid_value(label));
        return one(Value::integer(*code));
    }
    case Tag::Int: return one(Value::integer(NUV_TRY(int_value(field, label, value))));
    case Tag::Length: {
        const std::string text = json_text_form(value);
        const std::string_view trimmed = domain::trim_white_space(text);
        if (trimmed.empty()) return one(Value::integer(0));
        const auto length = domain::parse_length(trimmed, format);
        if (!length)
            return fail(fmt::format("{}: il formato deve essere come {}", label, length_example(format)));
        return one(Value::integer(*length));
    }
    case Tag::Bool: return one(Value::boolean(json_true(&value)));
    case Tag::Date: {
        const std::string text = json_text_form(value);
        const std::string_view trimmed = domain::trim_white_space(text);
        // A cleared date becomes NULL, whereas a cleared length becomes 0.
        if (trimmed.empty()) return one(Value::null());
        const auto date = parse_sheet_date(trimmed);
        if (!date) return fail(fmt::format("{}: data non valida", label));
        return one(Value::date_time(domain::DateTime{date->year, date->month, date->day, 0, 0, 0, 0}));
    }
    case Tag::Stamp:
    case Tag::Info: return fail(fmt::format("{}: campo di sola lettura", label));
    case Tag::Months: {
        const auto code = flags_code(value, 12, 1);
        if (!code) return fail(invalid_value(label));
        return one(Value::integer(*code));
    }
    case Tag::Hours: {
        const auto* days = value.if_array();
        if (!days || days->size() != kWeekDays) return fail(invalid_value(label));
        std::vector<FieldValue> columns;
        // One malformed day refuses the whole field, so the caller gets either all seven columns
        // or none.
        for (std::size_t day = 0; day < kWeekDays; ++day) {
            const auto code = flags_code((*days)[day], kDayHours, 0);
            if (!code) return fail(invalid_value(label));
            columns.push_back({hours_column(day), Value::integer(*code)});
        }
        return columns;
    }
    case Tag::Volume: return one(Value::integer(NUV_TRY(volume_value(field, label, value))));
    case Tag::IgnoreMark: {
        const auto code = flags_code(value, 2, 0);
        if (!code) return fail(invalid_value(label));
        return one(Value::integer(*code));
    }
    case Tag::Props: {
        const auto* items = value.if_array();
        if (!items) return fail(invalid_value(label));
        std::vector<std::int64_t> ids;
        // Elements that are not integers within range are dropped without a message, so [3, "x",
        // 7] stores "3,7"; only a value that is not a list is refused.
        for (const JsonValue& item : *items)
            if (const auto id = json_i64(item)) ids.push_back(*id);
        return one(Value::text(props_text(std::move(ids))));
    }
    }
    // Every tag returns in the switch, so this is reached only by a value outside the enum.
    return fail(invalid_value(label));
}

}  // namespace nuv::catalog::sheet
